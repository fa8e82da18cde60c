// Post-order actions of compound assignment to bit-fields, and of the bit-field selections that
// reach them.
//
// A field of w bits at bit p of its byte is updated by read-modify-write: the byte is read,
// the field extracted to bit 0 (sign-extended for a signed field), combined with the operand,
// trimmed to w bits, shifted back into place and merged into the byte's other bits; W ends
// with the new field value, extended as the field's signedness says. PRODL and PRODH are the
// scratch bytes. A one-bit field combined with a constant changes in place with one bit
// instruction or none.
//
// Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include <functional>

#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;
struct act_t;
struct attrib_t;
struct ovzk_f_t;

// A field: its lowest bit in the byte (0 to 7), its width (1 to 8), and whether it is signed;
// bitfield_of checks the ranges.
struct bitfield_t {
  int pos;
  int width;
  bool is_signed;
};
bitfield_t bitfield_of(const attrib_t &x);
int bitfield_width_mask(const bitfield_t &f);  // the value bits at bit 0: 2^w - 1
int bitfield_place_mask(const bitfield_t &f);  // the field's bits in its byte

// The steps of the read-modify-write, for the families that update a field in their own way.
// d is the field's byte (INDF0, TABLAT after TBLRD*, ...).
void bitfield_extract(act_t &a, const ovzk_f_t &d, const bitfield_t &f);  // W := the field's value
void bitfield_sign_extend(act_t &a, const bitfield_t &f);                 // W's bits w..7 from bit w-1
void bitfield_insert(act_t &a, const ovzk_f_t &d, const bitfield_t &f);   // PRODL's low w bits into d
// W's low w bits into d through PRODL; `keep` leaves them at bit 0 in PRODH, `table` reads d
// with TBLRD* right before the merge.
void bitfield_place(act_t &a, const ovzk_f_t &d, const bitfield_t &f, bool keep, bool table);
void bitfield_merge(act_t &a, const ovzk_f_t &d, const bitfield_t &f);    // d's other bits | PRODL
// The same two steps with the register r (and r+1) in place of PRODL (and PRODH).
void bitfield_place_at(act_t &a, const ovzk_f_t &d, const bitfield_t &f, const ovzk_f_t &r, bool keep, bool table);
void bitfield_merge(act_t &a, const ovzk_f_t &d, const bitfield_t &f, const ovzk_f_t &r);
void bitfield_result(act_t &a, const bitfield_t &f);                     // W := the value inserted
// The whole update of kid 0's field (of access kind dst; kid 1's list runs first): `combine`
// gets the field's value in W and leaves the new one in PRODL; W ends with the value inserted.
void bitfield_update(pcodell_t *p, int dst, const std::function<void(act_t &)> &combine);

// The multi-bit forms: kid 0 leaves FSR0 (Dst = ACC_FSR0) or TBLPTR (ACC_TBLPTR) at the field's
// byte, kid 1 is a byte in access RAM (Src = ACC_RAM8) or any bank (ACC_RAM16).
enum : int {
  BF_COP,  // the node's sub-operator (B_ADD .. B_XOR)
  BF_SUB,  // the field minus the operand
  BF_MUL,  // the low byte of the product
};
void act_bitfield_rmw(pcodell_t *p, int op, int dst, int src);
template <int Op, int Dst, int Src>
void post_bitfield_rmw(pcodell_t *p) { act_bitfield_rmw(p, Op, Dst, Src); }

// A one-bit field (kid 0: in access RAM, any bank or a frame slot, ACC_STK or ACC_STKW) combined
// with the constant right child: by the node's sub-operator, or (Sub) minus an odd constant,
// which toggles it.
enum : int {
  BIT_STMT,   // the record keeps the field description
  BIT_CODE,   // only the code
  BIT_FIELD,  // the record names the same field again
};
void act_bitfield_one(pcodell_t *p, int acc, bool sub, int value);
template <int Acc, bool Sub, int Value>
void post_bitfield_one(pcodell_t *p) { act_bitfield_one(p, Acc, Sub, Value); }

// Selection of a field of the structure that kid 0 names: in place (ACC_RAM8, ACC_RAM16 or
// ACC_STK, the node being the selection), or by moving FSR0 (ACC_FSR0) or TBLPTR with a near
// (ACC_TBLPTR) or far (ACC_TBLPTR_FAR) address to the field's byte (the node being the byte
// indirection over the selection). One asserts a one-bit field.
void act_bitfield_select(pcodell_t *p, int acc, bool one);
template <int Acc, bool One>
void post_bitfield_select(pcodell_t *p) { act_bitfield_select(p, Acc, One); }
