// The dialog's "Update firmware" for the chosen file: refused while a run holds the unit or no
// unit is chosen; otherwise the unit is opened for the update and the file's extension (any
// case) picks the update: ".bit" the FPGA configuration, ".fx2" the controller firmware.
#pragma once

class ACQ_CONTEXT;

// While above 0 the dialog's procedures take every command as handled.
extern int dialog_busy;
// While above 0 the dialog shows the wait cursor.
extern int wait_cursor_count;

// Runs the update and shows its outcome in a box "Done" or "Error"; false when it was refused
// or failed.
bool update_firmware_from_file(ACQ_CONTEXT& context, const char* file);
