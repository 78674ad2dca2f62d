#include "platform/sys/sound.h"

#include <atomic>

namespace {
std::atomic<SoundNoteHook> note_hook{nullptr};
}

void set_sound_note_hook(SoundNoteHook hook)
{
    note_hook.store(hook);
}

void play_system_sound_async(const char* alias)
{
    if (SoundNoteHook hook = note_hook.load())
        hook(alias ? alias : "");
}

void play_sound_file_async(const char* path)
{
    if (SoundNoteHook hook = note_hook.load())
        hook(path ? path : "");
}
