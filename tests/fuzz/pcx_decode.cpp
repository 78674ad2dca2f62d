// The PCX reader over arbitrary bytes: the indices it returns fill the size it reports, and the
// palette is the file's last 768 bytes or nothing.
#include "fuzz/fuzz_input.h"
#include "render/image/pcx_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  int width = -1, height = -1;
  std::string error;
  const std::vector<uint8_t> pixels = decode_pcx(data, size, &width, &height, error);
  FUZZ_CHECK(pixels.empty() != error.empty());
  FUZZ_CHECK(pixels.empty() || pixels.size() == static_cast<size_t>(width) * height);
  const std::vector<uint8_t> palette = decode_pcx_palette(data, size, error);
  FUZZ_CHECK(palette.empty() || palette.size() == PCX_PALETTE_SIZE);
  return 0;
}
