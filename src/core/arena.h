// ARENA: a bump allocator for per-frame scratch memory, over its own block or a caller's.
#pragma once

// Process-wide high-water bookkeeping of the named arenas, 0 at start.
extern int arena_last_reported;
extern int arena_max_used;

class ARENA {
public:
  // Over a caller's block of total bytes; the arena does not own it.
  ARENA(void* block, int total, const char* name);
  // Over a block of its own; total is 0 when it cannot be allocated.
  ARENA(int total, const char* name);
  ARENA(const ARENA&) = delete;
  ARENA& operator=(const ARENA&) = delete;
  ~ARENA() { release(); }

  // The next amount bytes (no alignment: callers ask for multiples of 8). All allocations of
  // one arena together stay strictly below total; reaching it is an internal error.
  void* alloc(int amount);
  // Frees an owned block and, for a named arena, reports a new high-water mark.
  void release();

  char* base = nullptr;
  int total = 0;
  int in_use = 0;
  int high_water = 0;
  bool owns_block = false;
  char name[32] = {};
};
