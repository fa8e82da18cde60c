// Initializer data and pragma statements of the low-level builders: a declared object's
// initializer walked against its type, giving the byte image of a static object (idata_t items,
// translate/trnvzk.h) or the statements that store the values of an automatic one; address
// constants; the image of pooled string literals; section pragmas as statements.
#pragma once

struct sym_t;
struct type_t;
struct pcodell_t;
struct stmt_t;
struct idata_t;
struct init_item_t;
struct pragma_t;

// A statement list that starts with a no-op at the symbol's position; static objects get their
// image in data.var.init, automatic ones assignment and I_INITX statements after the no-op.
stmt_t *ll_process_initializers(sym_t *sym, init_item_t *items);
// The items for the part of the object that `type` covers, the cursor moved past what was
// consumed; NULL after an error.  target: the tree of that part (automatic objects only).
idata_t *s_initializer(type_t *type, init_item_t **cursor, int isAutoOrOverlay, pcodell_t *target);
// 1 when t is an address constant (identifier, plus or minus a constant, member of one).
int s_is_address_expression(pcodell_t *t);
// Symbol and byte offset of an address constant.
void s_resolve_constant_address(sym_t **sym, long *offset, pcodell_t *t);
// The image of a pooled string symbol: its bytes and the terminating zero.
void ll_initialize_string_literal(sym_t *sym);
// A section pragma gives I_SECTION of the selected section; any other kind an I_PRAGMA node
// holding the pragma.
pcodell_t *ll_pragma(const pragma_t *pragma, long line, const char *file);
