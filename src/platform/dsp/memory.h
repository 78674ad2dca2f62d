// Zero-filled memory blocks for the DSP objects and their callers.
#pragma once

#include <cstddef>

extern "C" {

// A block of the given size, read as zero until written; null when out of memory and for
// 0 bytes. Released with DSP_free (null is accepted).
void* DSP_malloc(size_t bytes);
// The same with every page in memory now (a large block in huge pages where the system gives
// them), so that the thread that fills it later does not fault its pages in one by one.
void* DSP_malloc_resident(size_t bytes);
void DSP_free(void* block);

}
