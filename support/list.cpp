/*
 * Each element lives inside its own heap node, and callers hold pointers to that storage; node_of
 * steps back from such a pointer to the link in front of it. Adding a node returns zeroed storage
 * for the caller to fill in place. The functions keep first, last and count in step: both pointers
 * are null exactly when the list is empty. An element pointer stays good until its node is
 * removed.
 */
#include "support/list.h"

#include <cstddef>
#include <cstdlib>

struct list_node_t {
  list_node_t *next;
  // Aligned for any ordinary type; new_node allocates the real length, so the array bound is
  // nominal.
  alignas(std::max_align_t) unsigned char storage[1];
};

static list_node_t *node_of(void *element) {
  return reinterpret_cast<list_node_t *>(static_cast<unsigned char *>(element) -
                                         offsetof(list_node_t, storage));
}

static list_node_t *new_node(const list_t *list) {
  // Counted from the offset, not sizeof: with storage at offset 16, a 20-byte element takes 36
  // bytes.
  size_t bytes = offsetof(list_node_t, storage) + static_cast<size_t>(list->element_size);
  return static_cast<list_node_t *>(std::calloc(1, bytes));
}

list_t *list_create(int element_size) {
  list_t *list = static_cast<list_t *>(std::calloc(1, sizeof(list_t)));
  if (list) list->element_size = element_size;
  return list;
}

void *list_append(list_t *list) {
  list_node_t *node = new_node(list);
  if (!node) return nullptr;
  if (list->last)
    list->last->next = node;
  else
    list->first = node;
  list->last = node;
  list->count++;
  return node->storage;
}

void *list_insert(list_t *list) {
  list_node_t *node = new_node(list);
  if (!node) return nullptr;
  node->next = list->first;
  list->first = node;
  if (!list->last) list->last = node;
  list->count++;
  return node->storage;
}

void *list_inject(list_t *list, void *after) {
  if (!after) return list_insert(list);
  list_node_t *prev = node_of(after);
  list_node_t *n = list->first;
  while (n && n != prev) n = n->next;
  // An element of another list is refused before anything is allocated or linked.
  if (!n) return nullptr;
  list_node_t *node = new_node(list);
  if (!node) return nullptr;
  node->next = prev->next;
  prev->next = node;
  if (list->last == prev) list->last = node;
  list->count++;
  return node->storage;
}

void *list_first(list_t *list) { return list->first ? list->first->storage : nullptr; }
void *list_last(list_t *list) { return list->last ? list->last->storage : nullptr; }

void *list_next(void *element) {
  // The link is read from the element's own node, so step on before deleting the element.
  list_node_t *next = node_of(element)->next;
  return next ? next->storage : nullptr;
}

void *list_find(list_t *list, const void *key, list_compare_fn compare) {
  for (list_node_t *n = list->first; n; n = n->next)
    if (compare(n->storage, key) == 0) return n->storage;
  return nullptr;
}

void list_pop(list_t *list) {
  list_node_t *old = list->first;
  if (!old) return;
  list->first = old->next;
  list->count--;
  if (!list->first) list->last = nullptr;
  std::free(old);
}

void list_delete(list_t *list, void *element) {
  list_node_t *target = node_of(element);
  list_node_t *prev = nullptr;
  for (list_node_t *n = list->first; n; prev = n, n = n->next) {
    if (n != target) continue;
    if (list->first == n) list->first = n->next;
    // For a sole node prev is null, which leaves both ends null.
    if (list->last == n) list->last = prev;
    if (prev) prev->next = n->next;
    list->count--;
    std::free(n);
    return;
  }
}

// Also resets the header, so a cleared list is a valid empty list.
void list_clear(list_t *list, list_release_fn release) {
  list_node_t *n = list->first;
  while (n) {
    // Saved first, as the node is gone after the free.
    list_node_t *next = n->next;
    if (release) release(n->storage);
    std::free(n);
    n = next;
  }
  list->first = list->last = nullptr;
  list->count = 0;
}

void list_free(list_t *list, list_release_fn release) {
  if (!list) return;
  list_clear(list, release);
  std::free(list);
}
