// Allocations of records a compile cannot go on without: when memory has run out they post the
// fatal 101, which unwinds to the driver, and so never return null.
#pragma once
#include <cstddef>

#include "support/hash.h"
#include "support/list.h"

void *checked_calloc(size_t count, size_t size);
void *checked_malloc(size_t size);
// On failure the old block stays the caller's, as with realloc.
void *checked_realloc(void *block, size_t size);
char *checked_strdup(const char *text);
list_t *checked_list_create(int element_size);
void *checked_list_append(list_t *list);
hash_t *checked_hash_create(int element_size, int key_size, unsigned bucket_count);
void *checked_hash_add(hash_t *table, const void *key);

// A zeroed record of a plain C type.
template <typename T>
T *checked_new() {
  return static_cast<T *>(checked_calloc(1, sizeof(T)));
}
