/*
 * Builds PIC18 instruction lists that work on single bytes: combining a byte with W or a constant,
 * loading and storing literals, and shifting. An emit routine appends to a local ovzk_asm_t and
 * returns its head, so lists can be nested by adding one to another. Operands are symbol and
 * offset pairs, a null symbol selecting the indexed frame form. Constant combines first ask
 * ovzk_byte_form for a single instruction and otherwise load the constant into W. Wider values are
 * handled by using the plain routines for the low byte and the Next routines upwards, with the
 * carry flag as the state between calls.
 */
#include "codegen/genvzk-8.h"

#include <algorithm>

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "support/assert.h"
#include "support/float.h"
#include "target/kqinst.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

ovzk_f_t at(sym_t *sym, int off = 0) { return ovzk_at(sym, off); }
ovzk_f_t slot(int k) { return ovzk_slot(k); }

// The operation code indexes the four-entry opcode tables directly, so this check has to run
// before a lookup.
void s_check_cop(int cop) { VRC_ASSERT(cop >= B_ADD && cop <= B_XOR); }

// MOVLW of byte `byte` of a number, or of an address. An address has three bytes: its fourth,
// asked for when it is stored into four, is 0.
ocode_t *s_load_literal(int byte, int type, ovzk_cvalue_t v, int off, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if (type == INT_CONST) {
    // The shift is unsigned so that a negative number brings in zeros from above. For 0x12345678,
    // byte 1 is the low eight bits of 0x123456, which is 0x56.
    a.movlw(static_cast<int>(static_cast<uint32_t>(v.value) >> (8 * byte)));
  } else {
    VRC_ASSERT(type == RELOC_CONST && byte <= 3);
    if (byte == 0) a.movlw_low(v.sym, off);
    if (byte == 1) a.movlw_high(v.sym, off);
    if (byte == 2) a.movlw_upper(v.sym, off);
    if (byte == 3) a.movlw(0);
  }
  return a.head;
}

// W op the low byte of a number, or of low(address).
ocode_t *s_literal_w(int t, inst_t *(*with_address)(sym_t *, int), int type, ovzk_cvalue_t v, int off,
                     long line, const char *file) {
  ovzk_asm_t a(line, file);
  if (type == INT_CONST) {
    // The offset belongs to addresses only; for a number it is ignored and the low byte is used.
    a.add(ivzk_opLW(t, v.value & 0xFF));
  } else {
    VRC_ASSERT(type == RELOC_CONST);
    a.add(with_address(v.sym, off));
  }
  return a.head;
}

// With next set, the carry from the byte below is still live, so even adding 0 emits code. Without
// it, adding 0 emits nothing and the carry flag keeps its former state.
ocode_t *s_cop_literal_f(bool next, int cop, sym_t *sym, int off, int k, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(sym, off);
  // INCF and DECF are both refused here, so adding 1 takes the general path through MOVLW and
  // ADDWF.
  const ovzk_byte_form_t form = ovzk_byte_form(cop, k, next, false, false);
  if (form.kind == OVZK_GENERAL) {
    // MOVLW changes no flags, so a carry left by the lower byte survives until the ADDWFC that
    // follows.
    a.movlw(k);
    a.op(next ? ovzk_cop_wf_next(cop) : ovzk_cop_wf(cop), x, F);
  } else if (form.kind != OVZK_KEEP) {
    ovzk_byte_form_on(a, form, x);
  }
  return a.head;
}

// In a field one bit wide, adding and exclusive-or are the same: 1 + 1 wraps to 0, so an odd value
// toggles the bit. AND with 1, and the other three with 0, leave the bit alone and emit nothing.
void s_bitfield_one(ovzk_asm_t &a, int cop, ovzk_f_t f, int b, int value) {
  s_check_cop(cop);
  const bool one = (value & 1) != 0;
  if ((cop == B_ADD || cop == B_XOR) && one) a.btg(f, b);
  if (cop == B_AND && !one) a.bcf(f, b);
  if (cop == B_OR && one) a.bsf(f, b);
}

