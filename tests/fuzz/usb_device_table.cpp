// The USB device table over arbitrary bytes: the bytes as the shipped table and their second half
// as the user's. Every entry read names a class GUID in braces, and a device name without blanks
// at its ends.
#include "core/usb/usb_device_table.h"
#include "fuzz/fuzz_input.h"

#include <cctype>

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static FUZZ_FILE shipped;
  static FUZZ_FILE user;
  static const bool silenced = (silence_console(), true);
  (void)silenced;
  const std::string shipped_path = shipped.hold(data, size);
  const std::string user_path = user.hold(data + size / 2, size - size / 2);
  for (const USB_TABLE_ENTRY& e : load_usb_device_table(shipped_path, user_path)) {
    FUZZ_CHECK(e.guid.size() == 38 && e.guid.front() == '{' && e.guid.back() == '}');
    FUZZ_CHECK(same_guid(e.guid, e.guid));
    FUZZ_CHECK(!e.name.empty() && !blank(e.name.front()) && !blank(e.name.back()));
  }
  return 0;
}
