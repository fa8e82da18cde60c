/*
 * Appends the instructions for read-modify-write of a bit-field to the code lists of the operand
 * nodes. bitfield_update drives the general case: it joins the lists, extracts the field into W,
 * lets a callback leave the new value in PRODL, then inserts it and reloads the result. The mask,
 * place and merge steps are separate so that other updates can reuse them. They share W, PRODL and
 * PRODH, so their order matters. One-bit fields with a constant bypass this path, and the
 * selection action supplies the byte and bit description that the updates read.
 */
#include "selector/compound_bits_actions.h"

#include "codegen/genvzk.h"
#include "codegen/genvzk-16.h"
#include "codegen/genvzk-24.h"
#include "selector/action.h"

namespace {

// Register symbols are made at start-up, after static initialisation.
loc_t w_reg() { return reg(WREGsym); }
loc_t prodl() { return reg(PRODLsym); }
loc_t prodh() { return {PRODLsym, 1}; }
constexpr int kCarry = 0;  // STATUS bit

}  // namespace

// Needs a width of 1 to 8 to keep the shift count within 0 to 7: width 3 gives 0xff >> 5 = 0x07.
int bitfield_width_mask(const bitfield_t &f) { return 0xff >> (8 - f.width); }
// For width 3 at bit 2, 0x07 << 2 = 0x1C.
int bitfield_place_mask(const bitfield_t &f) { return (bitfield_width_mask(f) << f.pos) & 0xff; }

// The masks are made for fields inside one byte: anything else is a selector fault.
bitfield_t bitfield_of(const attrib_t &x) {
  ACT_ASSERT(x.bit_width >= 1 && x.bit_width <= 8 && x.bit_pos >= 0 && x.bit_pos <= 7,
             "bit_width >= 1 && bit_width <= 8 && bit_pos >= 0 && bit_pos <= 7");
  return {x.bit_pos, x.bit_width, (x.bit_signed & 1) != 0};
}

void bitfield_extract(act_t &a, const loc_t &d, const bitfield_t &f) {
  a.movf(d, DEST_W);
  // Masking comes before the rotations: RRNCF wraps bit 0 round to bit 7, so a neighbour's bits
  // would otherwise end up above the field.
  a.andlw(bitfield_place_mask(f));
  for (int i = 0; i < f.pos; ++i) a.op(INST_RRNCF, w_reg(), DEST_F);
  bitfield_sign_extend(a, f);
}

void bitfield_sign_extend(act_t &a, const bitfield_t &f) {
  if (!f.is_signed) return;
  // Jumps over the IORLW when the field's top bit is clear. For width 3, the value 5 has bit 2 set
  // and becomes 5 | 0xF8 = 0xFD, which is -3.
  a.btfbc_ahead(w_reg(), f.width - 1, false, 2);
  a.inst(ivzk_IORLW(~bitfield_width_mask(f) & 0xff));
}

// PRODL holds the new value at bit 0: PRODH keeps it trimmed, PRODL carries it into place.
void bitfield_insert(act_t &a, const loc_t &d, const bitfield_t &f) {
  a.movf(prodl(), DEST_W);
  bitfield_place(a, d, f, true, false);
}

void bitfield_place(act_t &a, const loc_t &d, const bitfield_t &f, bool keep, bool table) {
  bitfield_place_at(a, d, f, prodl(), keep, table);
}

void bitfield_place_at(act_t &a, const loc_t &d, const bitfield_t &f, const loc_t &r, bool keep, bool table) {
  a.andlw(bitfield_width_mask(f));
  a.movwf(r);
  // Copied before the rotations, so that r + 1 still has the value at bit 0 for bitfield_result.
  if (keep) a.movwf(r + 1);
  for (int i = 0; i < f.pos; ++i) a.op(INST_RLNCF, r, DEST_F);
  if (table) a.tblrd();
  bitfield_merge(a, d, f, r);
}

void bitfield_merge(act_t &a, const loc_t &d, const bitfield_t &f) { bitfield_merge(a, d, f, prodl()); }

void bitfield_merge(act_t &a, const loc_t &d, const bitfield_t &f, const loc_t &r) {
  // Width 3 at bit 2 keeps 0xE3: a byte 0xFF merged with a placed value 0x14 becomes 0xE3 | 0x14 =
  // 0xF7.
  const int keep = bitfield_place_mask(f) ^ 0xff;
  if (keep == 0xff) {
    a.movf(d, DEST_W);
  } else {
    a.movlw(keep);
    a.op(INST_ANDWF, d, DEST_W);
  }
  a.op(INST_IORWF, r, DEST_W);
  a.movwf(d);
}

// Needs an insertion that kept its copy in PRODH, since the merge leaves the whole byte in W. The
// value is the trimmed one: a signed 3-bit field going from 3 to 4 yields 0xFC, or -4.
void bitfield_result(act_t &a, const bitfield_t &f) {
  a.movf(prodh(), DEST_W);
  bitfield_sign_extend(a, f);
}