// Left shift of one byte by 1 to 7; the frame slot has no MOVFF, so 2 goes back through W.
void s_shl8(ovzk_asm_t &a, ovzk_f_t x, unsigned n) {
  const ovzk_f_t wreg = at(WREGsym);
  switch (n) {
    // Bit 7 is cleared first because the rotate carries it round into bit 0, which has to receive
    // a zero.
    case 1: a.bcf(x, 7); a.rlncf(x, F); break;
    case 2:
      a.movlw(4);
      // Multiplying by 4 leaves the shifted byte in PRODL. This overwrites W, PRODL and PRODH.
      a.mulwf(x);
      if (x.sym != nullptr) {
        a.movff(at(PRODLsym), x);
      } else {
        a.movf(at(PRODLsym), W);
        a.movwf(x);
      }
      break;
    // The swap rotates by 4 and one step back right makes it 3 to the left; the mask drops the
    // bits that wrapped. For 0x15 the swap gives 0x51, the rotate 0xA8, and the mask keeps 0xA8,
    // which is 0x15 << 3.
    case 3: a.swapf(x, W); a.rrncf(wreg, F); a.andlw(0xF8); a.movwf(x); break;
    case 4: a.swapf(x, W); a.andlw(0xF0); a.movwf(x); break;
    case 5: a.swapf(x, W); a.rlncf(wreg, F); a.andlw(0xE0); a.movwf(x); break;
    // Two rotates to the right equal six to the left in an eight-bit byte, after which only bits 6
    // and 7 are kept.
    case 6: a.rrncf(x, W); a.rrncf(wreg, F); a.andlw(0xC0); a.movwf(x); break;
    // Only bit 0 survives a left shift by 7. The first rotate parks it in the carry, CLRF leaves
    // the carry untouched, and the second rotate brings it in at bit 7.
    case 7: a.rrcf(x, F); a.clrf(x); a.rrcf(x, F); break;
    default: break;  // the byte is left unchanged
  }
}

// Right shift of one byte by 1 to 7, zero fill.
void s_shr8(ovzk_asm_t &a, ovzk_f_t x, unsigned n) {
  const ovzk_f_t wreg = at(WREGsym), carry = at(STATUSsym);
  switch (n) {
    case 1: a.bcf(x, 0); a.rrncf(x, F); break;
    // Bit 0 of STATUS is the carry. It is cleared before each rotate, since the first RRCF fills
    // it with the bit shifted out and the second would bring that bit back in at the top.
    case 2: a.bcf(carry, 0); a.rrcf(x, F); a.bcf(carry, 0); a.rrcf(x, F); break;
    // A swap and one step left amount to a rotate right by 3, and the mask clears the three
    // wrapped bits.
    case 3: a.swapf(x, W); a.rlncf(wreg, F); a.andlw(0x1F); a.movwf(x); break;
    case 4: a.swapf(x, W); a.andlw(0x0F); a.movwf(x); break;
    case 5: a.swapf(x, W); a.rrncf(wreg, F); a.andlw(0x07); a.movwf(x); break;
    case 6: a.rlncf(x, W); a.rlncf(wreg, F); a.andlw(0x03); a.movwf(x); break;
    // The mirror of the left shift by 7: bit 7 waits in the carry while the byte is cleared, then
    // enters at bit 0.
    case 7: a.rlcf(x, F); a.clrf(x); a.rlcf(x, F); break;
    default: break;
  }
}

// One table serves both directions because the matching cases of s_shl8 and s_shr8 take the same
// number of words, with MOVFF counted as two. A change to a sequence there needs the same change
// here. Counts of 0 and of 8 or more cost nothing, as they emit nothing.
int s_shift8_cost(unsigned n) {
  static const int kWords[] = {0, 2, 4, 4, 3, 4, 4, 3};
  return n < 8 ? kWords[n] : 0;
}

int s_words(const ocode_t *list) { return static_cast<int>(ovzk_asm_t::ovzk_words(list)); }

}  // namespace

// ---- Builder -----------------------------------------------------------------------------------

