#include "model/host/acquisition_request.h"

#include "core/reporting.h"

void delete_request(VXL_ACQ* request) {
  if (request == nullptr) return;
  VX_debug_printf("   Deleting VXL_ACQ %p\n", static_cast<void*>(request));
  delete request;
}

RUN_PLOT::RUN_PLOT(VXL_ACQ* request, int channel) {
  if (request == nullptr || channel < 0 || channel >= MAX_SOURCES) return;
  SOURCE* candidate = request->channel_plots[channel];
  if (candidate == nullptr) return;
  candidate->enter_lock();
  if (request->abandoned) {
    candidate->leave_lock();
    return;
  }
  plot = candidate;
}

RUN_PLOT::~RUN_PLOT() {
  if (plot != nullptr) plot->leave_lock();
}
