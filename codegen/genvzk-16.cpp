/*
 * Builds instruction lists for two-byte arithmetic, shifts, moves and tests on a machine that
 * works a byte at a time through W. Addition, subtraction and negation go from byte 0 to byte 1
 * and pass the carry along in STATUS, so nothing emitted in between may disturb it; right shifts
 * go from byte 1 down. Behind FSR0 or TBLPTR, stepping accesses replace the second address and
 * return a destination pointer to byte 0, so routines can be chained on one location. The constant
 * forms look for a cheaper equivalent before using a product, a loop or the math library.
 */
#include "codegen/genvzk-16.h"

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "support/assert.h"
#include "support/mode.h"
#include "target/kqinst.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

ovzk_f_t at(sym_t *sym, int off = 0) { return ovzk_at(sym, off); }

// Program memory is recognised by the address of this one symbol, so a caller must pass exactly it
// to get table reads and writes.
bool s_in_rom(const sym_t *sym) { return sym == &TBLPTRDEREFsym; }

// destination = source cop constant byte by byte; `load(a, i)` puts byte i of the constant in
// W. With `source_only` byte 0 is the source byte itself.
template <typename Load>
ocode_t *s_op_const16(int cop, int n, sym_t *dsym, int doff, int dbanked, bool source_only, Load load,
                      sym_t *ssym, int soff, int sbanked, long line, const char *file) {
  VRC_ASSERT(n == 1 || n == 2);
  const int op = ovzk_cop_wf(cop), op_next = ovzk_cop_wf_next(cop);
  const ovzk_f_t x = at(dsym, doff), y = at(ssym, soff);
  // In place means the same symbol and offset: the instruction then writes its own operand and no
  // MOVWF follows. Otherwise the result passes through W, and with no destination and n of 2 only
  // byte 1 is left there.
  const bool in_place = dsym != nullptr && x == y;
  const bool store = dsym != nullptr && !in_place;
  const int d = in_place ? F : W;
  ovzk_asm_t a(line, file);
  if (source_only) {
    if (sbanked) a.banksel(y);
    a.movf(y, W);
  } else {
    load(a, 0);
    if (sbanked) a.banksel(y);
    a.op(op, y, d);
  }
  if (store) {
    if (dbanked) a.banksel(x);
    a.movwf(x);
  }
  if (n == 2) {
    // op_next uses the carry left by byte 0, so the load of byte 1 must not change it. MOVLW,
    // MOVWF and a bank selection leave it alone.
    load(a, 1);
    if (sbanked) a.banksel(y);
    a.op(op_next, y + 1, d);
    if (store) {
      if (dbanked) a.banksel(x + 1);
      a.movwf(x + 1);
    }
  }
  return a.head;
}

// destination op= source, two bytes (op on byte 0, op_next on byte 1).
ocode_t *s_op16A(int op, int op_next, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked,
                 long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(dsym, doff), y = at(ssym, soff), tablat = at(TABLATsym);
  // With a destination behind FSR0 or TBLPTR the source is read by its own address, y and then y +
  // 1, so it has to be in data memory here.
  if (dsym == INDF0sym) {
    if (sbanked) a.banksel(y);
    a.movf(y, W);
    a.op(op, at(POSTINC0sym), F);
    a.movf(y + 1, W);
    a.op(op_next, at(POSTDEC0sym), F);
  } else if (s_in_rom(dsym)) {
    if (sbanked) a.banksel(y);
    a.movf(y, W);
    // TBLRD and TBLWT change neither W nor the flags: the source byte waits in W while TABLAT is
    // filled, and the carry of byte 0 survives the write on its way to op_next.
    a.tblrd();
    a.op(op, tablat, F);
    a.tblwt_postinc();
    a.movf(y + 1, W);
    a.tblrd();
    a.op(op_next, tablat, F);
    a.tblwt_postdec();
  } else {
    for (int i = 0; i < 2; ++i) {
      if (ssym == INDF0sym) {
        a.movf(at(POSTINC0sym), W);
      } else if (s_in_rom(ssym)) {
        a.tblrd_postinc();
        a.movf(tablat, W);
      } else {
        // Source and destination may be in different banks, so each is selected again for byte 1
        // and not only for byte 0.
        if (sbanked) a.banksel(y);
        a.movf(y + i, W);
      }
      if (dbanked) a.banksel(x);
      a.op(i == 0 ? op : op_next, x + i, F);
    }
  }
  return a.head;
}

// A byte of a two-byte destination that needs no change: only the pointer step to the next
// byte (forward from byte 0, back from byte 1).
void s_step16(ovzk_asm_t &a, sym_t *dsym, int i) {
  // The MOVF writes the byte back onto itself. It is there for the pointer step, and it leaves the
  // carry as it was.
  if (dsym == INDF0sym) a.movf(at(i == 0 ? POSTINC0sym : POSTDEC0sym), F);
  if (s_in_rom(dsym) && i == 0) a.tblrd_postinc();
  if (s_in_rom(dsym) && i == 1) a.tblrd_postdec();
}

