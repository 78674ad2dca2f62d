// System sounds and sound files. There is no sound output on this platform: playing a sound only
// hands its name (or the file's path) to the note hook, which the reporting layer installs to note it at the debug level.
#pragma once

using SoundNoteHook = void (*)(const char* alias);

// Installs the function told of every sound played; null tells nobody.
void set_sound_note_hook(SoundNoteHook hook);

// Plays the named system sound (such as "SystemNotification") without waiting for it.
void play_system_sound_async(const char* alias);

// Plays the sound file without waiting for it.
void play_sound_file_async(const char* path);