void ovzk_asm_t::op(int t, ovzk_f_t f, int d) {
  // A null symbol marks a frame slot, where the offset alone selects the byte through the indexed
  // form.
  add(f.sym != nullptr ? ivzk_opWF(t, f.sym, f.off, d) : ivzk_opWF_idx(t, f.off, d));
}
void ovzk_asm_t::addwf(ovzk_f_t f, int d) { op(INST_ADDWF, f, d); }
void ovzk_asm_t::addwfc(ovzk_f_t f, int d) { op(INST_ADDWFC, f, d); }
void ovzk_asm_t::andwf(ovzk_f_t f, int d) { op(INST_ANDWF, f, d); }
void ovzk_asm_t::iorwf(ovzk_f_t f, int d) { op(INST_IORWF, f, d); }
void ovzk_asm_t::xorwf(ovzk_f_t f, int d) { op(INST_XORWF, f, d); }
void ovzk_asm_t::subwf(ovzk_f_t f, int d) { op(INST_SUBWF, f, d); }
void ovzk_asm_t::subwfb(ovzk_f_t f, int d) { op(INST_SUBWFB, f, d); }
void ovzk_asm_t::comf(ovzk_f_t f, int d) { op(INST_COMF, f, d); }
void ovzk_asm_t::incf(ovzk_f_t f, int d) { op(INST_INCF, f, d); }
void ovzk_asm_t::decf(ovzk_f_t f, int d) { op(INST_DECF, f, d); }
void ovzk_asm_t::movf(ovzk_f_t f, int d) { op(INST_MOVF, f, d); }
void ovzk_asm_t::rlcf(ovzk_f_t f, int d) { op(INST_RLCF, f, d); }
void ovzk_asm_t::rrcf(ovzk_f_t f, int d) { op(INST_RRCF, f, d); }
void ovzk_asm_t::rlncf(ovzk_f_t f, int d) { op(INST_RLNCF, f, d); }
void ovzk_asm_t::rrncf(ovzk_f_t f, int d) { op(INST_RRNCF, f, d); }
void ovzk_asm_t::swapf(ovzk_f_t f, int d) { op(INST_SWAPF, f, d); }
void ovzk_asm_t::movwf(ovzk_f_t f) { add(f.sym != nullptr ? ivzk_MOVWF(f.sym, f.off) : ivzk_MOVWF_idx(f.off)); }
void ovzk_asm_t::clrf(ovzk_f_t f) { add(f.sym != nullptr ? ivzk_CLRF(f.sym, f.off) : ivzk_CLRF_idx(f.off)); }
void ovzk_asm_t::setf(ovzk_f_t f) { add(f.sym != nullptr ? ivzk_SETF(f.sym, f.off) : ivzk_SETF_idx(f.off)); }
void ovzk_asm_t::negf(ovzk_f_t f) { add(f.sym != nullptr ? ivzk_NEGF(f.sym, f.off) : ivzk_NEGF_idx(f.off)); }
void ovzk_asm_t::mulwf(ovzk_f_t f) { add(f.sym != nullptr ? ivzk_MULWF(f.sym, f.off) : ivzk_MULWF_idx(f.off)); }
void ovzk_asm_t::bcf(ovzk_f_t f, int b) { add(f.sym != nullptr ? ivzk_BCF(f.sym, f.off, b) : ivzk_BCF_idx(f.off, b)); }
void ovzk_asm_t::bsf(ovzk_f_t f, int b) { add(f.sym != nullptr ? ivzk_BSF(f.sym, f.off, b) : ivzk_BSF_idx(f.off, b)); }
void ovzk_asm_t::btg(ovzk_f_t f, int b) { add(f.sym != nullptr ? ivzk_BTG(f.sym, f.off, b) : ivzk_BTG_idx(f.off, b)); }

void ovzk_asm_t::andlw(int k) { add(ivzk_ANDLW(k)); }
void ovzk_asm_t::iorlw(int k) { add(ivzk_IORLW(k)); }
void ovzk_asm_t::xorlw(int k) { add(ivzk_XORLW(k)); }
void ovzk_asm_t::sublw(int k) { add(ivzk_SUBLW(k)); }
void ovzk_asm_t::mullw(int k) { add(ivzk_MULLW(k)); }

void ovzk_asm_t::movff(ovzk_f_t src, ovzk_f_t dst) {
  // Neither operand may be a frame slot, which is why s_shl8 takes its product back through W in
  // that case.
  VRC_ASSERT(src.sym != nullptr && dst.sym != nullptr);
  ovzk_code_t::movff(src.sym, src.off, dst.sym, dst.off);
}
void ovzk_asm_t::banksel(ovzk_f_t f) { ovzk_code_t::banksel(f.sym, f.off); }

