#include "selector/main_actions.h"

#include "codegen/genvzk-8.h"
#include "codegen/genvzk.h"
#include "frontend/const.h"
#include "frontend/type.h"
#include "selector/action.h"
#include "selector/branch_actions.h"
#include "support/assert.h"
#include "support/float.h"
#include "support/mode.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

// Where a transfer puts its value: the destination the parent wrote, or a fixed register.
loc_t s_dest(int dst) {
  switch (dst) {
    case ACC_RAM8:
    case ACC_RAM16: return mem(own_attrib());
    case ACC_STK: return slot(own_attrib());
    case ACC_PRODL: return reg(PRODLsym);
    case ACC_TABLAT: return reg(TABLATsym);
  }
  VRC_ASSERT(0);
}

void s_move(pcodell_t *p, int n, int src, loc_t r, int dst, bool name_dst);

}  // namespace

// Byte i of a general constant when it is known now: a number, a float by its bit pattern, the
// bytes of an address above its three.
bool gconst_known_byte(const attrib_t &k, int i, int *byte) {
  if (k.GCNST.type == RELOC_CONST) {
    *byte = 0;
    return i > 2;
  }
  const uint32_t bits = k.GCNST.type == FLOAT_CONST ? get_float_representation(static_cast<uint32_t>(k.GCNST.value))
                                                    : static_cast<uint32_t>(k.GCNST.value);
  *byte = (bits >> (8 * i)) & 0xFF;
  return true;
}

// Byte i of a general constant into a frame slot; there is no literal store to a slot, so
// anything but 0 and 0xFF goes through W.
void store_gconst_slot_byte(act_t &a, loc_t to, const attrib_t &k, int i) {
  int byte;
  if (!gconst_known_byte(k, i, &byte)) {
    a.emit(load_gconst_byte(k, i, a)).movwf(to);
  } else if (byte == 0xFF) {
    a.setf(to);
  } else if (byte == 0) {
    a.clrf(to);
  } else {
    a.movlw(byte).movwf(to);
  }
}

void store_gconst_byte(act_t &a, int acc, const attrib_t &x, const attrib_t &k, int i, int n) {
  int byte;
  const bool known = gconst_known_byte(k, i, &byte);
  if (known && (byte == 0 || byte == 0xFF)) {
    const loc_t b = a.at(acc, x, i, n, false);
    byte == 0 ? a.clrf(b) : a.setf(b);
  } else {
    // A lone byte at offset 1: FSR2 steps onto the slot and back, so W carries the byte there.
    const bool step = acc == ACC_STKW && n == 1 && x.offset == 1;
    if (step) a.movf(reg(POSTINC2sym), DEST_F);
    known ? a.movlw(byte) : a.emit(load_gconst_byte(k, i, a));
    if (step)
      a.movwf(reg(POSTDEC2sym));
    else  // W carries the slot's offset next: the byte waits in PRODL.
      acc == ACC_STKW ? a.movwf_stk(x.offset + i, reg(PRODLsym)) : a.movwf(a.at(acc, x, i, n, false));
  }
  a.written(acc, i, n);
}

// Byte i (0 to 3) of a general constant into W.
ocode_t *load_gconst_byte(const attrib_t &k, int i, const act_t &a) {
  using loader_t = ocode_t *(*)(int, ovzk_cvalue_t, int, long, const char *);
  static constexpr loader_t kLoad[] = {ovzkLoadLiteralW, ovzkLoadLiteralHighW, ovzkLoadLiteralUpperW,
                                       ovzkLoadLiteralVeryUpperW};
  return kLoad[i](k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}

// ---- Conditionals without a value --------------------------------------------------------------

void act_cond_statement(pcodell_t *p, int test) {
  act_t a(p);
  sym_t *second = p->data.expr.cond.else_lbl;
  a.join(a.x());
  switch (test) {
    case COND_CARRY: a.bnc(second); break;
    case COND_NCARRY: a.bc(second); break;
    case COND_ZERO: a.bnz(second); break;
    case COND_NZERO: a.bz(second); break;
    default: VRC_ASSERT(0);
  }
  a.join(a.y()).join(a.z()).done();
}

void post_cond_alternatives(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).bra(p->data.expr.cond.end_lbl).join(a.y()).join(a.z()).done();
}

