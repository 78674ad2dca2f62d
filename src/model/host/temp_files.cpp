#include "model/host/temp_files.h"

#include "core/reporting.h"

// Placeholder until the host keeps its list of temporary files: no file is handed out.
VXTEMPFN* VX_tempfile_name(const char* suffix) {
  VX_debug_printf("   No temporary file for \"%s\"\n", suffix != nullptr ? suffix : "");
  return nullptr;
}
