// Our in-system programmer for the internal reference module's LPC microcontroller: it speaks the
// chip's UART boot-loader commands (synchronise, unlock, prepare, erase, write to RAM, copy to
// flash, read back) through nine callbacks, so the port traffic can go over a COM port or the
// instrument's USB pass-through. The whole HEX file is checked before a byte is sent, and no
// write handed to the link reaches 256 bytes.
#pragma once

#include <cstddef>

// Called with the caller's context as first argument, in this order.
struct LPC_ISP_CALLBACKS {
    void (*progress_text)(void* context, int level, const char* text);
    void (*exception)(void* context, unsigned code);
    int (*progress_tick)(void* context);
    void (*ignore)();
    bool (*set_baud)(void* context, int ignored, int baud);
    void (*flush)(void* context);
    int (*write)(void* context, int ignored, const void* bytes, size_t length, size_t* written);
    bool (*read)(void* context, int ignored, void* buffer, size_t size, size_t* count);
    void (*close)(void* context);
};

// Error codes; 0 is success.
enum LPC_ISP_RESULT : int {
    ISP_OK = 0,
    ISP_BAD_ARGUMENTS = 1,
    ISP_FILE_UNREADABLE = 2,
    ISP_BAD_HEX = 3,
    ISP_NO_SYNC = 4,
    ISP_LINK_FAILED = 5,
    ISP_NO_ANSWER = 6,
    ISP_COMMAND_REFUSED = 7,
    ISP_VERIFY_FAILED = 8,
};

inline constexpr size_t ISP_MAX_WRITE = 255;

// Arguments: program name, options ("-verify", "-reset", "-send" followed by a line to send before
// synchronising, "-reopen@<baud>"), then file path, port name, baud rate, oscillator kHz.
int lpc_isp_program_args(int argc, const char* const* argv, void* context, const LPC_ISP_CALLBACKS& callbacks);
