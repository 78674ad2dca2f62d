// The host services the Calvaro plug-in calls. Until the plug-in is bound to a host they are the
// core library's own reports, so the plug-in's parts also run inside the program's tests.
#pragma once

using CALVARO_PRINTF = void (*)(const char* fmt, ...);
using CALVARO_DEBUG_PRINTF = int (*)(const char* fmt, ...);
// Lets the host's window answer during long device work (interval ms, cursor or null).
using CALVARO_SERVE = void (*)(int interval_ms, void* cursor);

struct CALVARO_HOST {
    CALVARO_PRINTF failure_printf;
    CALVARO_PRINTF warning_printf;
    CALVARO_PRINTF status_printf;
    CALVARO_DEBUG_PRINTF debug_printf;
    CALVARO_SERVE serve;
};

extern CALVARO_HOST calvaro_host;
