/*
 * Chained hash table whose nodes hold the caller's element directly behind a private header.
 * Callers only see pointers to the element storage, and node_of steps back from one to its header.
 * Adding pushes a node at the head of its chain and may double the buckets; growth relinks nodes
 * without moving them, so element pointers stay valid until the element is deleted. Replace the
 * hash or compare function before the first add, since existing nodes stay where the earlier hash
 * placed them.
 */
#include "support/hash.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// Node header in front of the element storage; back points at whatever points at this node.
struct hash_node_t {
  hash_node_t *next;
  // Either a bucket slot or the previous node's next field, so unlinking needs neither the table
  // nor a chain walk.
  hash_node_t **back;
  uint32_t hash;  // of the key given to hash_add, for regrowing without the key
  alignas(std::max_align_t) unsigned char storage[1];
};

static hash_node_t *node_of(void *element) {
  return reinterpret_cast<hash_node_t *>(static_cast<unsigned char *>(element) -
                                         offsetof(hash_node_t, storage));
}

static int default_compare(const void *key, const void *element, int key_size) {
  return std::memcmp(key, element, key_size);
}

static uint32_t default_hash(const void *key, int key_size) { return hashpjw(key, key_size); }

// Each byte is added to four times the running sum, and only the low 16 bits are kept: "ab" gives
// 97 * 4 + 98 = 486. Bytes count as signed, so 0xFF adds -1.
uint16_t hashpjw(const void *key, int length) {
  const signed char *p = static_cast<const signed char *>(key);
  unsigned h = 0;
  for (int i = 0; i < length; ++i) h = h * 4 + static_cast<unsigned>(static_cast<int>(p[i]));
  return static_cast<uint16_t>(h);
}

uint16_t hash_string_pjw(const char *string) {
  return hashpjw(string, static_cast<int>(std::strlen(string)));
}

// FNV-1a.
uint32_t hash_string(const char *string) {
  uint32_t h = 2166136261u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(string); *p != 0; ++p)
    h = (h ^ *p) * 16777619u;
  return h;
}

hash_t *hash_create(int element_size, int key_size, unsigned bucket_count) {
  if (bucket_count == 0) bucket_count = 1;
  hash_t *table = static_cast<hash_t *>(std::calloc(1, sizeof(hash_t)));
  if (!table) return nullptr;
  table->buckets = static_cast<hash_node_t **>(std::calloc(bucket_count, sizeof(hash_node_t *)));
  if (!table->buckets) {
    std::free(table);
    return nullptr;
  }
  table->element_size = element_size;
  table->key_size = key_size;
  table->bucket_count = bucket_count;
  table->compare = default_compare;
  table->hash = default_hash;
  return table;
}

// Doubles the buckets once the chains average two nodes, so that a lookup stays short however
// much the table holds.
// Each chain is relinked in its own order, so the newest node of a key is still found first.
// The hash kept in each node places it: an element of a table with key size 0 holds no key.
static void s_grow(hash_t *table) {
  // With 8 buckets, the 17th element triggers growth to 16.
  if (table->count <= 2 * static_cast<int>(table->bucket_count) || table->bucket_count >= (1u << 28))
    return;
  const unsigned count = table->bucket_count * 2;
  hash_node_t **buckets = static_cast<hash_node_t **>(std::calloc(count, sizeof(hash_node_t *)));
  if (!buckets) return;  // the table still works, only slower
  for (unsigned b = 0; b < table->bucket_count; ++b) {
    // Pushing at the head reverses a chain, so reversing it first restores the order: A, B, C
    // becomes C, B, A and is relinked as A, B, C.
    hash_node_t *reversed = nullptr;
    for (hash_node_t *n = table->buckets[b], *next; n; n = next) {
      next = n->next;
      n->next = reversed;
      reversed = n;
    }
    for (hash_node_t *n = reversed, *next; n; n = next) {
      next = n->next;
      unsigned nb = n->hash % count;
      n->next = buckets[nb];
      if (n->next) n->next->back = &n->next;
      n->back = &buckets[nb];
      buckets[nb] = n;
    }
  }
  std::free(table->buckets);
  table->buckets = buckets;
  table->bucket_count = count;
}

void hash_set_compare(hash_t *table, hash_compare_fn compare) { table->compare = compare; }
void hash_set_hash(hash_t *table, hash_fn hash) { table->hash = hash; }

// Does not look for an equal key: a duplicate goes in front and hides the older element. The
// element is zeroed apart from the key copied to its start. Returns null when out of memory.
void *hash_add(hash_t *table, const void *key) {
  size_t bytes = offsetof(hash_node_t, storage) + static_cast<size_t>(table->element_size);
  hash_node_t *node = static_cast<hash_node_t *>(std::calloc(1, bytes));
  if (!node) return nullptr;
  // With key size 0 the key only feeds the hash, and the caller must fill in whatever the compare
  // function reads.
  if (table->key_size > 0) std::memcpy(node->storage, key, table->key_size);
  node->hash = table->hash(key, table->key_size);
  unsigned b = node->hash % table->bucket_count;
  node->next = table->buckets[b];
  if (node->next) node->next->back = &node->next;
  node->back = &table->buckets[b];
  table->buckets[b] = node;
  table->count++;
  s_grow(table);
  return node->storage;
}

void *hash_find(hash_t *table, const void *key) {
  unsigned b = table->hash(key, table->key_size) % table->bucket_count;
  for (hash_node_t *n = table->buckets[b]; n; n = n->next)
    if (table->compare(key, n->storage, table->key_size) == 0) return n->storage;
  return nullptr;
}

// Only unlinks; hash_delete does the counting and freeing.
void hash_deletedirect(void *element) {
  hash_node_t *node = node_of(element);
  *node->back = node->next;
  if (node->next) node->next->back = node->back;
}

// Removes the newest match, so an older duplicate becomes findable again. Returns -1 if there is
// none.
int hash_delete(hash_t *table, const void *key, hash_release_fn release) {
  void *element = hash_find(table, key);
  if (!element) return -1;
  // The element is still linked and readable here.
  if (release) release(element);
  table->count--;
  hash_deletedirect(element);
  std::free(node_of(element));
  return 0;
}

// Keeps the bucket array, so the table can be filled again. The release callback must not search
// the table, as the chain still leads through freed nodes.
void hash_deleteall(hash_t *table, hash_release_fn release) {
  table->count = 0;
  for (unsigned b = 0; b < table->bucket_count; ++b) {
    hash_node_t *n = table->buckets[b];
    while (n) {
      hash_node_t *next = n->next;
      if (release) release(n->storage);
      std::free(n);
      n = next;
    }
    table->buckets[b] = nullptr;
  }
}

void hash_free(hash_t *table, hash_release_fn release) {
  if (!table) return;
  hash_deleteall(table, release);
  std::free(table->buckets);
  std::free(table);
}
