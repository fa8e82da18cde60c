/*
 * Emits the instructions of byte shifts, bit-field shifts and complements, one tree node at a
 * time. An action opens an act_t on its node, joins the operands' code lists, appends its own
 * instructions and closes with done(). The order of the joins matters: an operand computed into W
 * comes last, or is saved before the other's code runs. Variable counts go to the ovzk generators
 * or a rotate loop; constant ones mostly become rotates, swaps and masks.
 */
#include "selector/shift8_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "selector/compound_bits_actions.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

// Register symbols are made at start-up, after static initialisation.
loc_t w_reg() { return reg(WREGsym); }
loc_t scratch() { return reg(INDF1sym); }  // the next free byte of the software stack

// The byte of an operand of kind acc, W included.
loc_t byte_in(int acc, const attrib_t &x) { return acc == ACC_W ? w_reg() : act_t::byte_of(acc, x); }

// Unsigned, so a count of -1 reads as 255 and falls among the counts of 8 or more.
uint8_t constant(const pcodell_t *p) { return static_cast<uint8_t>(p->right->data.expr.cnst.value.int8); }

// W shifted by the count byte n, which counts down to 0.
ocode_t *w_by_byte(const act_t &a, int dir, loc_t n) {
  return (dir == SH_LEFT ? ovzkSHL8WInPlaceByF : ovzkSHR8WInPlaceByF)(n.sym, n.off, 0, a.line, a.file);
}

// The byte b shifted by the count in W, modulo 8.
ocode_t *by_w(const act_t &a, int dir, loc_t b) {
  return (dir == SH_LEFT ? ovzkSHL8InPlaceByW : ovzkSHR8InPlaceByW)(b.sym, b.off, 0, a.line, a.file);
}

}  // namespace

void act_shift8_w_by_byte(pcodell_t *p, int dir, int val, int cnt) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  // Count and value both need W, so the count's code runs first and parks its result in a
  // temporary byte; val is not consulted on this path.
  if (cnt == ACC_W) {
    attrib_t &r = a.r();
    sAllocTempStorage(&r, 1);
    const loc_t t = mem(r);
    // The value's code may select another bank.
    a.join(y).banksel(t).movwf(t).join(x).banksel(t).emit(w_by_byte(a, dir, t)).done();
    return;
  }
  if (val == ACC_W)
    a.join(y).join(x);
  else
    a.join(x).join(y).load_w(val, x);
  loc_t n = scratch();
  // The shift destroys its count byte, so a variable is copied first. MOVFF leaves the value in W
  // alone, and TABLAT is itself a copy of the program byte.
  switch (cnt) {
    case ACC_FSR0: a.movff(reg(INDF0sym), n); break;
    case ACC_TBLPTR: a.tblrd(); n = reg(TABLATsym); break;
    case ACC_PAIR: n = mem(y); break;  // a scratch register: counted down itself
    default: a.movff(mem(y), n); break;
  }
  a.emit(w_by_byte(a, dir, n)).done();
}

// Each path reaches the loop with the value in W, the count in PRODL and Z describing the count.
void act_shift8_slot(pcodell_t *p, int dir, int val, bool z_count) {
  act_t a(p);
  const loc_t prodl = reg(PRODLsym);
  if (val == ACC_W) {
    const loc_t k = slot(a.y());
    a.join(a.y()).join(a.x()).movsf(k, prodl).movf(k, F);  // Z from the count, which stays
  } else {
    const loc_t k = slot(a.x());
    a.join(a.x()).join(a.y()).movwf(prodl);
    // MOVF into W sets Z from the value, so the count must then be tested again by moving PRODL
    // onto itself. With z_count the flag left by the count's own code survives.
    if (z_count)
      a.movsf(k, w_reg());  // neither move changes Z
    else
      a.movf(k, W).movf(prodl, F);
  }
  ovzk_asm_t loop(a.line, a.file);
  loop.counted_loop(prodl, [&](ovzk_asm_t &b) {
    // The rotates take the carry in, so it is cleared on each pass; otherwise a bit shifted out
    // would return. 0x05 shifted left twice goes 0x0A, 0x14.
    b.bcf(reg(STATUSsym), 0);
    if (dir == SH_LEFT)
      b.rlcf(w_reg(), F);
    else
      b.rrcf(w_reg(), F);
  });
  a.emit(loop.head).done();
}

void post_shift8_scratch(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).join(a.y()).movff(mem(x), scratch()).emit(by_w(a, SH_RIGHT, scratch())).movf(scratch(), W).done();
}

void act_shift8_in_place(pcodell_t *p, int dir, int dst, int src) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  if (src == ACC_W)
    a.join(x).join(y);
  else
    a.join(y).join(x).load_w(src, y);  // x's code loads the pointer last
  a.update(dst, x, [&](loc_t d) { a.emit(by_w(a, dir, d)); });
  a.done();
  name_in_place(a.r(), dst, x);
}

