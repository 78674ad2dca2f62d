// The process-wide table that publishes a running acquisition's instrument link to the internal
// reference module's dialogs: a row per run, taken when streaming starts and released at the
// run's end once no dialog uses it any more.
#pragma once

#include <atomic>

class ACQ_CONTEXT;

inline constexpr int INTREF_LINK_ROWS = 16;
inline constexpr int INTREF_LINK_NAME_SIZE = 128;

struct INTREF_LINK {
    char name[INTREF_LINK_NAME_SIZE] = {};
    std::atomic<ACQ_CONTEXT*> owner{nullptr};
    std::atomic<int> users{0};
};

// The first row without an owner, now naming the device and owned by the context; null when all
// rows are taken.
INTREF_LINK* take_intref_link(const char* device_name, ACQ_CONTEXT* owner);
// Gives the row up and waits, sleeping 100 ms at a time and at most 100 times, for its users.
void release_intref_link(INTREF_LINK* row, void (*sleep_ms)(int));