// The changing instruction `ins` on byte i of a two-byte destination, after MOVLW k when k is
// not negative. In program memory the byte is read first unless `reads` is false.
template <typename Ins>
void s_change16(ovzk_asm_t &a, sym_t *dsym, int doff, int dbanked, int i, int k, bool reads, Ins ins) {
  if (k >= 0) a.movlw(k);
  if (dsym == INDF0sym) {
    ins(at(i == 0 ? POSTINC0sym : POSTDEC0sym));
  } else if (s_in_rom(dsym)) {
    if (reads) a.tblrd();
    ins(at(TABLATsym));
    if (i == 0) a.tblwt_postinc();
    if (i == 1) a.tblwt_postdec();
  } else {
    // The bank is chosen from byte 0 for either byte, so the pair must not cross a bank boundary.
    if (dbanked) a.banksel(at(dsym, doff));
    ins(at(dsym, doff + i));
  }
}

// x *= lo:hi in place with MULWF, in data memory or through FSR0 (byte 0 as POSTINC0, byte 1
// as POSTDEC0 except where the sequence must stay on a byte).
void s_mul16_in_data(ovzk_asm_t &a, sym_t *dsym, int doff, int dbanked, int lo, int hi) {
  const bool fsr0 = dsym == INDF0sym;
  const ovzk_f_t x = at(dsym, doff), prodl = at(PRODLsym);
  const ovzk_f_t b0 = fsr0 ? at(POSTINC0sym) : x, b1 = fsr0 ? at(POSTDEC0sym) : x + 1;
  const ovzk_f_t stay0 = fsr0 ? at(INDF0sym) : x, pre1 = fsr0 ? at(PREINC0sym) : x + 1;
  if (dbanked && !fsr0) a.banksel(x);
  // With lo 0 only hi * x0 reaches the result, in the high byte: 0x0203 * 0x0300 leaves 0x0900.
  // The high byte is written before x0 is cleared, as x0 is the factor.
  if (lo == 0) {
    a.movlw(hi);
    a.mulwf(b0);
    a.movff(prodl, b1);
    a.clrf(stay0);
    return;
  }
  if (lo == 1 && hi == 1) {
    a.movf(b0, W);
    a.addwf(b1, F);
    return;
  }
  // A multiplier of 1 has gone to the shift routine and hi 1 was handled above, so hi is at least
  // 2 here.
  if (lo == 1) {
    a.movlw(hi);
    a.mulwf(b0);
    a.movf(prodl, W);
    a.addwf(b1, F);
    return;
  }
  // lo * x1 into the high byte, plus hi * x0, plus the high byte of lo * x0.
  a.movlw(lo);
  // The low byte is a factor in two of the products, so it is replaced last. For x 0x0164 and c
  // 0x0305: 5 * 1 = 5 goes to the high byte, 3 * 0x64 = 0x012C adds 0x2C for 0x31, and 5 * 0x64 =
  // 0x01F4 leaves 0xF4 low and adds 1, giving 0x32F4. Through FSR0 each step starts and ends on
  // byte 0.
  a.mulwf(pre1);
  a.movff(prodl, b1);
  if (hi >= 2) {
    a.movlw(hi);
    a.mulwf(b0);
    a.movf(prodl, W);
    a.addwf(b1, F);
  } else if (hi == 1) {
    a.movf(b0, W);
    a.addwf(b1, F);
  }
  a.movlw(lo);
  a.mulwf(stay0);
  a.movff(prodl, b0);
  a.movf(prodl + 1, W);
  a.addwf(b1, F);
}

// The same in program memory for lo 0 or 1.
void s_mul16_in_rom(ovzk_asm_t &a, int lo, int hi) {
  const ovzk_f_t tablat = at(TABLATsym), prodl = at(PRODLsym);
  // TABLAT now holds byte 0 while TBLPTR is on byte 1. What is needed of byte 0 must be in W or
  // PROD before TABLAT is read or written again.
  a.tblrd_postinc();
  if (lo == 0) {
    a.movlw(hi);
    a.mulwf(tablat);
    a.movff(prodl, tablat);
    a.tblwt_postdec();
    a.clrf(tablat);
    a.tblwt();
    return;
  }
  if (hi == 1) {
    a.movf(tablat, W);
  } else {
    a.movlw(hi);
    a.mulwf(tablat);
    a.movf(prodl, W);
  }
  a.tblrd();
  a.addwf(tablat, F);
  a.tblwt_postdec();
}

// Adds c to a pointer register pair, taking c modulo 0x10000 so that a negative step works as its
// two's complement: -2 becomes 0xFFFE, which adds 0xFE and then 0xFF with carry. A step of 0 emits
// nothing.
ocode_t *s_bump(sym_t *low_sym, bool one_by_postinc, int c, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t low = at(low_sym), high = at(low_sym, 1);
  c &= 0xFFFF;
  const int lo = c & 0xFF, hi = c >> 8;
  if (c == 0) return nullptr;
  if (c == 1 && one_by_postinc) {
    // Reading through POSTINC0 moves FSR0 by one in a single instruction, but it also reads and
    // rewrites the byte pointed to. That fits FSR0 only, hence the flag.
    a.movf(at(POSTINC0sym), F);
  } else if (lo != 0) {
    if (lo == 1) {
      // INCF sets the carry as an addition does, and the MOVLW below keeps it for ADDWFC. The high
      // byte needs this even when hi is 0.
      a.incf(low, F);
    } else {
      a.movlw(lo);
      a.addwf(low, F);
    }
    a.movlw(hi);
    a.addwfc(high, F);
  } else if (hi == 1) {
    a.incf(high, F);
  } else {
    a.movlw(hi);
    a.addwf(high, F);
  }
  return a.head;
}

}  // namespace

// ---- Combine into a destination ----------------------------------------------------------------