void ovzk_asm_t::tblrd_postinc() { add(ivzk_TBLRDPOSTINC()); }
void ovzk_asm_t::tblrd_postdec() { add(ivzk_TBLRDPOSTDEC()); }
void ovzk_asm_t::tblrd_preinc() { add(ivzk_TBLRDPREINC()); }
void ovzk_asm_t::tblwt() { add(ivzk_TBLWT()); }
void ovzk_asm_t::tblwt_postinc() { add(ivzk_TBLWTPOSTINC()); }
void ovzk_asm_t::tblwt_postdec() { add(ivzk_TBLWTPOSTDEC()); }

void ovzk_asm_t::bz(long n) { add(objBZLiteral(n, line, file)); }
void ovzk_asm_t::bnz(long n) { add(objBNZLiteral(n, line, file)); }
void ovzk_asm_t::bnz(sym_t *label) { add(objBNZSymbol(label, line, file)); }
void ovzk_asm_t::label(sym_t *label) { add(objLabel(label, line, file)); }

long ovzk_asm_t::ovzk_words(const ocode_t *list) {
  // Counts one for each entry whose type lies between OC_INST and OC_BTFBC, so the result depends
  // on the order of that enumeration.
  long n = 0;
  for (const ocode_t *oc = list; oc != nullptr; oc = oc->next)
    if (oc->type >= OC_INST && oc->type <= OC_BTFBC) ++n;
  return n;
}

// ---- Combine operations ------------------------------------------------------------------------

int ovzk_cop_wf(int cop) {
  s_check_cop(cop);
  static const int kOp[] = {INST_ADDWF, INST_ANDWF, INST_IORWF, INST_XORWF};
  return kOp[cop];
}

// Only addition passes something from byte to byte. AND, OR and XOR treat bytes independently and
// use the same instruction at any position.
int ovzk_cop_wf_next(int cop) { return cop == B_ADD ? static_cast<int>(INST_ADDWFC) : ovzk_cop_wf(cop); }

int ovzk_cop_lw(int cop) {
  s_check_cop(cop);
  static const int kOp[] = {INST_ADDLW, INST_ANDLW, INST_IORLW, INST_XORLW};
  return kOp[cop];
}

// Picks the cheapest way to apply constant k to a byte. The result tells the caller to emit
// nothing (OVZK_KEEP), one instruction through ovzk_byte_form_on, or the general sequence through
// W.
ovzk_byte_form_t ovzk_byte_form(int cop, int k, bool carry, bool allow_incf, bool allow_decf) {
  s_check_cop(cop);
  // Negative constants are reduced to their low byte, so -1 is matched as 0xFF.
  k &= 0xFF;
  // The tests below need log2 to give the bit number when exactly one bit is set and a negative
  // result otherwise.
  const int only = log2(static_cast<uint32_t>(k));
  // This finds a mask with a single zero bit: 0xF7 ^ 0xFF is 0x08, so AND with 0xF7 becomes BCF of
  // bit 3.
  const int all_but = log2(static_cast<uint32_t>(k ^ 0xFF));
  switch (cop) {
    case B_ADD:
      // While a carry is live no shortcut fits, since the carry must be added even when k is 0. In
      // 0x01FF + 0x0001 the upper byte adds 0 and still has to become 0x02.
      if (carry) break;
      if (k == 0) return {OVZK_KEEP, 0};
      if (k == 1 && allow_incf) return {OVZK_INCF, 0};
      // Adding 0xFF equals subtracting 1 modulo 256: 5 + 255 is 260, which leaves 4 in the byte.
      if (k == 0xFF && allow_decf) return {OVZK_DECF, 0};
      break;
    case B_AND:
      if (k == 0xFF) return {OVZK_KEEP, 0};
      if (k == 0) return {OVZK_CLRF, 0};
      if (all_but >= 0) return {OVZK_BCF, all_but};
      break;
    case B_OR:
      if (k == 0) return {OVZK_KEEP, 0};
      if (k == 0xFF) return {OVZK_SETF, 0};
      if (only >= 0) return {OVZK_BSF, only};
      break;
    case B_XOR:
      if (k == 0) return {OVZK_KEEP, 0};
      if (k == 0xFF) return {OVZK_COMF, 0};
      if (only >= 0) return {OVZK_BTG, only};
      break;
  }
  return {OVZK_GENERAL, 0};
}

