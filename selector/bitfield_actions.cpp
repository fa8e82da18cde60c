#include "selector/bitfield_actions.h"

#include "codegen/genvzk.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "selector/action.h"
#include "selector/compound_bits_actions.h"

namespace {

loc_t w_reg() { return reg(WREGsym); }
loc_t prodl() { return reg(PRODLsym); }
loc_t prodh() { return {PRODLsym, 1}; }

bool in_ram(int acc) { return acc == ACC_RAM8 || acc == ACC_RAM16; }

// The field's byte into W for a one-bit test or value; a banked byte gets a BANKSEL of its own
// before the load's.
void load_bit_byte(act_t &a, int acc, const attrib_t &x) {
  if (acc == ACC_RAM16) a.banksel(mem(x));
  a.load_w(acc, x);
}

// Only a variable declared volatile is; temporaries and registers are not.
bool is_volatile(const sym_t *s) {
  return s != nullptr && s->type == VARIABLE && s->data.var.type != nullptr && s->data.var.type->is_volatile;
}

// A constant read as the field's value: its low w bits, extended from bit w-1 when signed.
int field_value(int c, const bitfield_t &f) {
  int v = c & bitfield_width_mask(f);
  if (f.is_signed && ((v >> (f.width - 1)) & 1) != 0) v |= ~bitfield_width_mask(f);
  return v & 0xff;
}

}  // namespace

void act_bitfield_not(pcodell_t *p) {
  act_t a(p);
  a.r() = a.x();
  a.r().bit_signed &= ~1;
}

void act_bitfield_rom_address(pcodell_t *p, int n) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).emit(ovzkLoadAddressF(n, TBLPTRLsym, 0, 0, x.sym, x.offset, a.line, a.file));
  a.done();
  attrib_t &r = a.r();
  r.bit_pos = x.bit_pos;
  r.bit_width = x.bit_width;
  r.bit_signed = x.bit_signed;
}

void act_bitfield_test(pcodell_t *p, int acc) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  load_bit_byte(a, acc, x);
  a.andlw(1 << x.bit_pos);
  a.done();
}

void act_bitfield_bit_w(pcodell_t *p, int acc, bool negated) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bitfield_t f = bitfield_of(x);
  a.join(x);
  load_bit_byte(a, acc, x);
  a.andlw(1 << f.pos);
  if (negated) a.inst(ivzk_XORLW(1 << f.pos));
  if (f.is_signed || f.pos != 0) {
    a.bz_ahead(2);
    a.movlw(f.is_signed ? 0xff : 1);
  }
  a.done();
}

void act_bitfield_w(pcodell_t *p, int acc) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).fetch(acc, x);
  bitfield_extract(a, act_t::byte_of(acc, x), bitfield_of(x));
  a.done();
}

void act_bitfield_set_one(pcodell_t *p, int acc) {
  act_t a(p);
  const attrib_t &x = a.x();
  int c;
  if (is_frame_slot(acc)) {
    c = p->right->data.expr.cnst.value.int8;
  } else {
    c = a.y().ivalue;
    a.join(a.y());
  }
  a.join(x);
  const bool set = (c & 1) != 0;
  a.update(acc, x, [&](loc_t b) { set ? a.bsf(b, x.bit_pos) : a.bcf(b, x.bit_pos); });
  a.done();
  const bool is_signed = (x.bit_signed & 1) != 0;
  a.r().ivalue = !set ? 0 : !is_signed ? 1 : is_frame_slot(acc) ? 0xff : -1;
}

// The destination bit follows the source bit, read into W; ANDLW leaves Z set when it is clear.
// The plain shape clears the bit first and sets it again; the single write touches it once,
// which a volatile destination, or a source that may be the same byte behind FSR0, needs.
void act_bitfield_copy_one(pcodell_t *p, int dst, int src, bool negate) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  const loc_t d = act_t::byte_of(dst, x), s = act_t::byte_of(src, y);
  const int pd = x.bit_pos;
  attrib_t &r = a.r();
  const int32_t dst_signed = x.bit_signed & 1;
  r.bit_pos = y.bit_pos;
  r.bit_width = y.bit_width;
  // The assignment's value has the destination's type, hence its signedness.
  r.bit_signed = (y.bit_signed & ~1) | dst_signed;
  if (in_ram(src)) {
    r.sym = y.sym;
    r.offset = y.offset;
  }
  // Z set: the source bit is clear.
  auto write_once = [&](loc_t b) {
    a.bz_ahead(3);
    negate ? a.bcf(b, pd) : a.bsf(b, pd);
    a.bra_ahead(2);
    negate ? a.bsf(b, pd) : a.bcf(b, pd);
  };

  if (!in_ram(dst)) {  // through a pointer: its code last, the bit written once
    a.join(y).join(x);
    if (src == ACC_RAM16) a.banksel(s);
    a.load_w(src, y).andlw(1 << y.bit_pos);
    a.update(dst, x, write_once);
    a.done();
    return;
  }

  a.join(x).join(y);
  const bool both_banked = dst == ACC_RAM16 && src == ACC_RAM16;
  const bool same = in_ram(src) && dst == src && x.sym == y.sym && x.offset == y.offset && pd == y.bit_pos;
  if (!negate && src == ACC_TBLPTR) a.tblrd();
  if (dst == ACC_RAM16 && src != ACC_RAM16) a.banksel(d);
  if (src == ACC_RAM16 && (negate || !both_banked)) a.banksel(s);
  if (same && !negate) {  // already equal
    a.done();
    return;
  }
  if (same) {
    // The toggle alone changes the bit; the record then names a copy of the byte from before
    // it, whose inverted bit is the new value: a temporary for a banked byte, PRODL for one in
    // the access bank, whose class the record keeps.
    if (dst == ACC_RAM16) {
      sAllocTempStorage(&r, 1);
    } else {
      r.sym = PRODLsym;
      r.offset = 0;
    }
    a.movff(d, mem(r)).btg(d, pd);
    a.done();
    return;
  }
  if (src == ACC_RAM16 && both_banked && !negate) a.banksel(s);

  auto load = [&] {
    if (src == ACC_TBLPTR && !negate) {
      a.movf(s, DEST_W);  // read by the TBLRD* above
    } else {
      a.load_w(src, y);
    }
    if (both_banked) a.banksel(d);
  };
  const bool single = negate || src == ACC_FSR0 || is_volatile(x.sym);
  if (single) {
    load();
    a.andlw(1 << y.bit_pos);
    write_once(d);
  } else if (both_banked) {
    load();
    a.bcf(d, pd).andlw(1 << y.bit_pos).bz_ahead(2).bsf(d, pd);
  } else {
    a.bcf(d, pd);
    load();
    a.andlw(1 << y.bit_pos).bz_ahead(2).bsf(d, pd);
  }
  a.done();
}

