/* The 64-byte setup mailbox exchanged between the host and a plug-in during a run's setup
   phase. Its layout crosses the plug-in boundary. */
#ifndef VARNEX_SETUP_MAILBOX_H
#define VARNEX_SETUP_MAILBOX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SETUP_MAILBOX {
    int32_t argument;          /* channel, reply size or the answer of command 3 */
    int32_t unused_4;
    double value;              /* preset -300; answer or value to write */
    uint8_t unused_16[24];
    const char* name;          /* parameter name of commands 1 and 10 */
    char* reply;               /* 512-byte reply text, preset "Error" */
    int32_t command;
    uint8_t unused_60;
    uint8_t reply_ready;       /* set by the plug-in when its answer is complete */
    uint8_t request_pending;   /* host copy: request pending; plug-in copy: reply taken */
    uint8_t failure;           /* set by the plug-in when the command failed */
} SETUP_MAILBOX;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(SETUP_MAILBOX) == 64, "the mailbox is 64 bytes");
static_assert(offsetof(SETUP_MAILBOX, name) == 40 && offsetof(SETUP_MAILBOX, command) == 56 &&
                  offsetof(SETUP_MAILBOX, reply_ready) == 61,
              "mailbox field offsets are fixed");
#else
_Static_assert(sizeof(SETUP_MAILBOX) == 64, "the mailbox is 64 bytes");
#endif

#endif
