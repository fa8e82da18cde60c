/*
 * Wraps the C allocators and the list and hash constructors so that a null result becomes fatal
 * message 101. Each wrapper makes its allocation first and hands the pointer to present, which
 * passes a good one through with its type unchanged. The wrappers keep no state, and ownership of
 * the block goes to the caller as with the plain function.
 */
#include "support/checked.h"

#include <cstdlib>
#include <cstring>

#include "support/cerror.h"

template <typename T>
static T *present(T *p) {
  // 101 lies below 1000, so message_level gives 0 and post throws compile_abort after showing it.
  // The caller's code after the allocation is then skipped.
  if (p == nullptr) post_error(101);
  return p;
}

// calloc also returns null when count times size overflows, so an impossible request ends in 101
// too and never yields a short block.
void *checked_calloc(size_t count, size_t size) { return present(std::calloc(count, size)); }
void *checked_malloc(size_t size) { return present(std::malloc(size)); }
// The size must not be 0: realloc may then free the block and return null, which present takes for
// exhausted memory.
void *checked_realloc(void *block, size_t size) { return present(std::realloc(block, size)); }
char *checked_strdup(const char *text) { return present(strdup(text)); }
list_t *checked_list_create(int element_size) { return present(list_create(element_size)); }
void *checked_list_append(list_t *list) { return present(list_append(list)); }
hash_t *checked_hash_create(int element_size, int key_size, unsigned bucket_count) {
  return present(hash_create(element_size, key_size, bucket_count));
}
void *checked_hash_add(hash_t *table, const void *key) { return present(hash_add(table, key)); }