void ovzk_byte_form_on(ovzk_asm_t &a, ovzk_byte_form_t form, ovzk_f_t f) {
  switch (form.kind) {
    case OVZK_INCF: a.incf(f, F); return;
    case OVZK_DECF: a.decf(f, F); return;
    case OVZK_COMF: a.comf(f, F); return;
    case OVZK_CLRF: a.clrf(f); return;
    case OVZK_SETF: a.setf(f); return;
    case OVZK_BSF: a.bsf(f, form.bit); return;
    case OVZK_BTG: a.btg(f, form.bit); return;
    case OVZK_BCF: a.bcf(f, form.bit); return;
  }
  // OVZK_KEEP and OVZK_GENERAL have no single-instruction form, so callers must deal with both
  // before calling.
  VRC_ASSERT(form.kind != OVZK_KEEP && form.kind != OVZK_GENERAL);
}

// ---- Single instructions and literals ----------------------------------------------------------

ocode_t *ovzkcopWF(int cop, sym_t *sym, int off, int d, int, long line, const char *file) {
  // No bank is selected and the unnamed argument is ignored, so the caller must have the operand's
  // bank in place.
  ovzk_asm_t a(line, file);
  a.op(ovzk_cop_wf(cop), at(sym, off), d);
  return a.head;
}

// For an addition the carry of the next lower byte is consumed here, so nothing emitted between
// the two may change that flag.
ocode_t *ovzkcopWFNext(int cop, sym_t *sym, int off, int d, int, long line, const char *file) {
  ovzk_asm_t a(line, file);
  a.op(ovzk_cop_wf_next(cop), at(sym, off), d);
  return a.head;
}

ocode_t *ovzkcopWF_idx(int cop, int k, int d, long line, const char *file) {
  ovzk_asm_t a(line, file);
  a.op(ovzk_cop_wf(cop), slot(k), d);
  return a.head;
}

ocode_t *ovzkcopWFNext_idx(int cop, int k, int d, long line, const char *file) {
  ovzk_asm_t a(line, file);
  a.op(ovzk_cop_wf_next(cop), slot(k), d);
  return a.head;
}

// SUBWF computes the register minus W, so W must hold the value being subtracted.
ocode_t *ovzkSubWF(sym_t *sym, int off, int d, int, long line, const char *file) {
  ovzk_asm_t a(line, file);
  a.subwf(at(sym, off), d);
  return a.head;
}

ocode_t *ovzkcopLW(int cop, int k, long line, const char *file) {
  ovzk_asm_t a(line, file);
  a.add(ivzk_opLW(ovzk_cop_lw(cop), k));
  return a.head;
}

ocode_t *ovzkLoadLW(int k, long line, const char *file) {
  ovzk_asm_t a(line, file);
  a.movlw(k);
  return a.head;
}

ocode_t *ovzkLoadLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_load_literal(0, type, value, off, line, file);
}

ocode_t *ovzkLoadLiteralHighW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_load_literal(1, type, value, off, line, file);
}

ocode_t *ovzkLoadLiteralUpperW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_load_literal(2, type, value, off, line, file);
}

// The offset is not used: for a number this is bits 24 to 31, and the fourth byte of an address is
// 0 whatever the offset.
ocode_t *ovzkLoadLiteralVeryUpperW(int type, ovzk_cvalue_t value, int, long line, const char *file) {
  return s_load_literal(3, type, value, 0, line, file);
}

ocode_t *ovzkAddLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_literal_w(INST_ADDLW, ivzk_ADDLWADDRL, type, value, off, line, file);
}

ocode_t *ovzkAndLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_literal_w(INST_ANDLW, ivzk_ANDLWADDRL, type, value, off, line, file);
}

ocode_t *ovzkORLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_literal_w(INST_IORLW, ivzk_IORLWADDRL, type, value, off, line, file);
}

ocode_t *ovzkXORLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_literal_w(INST_XORLW, ivzk_XORLWADDRL, type, value, off, line, file);
}

// SUBLW subtracts W from the literal, not the reverse: with 3 in W and a literal of 10, W ends as
// 7.
ocode_t *ovzkSubLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file) {
  return s_literal_w(INST_SUBLW, ivzk_SUBADDRL, type, value, off, line, file);
}