// ---- Sequencing and chain rules without code ---------------------------------------------------

void act_sequence(pcodell_t *p, unsigned words) {
  act_t a(p);
  const attrib_t &value = a.y();
  a.join(a.x()).join(value).done();
  attrib_t &r = a.r();
  if (words & WORD_SYM) r.sym = value.sym;
  if (words & WORD_OFFSET) r.offset = value.offset;
  if (words & WORD_AT_FSR2) r.offset = 0;
  if (words & WORD_SIZE) r.size = value.size;
  if (words & WORD_IVALUE) r.ivalue = value.ivalue;
  if (words & WORD_GCNST) r.GCNST = value.GCNST;
}

void act_register_location(pcodell_t *p, sym_t *reg) {
  attrib_t &r = own_attrib();
  r.ilist = kid_attrib(0).ilist;
  r.sym = reg;
  r.offset = 0;
}

// ---- Constants ---------------------------------------------------------------------------------

void act_int_constant(pcodell_t *p, bool by_type) {
  const const_t &c = p->data.expr.cnst;
  attrib_t &r = own_attrib();
  if (!by_type)
    r.ivalue = static_cast<int32_t>(c.value.word);
#if VRC_NONEXTENDED
  // This program never sign-extends a constant: 8 and 16 bits are zero-extended, wider words
  // kept as they are; the actions read the width they need.
  else if (p->opcode == I_CNST8 || p->opcode == I_CNST16)
    r.ivalue = get_signed_constant_value(c.code, c.value.word) & (p->opcode == I_CNST8 ? 0xFF : 0xFFFF);
  else
    r.ivalue = static_cast<int32_t>(c.value.word);
#else
  else if (is_type_basic(p->type) && p->type->is_signed)
    r.ivalue = get_signed_constant_value(c.code, c.value.word);
  else
    r.ivalue = static_cast<int32_t>(get_unsigned_constant_value(c.code, c.value.word));
#endif
  r.ilist = nullptr;
}

int32_t icnst_signed(int32_t ivalue, int bits) {
  if (bits >= 32) return ivalue;
  const uint32_t sign = 1u << (bits - 1), v = static_cast<uint32_t>(ivalue) & ((sign << 1) - 1);
  return static_cast<int32_t>((v ^ sign) - sign);
}

void post_float_constant(pcodell_t *p) {
  attrib_t &r = own_attrib();
  r.GCNST.type = FLOAT_CONST;
  r.GCNST.value = static_cast<int32_t>(p->data.expr.cnst.value.word);
  r.ilist = nullptr;
}

void post_int_gconst(pcodell_t *p) {
  attrib_t &r = own_attrib();
  const attrib_t &k = kid_attrib(0);
  r.ilist = k.ilist;
  r.GCNST.type = INT_CONST;
  r.GCNST.value = k.ivalue;
}

void act_store_float(pcodell_t *p, int dst) {
  act_t a(p);
  const loc_t r = s_dest(dst);
  const int32_t bits = static_cast<int32_t>(get_float_representation(p->data.expr.cnst.value.word));
  const int banked = dst == ACC_RAM16;
  if (banked) a.banksel(r);
  for (int i = 0; i < 4; ++i)
    a.emit(ovzkStoreLiteralF(r.sym, r.off + i, banked, INT_CONST, bits, 0, i, a.line, a.file));
  a.done();
}

void post_zero_extended_constant_in_w(pcodell_t *p) {
  const int16_t k = p->data.expr.cnst.value.int16;
  ACT_ASSERT((k & 0xff00) == 0, "(p->data.expr.cnst.value.value.int16 & 0xff00) == 0");
  act_t(p).movlw(k).done();
}

// ---- Transfers ---------------------------------------------------------------------------------

