// INDEXED_TABLE: a named table whose records sit in one block and are referred to by index.
// Links between records are indices, so growing the block copies the records unchanged.
#pragma once

#include "core/assertion.h"
#include "core/hash_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

template <class T>
class INDEXED_TABLE {
  static_assert(std::is_trivially_copyable_v<T>, "INDEXED_TABLE holds plain records");

public:
  static constexpr int N_BUCKETS = 256;

  explicit INDEXED_TABLE(int initial_capacity = 1) { grow_to(initial_capacity); }
  INDEXED_TABLE(const INDEXED_TABLE&) = delete;
  INDEXED_TABLE& operator=(const INDEXED_TABLE&) = delete;
  ~INDEXED_TABLE() { free(); }

  // Links every record of the block into the free list in block order; no record active.
  void init_free_list()
  {
    active_head = -1;
    free_head = -1;
    std::fill_n(bucket_heads, N_BUCKETS, -1);
    for (int i = capacity - 1; i >= 0; --i) {
      RECORD& r = records[i];
      r.index = -1;
      r.name = nullptr;
      r.next = free_head;
      r.prev = -1;
      free_head = i;
    }
  }

  // Index of the most recently added record of that name, or -1.
  int find(const char* name) const
  {
    VX_ASSERT(name[0]);
    for (int i = bucket_heads[name_hash(name)]; i >= 0; i = records[i].bucket_next) {
      if (names_equal(records[i].name, name)) {
        return i;
      }
    }
    return -1;
  }

  // Index of a new record with that name and a cleared payload; -1 when out of memory.
  int add(const char* name)
  {
    VX_ASSERT(name[0]);
    if (free_head < 0 && !grow_to(capacity > 0 ? 2 * capacity : 1)) {
      return -1;
    }
    char* copy = dup_node_name(name);
    if (copy == nullptr) {
      return -1;
    }
    const int i = free_head;
    RECORD& r = records[i];
    free_head = r.next;
    r.next = active_head;
    r.prev = -1;
    if (active_head >= 0) {
      records[active_head].prev = i;
    }
    active_head = i;
    r.bucket = static_cast<int>(name_hash(name));
    r.bucket_prev = -1;
    r.bucket_next = bucket_heads[r.bucket];
    if (r.bucket_next >= 0) {
      records[r.bucket_next].bucket_prev = i;
    }
    bucket_heads[r.bucket] = i;
    r.index = i;
    r.name = copy;
    r.data = T();
    return i;
  }

  // Every active record back to the free list.
  void clear()
  {
    while (active_head >= 0) {
      RECORD& r = records[active_head];
      const int next = r.next;
      free_node_name(r.name);
      r.name = nullptr;
      r.index = -1;
      r.next = free_head;
      free_head = active_head;
      active_head = next;
    }
    std::fill_n(bucket_heads, N_BUCKETS, -1);
  }

  // Clears and frees the block; the next add starts again with room for one record.
  void free()
  {
    clear();
    records.reset();
    capacity = 0;
    init_free_list();
  }

  T& operator[](int index) { return records[index].data; }
  const T& operator[](int index) const { return records[index].data; }
  const char* name(int index) const { return records[index].name; }
  int size() const { return capacity; }
  // The active records, most recently added first: for (i = first(); i >= 0; i = next(i)).
  int first() const { return active_head; }
  int next(int index) const { return records[index].next; }

private:
  struct RECORD {
    int bucket;
    int bucket_next;
    int bucket_prev;
    int next;
    int prev;
    int index;   // own position while active, -1 while free
    char* name;  // owned while active
    T data;
  };

  bool grow_to(int new_capacity)
  {
    std::unique_ptr<RECORD[]> block(new (std::nothrow) RECORD[new_capacity]);
    if (!block) {
      return false;
    }
    if (capacity > 0) {
      std::memcpy(static_cast<void*>(block.get()), records.get(), sizeof(RECORD) * capacity);
    }
    for (int i = new_capacity - 1; i >= capacity; --i) {
      block[i].index = -1;
      block[i].name = nullptr;
      block[i].next = free_head;
      block[i].prev = -1;
      free_head = i;
    }
    if (capacity == 0) {
      active_head = -1;
      std::fill_n(bucket_heads, N_BUCKETS, -1);
    }
    records = std::move(block);
    capacity = new_capacity;
    return true;
  }

  int active_head = -1;
  int free_head = -1;
  int bucket_heads[N_BUCKETS];
  std::unique_ptr<RECORD[]> records;
  int capacity = 0;
};
