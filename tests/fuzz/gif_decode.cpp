// The GIF reader over arbitrary bytes: every image of the model it returns holds exactly its
// width x height indices, and every colour table its 2^bits entries.
#include "fuzz/fuzz_input.h"
#include "render/image/gif_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  for (const bool first_only : {false, true}) {
    const std::unique_ptr<GIF_MODEL> model = gif_decode(data, size, first_only);
    if (!model)
      continue;
    FUZZ_CHECK(!model->global_table || model->global_colours.size() == (size_t(1) << model->table_bits));
    for (const GIF_BLOCK& b : model->blocks) {
      if (b.separator != ',')
        continue;
      FUZZ_CHECK(b.pixels.size() == static_cast<size_t>(b.width) * b.height);
      FUZZ_CHECK(!b.local_table || b.local_colours.size() == (size_t(1) << b.local_table_bits));
    }
  }
  return 0;
}
