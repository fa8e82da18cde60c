#include "optimize/optvzk.h"

#include <cstdlib>
#include <cstring>

#include "driver/assert.h"

varlocate_item_t *s_var_locate_list = nullptr;

static varlocate_item_t *new_item(int kind, const char *name) {
  auto *item = static_cast<varlocate_item_t *>(std::calloc(1, sizeof(varlocate_item_t)));
  VRC_ASSERT(item != nullptr);
  item->kind = kind;
  item->name = strdup(name);
  VRC_ASSERT(item->name != nullptr);
  return item;
}

void opt_varlocate_bank(const char *name, int bank) {
  varlocate_item_t *item = new_item(VARLOCATE_BANK, name);
  item->data.bank = bank;
  item->next = s_var_locate_list;
  s_var_locate_list = item;
}

void opt_varlocate_section(const char *name, const char *section) {
  varlocate_item_t *item = new_item(VARLOCATE_SECTION, name);
  item->data.sname = strdup(section);
  VRC_ASSERT(item->data.sname != nullptr);
  item->next = s_var_locate_list;
  s_var_locate_list = item;
}

void opt_varlocate_reset() {
  while (varlocate_item_t *item = s_var_locate_list) {
    s_var_locate_list = item->next;
    if (item->kind == VARLOCATE_SECTION) std::free(item->data.sname);
    std::free(item->name);
    std::free(item);
  }
}

// The optimizer is not built yet: there is no output code to work on.
void optimize_assembly() {}
