// The option store of one acquisition request. Its errors (an option file that cannot be read or
// saved, a value it cannot take) reach whoever started the request: a request that shows its
// dialog has a user at the screen, who sees them in a box; a request without a dialog (a
// retrigger, a start nobody watches) may have nobody to answer a box, so they become failure lines
// in the same words -- the console, the log and the status line -- as that request's other
// refusals do, and nothing waits.
#pragma once

#include "core/dialog_store.h"
#include "vxl/vxl.h"

class REQUEST_OPTIONS : public KVBASE {
public:
    // From now on an error is one line of failure_line; null shows errors in a box again.
    void report_errors_to(VX_failure_printf_fn failure_line) { failure_line_ = failure_line; }
    void sink(int level, const char* text) override;

private:
    VX_failure_printf_fn failure_line_ = nullptr;
};
