#include "frontend/cparse.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frontend/pcodehl.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/hash.h"

// The generated parser: 0 accepted, 1 stopped, 2 out of stack.
int parse_translation_unit();

int yyparse() { return parse_translation_unit() == 0 ? 0 : 1; }

lineno_t getLineno(long line, const char *file) {
  lineno_t where{line, nullptr};
  if (file != nullptr) {
    where.file = checked_strdup(file);
  }
  return where;
}

// ---- Typedef scopes ---------------------------------------------------------------------------
// Entries are whole typedef_entry_t records, copied in as the key.

namespace {

struct typedef_scope_t {
  hash_t *table;
  typedef_scope_t *next;  // the enclosing scope
};

typedef_scope_t *s_scope = nullptr;

// The scopes holding an entry of each name, innermost last, and the entries in the order added:
// the scanner looks up every identifier, which deep in a nest would search every scope. A name's
// key is its outermost entry's, and goes with it.
using holders_t = std::unordered_map<std::string_view, std::vector<typedef_scope_t *>>;
holders_t s_holders;
std::vector<holders_t::value_type *> s_added;

// Most scopes hold a few names; a table grows with what it holds.
constexpr unsigned TYPEDEF_BUCKETS = 16;

uint32_t entry_hash(const void *key, int) {
  return hash_string(static_cast<const typedef_entry_t *>(key)->name);
}

int entry_compare(const void *key, const void *element, int) {
  return std::strcmp(static_cast<const typedef_entry_t *>(key)->name,
                     static_cast<const typedef_entry_t *>(element)->name);
}

void release_entry(void *element) {
  typedef_entry_t *entry = static_cast<typedef_entry_t *>(element);
  std::free(entry->name);
  typehl_free(entry->type);
}

typedef_entry_t *find_in(typedef_scope_t *scope, const char *name) {
  typedef_entry_t key{0, const_cast<char *>(name), nullptr};
  return static_cast<typedef_entry_t *>(hash_find(scope->table, &key));
}

typedef_entry_t *add_entry(const char *name) {
  typedef_entry_t key{0, checked_strdup(name), nullptr};
  auto *entry = static_cast<typedef_entry_t *>(checked_hash_add(s_scope->table, &key));
  holders_t::value_type &holders = *s_holders.try_emplace(entry->name).first;
  holders.second.push_back(s_scope);
  s_added.push_back(&holders);
  return entry;
}

// Unlinks the node from its list.
void unlink_node(typehl_t *type, typenodehl_t *node) {
  if (node->prev != nullptr) node->prev->next = node->next;
  else type->head = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  else type->tail = node->prev;
  node->next = node->prev = nullptr;
}

}  // namespace

void enter_typedef_scope() {
  typedef_scope_t *scope = checked_new<typedef_scope_t>();
  scope->table = checked_hash_create(sizeof(typedef_entry_t), sizeof(typedef_entry_t), TYPEDEF_BUCKETS);
  hash_set_hash(scope->table, entry_hash);
  hash_set_compare(scope->table, entry_compare);
  scope->next = s_scope;
  s_scope = scope;
}

void exit_typedef_scope() {
  typedef_scope_t *scope = s_scope;
  VRC_ASSERT(scope != nullptr);
  s_scope = scope->next;
  // Entries are added to the innermost scope alone, so this one's are the last.
  while (!s_added.empty() && s_added.back()->second.back() == scope) {
    holders_t::value_type *holders = s_added.back();
    s_added.pop_back();
    holders->second.pop_back();
    const std::string_view name = holders->first;
    if (holders->second.empty()) s_holders.erase(name);
  }
  hash_free(scope->table, release_entry);
  std::free(scope);
}

int typedef_scope_open() { return s_scope != nullptr; }

typedef_entry_t *lookup_typedef(const char *name) {
  auto it = s_holders.find(name);
  if (it == s_holders.end()) return nullptr;
  typedef_entry_t *entry = find_in(it->second.back(), name);
  return entry->hidden ? nullptr : entry;
}

void override_typedef(const char *name) {
  VRC_ASSERT(s_scope != nullptr);
  typedef_entry_t *entry = find_in(s_scope, name);
  if (entry == nullptr) entry = add_entry(name);
  entry->hidden = 1;
  typehl_free(entry->type);
  entry->type = nullptr;
}

int s_is_decl_typedef(const typehl_t *type) {
  for (const typenodehl_t *n = type->head; n != nullptr; n = n->next)
    if (n->code == D_TYPEDEF) return 1;
  return 0;
}

void s_declare_typedef(const char *name, typehl_t *type) {
  VRC_ASSERT(s_scope != nullptr);
  typenodehl_t *node = type->head;
  while (node->code != D_TYPEDEF) node = node->next;
  unlink_node(type, node);
  typenodehl_free(node);
  if (type->head == nullptr) typehl_append(type, new_typenodehl(D_INT));

  // The entry names the tag; its definition is processed once, where it stands.
  typehl_t *copy = typehl_copy(type);
  for (typenodehl_t *n = copy->head; n != nullptr; n = n->next)
    if (n->code == D_STRUCT || n->code == D_UNION) n->word3.type = nullptr;

  typedef_entry_t *entry = find_in(s_scope, name);
  if (entry == nullptr) entry = add_entry(name);
  typehl_free(entry->type);
  entry->hidden = 0;
  entry->type = copy;
}
