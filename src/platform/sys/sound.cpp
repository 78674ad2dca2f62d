#include "platform/sys/sound.h"

#include "core/reporting.h"

void play_system_sound_async(const char* alias)
{
    VX_debug_printf("Sound \"%s\"", alias ? alias : "");
}
