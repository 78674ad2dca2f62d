/* The interface between the host program and its acquisition plug-ins: plain C types and
   function pointers only, so both sides may be built by different compilers. */
#ifndef VARNEX_VXL_H
#define VARNEX_VXL_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The microsecond timer. Plug-ins call its operations through `ops`, whose members keep this
   order: reset, lock, unlock, destroy, elapsed microseconds, elapsed milliseconds, elapsed
   seconds, set log name, log printf, log vprintf. */
typedef struct VXL_USTIMER VXL_USTIMER;

typedef struct VXL_USTIMER_OPS {
    void (*reset)(VXL_USTIMER* timer);
    void (*lock)(VXL_USTIMER* timer);
    void (*unlock)(VXL_USTIMER* timer);
    void (*destroy)(VXL_USTIMER* timer); /* deletes a timer created on the heap */
    int64_t (*elapsed_us)(VXL_USTIMER* timer);
    int64_t (*elapsed_ms)(VXL_USTIMER* timer);
    double (*elapsed_s)(VXL_USTIMER* timer);
    void (*set_log_name)(VXL_USTIMER* timer, const char* name);
    const char* (*log_printf)(VXL_USTIMER* timer, const char* fmt, ...);
    const char* (*log_vprintf)(VXL_USTIMER* timer, const char* fmt, va_list args);
} VXL_USTIMER_OPS;

struct VXL_USTIMER {
    const VXL_USTIMER_OPS* ops;
};

#ifdef __cplusplus
}
#endif

#endif