ocode_t *ovzkopLiteral16(int cop, int n, sym_t *dsym, int doff, int dbanked, int literal, sym_t *ssym,
                         int soff, int sbanked, long line, const char *file) {
  auto load = [literal](ovzk_asm_t &a, int i) { a.movlw(literal >> (8 * i)); };
  // AND with 255 leaves byte 0 as it is, so it is only copied; byte 1 is still combined with 0 and
  // becomes 0.
  return s_op_const16(cop, n, dsym, doff, dbanked, cop == B_AND && literal == 255, load, ssym, soff, sbanked,
                      line, file);
}

ocode_t *ovzkopGconst16(int cop, int n, sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value,
                        int goff, sym_t *ssym, int soff, int sbanked, long line, const char *file) {
  auto load = [&](ovzk_asm_t &a, int i) {
    a.add(i == 0 ? ovzkLoadLiteralW(type, value, goff, line, file)
                 : ovzkLoadLiteralHighW(type, value, goff, line, file));
  };
  // The shortcut needs a low byte known here, so it is limited to plain numbers. OR with 0x1200
  // copies byte 0 and combines only byte 1 with 0x12.
  const bool source_only = cop == B_OR && type == INT_CONST && (value.value & 0xFF) == 0;
  return s_op_const16(cop, n, dsym, doff, dbanked, source_only, load, ssym, soff, sbanked, line, file);
}

ocode_t *ovzkopF16(int cop, int n, sym_t *dsym, int doff, int dbanked, sym_t *s1sym, int s1off, int s1banked,
                   sym_t *s2sym, int s2off, int s2banked, long line, const char *file) {
  VRC_ASSERT(n == 1 || n == 2);
  const int op = ovzk_cop_wf(cop), op_next = ovzk_cop_wf_next(cop);
  const ovzk_f_t y2 = at(s2sym, s2off);
  // FSR0 may change only after the last read through it: byte 0 waits in INDF1.
  const bool fsr0_late = (s1sym == POSTINC0sym || s2sym == POSTINC0sym) && (dsym == FSR0Lsym || dsym == FSR0Hsym);
  const ovzk_f_t x0 = fsr0_late ? at(INDF1sym) : at(dsym, doff);
  // Each write through POSTDEC1 moves FSR1 by itself, so both bytes name the same register; doff +
  // 1 would address another one.
  const ovzk_f_t x1 = fsr0_late ? at(FSR0Lsym, 1) : dsym == POSTDEC1sym ? at(dsym, doff) : at(dsym, doff + 1);
  const bool select_x = dbanked && !fsr0_late;
  ovzk_asm_t a(line, file);
  for (int i = 0; i < n; ++i) {
    // For POSTINC0 byte 1 is the next register, INDF0: the byte FSR0 now points to.
    a.add(ovzkLoadW(s1sym, s1off + i, s1banked, line, file));
    if (s2banked) a.banksel(y2);
    // W holds source 1 and the operation leaves its result there, so neither source is written. A
    // source 2 of POSTINC0 is read by the same register for both bytes, and FSR0 ends two bytes
    // on.
    a.op(i == 0 ? op : op_next, s2sym == POSTINC0sym ? y2 : y2 + i, W);
    if (dsym == nullptr) continue;
    const ovzk_f_t x = i == 0 ? x0 : x1;
    if (select_x) a.banksel(x);
    a.movwf(x);
  }
  // By now byte 1 has gone straight into the high half of FSR0. MOVFF needs no bank and no W, so
  // completing the low half disturbs nothing else.
  if (fsr0_late) a.movff(at(INDF1sym), at(FSR0Lsym));
  return a.head;
}

