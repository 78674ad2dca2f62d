// A device's configuration descriptor over arbitrary bytes, as the device layer reads it from a
// device: a configuration is built only from a sound chain of descriptors, within the caps on
// interfaces and endpoints, and no interface spans past the configuration's total length.
#include "core/usb/cy_descriptors.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::unique_ptr<CCyConfig> config = CCyConfig::build(data, size, nullptr, nullptr);
  if (config == nullptr) {
    return 0;
  }
  FUZZ_CHECK(config->total_length <= size);
  FUZZ_CHECK(config->interfaces.size() <= CY_MAX_INTERFACES);
  for (const auto& i : config->interfaces) {
    FUZZ_CHECK(i->endpoints.size() <= CY_MAX_ENDPOINTS);
    FUZZ_CHECK(i->endpoints.size() <= i->declared_endpoints);
    FUZZ_CHECK(i->spanned_length <= config->total_length);
    FUZZ_CHECK(i->alt_settings >= 1);
    for (const auto& e : i->endpoints) {
      FUZZ_CHECK(e->descriptor_type == 5 && e->descriptor_length >= 7);
    }
  }
  return 0;
}