void act_bitfield_set_const(pcodell_t *p, int acc, bool literal) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bitfield_t f = bitfield_of(x);
  const loc_t d = act_t::byte_of(acc, x);
  int c;
  if (literal) {
    c = p->right->data.expr.cnst.value.int8 & 0xff;
    a.join(x).fetch(acc, x);
    for (int i = 0; i < f.width; ++i) ((c >> i) & 1) != 0 ? a.bsf(d, f.pos + i) : a.bcf(d, f.pos + i);
  } else {
    c = a.y().ivalue & 0xff;
    a.join(a.y()).join(x);
    if (acc == ACC_RAM16) a.banksel(d);
    a.movlw(bitfield_place_mask(f) ^ 0xff);
    if (acc == ACC_TBLPTR) a.tblrd();
    a.op(INST_ANDWF, d, DEST_W);
    a.iorlw(((c & bitfield_width_mask(f)) << f.pos) & 0xff);
    a.movwf(d);
    if (acc == ACC_TBLPTR) a.tblwt();
  }
  a.done();
  a.r().ivalue = field_value(c, f);
}

// W is masked, shifted into place in PRODL and merged into the byte, which is written once.
// Through a pointer W waits in a temporary of its own while the pointer's code runs: that code
// may call a function or use the multiplier, and the temporaries pass saves the byte across calls.
void act_bitfield_store_w(pcodell_t *p, int acc, bool value) {
  act_t a(p);
  attrib_t &x = a.x(), &y = a.y();
  const bitfield_t f = bitfield_of(x);
  const loc_t d = act_t::byte_of(acc, x);
  if (in_ram(acc)) {
    a.join(x).join(y);
    if (acc == ACC_RAM16) a.banksel(d);
  } else {
    a.join(y);
    sAllocTempStorage(&y, 1);
    const loc_t t = mem(y);
    // The non-extended program's temporaries lie in access RAM.
    constexpr bool banked_temp = !VRC_NONEXTENDED;
    if (banked_temp) a.banksel(t);
    a.movwf(t);
    a.join(x);
    if (banked_temp) a.banksel(t);
    a.movf(t, DEST_W);
  }
  bitfield_place(a, d, f, value, acc == ACC_TBLPTR);
  if (value) a.movf(prodh(), DEST_W);
  if (acc == ACC_TBLPTR) a.tblwt();
  if (value) bitfield_sign_extend(a, f);
  a.done();
}

void act_bitfield_toggle(pcodell_t *p, int acc, int cond) {
  act_t a(p);
  const attrib_t &x = a.x();
  const int b = x.bit_pos;
  a.join(x);
  a.update(acc, x, [&](loc_t f) {
    if (cond == TOGGLE_OLD) a.movf(f, DEST_W);
    a.btg(f, b);
    if (cond == TOGGLE_NEW) a.movf(f, DEST_W);
    if (cond != TOGGLE_STMT) a.andlw(1 << b);
  });
  a.done();
}

// The field's old value is extracted into W, stepped, trimmed and merged back; the byte is
// written once, its other bits as first read. The old value of a post form waits in the free
// byte at the top of the software stack.
void act_bitfield_step(pcodell_t *p, int acc, int delta, int form) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bitfield_t f = bitfield_of(x);
  const loc_t b = act_t::byte_of(acc, x), top = reg(INDF1sym);
  const int step = delta > 0 ? INST_INCF : INST_DECF;
  a.join(x).fetch(acc, x);
  bitfield_extract(a, b, f);
  if (form == STEP_POST) {
    a.movwf(top);
    a.op(step, w_reg(), DEST_F);
    a.andlw(bitfield_width_mask(f));
    const loc_t shifted = acc == ACC_FSR0 ? w_reg() : prodl();
    if (acc != ACC_FSR0) a.movwf(prodl());
    for (int i = 0; i < f.pos; ++i) a.op(INST_RLNCF, shifted, DEST_F);
    if (acc == ACC_FSR0) a.movwf(prodl());
    bitfield_merge(a, b, f);
    if (acc == ACC_TBLPTR) a.tblwt();
    a.movf(top, DEST_W);
  } else {
    if (form == STEP_OLD_AARG) a.movwf(reg(AARGB0sym));
    a.op(step, w_reg(), DEST_F);
    a.movwf(prodl());
    bitfield_insert(a, b, f);
    if (acc == ACC_TBLPTR) a.tblwt();
    if (form == STEP_PRE) bitfield_result(a, f);
  }
  a.done();
}
