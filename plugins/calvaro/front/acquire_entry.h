// How the plug-in turns one acquisition request into a run, and hands the run's context back.
#pragma once

#include "vxl/vxl.h"

#include <cstdint>

class ACQ_CONTEXT;

// The acquisition dialog's answer: 0 cancelled, 1 OK, 2 the internal reference module asked for.
using CALVARO_DIALOG = int (*)(ACQ_CONTEXT& context, VXL_WINDOW parent);
// The dialog that the acquire entry shows without flag 0x1: the acquisition dialog, replaced by
// tests.
extern CALVARO_DIALOG calvaro_acquisition_dialog;

// The acquire entry and the destroy callback it gives the host.
bool calvaro_acquire(VXL_ACQ* request, VXL_WINDOW parent, const VXL_STORE* preset, unsigned flags);
void calvaro_destroy_context(void* context);

// The self-test entry: the target is a serial text (flag 0x1; else the first instrument) or, with
// flag 0x2, a connected context. Connects when needed (reloading the FPGA once when the instrument
// asks for it). Answers the failure mask; 0x80000000 when the test could not run, which it
// cannot until the measurement engine's self-test exists.
uint32_t calvaro_self_test(void* target, uint32_t flags);

// Saves the request's options as an acquisition script through the host; false when the host
// refused or cannot save.
bool save_acquisition_script(ACQ_CONTEXT& context, VXL_WINDOW owner);

// The option file's folder (the host's LOCDATA), kept from start-up.
void set_option_folder(const char* folder);

inline constexpr const char* CALVARO_DRIVER_NAME = "Brisvale 77300A ...";
inline constexpr const char* CALVARO_OPTION_FILE = "Calvaro.ini";
