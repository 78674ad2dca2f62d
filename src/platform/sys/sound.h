// System sounds. There is no sound output on this platform: playing a sound only notes it at the
// debug level.
#pragma once

// Plays the named system sound (such as "SystemNotification") without waiting for it.
void play_system_sound_async(const char* alias);

// Plays the sound file without waiting for it.
void play_sound_file_async(const char* path);
