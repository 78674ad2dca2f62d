/* The interface between the host program and its acquisition plug-ins: plain C types and
   function pointers only, so both sides may be built by different compilers. */
#ifndef VARNEX_VXL_H
#define VARNEX_VXL_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The block of twelve folder texts that the host fills at start-up and hands unchanged to every
   plug-in: twelve texts of 260 bytes (at most 259 characters) in this order, no pointers.
   Every folder text ends in '/', so file names are appended directly. */
enum { APP_FOLDER_TEXT_SIZE = 260 };

typedef struct APP_FOLDERS {
    char AppExe[APP_FOLDER_TEXT_SIZE];   /* 0: the program file's folder */
    char DocsCWD[APP_FOLDER_TEXT_SIZE];  /* 1: the working folder */
    char InitCWD[APP_FOLDER_TEXT_SIZE];  /* 2: the current folder at start-up */
    char VLDATA[APP_FOLDER_TEXT_SIZE];   /* 3: the user's configuration root */
    char VCDATA[APP_FOLDER_TEXT_SIZE];   /* 4: the root that holds the shipped data */
    char VCDOCS[APP_FOLDER_TEXT_SIZE];   /* 5: the root that holds the shipped documents */
    char LOCDATA[APP_FOLDER_TEXT_SIZE];  /* 6: settings and option files */
    char COMDATA[APP_FOLDER_TEXT_SIZE];  /* 7: tables and firmware shipped with the program */
    char COMDOCS[APP_FOLDER_TEXT_SIZE];  /* 8: masks and scripts shipped with the program */
    char Desktop[APP_FOLDER_TEXT_SIZE];  /* 9: the desktop folder */
    char maker[APP_FOLDER_TEXT_SIZE];    /* 10: the maker's name */
    char product[APP_FOLDER_TEXT_SIZE];  /* 11: the product's name */
} APP_FOLDERS;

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
