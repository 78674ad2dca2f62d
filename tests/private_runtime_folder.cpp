// Every test program gets a runtime folder of its own, so the system-wide locks and claims of one
// test (device claims, instance locks) never meet those of another test that ctest runs at the
// same time. Processes the program forks share it, as processes of one user share the real one.
#include "core/temp_folder.h"

#include <cstdlib>

namespace {

const TempFolder runtime_folder("varnex-test-run");
const bool runtime_folder_set = setenv("XDG_RUNTIME_DIR", runtime_folder.path.c_str(), 1) == 0;

}  // namespace
