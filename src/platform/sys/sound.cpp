#include "platform/sys/sound.h"

#include "core/reporting.h"

void play_system_sound_async(const char* alias)
{
    VX_debug_printf("Sound \"%s\"", alias ? alias : "");
}

void play_sound_file_async(const char* path)
{
    VX_debug_printf("Sound file \"%s\"", path ? path : "");
}
