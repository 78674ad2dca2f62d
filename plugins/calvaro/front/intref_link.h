// The internal reference module's link as a run sees it: the process-wide table through which a
// running acquisition lends its instrument link to the configuration dialogs of another acquire
// request, and the calls the acquisition thread makes on the module during a run.
//
// The table is under one mutex: finding a row and joining it as a user is one step, and a run's
// end clears its row's owner under the same mutex before it waits for the users to leave.
#pragma once

class ACQ_CONTEXT;
class QRUSB2_IO_CONTEXT;

inline constexpr int INTREF_LINK_ROWS = 16;
inline constexpr int INTREF_LINK_NAME_SIZE = 128;

// Publishes a running context under its device name in the first free row; false when every row
// is taken (the run then goes on unpublished).
bool intref_link_publish(const char* device_name, ACQ_CONTEXT* owner);
// The running context of the device (name compared without regard to case), joined as a user; null
// when no run owns it. Every join is followed by one intref_link_leave.
ACQ_CONTEXT* intref_link_join(const char* device_name);
void intref_link_leave(ACQ_CONTEXT* owner);
// Whether the context still owns a row (a dialog on a borrowed link closes when it does not).
bool intref_link_running(const ACQ_CONTEXT* owner);
// End of a run: clears the owner, then waits while the row has users, checking every 100 ms
// through sleep_ms at most `checks` times. True when every user left.
bool intref_link_withdraw(ACQ_CONTEXT* owner, void (*sleep_ms)(int ms), int checks = 100);
// The host deletes a context through this: at once when no dialog uses it, else when the last
// user leaves. `destroy` deletes the context.
void intref_link_retire(ACQ_CONTEXT* context, void (*destroy)(ACQ_CONTEXT*));

// The acquisition thread's calls, in the order of a run.

// Set-up, when the unit has the option board: picks the option port from "$IR_port", sets
// 115200 baud, identifies the module, stores "Reference ID", "$IR_Ch1" and "$IR_Ch2". False when
// the module was not identified.
bool intref_run_setup(ACQ_CONTEXT& context, QRUSB2_IO_CONTEXT& link);
// The option text ("STD" for the atomic standard, empty for none) and firmware text identified.
const char* intref_run_options(const ACQ_CONTEXT& context);
const char* intref_run_firmware(const ACQ_CONTEXT& context);
// Whether the run polls channel 2 with "ext" (option board fitted and an IR or kTQ log on).
bool intref_run_extended(const ACQ_CONTEXT& context, bool option_board);
// After "Setup phase done": lends the link to dialogs (every run, with or without option board).
void intref_run_publish(ACQ_CONTEXT& context, QRUSB2_IO_CONTEXT& link);
// Each status packet of the stream, after it was stored in the link: consumes the module's ring.
void intref_run_receive(ACQ_CONTEXT& context, bool extended);
// Every 250 ms with the option board: the periodic INFO poll.
void intref_run_poll(ACQ_CONTEXT& context, bool extended);
// Allocates the auxiliary traces at run set-up; feeds them every "Aux log secs" (seconds since
// the run began).
void intref_run_alloc_aux(ACQ_CONTEXT& context, bool option_board);
void intref_run_aux(ACQ_CONTEXT& context, QRUSB2_IO_CONTEXT& link, bool option_board, double seconds);
// End of run: withdraws the row, waits for the dialogs (up to 10 s), then drops the borrowed link.
void intref_run_end(ACQ_CONTEXT& context);
