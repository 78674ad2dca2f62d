#include "core/hash_list.h"

#include "core/assertion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

unsigned char upper_byte(char c)
{
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

}  // namespace

unsigned name_hash(const char* name)
{
  if (name[0] == '\0') {
    return 0;
  }
  return static_cast<unsigned>(upper_byte(name[1]) ^ upper_byte(name[0]));
}

unsigned whole_name_hash(const char* name)
{
  // FNV-1a over the upper-cased bytes.
  uint32_t hash = 2166136261u;
  for (const char* c = name; *c != '\0'; ++c) {
    hash = (hash ^ upper_byte(*c)) * 16777619u;
  }
  return hash;
}

int compare_names(const char* a, const char* b)
{
  for (;; ++a, ++b) {
    const unsigned char ca = upper_byte(*a);
    const unsigned char cb = upper_byte(*b);
    if (ca != cb || ca == 0) {
      return static_cast<int>(ca) - static_cast<int>(cb);
    }
  }
}

bool names_equal(const char* a, const char* b)
{
  return compare_names(a, b) == 0;
}

char* dup_node_name(const char* name)
{
  VX_ASSERT(name != nullptr);
  const size_t size = std::strlen(name) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) {
    std::memcpy(copy, name, size);
  }
  return copy;
}

void free_node_name(char* name)
{
  std::free(name);
}

HASHLIST_CORE::HASHLIST_CORE(int n_buckets, const HASHLIST_NODE_OPS& ops)
  : buckets(new HASHLIST_NODE*[n_buckets]()), n_buckets(n_buckets), ops(&ops)
{
}

HASHLIST_CORE::~HASHLIST_CORE()
{
  destroy();
}

void HASHLIST_CORE::reset_cursor()
{
  nth_index = -1;
  nth_cursor = nullptr;
}

void HASHLIST_CORE::push_bucket(HASHLIST_NODE* node)
{
  HASHLIST_NODE*& head = buckets[node->bucket];
  node->bucket_prev = nullptr;
  node->bucket_next = head;
  if (head != nullptr) {
    head->bucket_prev = node;
  }
  head = node;
}

namespace {

void append(NODE_CHAIN& chain, HASHLIST_NODE* node)
{
  node->next = nullptr;
  node->prev = chain.last;
  if (chain.last != nullptr) {
    chain.last->next = node;
  } else {
    chain.first = node;
  }
  chain.last = node;
  ++chain.n;
}

void unlink(NODE_CHAIN& chain, HASHLIST_NODE* node)
{
  (node->prev != nullptr ? node->prev->next : chain.first) = node->next;
  (node->next != nullptr ? node->next->prev : chain.last) = node->prev;
  node->next = nullptr;
  node->prev = nullptr;
  --chain.n;
}

}  // namespace

int HASHLIST_CORE::bucket_of(const char* name) const
{
  return static_cast<int>(whole_name_hash(name) % static_cast<unsigned>(n_buckets));
}

void HASHLIST_CORE::grow_buckets()
{
  // Without the memory the list stays as it is, only slower to search.
  std::unique_ptr<HASHLIST_NODE*[]> wider(new (std::nothrow) HASHLIST_NODE*[static_cast<size_t>(n_buckets) * 2]());
  if (!wider) {
    return;
  }
  buckets = std::move(wider);
  n_buckets *= 2;
  // Pushed in insertion order, so each chain still starts with its most recent node.
  for (HASHLIST_NODE* node = alloc_list.first; node != nullptr; node = node->next) {
    node->bucket = bucket_of(node->name);
    push_bucket(node);
  }
}

HASHLIST_NODE* HASHLIST_CORE::find_node(const char* name) const
{
  for (HASHLIST_NODE* node = buckets[bucket_of(name)]; node != nullptr; node = node->bucket_next) {
    if (names_equal(node->name, name)) {
      return node;
    }
  }
  return nullptr;
}

HASHLIST_NODE* HASHLIST_CORE::add_node(const char* name)
{
  reset_cursor();
  char* copy = dup_node_name(name);
  if (copy == nullptr) {
    return nullptr;
  }
  HASHLIST_NODE* node = pool.last;
  if (node != nullptr) {
    unlink(pool, node);
  } else if ((node = ops->create()) == nullptr) {
    free_node_name(copy);
    return nullptr;
  }
  append(alloc_list, node);
  node->bucket = bucket_of(name);
  push_bucket(node);
  node->in_use = 1;
  node->name = copy;
  if (alloc_list.count() > 2 * n_buckets) {
    grow_buckets();
  }
  return node;
}

void HASHLIST_CORE::remove_node(HASHLIST_NODE* node)
{
  if (node == nullptr || !node->in_use) {
    return;
  }
  reset_cursor();
  (node->bucket_prev != nullptr ? node->bucket_prev->bucket_next : buckets[node->bucket]) =
    node->bucket_next;
  if (node->bucket_next != nullptr) {
    node->bucket_next->bucket_prev = node->bucket_prev;
  }
  unlink(alloc_list, node);
  ops->renew(node);  // frees the name and whatever the entry owns; in_use becomes 0
  append(pool, node);
}

void HASHLIST_CORE::clear()
{
  while (alloc_list.last != nullptr) {
    remove_node(alloc_list.last);
  }
  reset_cursor();
}

void HASHLIST_CORE::destroy()
{
  clear();
  while (pool.last != nullptr) {
    HASHLIST_NODE* node = pool.last;
    unlink(pool, node);
    ops->dispose(node);
  }
}

HASHLIST_NODE* HASHLIST_CORE::nth_node(int index)
{
  if (index == nth_index) {
    HASHLIST_NODE* node = nth_cursor;
    if (node == nullptr) {
      reset_cursor();
      return nullptr;
    }
    nth_cursor = node->next;
    ++nth_index;
    return node;
  }
  HASHLIST_NODE* node = index >= 0 ? alloc_list.first : nullptr;
  for (int i = 0; node != nullptr && i < index; ++i) {
    node = node->next;
  }
  if (node == nullptr) {
    reset_cursor();
    return nullptr;
  }
  nth_cursor = node->next;
  nth_index = index + 1;
  return node;
}

void HASHLIST_CORE::relink(HASHLIST_NODE* const* order, int n)
{
  VX_ASSERT(alloc_list.count() == n);
  reset_cursor();
  std::fill_n(buckets.get(), n_buckets, nullptr);
  alloc_list = NODE_CHAIN{};
  for (int i = 0; i < n; ++i) {
    append(alloc_list, order[i]);
    push_bucket(order[i]);
  }
}
