#include "model/host/acquisition_request.h"

#include "core/reporting.h"

void delete_request(VXL_ACQ* request) {
  if (request == nullptr) return;
  VX_debug_printf("   Deleting VXL_ACQ %p\n", static_cast<void*>(request));
  delete request;
}