// Only three byte products matter modulo 0x10000: y0 * z0 in full, and the low bytes of y0 * z1
// and y1 * z0 added to the high byte. MULWF needs one factor in W, which MOVFF loads through the
// register address of W without any bank selection. The three aliased cases differ in order, so
// that no factor byte is overwritten before its last use.
ocode_t *ovzkMul16(sym_t *dsym, int doff, int dbanked, sym_t *ysym, int yoff, sym_t *zsym, int zoff, long line,
                   const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(dsym, doff), y = at(ysym, yoff), z = at(zsym, zoff);
  const ovzk_f_t wreg = at(WREGsym), prodl = at(PRODLsym), prodh = at(PRODLsym, 1);
  auto banksel = [&](ovzk_f_t f) {
    if (dbanked) a.banksel(f);
  };
  if (x == y && x == z) {
    // A square into its own operand: the cross product, doubled, is formed before x+1 is
    // overwritten, and x is still intact for the low product.
    a.movff(x + 1, wreg);
    a.mulwf(x);
    // Both cross products are equal, so one is added to itself. For 0x0103: 1 * 3 doubled is 6,
    // and 3 * 3 = 9 goes to the low byte, giving 0x0609.
    a.movf(prodl, W);
    a.addwf(prodl, W);
    banksel(x + 1);
    a.movwf(x + 1);
    a.movff(x, wreg);
    banksel(x);
    a.mulwf(x);
    a.movff(prodl, x);
    a.movf(prodh, W);
    banksel(x + 1);
    a.addwf(x + 1, F);
  } else if (x == z) {
    a.movff(x + 1, wreg);
    a.mulwf(y);
    a.movff(prodl, x + 1);
    a.movff(x, wreg);
    a.mulwf(y + 1);
    a.movf(prodl, W);
    banksel(x + 1);
    a.addwf(x + 1, F);
    a.movff(x, wreg);
    // The bank of y has to come back only where the destination's bank was selected in between;
    // without dbanked it was never left.
    banksel(y);
    a.mulwf(y);
    a.movff(prodl, x);
    a.movf(prodh, W);
    banksel(x + 1);
    a.addwf(x + 1, F);
  } else if (x == y) {
    // The only banked operands here are the two bytes of x, which is also y, so the bank the
    // caller selected stays right throughout.
    a.movff(z, wreg);
    a.mulwf(x + 1);
    a.movff(prodl, x + 1);
    a.movff(z + 1, wreg);
    a.mulwf(x);
    a.movf(prodl, W);
    a.addwf(x + 1, F);
    a.movff(z, wreg);
    a.mulwf(x);
    a.movff(prodl, x);
    a.movf(prodh, W);
    a.addwf(x + 1, F);
  } else {
    // Into PRODL itself the sum is built in the free stack byte, as PROD is still needed.
    const bool into_prod = dsym == PRODLsym;
    const ovzk_f_t sum = into_prod ? at(INDF1sym) : x + 1;
    // The destination is written before y + 1 and z + 1 are read, so outside the PRODL case
    // neither factor may share a byte with it. W still holds z0 at the second MULWF, since neither
    // MULWF nor MOVFF changes it.
    a.movff(z, wreg);
    a.mulwf(y);
    if (into_prod) {
      a.movff(prodl, at(POSTINC1sym));
      a.movff(prodh, at(INDF1sym));
    } else {
      a.movff(prodl, x);
      a.movff(prodh, x + 1);
    }
    a.mulwf(y + 1);
    a.movf(prodl, W);
    banksel(x + 1);
    a.addwf(sum, F);
    a.movff(z + 1, wreg);
    banksel(y);
    a.mulwf(y);
    a.movf(prodl, W);
    banksel(x + 1);
    a.addwf(sum, F);
    if (into_prod) {
      // FSR1 was moved up by the POSTINC1 store. Reading the high byte through POSTDEC1 restores
      // it and leaves INDF1 on the low byte.
      a.movff(at(POSTDEC1sym), prodh);
      a.movff(at(INDF1sym), prodl);
    }
  }
  return a.head;
}

// ---- Compound assignment -----------------------------------------------------------------------

ocode_t *ovzkcop16A(int cop, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked, long line,
                    const char *file) {
  return s_op16A(ovzk_cop_wf(cop), ovzk_cop_wf_next(cop), dsym, doff, dbanked, ssym, soff, sbanked, line, file);
}

ocode_t *ovzkSUB16A(sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked, long line,
                    const char *file) {
  // SUBWF computes operand minus W, so the destination is the operand and the source goes to W.
  // Its carry is clear after a borrow, which is how SUBWFB takes it.
  return s_op16A(INST_SUBWF, INST_SUBWFB, dsym, doff, dbanked, ssym, soff, sbanked, line, file);
}

ocode_t *ovzkcop16A_Iconst(int cop, sym_t *dsym, int doff, int dbanked, int c, long line, const char *file) {
  ovzk_cop_wf(cop);  // checks cop
  c &= 0xFFFF;
  // The identity constants emit nothing: all ones for AND, 0 for the other operations.
  if (c == (cop == B_AND ? 0xFFFF : 0)) return nullptr;
  ovzk_asm_t a(line, file);
  bool carry = false;  // an add has changed a lower byte
  for (int i = 0; i < 2; ++i) {
    const int ci = (c >> (8 * i)) & 0xFF;
    const ovzk_byte_form_t form = ovzk_byte_form(cop, ci, carry, true, false);
    // A byte may be skipped while no addition has been made below it. Adding 0x0100 only steps
    // over byte 0, but adding 0x0001 must still bring the carry into byte 1, although that
    // constant byte is 0.
    if (form.kind == OVZK_KEEP) {
      s_step16(a, dsym, i);
      continue;
    }
    if (form.kind == OVZK_GENERAL) {
      const int op = carry ? ovzk_cop_wf_next(cop) : ovzk_cop_wf(cop);
      s_change16(a, dsym, doff, dbanked, i, ci, true, [&](ovzk_f_t f) { a.op(op, f, F); });
    } else {
      // Clearing or setting the whole byte does not depend on its old value, so a program memory
      // destination skips the table read.
      const bool reads = form.kind != OVZK_CLRF && form.kind != OVZK_SETF;
      s_change16(a, dsym, doff, dbanked, i, -1, reads, [&](ovzk_f_t f) { ovzk_byte_form_on(a, form, f); });
    }
    carry = cop == B_ADD;
  }
  return a.head;
}

ocode_t *ovzkSUB16A_Iconst(sym_t *dsym, int doff, int dbanked, int c, long line, const char *file) {
  c &= 0xFFFF;
  if (c == 0) return nullptr;
  ovzk_asm_t a(line, file);
  bool borrow = false;  // a lower byte has been subtracted from
  for (int i = 0; i < 2; ++i) {
    const int ci = (c >> (8 * i)) & 0xFF;
    // With no borrow pending a zero byte changes nothing. After one it still has to be subtracted:
    // 0x0200 - 1 makes byte 0 0xFF with the carry clear, and SUBWFB of 0 turns byte 1 into 0x01.
    if (ci == 0 && !borrow) {
      s_step16(a, dsym, i);
      continue;
    }
    if (ci == 1 && !borrow) {
      // DECF sets the carry in the same sense as SUBWF, so SUBWFB can follow it on byte 1.
      s_change16(a, dsym, doff, dbanked, i, -1, true, [&](ovzk_f_t f) { a.decf(f, F); });
    } else {
      const int op = borrow ? INST_SUBWFB : INST_SUBWF;
      s_change16(a, dsym, doff, dbanked, i, ci, true, [&](ovzk_f_t f) { a.op(op, f, F); });
    }
    borrow = true;
  }
  return a.head;
}

