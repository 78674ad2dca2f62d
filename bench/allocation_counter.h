// Counts the program's operator new calls, so a benchmark can report allocations per sample.
// Include it in exactly one file of a benchmark program: it replaces the global operators.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> allocations{0};
// The calling thread's own count, where other threads of the program allocate meanwhile.
inline thread_local long thread_allocations = 0;

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  ++thread_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