ocode_t *ovzkStoreLiteralF(sym_t *sym, int off, int, int type, ovzk_cvalue_t value, int goff, int i,
                           long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(sym, off);
  const bool into_w = sym == WREGsym;  // the byte ends in W
  if (type == FLOAT_CONST) {
    type = INT_CONST;
    // The float is turned into its target bit pattern once, and its bytes are then picked like
    // those of an integer.
    value = static_cast<int32_t>(get_float_representation(static_cast<uint32_t>(value.value)));
  }
  if (type == INT_CONST) {
    // The cap at 31 keeps the shift count valid for a 32-bit value when i exceeds 3. For 0x1234, i
    // = 1 gives 0x12.
    const int byte = (value.value >> std::min(8 * i, 31)) & 0xFF;
    // Bytes 0x00 and 0xFF are stored without passing through W, so W survives unless it is the
    // target itself. Other bytes overwrite it.
    if (byte == 0) {
      a.clrf(x);
    } else if (byte == 0xFF) {
      a.setf(x);
    } else {
      a.movlw(byte);
      if (!into_w) a.movwf(x);
    }
    return a.head;
  }
  VRC_ASSERT(type == RELOC_CONST && i >= 0 && i <= 3);
  if (i == 3) {
    a.clrf(x);  // the byte above an address
    return a.head;
  }
  a.add(s_load_literal(i, type, value, goff, line, file));
  if (!into_w) a.movwf(x);
  return a.head;
}

// Only the low eight bits of k take part, so a caller working through a wider constant must shift
// the wanted byte down first.
ocode_t *ovzkcopLiteralF(int cop, sym_t *sym, int off, int k, int, long line, const char *file) {
  return s_cop_literal_f(false, cop, sym, off, k & 0xFF, line, file);
}

// Used for bytes above the lowest: an addition becomes ADDWFC for every k, while the logical
// operations choose the same forms as for the first byte.
ocode_t *ovzkcopLiteralFNext(int cop, sym_t *sym, int off, int k, int, long line, const char *file) {
  return s_cop_literal_f(true, cop, sym, off, k & 0xFF, line, file);
}

ocode_t *ovzkcopBitfieldOneLiteral(int cop, sym_t *sym, int off, int, int b, int value, long line,
                                   const char *file) {
  ovzk_asm_t a(line, file);
  s_bitfield_one(a, cop, at(sym, off), b, value);
  return a.head;
}

ocode_t *ovzkcopBitfieldOneLiteral_idx(int cop, int k, int b, int value, long line, const char *file) {
  ovzk_asm_t a(line, file);
  s_bitfield_one(a, cop, slot(k), b, value);
  return a.head;
}

ocode_t *ovzkComplementStack8(int k, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if (k == 0) {
    a.comf(at(INDF2sym), W);
  } else {
    // W is first the offset from FSR2 and then the destination. This works because the operand is
    // read before the result replaces W.
    a.movlw(k);
    a.comf(at(PLUSW2sym), W);
  }
  return a.head;
}

// ---- Shifts ------------------------------------------------------------------------------------

ocode_t *ovzkSHR8InPlaceByW(sym_t *sym, int off, int, long line, const char *file) {
  // The count is taken modulo 8, so a count of 8 leaves the byte as it was. The byte itself must
  // not be in W, which holds the count.
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(sym, off);
  a.andlw(7);  // also sets Z for the loop's test
  a.counted_loop(at(WREGsym), [&](ovzk_asm_t &b) {
    b.rrncf(x, F);
    b.bcf(x, 7);
  });
  return a.head;
}

ocode_t *ovzkSHL8InPlaceByW(sym_t *sym, int off, int, long line, const char *file) {
  // Each pass rotates bit 7 into bit 0 and then clears it: 0x81 becomes 0x03 and then 0x02.
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(sym, off);
  a.andlw(7);  // a count in W carries no flag of its own
  a.counted_loop(at(WREGsym), [&](ovzk_asm_t &b) {
    b.rlncf(x, F);
    b.bcf(x, 0);
  });
  return a.head;
}

