// The module dialogs' link over the module's own code: the request's own connection to the
// instrument, or the link a running acquisition lends. What the module reports reaches the
// dialogs' shared status line by line, on the thread that receives it.
#pragma once

#include "calvaro/front/intref_dialogs.h"

#include <memory>
#include <string>

class ACQ_CONTEXT;

// Connects the context's module to the instrument named by device_id over the port setting; null
// when the unit cannot be reached or has no option board. The link disconnects when destroyed.
std::unique_ptr<INTREF_DIALOG_LINK> intref_connect_dialog_link(ACQ_CONTEXT& context, const std::string& device_id,
                                                               const std::string& port);

// The running context's borrowed link, joined by the caller (intref_link_join); usable while the
// run still owns its row.
std::unique_ptr<INTREF_DIALOG_LINK> intref_borrowed_dialog_link(ACQ_CONTEXT& run);
