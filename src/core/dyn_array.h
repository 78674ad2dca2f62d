// DYNARRAY: a growable array of plain items indexed from 0. at() grows it on demand to
// 2 x index + 2 items; items that come into being are zero-filled.
#pragma once

#include "core/assertion.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class T>
inline constexpr int dynarray_first_capacity = std::is_same_v<T, double> ? 256 : 16;

template <class T>
class DYNARRAY {
  static_assert(std::is_trivially_copyable_v<T>, "DYNARRAY holds plain items");

public:
  DYNARRAY() = default;
  explicit DYNARRAY(int initial_capacity) { resize(initial_capacity); }
  DYNARRAY(const DYNARRAY&) = delete;
  DYNARRAY& operator=(const DYNARRAY&) = delete;
  ~DYNARRAY() { std::free(items); }

  // Count 0 frees the block. Otherwise the first min(old, count) items are kept and new ones
  // are zero; the last index is lowered to count - 1 when larger. False when out of memory
  // (the array is then unchanged).
  bool resize(int count)
  {
    if (count <= 0) {
      std::free(items);
      items = nullptr;
      capacity = 0;
      last = -1;
      return true;
    }
    T* grown;
    if (count > capacity) {
      // A fresh zeroed block: a large one comes zero from the system, so the items not yet used
      // cost no writes (and no pages) until they are.
      grown = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
      if (grown == nullptr) {
        return false;
      }
      if (items != nullptr) {
        std::memcpy(static_cast<void*>(grown), items, sizeof(T) * static_cast<size_t>(capacity));
        std::free(items);
      }
    } else {
      grown = static_cast<T*>(std::realloc(items, sizeof(T) * static_cast<size_t>(count)));
      if (grown == nullptr) {
        return false;
      }
    }
    items = grown;
    capacity = count;
    if (last > count - 1) {
      last = count - 1;
    }
    return true;
  }

  // Frees the items and starts again with the first capacity, empty.
  bool reset()
  {
    resize(0);
    return resize(dynarray_first_capacity<T>);
  }

  // The item at index, raising the last used index to it and growing as needed; null when the
  // growth fails.
  T* at(int index)
  {
    VX_ASSERT(index >= 0);
    if (index >= capacity && !resize(index == 0 ? dynarray_first_capacity<T> : 2 * index + 2)) {
      return nullptr;
    }
    if (index > last) {
      last = index;
    }
    return items + index;
  }

  int count() const { return last + 1; }
  int size() const { return capacity; }
  int last_index() const { return last; }
  T* data() { return items; }
  const T* data() const { return items; }
  T& operator[](int index) { return items[index]; }
  const T& operator[](int index) const { return items[index]; }

private:
  int capacity = 0;
  int last = -1;
  T* items = nullptr;
};
