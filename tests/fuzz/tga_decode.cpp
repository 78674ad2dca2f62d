// The TGA reader over arbitrary bytes: an image it returns has three bytes per pixel of the size
// it reports, and a refusal always says why.
#include "fuzz/fuzz_input.h"
#include "render/image/tga_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  int width = -1, height = -1;
  std::string error;
  const std::vector<uint8_t> rgb = decode_tga(data, size, &width, &height, error);
  FUZZ_CHECK(rgb.empty() != error.empty());
  FUZZ_CHECK(rgb.empty() || rgb.size() == static_cast<size_t>(width) * height * 3);
  return 0;
}