void act_shift8_in_place_const(pcodell_t *p, int dir, int dst) {
  act_t a(p);
  const attrib_t &x = a.x();
  const unsigned n = constant(p);
  a.join(x);
  // Any other count emits no shift, yet the destination is still named as the result below.
  if (n >= 1 && n <= 7) {
    a.update(dst, x, [&](loc_t d) {
      if (d.sym == nullptr)
        a.emit((dir == SH_LEFT ? ovzkSHL8InPlaceByConst_idx : ovzkSHR8InPlaceByConst_idx)(d.off, n, a.line, a.file));
      else
        a.emit((dir == SH_LEFT ? ovzkSHL8InPlaceByConst : ovzkSHR8InPlaceByConst)(d.sym, d.off, dst == ACC_RAM16, n,
                                                                                   a.line, a.file));
    });
  } else if (dst == ACC_TBLPTR) {
    a.tblrd();  // the byte unchanged, still wanted in TABLAT
  }
  a.done();
  name_in_place(a.r(), dst, x);
}

void post_shift8_prodl(pcodell_t *p) {
  act_t a(p);
  const attrib_t &n = a.y();
  a.join(n).join(a.x()).emit(ovzkSHL8WbyConst(static_cast<unsigned>(n.ivalue), a.line, a.file)).done();
}

void act_shift8_const(pcodell_t *p, int dir, int n, int acc, int form) {
  if (form == SC_CHECK) {
    const char *text = n == 1   ? "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 1"
                       : n == 2 ? "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 2"
                       : n == 3 ? "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 3"
                                : "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 7";
    ACT_ASSERT(constant(p) == n, text);
  }
  act_t a(p);
  const attrib_t &x = a.x();
  const loc_t w = w_reg(), f = byte_in(acc, x);
  a.join(x).fetch(acc, x);
  if (dir == SH_LEFT) {
    // Adding W to itself drops bit 7 without a mask: 0x81 gives 0x02.
    if (n == 1 && acc == ACC_W)
      a.op(INST_ADDWF, w, W);
    else if (n == 1)
      a.op(INST_RLNCF, f, W).andlw(0xFE);
    else
      a.op(INST_SWAPF, f, W).andlw(0xF0);
  } else {
    switch (n) {
      case 1: a.op(INST_RRNCF, f, W).andlw(0x7F); break;
      case 2:
      case 3:
        // The bits rotated round come back at the top: the mask clears them.
        a.op(INST_RRNCF, f, W);
        // For n = 2, 0x07 rotates to 0x83, then 0xC1, and the mask 0x3F leaves 0x01.
        for (int i = 1; i < n; ++i) a.op(INST_RRNCF, w, acc == ACC_W || acc == ACC_STKW ? W : F);
        a.andlw(0xFF >> n);
        break;
      case 4:
        // This form masks W directly, so the byte must already be there: 0xA5 becomes 0xA0, then
        // 0x0A.
        if (form == SC_MASK_FIRST)
          a.andlw(0xF0).op(INST_SWAPF, w, W);
        else
          a.op(INST_SWAPF, f, W).andlw(0x0F);
        break;
      case 5:
        if (acc != ACC_W) a.movf(f, W);
        // Masking first clears bit 4, which the swap moves to bit 0, so the last rotate wraps only
        // a zero: 0xFF goes 0xE0, 0x0E, 0x07.
        a.andlw(0xE0).op(INST_SWAPF, w, W).op(INST_RRNCF, w, W);
        break;
      case 7: a.op(INST_RLNCF, f, W).andlw(0x01); break;
    }
  }
  a.done();
}

void act_shift8_field(pcodell_t *p, int dir, int dst) {
  bitfield_update(p, dst, [&](act_t &a) {
    // MOVFF carries full addresses, so it reaches a count in any bank without changing the bank
    // register or W.
    a.movff(mem(a.y()), scratch()).emit(w_by_byte(a, dir, scratch())).movwf(reg(PRODLsym));
  });
}

void act_shift8_bit(pcodell_t *p, int dir) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  // A count of 0 keeps the bit; a signed bit shifted right (0 or -1) keeps it too.
  const bool keeps = constant(p) == 0 || (dir == SH_RIGHT && (x.bit_signed & 1) != 0);
  if (!keeps) a.banksel(mem(x)).bcf(mem(x), x.bit_pos);
  a.done();
}

void act_complement8(pcodell_t *p, int acc, bool in_place) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  if (in_place) {
    // The kid's code has already stored the byte here, so COMF rewrites it without passing through
    // W.
    const loc_t d = mem(a.r());
    if (acc == ACC_RAM16) a.banksel(d);
    a.op(INST_COMF, d, F);
  } else {
    a.fetch(acc, x).op(INST_COMF, byte_in(acc, x), W);
  }
  a.done();
}