void act_load_w(pcodell_t *p, int src) {
  act_t a(p);
  const attrib_t &x = a.x();
  VRC_ASSERT(src <= ACC_TBLPTR || src == ACC_STK0 || src == ACC_STKW);
  a.join(x).load_w(src, x).done();  // FSR0 and TBLPTR stay
}

void post_gconst_in_w(pcodell_t *p) {
  act_t a(p);
  const attrib_t &k = a.x();
  a.join(k).emit(ovzkLoadLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file));
  a.done();
}

void act_move(pcodell_t *p, int n, int src, int dst, bool name_dst) { s_move(p, n, src, s_dest(dst), dst, name_dst); }

void act_move_to(pcodell_t *p, int n, int src, sym_t *to, bool name) { s_move(p, n, src, reg(to), ACC_RAM8, name); }

namespace {

void s_move(pcodell_t *p, int n, int src, loc_t r, int dst, bool name_dst) {
  VRC_ASSERT(src == ACC_RAM8 || src == ACC_RAM16 || src == ACC_TBLPTR || is_frame_slot(src));
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  if (n == 0) n = a.r().size;  // an aggregate: as large as its destination
  if (src == ACC_TBLPTR && n > 2) {
    // TBLPTR stays on the last byte read.
    for (int i = 0; i < n; ++i) (i < n - 1 ? a.tblrd_postinc() : a.tblrd()).movff(reg(TABLATsym), r + i);
  } else if (src == ACC_STK0 || src == ACC_STKW || src == ACC_TBLPTR) {
    attrib_t to{};
    to.sym = r.sym;
    to.offset = r.off;
    a.move(n, src, x, ACC_RAM8, to);
  } else if (src == ACC_STK) {
    for (int i = 0; i < n; ++i) dst == ACC_STK ? a.movss(slot(x) + i, r + i) : a.movsf(slot(x) + i, r + i);
  } else if (dst == ACC_STK) {
    // No move from a file register to a frame slot: through W.
    if (src == ACC_RAM16) a.banksel(mem(x));
    for (int i = 0; i < n; ++i) a.movf(mem(x) + i, W).movwf(r + i);
  } else {
    for (int i = 0; i < n; ++i) a.movff(mem(x) + i, r + i);
  }
  a.done();
  if (name_dst) {
    a.r().sym = r.sym;
    a.r().offset = 0;
  }
}

}  // namespace

void act_store_w(pcodell_t *p, int high, int dst) {
  act_t a(p);
  a.join(a.x());
  const loc_t r = s_dest(dst);
  if (dst == ACC_RAM16) a.banksel(r);
  a.movwf(r);
  if (high != W_BYTE) a.clrf(r + 1);
  // MOVWF and CLRF leave the carry as it was; this program adds it in, as MOVLW leaves it too.
  if (high == W_CARRY && vrc_extended_mode) a.rlcf(r + 1, F);
  if (high == W_CARRY && !vrc_extended_mode) a.movlw(0).addwfc(r + 1, F);
  a.done();
}

void act_store_gconst(pcodell_t *p, int n, int dst) {
  act_t a(p);
  const attrib_t &k = a.x();
  a.join(k);
  const loc_t r = s_dest(dst);
  if (dst == ACC_STK) {
    ACT_ASSERT(k.GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");
    for (int i = 0; i < n; ++i) store_gconst_slot_byte(a, r + i, k, i);
  } else {
    const int banked = dst == ACC_RAM16;
    if (banked) a.banksel(r);
    for (int i = 0; i < n; ++i)
      a.emit(ovzkStoreLiteralF(r.sym, r.off + i, banked, k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset,
                               i, a.line, a.file));
  }
  a.done();
}

routine_operand_t routine_operand(int acc, const attrib_t &x) {
  switch (acc) {
    case ACC_STK: return {nullptr, x.offset, 0};
    case ACC_STK0:
    case ACC_STKW: return {INDF2sym, x.offset, 0};
    case ACC_FSR0: return {INDF0sym, 0, 0};
    case ACC_TBLPTR: return {&TBLPTRDEREFsym, 0, 0};
    case ACC_RAM16: return {x.sym, x.offset, 1};
  }
  return {x.sym, x.offset, 0};
}