ocode_t *ovzkMUL16A_Iconst(sym_t *dsym, int doff, int dbanked, int c, long line, const char *file) {
  c &= 0xFFFF;
  if (c == 0) return ovzkMOV16_Gconst(dsym, doff, dbanked, INT_CONST, 0, 0, line, file);
  const int g = log2(static_cast<uint32_t>(c));
  if (g >= 0) return ovzkSHL16A_Iconst(dsym, doff, dbanked, g, line, file);
  ovzk_asm_t a(line, file);
  // Finds constants that are minus a power of two. For 0xFFFC the negated value is 4, so the
  // destination is negated and shifted left by 2.
  const int h = log2(static_cast<uint32_t>(-c & 0xFFFF));
  if (h >= 0) {
    a.add(ovzkNegate16(dsym, doff, dbanked, line, file));
    a.add(ovzkSHL16A_Iconst(dsym, doff, dbanked, h, line, file));
    return a.head;
  }
  const int lo = c & 0xFF, hi = c >> 8;
  // PROD is the product register, and program memory has no MULWF form for lo of 2 or more:
  // the value is worked on in a scratch pair, the math library's A where there is one.
  const bool scratch = (dsym == PRODLsym && c != 0x0101) || (s_in_rom(dsym) && lo >= 2);
  if (scratch) {
    sym_t *pair = vrc_extended_mode ? FSR0Lsym : AARGB1sym;
    // Reading the destination into the pair brings TBLPTR back to byte 0, so the final move writes
    // to the place that was read. With 0x0101 no MULWF is emitted, which is why PRODL can then be
    // worked on directly.
    a.add(ovzkMOV16(pair, 0, dsym, doff, line, file));
    s_mul16_in_data(a, pair, 0, 0, lo, hi);
    a.add(ovzkMOV16(dsym, doff, pair, 0, line, file));
  } else if (s_in_rom(dsym)) {
    s_mul16_in_rom(a, lo, hi);
  } else {
    s_mul16_in_data(a, dsym, doff, dbanked, lo, hi);
  }
  return a.head;
}

// ---- Through the math library ------------------------------------------------------------------

namespace {

bool s_is(const sym_t *sym, int off, const sym_t *reg) { return sym == reg && off == 0; }

// AARGB1 := destination, BARGB1 := divisor unless it is there already.
void s_load_division16(ovzk_asm_t &a, sym_t *dsym, int doff, sym_t *ssym, int soff) {
  // The divisor goes first: if it is in AARGB1, loading the dividend there would destroy it.
  if (!s_is(ssym, soff, BARGB1sym)) a.add(ovzkMOV16(BARGB1sym, 0, ssym, soff, a.line, a.file));
  a.add(ovzkMOV16(AARGB1sym, 0, dsym, doff, a.line, a.file));
}

// destination &= mask, high byte first: each byte by the one-byte routine, which selects the
// bank before its own instruction, and a banked destination's bank selected before both.
void s_mask16_in_data(ovzk_asm_t &a, sym_t *dsym, int doff, int dbanked, int m0, int m1) {
  // Both lists are built before either is appended, so that the bank is selected only if at least
  // one byte changes.
  ocode_t *high = ovzkcop8A_Iconst(B_AND, dsym, doff + 1, dbanked, m1, nullptr, a.line, a.file);
  ocode_t *low = ovzkcop8A_Iconst(B_AND, dsym, doff, dbanked, m0, nullptr, a.line, a.file);
  if (dbanked && (high != nullptr || low != nullptr)) a.banksel(at(dsym, doff));
  a.add(high);
  a.add(low);
}

// The same through FSR0, byte 0 by POSTINC0 and byte 1 by POSTDEC0, or in program memory on
// TABLAT, read first unless the byte is cleared; a byte left alone is only stepped over.
void s_mask16_stepping(ovzk_asm_t &a, sym_t *dsym, int m0, int m1) {
  const bool fsr0 = dsym == INDF0sym;
  for (int i = 0; i < 2; ++i) {
    const int m = i == 0 ? m0 : m1;
    sym_t *target = fsr0 ? (i == 0 ? POSTINC0sym : POSTDEC0sym) : TABLATsym;
    ocode_t *change = ovzkcop8A_Iconst(B_AND, target, 0, 0, m, nullptr, a.line, a.file);
    if (change == nullptr) {
      s_step16(a, dsym, i);
      continue;
    }
    // A mask byte of 0 gives 0 whatever was stored, so only other masks need the old byte in
    // TABLAT.
    if (!fsr0 && m != 0) a.tblrd();
    a.add(change);
    if (fsr0) continue;
    if (i == 0)
      a.tblwt_postinc();
    else
      a.tblwt_postdec();
  }
}

}  // namespace