ocode_t *ovzkSHL8WInPlaceByF(sym_t *sym, int off, int, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(sym, off);
  // Moving the count onto itself changes nothing but sets Z from it, which the loop needs for its
  // first test. Unlike the forms with the count in W, the count is not reduced modulo 8.
  a.movf(x, F);
  a.counted_loop(x, [&](ovzk_asm_t &b) {
    b.rlncf(at(WREGsym), F);
    // Clears the bit that the rotate brought round from the top, working on W directly as the
    // shifted value lives there.
    b.andlw(0xFE);
  });
  return a.head;
}

ocode_t *ovzkSHR8WInPlaceByF(sym_t *sym, int off, int, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(sym, off);
  // The register holding the count is also handed to the loop as its counter, so Z has to reflect
  // it beforehand.
  a.movf(x, F);
  a.counted_loop(x, [&](ovzk_asm_t &b) {
    b.rrncf(at(WREGsym), F);
    b.andlw(0x7F);
  });
  return a.head;
}

// The caller selects the bank. Shifts by 2 to 6 overwrite W, and a shift by 2 also overwrites the
// product registers; a count outside 1 to 7 emits nothing.
ocode_t *ovzkSHL8InPlaceByConst(sym_t *sym, int off, int, unsigned n, long line, const char *file) {
  ovzk_asm_t a(line, file);
  s_shl8(a, at(sym, off), n);
  return a.head;
}

// Shifts by 3 to 6 overwrite W, while those by 1, 2 and 7 work in the register and leave W alone.
ocode_t *ovzkSHR8InPlaceByConst(sym_t *sym, int off, int, unsigned n, long line, const char *file) {
  ovzk_asm_t a(line, file);
  s_shr8(a, at(sym, off), n);
  return a.head;
}

ocode_t *ovzkSHL8InPlaceByConst_idx(int k, unsigned n, long line, const char *file) {
  ovzk_asm_t a(line, file);
  s_shl8(a, slot(k), n);
  return a.head;
}

ocode_t *ovzkSHR8InPlaceByConst_idx(int k, unsigned n, long line, const char *file) {
  ovzk_asm_t a(line, file);
  s_shr8(a, slot(k), n);
  return a.head;
}

int ovzkSHL8InPlaceByConstCost(unsigned n) { return s_shift8_cost(n); }
int ovzkSHR8InPlaceByConstCost(unsigned n) { return s_shift8_cost(n); }
int ovzkSHL8InPlaceByConstCost_idx(unsigned n) { return s_shift8_cost(n); }
int ovzkSHR8InPlaceByConstCost_idx(unsigned n) { return s_shift8_cost(n); }

// The result goes to PRODL and W is left unchanged. Multiplying by 1 << n shifts up: 0xC1 with n =
// 1 gives 0x182, so PRODL is 0x82 and the lost bit lands in PRODH. A count of 8 gives 0; 0 or a
// count above 8 copies W unshifted.
ocode_t *ovzkSHL8WbyConst(unsigned n, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if (n >= 1 && n <= 7)
    a.mullw(1 << n);
  else if (n == 8)
    a.clrf(at(PRODLsym));
  else
    a.movwf(at(PRODLsym));
  return a.head;
}

ocode_t *ovzkSHR8WbyConst(unsigned n, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t wreg = at(WREGsym);
  if (n < 1 || n > 7) return nullptr;
  // For n = 3 the mask is 0xF8: 0xA9 becomes 0xA8, and three rotates to the right then give 0x15,
  // which is 0xA9 >> 3.
  a.andlw((0xFF << n) & 0xFF);  // the bits that rotate in come back cleared
  switch (n) {
    case 1: a.rrncf(wreg, F); break;
    case 2: a.rrncf(wreg, F); a.rrncf(wreg, F); break;
    case 3: a.rrncf(wreg, F); a.rrncf(wreg, F); a.rrncf(wreg, F); break;
    case 4: a.swapf(wreg, F); break;
    case 5: a.swapf(wreg, F); a.rrncf(wreg, F); break;
    // Rotating left twice equals rotating right six times, and the mask has already cleared the
    // low six bits.
    case 6: a.rlncf(wreg, F); a.rlncf(wreg, F); break;
    case 7: a.rlncf(wreg, F); break;
  }
  return a.head;
}

// ---- Compound assignment -----------------------------------------------------------------------

