// Sequential-test locks on Calvaro instruments: a production line may run several copies of the
// program, each testing one unit after another, and each unit is handed to one copy at a time.
// A unit is held through a system-wide device claim named "<ID> sequential test lock", which the
// system drops when the holding process ends. Every function takes app_lock. Main thread.
#pragma once

#include <string>

// Locks the first listed unit that this process has not handed out before and no other process
// holds; its device ID, or "" when there is none.
std::string lock_next_device();
// Lets other processes lock the unit again; this process still passes over it until its entry
// is cleared.
void release_device_lock(const std::string& id);
// Forgets the unit's entry (all entries when id is null), dropping any lock it holds.
void clear_device_locks(const std::string* id);
// The listed units whose entry counted an attempt that found the unit held by another process.
int contended_device_locks();
// Writes the alarm command [2, on] to every listed unit whose ID is id without regard to case
// (every unit when id is empty). A unit a run holds is passed over.
void set_device_alarm(const std::string& id, bool on);
