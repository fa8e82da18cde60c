// Generic singly linked list of fixed-size elements.
#pragma once

struct list_node_t;
using list_compare_fn = int (*)(const void *element, const void *key);
using list_release_fn = void (*)(void *element);

struct list_t {
  int count;
  int element_size;
  list_node_t *first;
  list_node_t *last;
};

list_t *list_create(int element_size);
void *list_append(list_t *list);
void *list_insert(list_t *list);
// Null after inserts at the front; otherwise the list is walked to confirm that after belongs to
// it.
void *list_inject(list_t *list, void *after);
void *list_first(list_t *list);
void *list_last(list_t *list);
void *list_next(void *element);
void *list_find(list_t *list, const void *key, list_compare_fn compare);
// Calls no release function: whatever the first element owns must be released beforehand. Does
// nothing on an empty list.
void list_pop(list_t *list);
void list_delete(list_t *list, void *element);
void list_clear(list_t *list, list_release_fn release);
void list_free(list_t *list, list_release_fn release);