ocode_t *ovzkcop8A(int cop, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked,
                   int *words, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const int op = ovzk_cop_wf(cop);
  const ovzk_f_t x = at(dsym, doff), indf1 = at(INDF1sym), plusw2 = at(PLUSW2sym);
  const bool far_slot = dsym == INDF2sym && doff != 0;
  // PLUSW2 needs W for the offset: the slot is worked on in the free byte at INDF1.
  if (far_slot) {
    // This overwrites W before the source is loaded, so a far frame slot cannot be combined with a
    // source already in W. ovzkcop8A_Iconst handles far slots itself for that reason.
    a.movlw(doff);
    a.movff(plusw2, indf1);
  }
  if (ssym != WREGsym) a.add(ovzkLoadW(ssym, soff, sbanked, line, file));
  if (dsym == INDF0sym) {
    a.op(op, at(INDF0sym), F);
  } else if (dsym == TBLPTRLsym) {
    // TBLRD and TBLWT here leave TBLPTR in place, so the result is written back to the byte it was
    // read from, and W still holds the source when TABLAT is combined.
    a.tblrd();
    a.op(op, at(TABLATsym), F);
    a.tblwt();
  } else if (far_slot) {
    a.op(op, indf1, F);
    // W held the source operand until now, so the offset has to be loaded again before PLUSW2 can
    // address the slot. W ends as the offset, not the result.
    a.movlw(doff);
    a.movff(indf1, plusw2);
  } else if (dsym == INDF2sym) {
    a.op(op, at(INDF2sym), F);
  } else {
    // The bank is selected only after the source has been loaded, since loading a banked source
    // may have selected another one.
    if (dbanked) a.banksel(x);
    a.op(op, x, F);
  }
  if (words != nullptr) *words = s_words(a.head);
  return a.head;
}

ocode_t *ovzkcop8A_Iconst(int cop, sym_t *dsym, int doff, int dbanked, int c, int *words, long line,
                          const char *file) {
  ovzk_asm_t a(line, file);
  c &= 0xFF;
  const ovzk_f_t x = at(dsym, doff), indf1 = at(INDF1sym), plusw2 = at(PLUSW2sym);
  const bool far_slot = dsym == INDF2sym && doff != 0;
  // There is no carry from a lower byte, so INCF and DECF are allowed: += 1 becomes INCF and +=
  // 255 becomes DECF.
  const ovzk_byte_form_t form = ovzk_byte_form(cop, c, false, true, true);
  if (form.kind == OVZK_GENERAL) {
    if (far_slot) {
      // W serves in turn as offset, constant and offset again, while the byte waits at INDF1.
      a.movlw(doff);
      a.movff(plusw2, indf1);
      a.movlw(c);
      a.op(ovzk_cop_wf(cop), indf1, F);
      a.movlw(doff);
      a.movff(indf1, plusw2);
    } else {
      a.movlw(c);
      // Passing WREGsym as the source makes ovzkcop8A skip its own load, so the constant just
      // placed in W is used.
      a.add(ovzkcop8A(cop, dsym, doff, dbanked, WREGsym, 0, 0, nullptr, line, file));
    }
  } else if (form.kind != OVZK_KEEP) {
    if (dsym == INDF0sym) {
      ovzk_byte_form_on(a, form, at(INDF0sym));
    } else if (dsym == TBLPTRLsym) {
      // CLRF and SETF do not depend on the old value, so the read from program memory is left out
      // for them.
      if (form.kind != OVZK_CLRF && form.kind != OVZK_SETF) a.tblrd();
      ovzk_byte_form_on(a, form, at(TABLATsym));
      a.tblwt();
    } else if (far_slot) {
      a.movlw(doff);
      // None of these instructions uses W as data, so W can stay the PLUSW2 offset and the slot is
      // updated in place without the detour through INDF1.
      ovzk_byte_form_on(a, form, plusw2);
    } else if (dsym == INDF2sym) {
      ovzk_byte_form_on(a, form, at(INDF2sym));
    } else {
      if (dbanked) a.banksel(x);
      ovzk_byte_form_on(a, form, x);
    }
  }
  // The count covers the whole list, including bank selection and loads, and is 0 when the
  // constant changes nothing.
  if (words != nullptr) *words = s_words(a.head);
  return a.head;
}
