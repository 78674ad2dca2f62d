// HASHLIST: a named list with case-insensitive lookup through a bucket table keyed on the whole
// name, which starts small and grows with the list so that a lookup stays short however many
// names the list holds (a settings file of thousands of keys alike), entries kept in insertion
// order, released nodes pooled for reuse and an n-th cursor that makes an in-order walk by index
// linear. The node type derives from HASHLIST_NODE.
#pragma once

#include <memory>
#include <new>
#include <type_traits>

// Name keys shared by the named containers: the upper-case second and first bytes of the name
// combined with exclusive or (0..255; an empty name hashes to 0). Bytes are taken unsigned and
// folded as ASCII, so the key does not depend on the locale.
unsigned name_hash(const char* name);
// The key of a HASHLIST's buckets: every byte of the name, upper-cased as ASCII, so that names
// that share their first characters ("Key1" ... "Key9999") spread over the buckets.
unsigned whole_name_hash(const char* name);
bool names_equal(const char* a, const char* b);  // ASCII case-insensitive
int compare_names(const char* a, const char* b); // ASCII case-insensitive, <0, 0, >0
char* dup_node_name(const char* name);           // heap copy for a node; null when out of memory
void free_node_name(char* name);

struct HASHLIST_NODE {
  int bucket = 0;
  HASHLIST_NODE* bucket_next = nullptr;
  HASHLIST_NODE* bucket_prev = nullptr;
  HASHLIST_NODE* next = nullptr;  // in alloc_list, or in the pool while released
  HASHLIST_NODE* prev = nullptr;
  int in_use = 0;
  char* name = nullptr;           // owned

  HASHLIST_NODE() = default;
  HASHLIST_NODE(const HASHLIST_NODE&) = delete;
  HASHLIST_NODE& operator=(const HASHLIST_NODE&) = delete;
  ~HASHLIST_NODE() { free_node_name(name); }
};

struct NODE_CHAIN {
  HASHLIST_NODE* first = nullptr;
  HASHLIST_NODE* last = nullptr;
  int n = 0;
  int count() const { return n; }
};

// How a list makes, renews and deletes nodes of its concrete type.
struct HASHLIST_NODE_OPS {
  HASHLIST_NODE* (*create)();     // a fresh node, null when out of memory
  void (*renew)(HASHLIST_NODE*);  // release everything the node owns, leave it fresh
  void (*dispose)(HASHLIST_NODE*);
};

template <class T>
const HASHLIST_NODE_OPS& hashlist_node_ops()
{
  static_assert(std::is_base_of_v<HASHLIST_NODE, T>, "list nodes derive from HASHLIST_NODE");
  static const HASHLIST_NODE_OPS ops{
    []() -> HASHLIST_NODE* { return new (std::nothrow) T(); },
    [](HASHLIST_NODE* node) {
      T* item = static_cast<T*>(node);
      item->~T();
      new (item) T();
    },
    [](HASHLIST_NODE* node) { delete static_cast<T*>(node); },
  };
  return ops;
}

class HASHLIST_CORE {
public:
  // n_buckets is the table's size to start with.
  HASHLIST_CORE(int n_buckets, const HASHLIST_NODE_OPS& ops);
  HASHLIST_CORE(const HASHLIST_CORE&) = delete;
  HASHLIST_CORE& operator=(const HASHLIST_CORE&) = delete;
  ~HASHLIST_CORE();

  int count() const { return alloc_list.count(); }
  int pooled() const { return pool.count(); }
  void clear();    // every node to the pool, last node first
  void destroy();  // clear, then free the pooled nodes

protected:
  HASHLIST_NODE* find_node(const char* name) const;
  HASHLIST_NODE* add_node(const char* name);
  void remove_node(HASHLIST_NODE* node);
  HASHLIST_NODE* nth_node(int index);
  HASHLIST_NODE* first_node() const { return alloc_list.first; }
  // Relinks the n live nodes in the given order (insertion order and bucket chains).
  void relink(HASHLIST_NODE* const* order, int n);

private:
  void reset_cursor();
  void push_bucket(HASHLIST_NODE* node);
  int bucket_of(const char* name) const;
  // Twice the buckets once the list holds more than two nodes a bucket, every node rehashed.
  void grow_buckets();

  std::unique_ptr<HASHLIST_NODE*[]> buckets;
  int n_buckets;
  NODE_CHAIN alloc_list;
  NODE_CHAIN pool;
  int nth_index = -1;
  HASHLIST_NODE* nth_cursor = nullptr;
  const HASHLIST_NODE_OPS* ops;
};

// Typed access to the nodes of a list core (HASHLIST_CORE or a class derived from it).
template <class T, class CORE>
class TYPED_HASHLIST : public CORE {
public:
  using CORE::CORE;

  // The most recently added node of that name, or null.
  T* find(const char* name) const { return static_cast<T*>(this->find_node(name)); }
  // A fresh node appended to the insertion order; no test for an existing name.
  T* add(const char* name) { return static_cast<T*>(this->add_node(name)); }
  void remove(T* node) { this->remove_node(node); }
  // The node at that insertion index, or null outside the list.
  T* nth(int index) { return static_cast<T*>(this->nth_node(index)); }
  T* first() const { return static_cast<T*>(this->first_node()); }
  static T* next(const T* node) { return static_cast<T*>(node->next); }
};

template <class T, int N>
class HASHLIST : public TYPED_HASHLIST<T, HASHLIST_CORE> {
public:
  HASHLIST() : TYPED_HASHLIST<T, HASHLIST_CORE>(N, hashlist_node_ops<T>()) {}
};