ocode_t *ovzkMUL16A(sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file) {
  ovzk_asm_t a(line, file);
  // Multiplication commutes, so a source already in AARGB1 stays there and the destination value
  // takes BARGB1 instead.
  const bool in_a = s_is(ssym, soff, AARGB1sym);
  if (!in_a && !s_is(ssym, soff, BARGB1sym)) a.add(ovzkMOV16(BARGB1sym, 0, ssym, soff, line, file));
  a.add(ovzkMOV16(in_a ? BARGB1sym : AARGB1sym, 0, dsym, doff, line, file));
  a.add(ovzkCallKorlixvzk(FXM1616Usym, line, file));  // the low half is the same signed or not
  a.add(ovzkMOV16(dsym, doff, AARGB3sym, 0, line, file));
  return a.head;
}

ocode_t *ovzkDIV16A(int is_signed, sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file) {
  ovzk_asm_t a(line, file);
  s_load_division16(a, dsym, doff, ssym, soff);
  a.add(ovzkCallKorlixvzk(ovzk_math_divide(is_signed, 2), line, file));
  a.add(ovzkMOV16(dsym, doff, AARGB1sym, 0, line, file));
  return a.head;
}

ocode_t *ovzkMOD16A(int is_signed, int mode, sym_t *dsym, int doff, sym_t *ssym, int soff, long line,
                    const char *file) {
  ovzk_asm_t a(line, file);
  s_load_division16(a, dsym, doff, ssym, soff);
  // A divisor read from program memory leaves its high byte in TABLAT.
  a.add(ovzkCallRemainder(is_signed, mode, 2, s_in_rom(ssym), line, file));
  a.add(ovzkMOV16(dsym, doff, REMB1sym, 0, line, file));
  return a.head;
}

ocode_t *ovzkDIV16A_Iconst(int is_signed, sym_t *dsym, int doff, int dbanked, int k, long line, const char *file) {
  k &= 0xFFFF;
  if (k == 0) return nullptr;
  // Only a true power of two shifts: an unsigned 0xFFFF goes to the library.
  const int e = log2(static_cast<uint32_t>(k));
  // Signed division is kept from the shift because the two round differently: -1 / 2 is 0, but
  // shifting -1 right gives -1.
  if (!is_signed && e >= 0) return ovzkSHR16A_Iconst(0, dsym, doff, dbanked, e, line, file);
  if (is_signed && k == 0xFFFF) return ovzkNegate16(dsym, doff, dbanked, line, file);
  ovzk_asm_t a(line, file);
  // With the constant in BARGB1 the division finds its divisor in place and does not load it
  // again. The destination must therefore not be BARGB1 itself.
  a.add(ovzkMOV16_Gconst(BARGB1sym, 0, 0, INT_CONST, k, 0, line, file));
  a.add(ovzkDIV16A(is_signed, dsym, doff, BARGB1sym, 0, line, file));
  return a.head;
}

ocode_t *ovzkMOD16A_Iconst(int is_signed, sym_t *dsym, int doff, int dbanked, int k, long line, const char *file) {
  k &= 0xFFFF;
  if (k == 0) return nullptr;
  if (k == 1 || (is_signed && k == 0xFFFF)) return ovzkMOV16_Gconst(dsym, doff, dbanked, INT_CONST, 0, 0, line, file);
  ovzk_asm_t a(line, file);
  const int e = log2(static_cast<uint32_t>(k));
  if (!is_signed && e >= 1) {
    // The remainder by a power of two is its low bits: for k 0x0200 the mask is 0x01FF, so byte 0
    // is kept and byte 1 is combined with 0x01.
    const int mask = k - 1;
    if (dsym == INDF0sym || s_in_rom(dsym))
      s_mask16_stepping(a, dsym, mask & 0xFF, mask >> 8);
    else
      s_mask16_in_data(a, dsym, doff, dbanked, mask & 0xFF, mask >> 8);
    return a.head;
  }
  // The sign of a constant divisor is known now, so the run-time sign test is not requested.
  const int mode = is_signed && (k & 0x8000) != 0 ? OVZK_SIGN_NEGATIVE : OVZK_SIGN_POSITIVE;
  a.add(ovzkMOV16_Gconst(BARGB1sym, 0, 0, INT_CONST, k, 0, line, file));
  a.add(ovzkMOD16A(is_signed, mode, dsym, doff, BARGB1sym, 0, line, file));
  return a.head;
}

// ---- Shifts ------------------------------------------------------------------------------------

ocode_t *ovzkSHL16A(sym_t *dsym, int doff, int dbanked, sym_t *csym, int coff, int cbanked, int count_nonzero,
                    long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(dsym, doff), wreg = at(WREGsym), carry = at(STATUSsym), tablat = at(TABLATsym);
  if (csym != WREGsym) a.add(ovzkLoadW(csym, coff, cbanked, line, file));
  // Moving W onto itself changes nothing but sets Z, which the loop's test for a zero count relies
  // on.
  if (!count_nonzero) a.movf(wreg, W);
  auto setup = [&](ovzk_asm_t &s) {
    if (dbanked && dsym != INDF0sym && !s_in_rom(dsym)) s.banksel(x);
  };
  // W is the counter, so the body may use only instructions that leave it alone, and a stepping
  // pointer must be back on byte 0 after each pass. The cleared carry becomes bit 0, and the old
  // bit 7 passes through the carry into byte 1.
  a.counted_loop(wreg, !count_nonzero, setup, [&](ovzk_asm_t &b) {
    b.bcf(carry, 0);
    if (dsym == INDF0sym) {
      b.rlcf(at(POSTINC0sym), F);
      b.rlcf(at(POSTDEC0sym), F);
    } else if (s_in_rom(dsym)) {
      b.tblrd();
      b.rlcf(tablat, F);
      b.tblwt_postinc();
      b.tblrd();
      b.rlcf(tablat, F);
      b.tblwt_postdec();
    } else {
      b.rlcf(x, F);
      b.rlcf(x + 1, F);
    }
  });
  return a.head;
}

