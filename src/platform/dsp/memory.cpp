#include "platform/dsp/memory.h"

#include <cstdlib>

void* DSP_malloc(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    return std::calloc(1, bytes);
}

void DSP_free(void* block)
{
    std::free(block);
}
