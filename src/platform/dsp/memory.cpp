#include "platform/dsp/memory.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

void* DSP_malloc(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    return std::calloc(1, bytes);
}

void* DSP_malloc_large(size_t bytes)
{
    constexpr size_t HUGE_PAGE = size_t{2} << 20;
    if (bytes == 0)
        return nullptr;
    const size_t alignment = bytes < HUGE_PAGE ? alignof(std::max_align_t) : HUGE_PAGE;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, rounded);
    if (!block)
        return nullptr;
    // Huge pages are a saving where the system has them; the block is whole without them.
    if (alignment == HUGE_PAGE)
        madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void DSP_make_resident(void* block, size_t bytes)
{
    // Writing every byte gives every page its memory now.
    if (block)
        std::memset(block, 0, bytes);
}

void DSP_free(void* block)
{
    std::free(block);
}