ocode_t *ovzkSHL16A_Iconst(sym_t *dsym, int doff, int dbanked, unsigned n, long line, const char *file) {
  if (n == 0) return nullptr;
  if (n >= 16) return ovzkMOV16_Gconst(dsym, doff, dbanked, INT_CONST, 0, 0, line, file);
  ovzk_asm_t a(line, file);
  if (n != 8) {
    a.movlw(static_cast<int>(n));
    a.add(ovzkSHL16A(dsym, doff, dbanked, WREGsym, 0, 0, 1, line, file));
    return a.head;
  }
  const ovzk_f_t x = at(dsym, doff), tablat = at(TABLATsym);
  if (dsym == INDF0sym) {
    // A shift by 8 is a byte move: byte 0 goes to byte 1 while the pointer steps forward and back,
    // then byte 0 is cleared. 0x1234 becomes 0x3400.
    a.movf(at(POSTINC0sym), W);
    a.movwf(at(POSTDEC0sym));
    a.clrf(at(INDF0sym));
  } else if (s_in_rom(dsym)) {
    a.tblrd_postinc();
    a.tblwt_postdec();
    a.clrf(tablat);
    a.tblwt();
  } else {
    a.movff(x, x + 1);
    if (dbanked) a.banksel(x);
    a.clrf(x);
  }
  return a.head;
}

ocode_t *ovzkSHR16A(int is_signed, sym_t *dsym, int doff, int dbanked, sym_t *csym, int coff, int cbanked,
                    long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(dsym, doff), wreg = at(WREGsym), carry = at(STATUSsym), tablat = at(TABLATsym);
  const ovzk_f_t indf1 = at(INDF1sym);
  const bool fsr0 = dsym == INDF0sym, rom = s_in_rom(dsym);
  if (csym != WREGsym) a.add(ovzkLoadW(csym, coff, cbanked, line, file));
  a.andlw(15);  // also sets Z for the loop's test
  // The bank selection does not touch Z, so it can stand between the ANDLW and the loop's test.
  if (dbanked && !fsr0 && !rom) a.banksel(x);
  // The signed form needs the carry for the sign bit: the count moves to the free stack byte.
  auto setup = [&](ovzk_asm_t &s) {
    if (is_signed) s.movwf(indf1);
  };
  // The high byte is rotated first so that its bit 0 reaches the low byte through the carry. In
  // the signed form an RLCF into W copies bit 7 to the carry without changing the operand, and
  // RRCF puts it back on top: 0x8004 becomes 0xC002. That RLCF destroys W, so the count cannot
  // stay there.
  a.counted_loop(is_signed ? indf1 : wreg, true, setup, [&](ovzk_asm_t &b) {
    if (fsr0) {
      if (is_signed) {
        b.rlcf(at(PREINC0sym), W);
      } else {
        b.movf(at(PREINC0sym), F);
        b.bcf(carry, 0);
      }
      b.rrcf(at(POSTDEC0sym), F);
      b.rrcf(at(INDF0sym), F);
    } else if (rom) {
      if (!is_signed) b.bcf(carry, 0);
      b.tblrd_preinc();
      if (is_signed) b.rlcf(tablat, W);
      b.rrcf(tablat, F);
      b.tblwt_postdec();
      b.tblrd();
      b.rrcf(tablat, F);
      b.tblwt();
    } else {
      if (is_signed)
        b.rlcf(x + 1, W);
      else
        b.bcf(carry, 0);
      b.rrcf(x + 1, F);
      b.rrcf(x, F);
    }
  });
  return a.head;
}

ocode_t *ovzkSHR16A_Iconst(int is_signed, sym_t *dsym, int doff, int dbanked, unsigned n, long line,
                           const char *file) {
  // Large counts are caught before the loop, whose mask would turn 16 into 0 and leave the value
  // unshifted.
  if (n > 15) return ovzkMOV16_Gconst(dsym, doff, dbanked, INT_CONST, 0, 0, line, file);
  ovzk_asm_t a(line, file);
  a.movlw(static_cast<int>(n));
  a.add(ovzkSHR16A(is_signed, dsym, doff, dbanked, WREGsym, 0, 0, line, file));
  return a.head;
}

// ---- Moves, negation, equality -----------------------------------------------------------------

ocode_t *ovzkMOV16(sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file) {
  const ovzk_f_t x = at(dsym, doff), y = at(ssym, soff), tablat = at(TABLATsym);
  if (x == y) return nullptr;
  ovzk_asm_t a(line, file);
  // The destination's kind is tested first; in these two branches the source is addressed
  // directly, as y and y + 1. The stepping forms end with the pointer on byte 0 again.
  if (dsym == INDF0sym) {
    a.movff(y, at(POSTINC0sym));
    a.movff(y + 1, at(POSTDEC0sym));
  } else if (s_in_rom(dsym)) {
    a.movff(y, tablat);
    a.tblwt_postinc();
    a.movff(y + 1, tablat);
    a.tblwt_postdec();
  } else if (ssym == INDF0sym) {
    a.movff(at(POSTINC0sym), x);
    a.movff(at(POSTDEC0sym), x + 1);
  } else if (s_in_rom(ssym)) {
    a.tblrd_postinc();
    a.movff(tablat, x);
    a.tblrd_postdec();
    a.movff(tablat, x + 1);
  } else {
    a.add(ovzkMovFFX(2, ssym, soff, dsym, doff, line, file));
  }
  return a.head;
}