void bitfield_update(pcodell_t *p, int dst, const std::function<void(act_t &)> &combine) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bitfield_t f = bitfield_of(x);
  const loc_t d = act_t::byte_of(dst, x);
  // Kid 0's code runs last, so the pointer it sets is still in place when the field is read.
  a.join(a.y()).join(x);
  if (dst == ACC_TBLPTR) a.tblrd();
  bitfield_extract(a, d, f);
  combine(a);
  // The byte is not read from program memory again here, so combine must leave TABLAT and the
  // destination pointer alone.
  bitfield_insert(a, d, f);
  if (dst == ACC_TBLPTR) a.tblwt();
  bitfield_result(a, f);
  a.done();
}

void act_bitfield_rmw(pcodell_t *p, int op, int dst, int src) {
  bitfield_update(p, dst, [&](act_t &a) {
    const attrib_t &y = a.y();
    switch (op) {
      case BF_COP:
        a.cop(p->data.expr.cop, src, y, DEST_W);
        a.movwf(prodl());
        break;
      case BF_SUB:
        a.fetch(src, y);
        a.bsf(reg(STATUSsym), kCarry);  // SUBFWB then leaves W - y
        a.op(INST_SUBFWB, mem(y), DEST_W);
        a.movwf(prodl());
        break;
      case BF_MUL:
        // MULWF puts the low byte straight into PRODL, so no move follows; the insertion
        // overwrites the high byte in PRODH.
        a.fetch(src, y);
        a.mulwf(mem(y));  // the low byte is all the field keeps, signed or not
        break;
    }
  });
}

void act_bitfield_one(pcodell_t *p, int acc, bool sub, int value) {
  act_t a(p);
  const attrib_t &x = a.x();
  const int c = p->right->data.expr.cnst.value.int8;
  int cop = p->data.expr.cop;
  if (sub) {
    ACT_ASSERT((c & 0x01) == 1, "(RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 & 0x01) == 1");
    // Modulo 2, subtracting an odd number equals adding 1: 0 becomes 1 and 1 becomes 0.
    cop = B_XOR;  // minus an odd constant toggles the bit
  }
  a.join(x);
  if (acc == ACC_STK) {
    a.emit(ovzkcopBitfieldOneLiteral_idx(cop, x.offset, x.bit_pos, c, a.line, a.file));
  } else if (acc == ACC_STKW) {
    const loc_t f = a.stkw(x.offset);  // even when the bit stays as it is
    a.emit(ovzkcopBitfieldOneLiteral(cop, f.sym, f.off, 0, x.bit_pos, c, a.line, a.file));
  } else {
    if (acc == ACC_RAM16) a.banksel(mem(x));  // even when the bit stays as it is
    a.emit(ovzkcopBitfieldOneLiteral(cop, x.sym, x.offset, acc == ACC_RAM16, x.bit_pos, c, a.line, a.file));
  }
  a.done();
  if (value == BIT_CODE) return;
  attrib_t &r = a.r();
  if (value == BIT_FIELD) {
    r.sym = x.sym;
    r.offset = x.offset;
  }
  r.bit_pos = x.bit_pos;
  r.bit_width = x.bit_width;
  r.bit_signed = x.bit_signed;
}

void act_bitfield_select(pcodell_t *p, int acc, bool one) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bool in_place = acc == ACC_RAM8 || acc == ACC_RAM16 || is_frame_slot(acc);
  // In place, the node itself is the selection; behind a pointer it is the indirection, and the
  // selection with its member data is the left child.
  const pcodell_t *sel = in_place ? p : p->left;
  const auto &m = sel->data.expr.member;
  // A field of the aggregate at FSR2 itself is reached through INDF2 alone.
  if (acc == ACC_STK0 && !one) ACT_ASSERT(m.offset == 0, "p->data.expr.member.offset == 0");
  if (one) ACT_ASSERT(m.bit_size == 1, "p->data.expr.member.bit_size == 1");
  const long k = m.offset;
  a.join(x);
  switch (acc) {
    case ACC_FSR0:
      if (k >= 1 && k <= 3) {
        // Each read through POSTINC0 steps FSR0 by one byte and leaves W alone; an offset of 0
        // needs no code.
        for (long i = 0; i < k; ++i) a.movf(reg(POSTINC0sym), DEST_F);
      } else if (k >= 4) {
        // A 16-bit addition in two halves: for 0x123, 0x23 is added to FSR0L, then 0x01 plus the
        // carry to FSR0H. MOVLW leaves the carry intact in between.
        a.movlw(k & 0xff);
        a.op(INST_ADDWF, reg(FSR0Lsym), DEST_F);
        a.movlw((k >> 8) & 0xff);
        a.addwfc(reg(FSR0Hsym), DEST_F);
      }
      break;
    case ACC_TBLPTR: a.emit(ovzkBumpNearRomPointer(static_cast<int>(k), a.line, a.file)); break;
    case ACC_TBLPTR_FAR: a.emit(ovzkBumpFarRomPointer(static_cast<int32_t>(k), a.line, a.file)); break;
  }
  a.done();
  attrib_t &r = a.r();
  // Behind a pointer the address is already in the register, so the record gets only the bit
  // description.
  if (in_place) {
    if (!is_frame_slot(acc)) r.sym = x.sym;
    r.offset = x.offset + static_cast<int32_t>(k);
  }
  r.bit_pos = m.bit_pos;
  r.bit_width = m.bit_size;
  r.bit_signed = m.is_signed & 1;
}
