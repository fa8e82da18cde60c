// What the costs in the grammar files are written with. A cost that depends on the tree names
// the node its rule is matched at p, and the nodes below it by path from p: pL is p's left
// kid, pLR the right kid of pL, and so on. Included by the generated labellers only.
#pragma once
#include <cstdint>

#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "translate/pcodell.h"

namespace brg_cost {

// A rule whose condition on the node fails still derives its class, at a price that anything
// else beats.
inline long when(bool ok, long cost) { return ok ? cost : 10000; }
inline long when1000(bool ok, long cost) { return ok ? cost : 1000; }

// The value of an integer constant node read at a width of 8, 16, 24 or 32 bits, unsigned.
inline uint32_t cnst(const pcodell_t *n, int width) {
  uint32_t v = n->data.expr.cnst.value.word;
  return width >= 32 ? v : v & ((1u << width) - 1);
}

// The sub-operator of a commutative operator (B_ADD .. B_XOR).
inline int cop(const pcodell_t *n) { return n->data.expr.cop; }

// Member and bit-field selection: byte offset and width in bits.
inline long moff(const pcodell_t *n) { return n->data.expr.member.offset; }
inline int bitw(const pcodell_t *n) { return n->data.expr.member.bit_size; }

// The amount of an increment or decrement.
inline long step(const pcodell_t *n) { return n->data.expr.step; }

// Identifier leaves: the frame offset of the symbol, and whether the variable is volatile.
inline int32_t frame(const pcodell_t *n) { return n->data.expr.var.sym->data.var.offset; }
inline bool isvolatile(const pcodell_t *n) {
  const type_t *t = n->data.expr.var.sym->data.var.type;
  return t != nullptr && t->is_volatile;
}

}  // namespace brg_cost

using namespace brg_cost;