ocode_t *ovzkMOV16_Gconst(sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value, int goff, long line,
                          const char *file) {
  ovzk_asm_t a(line, file);
  auto store = [&](sym_t *sym, int off, int i) {
    // The bank flag is passed as 0 because the routine selects the bank once, before byte 0. The
    // last index picks which byte of the constant is stored.
    a.add(ovzkStoreLiteralF(sym, off, 0, type, value, goff, i, line, file));
  };
  if (dsym == INDF0sym) {
    store(POSTINC0sym, 0, 0);
    store(POSTDEC0sym, 0, 1);
  } else if (s_in_rom(dsym)) {
    store(TABLATsym, 0, 0);
    a.tblwt_postinc();
    store(TABLATsym, 0, 1);
    a.tblwt_postdec();
  } else {
    if (dbanked) a.banksel(at(dsym, doff));
    store(dsym, doff, 0);
    store(dsym, doff + 1, 1);
  }
  return a.head;
}

ocode_t *ovzkNegate16(sym_t *dsym, int doff, int dbanked, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(dsym, doff), tablat = at(TABLATsym);
  if (dsym == INDF0sym) {
    a.negf(at(POSTINC0sym));
    a.comf(at(INDF0sym), F);
    a.movlw(0);
    a.addwfc(at(POSTDEC0sym), F);
  } else if (s_in_rom(dsym)) {
    a.tblrd();
    a.negf(tablat);
    a.tblwt_postinc();
    a.tblrd();
    a.comf(tablat, F);
    a.movlw(0);
    a.addwfc(tablat, F);
    a.tblwt_postdec();
  } else {
    if (dbanked) a.banksel(x);
    // Negation is complement plus one. NEGF does that on the low byte and sets the carry only when
    // the byte was 0; COMF and MOVLW keep the carry until ADDWFC adds it. So 0x0100 gives 0x00
    // with carry, then 0xFE + 1, which is 0xFF00, while 0x0001 gives 0xFFFF.
    a.negf(x);
    a.comf(x + 1, F);
    a.movlw(0);
    a.addwfc(x + 1, F);
  }
  return a.head;
}

ocode_t *ovzkEqual16_Gconst(sym_t *sym, int off, int banked, int type, ovzk_cvalue_t value, int goff, long line,
                            const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *differ = sym_temp_label(line, file);
  for (int i = 0; i < 2; ++i) {
    // A zero byte of a number is tested by the load itself.
    const bool operand = type != INT_CONST || ((value.value >> (8 * i)) & 0xFF) != 0;
    if (operand) a.add(ovzkStoreLiteralF(WREGsym, 0, 0, type, value, goff, i, line, file));
    ovzk_f_t byte = at(sym, off + i);
    if (sym == INDF0sym) {
      byte = at(POSTINC0sym);
    } else if (s_in_rom(sym)) {
      a.tblrd_postinc();
      byte = at(TABLATsym);
    } else if (banked && i == 0) {
      a.banksel(at(sym, off));
    }
    if (operand)
      a.xorwf(byte, W);
    else
      a.movf(byte, W);
    // A difference in byte 0 jumps with Z clear; otherwise byte 1 decides Z. Either way the label
    // is reached with the flag as the answer, so nothing that changes Z may be added after it.
    if (i == 0) a.bnz(differ);
  }
  a.label(differ);
  return a.head;
}

// ---- Pointers and frame slots ------------------------------------------------------------------

ocode_t *ovzkBumpRamPointer(int c, long line, const char *file) { return s_bump(FSR0Lsym, true, c, line, file); }

ocode_t *ovzkBumpNearRomPointer(int c, long line, const char *file) {
  // TBLPTR has no counterpart to the POSTINC0 read, so a step of 1 takes the ordinary add with
  // carry.
  return s_bump(TBLPTRLsym, false, c, line, file);
}

ocode_t *ovzkComplementStack16(int k, sym_t *dsym, int doff, int, long line, const char *file) {
  ovzk_asm_t a(line, file);
  // POSTDEC1 moves FSR1 on each write, so it serves both bytes unchanged.
  const ovzk_f_t d0 = at(dsym, doff), d1 = dsym == POSTDEC1sym ? d0 : d0 + 1;
  if (k == 0) {
    // Slot 0 is where FSR2 points, so stepping forward and back reads both bytes without loading
    // an offset, and FSR2 ends where it began.
    a.comf(at(POSTINC2sym), W);
    a.movwf(d0);
    a.comf(at(POSTDEC2sym), W);
    a.movwf(d1);
  } else {
    a.movlw(k);
    a.comf(at(PLUSW2sym), W);
    a.movwf(d0);
    // The first COMF replaced the offset in W with data, so it is loaded anew. PLUSW2 takes W as a
    // signed byte, so k + 1 has to stay within 127.
    a.movlw(k + 1);
    a.comf(at(PLUSW2sym), W);
    a.movwf(d1);
  }
  return a.head;
}
