// What the costs in the grammar files are written with. A cost that depends on the tree names
// the node its rule is matched at p, and the nodes below it by path from p: pL is p's left
// kid, pLR the right kid of pL, and so on. Included by the generated labellers only.
#pragma once
#include <cstdint>

#include "codegen/genvzk-8.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "translate/pcodell.h"
#include "translate/trnlayer_stmt.h"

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

// Whether the record of a one-bit field's value says signed: the field's own signedness through
// complements and conversions, an assignment's destination's, and never that of a `!`.
inline bool bitsigned(const pcodell_t *n) {
  for (; n != nullptr; n = n->left) {
    switch (n->opcode) {
      case I_BITFRAM8: case I_BITFRAM16: case I_BITFROM16: case I_BITFROM24:
        return (n->data.expr.member.is_signed & 1) != 0;
      case I_IND8RAM8: case I_IND8RAM16: case I_IND8ROM16: case I_IND8ROM24:
      case I_COM8: case I_C16TO8: case I_C8TO16S: case I_C8TO16U: case I_MOV8:
        break;
      default:
        return false;
    }
  }
  return false;
}

// The amount of an increment or decrement.
inline long step(const pcodell_t *n) { return n->data.expr.step; }

// Identifier leaves: the frame offset of the symbol, and whether the variable is volatile.
inline int32_t frame(const pcodell_t *n) { return n->data.expr.var.sym->data.var.offset; }
inline bool isvolatile(const pcodell_t *n) {
  const type_t *t = n->data.expr.var.sym->data.var.type;
  return t != nullptr && t->is_volatile;
}

// n when v is 2 to the n, else -1.
inline int log2c(uint32_t v) {
  if (v == 0 || (v & (v - 1)) != 0) return -1;
  int n = 0;
  while ((v >>= 1) != 0) ++n;
  return n;
}
inline int bits_set(uint32_t v) {
  int n = 0;
  for (; v != 0; v &= v - 1) ++n;
  return n;
}
// Bytes of a constant of width bits that are not zero.
inline int nonzero_bytes(uint32_t v, int width) {
  int n = 0;
  for (int b = 0; b < width / 8; ++b) n += ((v >> (8 * b)) & 0xFF) != 0;
  return n;
}

// n when v, read at width bits, is minus 2 to the n (0xFF is -1, 0x80 is -128), else -1.
inline int neglog2c(uint32_t v, int width) {
  uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  return log2c((0u - v) & mask);
}

// A cost that differs by sub-operator and is never a penalty.
inline long by_cop(const pcodell_t *n, long add, long and_, long or_, long xor_) {
  switch (cop(n)) {
    case B_ADD: return add;
    case B_AND: return and_;
    case B_OR: return or_;
    default: return xor_;
  }
}

// Bytes of a constant of width bits that are 0x00 or 0xFF (one CLRF or SETF each).
inline int clrset_bytes(uint32_t v, int width) {
  int n = 0;
  for (int b = 0; b < width / 8; ++b) {
    uint32_t byte = (v >> (8 * b)) & 0xFF;
    n += byte == 0x00 || byte == 0xFF;
  }
  return n;
}

// A switch with exactly one case label (the default label is no entry).
inline bool one_case(const pcodell_t *n) {
  const switch_t *sw = n->data.swtch.rec;
  return sw != nullptr && sw->cases != nullptr && sw->cases->next == nullptr;
}

}  // namespace brg_cost

using namespace brg_cost;
