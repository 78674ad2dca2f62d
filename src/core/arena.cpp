#include "core/arena.h"

#include "core/assertion.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int arena_last_reported = 0;
int arena_max_used = 0;

ARENA::ARENA(void* block, int total, const char* name)
  : base(static_cast<char*>(block)), total(total)
{
  std::snprintf(this->name, sizeof this->name, "%s", name != nullptr ? name : "");
}

ARENA::ARENA(int total, const char* name) : ARENA(std::malloc(static_cast<size_t>(total)), total, name)
{
  owns_block = base != nullptr;
  if (base == nullptr) {
    this->total = 0;
  }
}

void* ARENA::alloc(int amount)
{
  if (amount < 0 || amount >= total - in_use) {
    assertion_failed("in_use + amount < total", __FILE__, __LINE__);
  }
  void* p = base + in_use;
  in_use += amount;
  if (in_use > high_water) {
    high_water = in_use;
  }
  return p;
}

void ARENA::release()
{
  if (base == nullptr) {
    return;
  }
  if (owns_block) {
    std::free(base);
    owns_block = false;
  }
  base = nullptr;
  if (name[0] != '\0') {
    if (int64_t{high_water} * 9 > int64_t{arena_last_reported} * 10) {
      arena_last_reported = high_water;
      const int64_t percent = total > 0 ? int64_t{high_water} * 100 / total : 0;
      std::printf("   %s: %d bytes of %d used (%d%%)\n", name, high_water, total,
                  static_cast<int>(percent));
    }
    if (high_water > arena_max_used) {
      arena_max_used = high_water;
    }
  }
}
