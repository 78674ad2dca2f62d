// Zero-filled memory blocks for the DSP objects and their callers.
#pragma once

#include <cstddef>

extern "C" {

// A block of the given size, read as zero until written; null when out of memory and for
// 0 bytes. Released with DSP_free (null is accepted).
void* DSP_malloc(size_t bytes);
// A large block, in huge pages where the system gives them, whose pages come into memory as
// they are first written; its contents are undefined until then. Null as DSP_malloc.
void* DSP_malloc_large(size_t bytes);
// Writes zero over the block, so that every page of it is in memory now and the thread that
// fills it later does not fault its pages in one by one.
void DSP_make_resident(void* block, size_t bytes);
void DSP_free(void* block);

}
