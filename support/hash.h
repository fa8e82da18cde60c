// Generic chained hash table of fixed-size elements.
#pragma once
#include <cstdint>

using hash_compare_fn = int (*)(const void *key, const void *element, int key_size);
using hash_fn = uint32_t (*)(const void *key, int key_size);
using hash_release_fn = void (*)(void *element);

struct hash_node_t;

struct hash_t {
  int count;
  int element_size;
  int key_size;
  unsigned bucket_count;
  hash_compare_fn compare;
  hash_fn hash;
  hash_node_t **buckets;  // bucket_count slots; doubled as the table fills
};

hash_t *hash_create(int element_size, int key_size, unsigned bucket_count);
void hash_set_compare(hash_t *table, hash_compare_fn compare);
void hash_set_hash(hash_t *table, hash_fn hash);
void *hash_add(hash_t *table, const void *key);
void *hash_find(hash_t *table, const void *key);
int hash_delete(hash_t *table, const void *key, hash_release_fn release);
void hash_deletedirect(void *element);
void hash_deleteall(hash_t *table, hash_release_fn release);
void hash_free(hash_t *table, hash_release_fn release);

uint16_t hashpjw(const void *key, int length);
uint16_t hash_string_pjw(const char *string);
// 32 bits of a name, so that tables of hundreds of thousands of names keep short chains.
uint32_t hash_string(const char *string);

