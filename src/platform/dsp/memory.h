// Zero-filled memory blocks for the DSP objects and their callers.
#pragma once

#include <cstddef>

extern "C" {

// A block of the given size, read as zero until written; null when out of memory and for
// 0 bytes. Released with DSP_free (null is accepted).
void* DSP_malloc(size_t bytes);
void DSP_free(void* block);

}
