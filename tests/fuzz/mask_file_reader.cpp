// The mask file reader over arbitrary bytes, into an emptied table as a reload does, followed by
// the check of the selected masks; the committed masks must keep their counts, points, depths and
// names within their fields.
#include "fuzz/fuzz_input.h"
#include "model/limit_masks.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static FUZZ_FILE file;
  static MASK_TABLE table;
  static const bool quiet = (silence_console(), true);
  (void)quiet;
  table.count = 0;
  table.load(file.hold(data, size), true);
  FUZZ_CHECK(table.count >= 0 && table.count <= MAX_MASKS);
  for (int i = 0; i < table.count; ++i) {
    const MASK& mask = table.masks[i];
    FUZZ_CHECK(std::memchr(mask.name, '\0', sizeof mask.name) != nullptr);
    FUZZ_CHECK(std::memchr(mask.submenu, '\0', sizeof mask.submenu) != nullptr);
    FUZZ_CHECK(mask.submenu_depth >= 0 && mask.submenu_depth <= MAX_SUBMENU_DEPTH);
    for (int k = 0; k < mask.lines.count(); ++k) {
      const LIMIT_LINE& line = mask.lines[k];
      FUZZ_CHECK(line.n >= 1 && line.n <= MAX_LIMIT_POINTS);
    }
  }
  char names[MASK_SLOTS][MASK_SLOT_NAME_SIZE] = {"a", "b", "", "mask", "x"};
  char* const slots[MASK_SLOTS] = {names[0], names[1], names[2], names[3], names[4]};
  validate_selected_masks(table, slots);
  return 0;
}
