#include "codegen/genvzk-24.h"

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "codegen/genvzk-16.h"
#include "support/assert.h"
#include "support/mode.h"
#include "target/kqinst.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

ovzk_f_t at(sym_t *sym, int off = 0) { return ovzk_at(sym, off); }

bool s_in_rom(const sym_t *sym) { return sym == &TBLPTRDEREFsym; }
bool s_in_data(const sym_t *sym) { return sym != nullptr && sym != INDF0sym && !s_in_rom(sym); }

// An operand: a symbol (none: a frame slot), an offset and a bank flag.
struct loc_t {
  sym_t *sym;
  int off;
  int banked;
  bool selects() const { return banked != 0 && s_in_data(sym); }  // needs a BANKSEL
  ovzk_f_t byte(int i) const { return sym != nullptr ? at(sym, off + i) : ovzk_slot(off + i); }
};

// Byte i of an operand read once, byte after byte: POSTINC0, TABLAT after its own TBLRD*+, the
// frame slot, or data memory (the caller selects the bank).
ovzk_f_t s_read(ovzk_asm_t &a, const loc_t &l, int i) {
  if (l.sym == INDF0sym) return at(POSTINC0sym);
  if (s_in_rom(l.sym)) {
    a.tblrd_postinc();
    return at(TABLATsym);
  }
  return l.byte(i);
}

// W := byte i of a source read once; a banked one selects the bank of that very byte.
void s_load_byte(ovzk_asm_t &a, const loc_t &l, int i) {
  if (l.selects()) a.banksel(l.byte(i));
  a.movf(s_read(a, l, i), W);
}

// W stored into byte i of a destination written once.
void s_store_byte(ovzk_asm_t &a, const loc_t &l, int i) {
  if (l.sym == INDF0sym) {
    a.movwf(at(POSTINC0sym));
  } else if (s_in_rom(l.sym)) {
    a.movwf(at(TABLATsym));
    a.tblwt_postinc();
  } else {
    if (l.selects()) a.banksel(l.byte(i));
    a.movwf(l.byte(i));
  }
}

// W stored into byte i of a computed result. A far pointer result (TBLPTRLsym, three bytes) may
// be read through TBLPTR itself: bytes 0 and 1 wait in PRODL:PRODH, TBLPTRU goes in after the
// last read and the two low bytes last.
void s_store_result_byte(ovzk_asm_t &a, const loc_t &d, int i) {
  if (d.sym != TBLPTRLsym) {
    s_store_byte(a, d, i);
    return;
  }
  const ovzk_f_t prodl = at(PRODLsym), tblptrl = at(TBLPTRLsym);
  if (i < 2) {
    a.movwf(prodl + i);
    return;
  }
  a.movwf(tblptrl + 2);
  a.movff(prodl + 1, tblptrl + 1);
  a.movff(prodl, tblptrl);
}

// W := byte i of the source of a compound assignment.
void s_load_source(ovzk_asm_t &a, const loc_t &s, int i) {
  if (s.sym == INDF0sym) {
    a.movf(at(POSTINC0sym), W);
  } else if (s_in_rom(s.sym)) {
    a.tblrd_postinc();
    a.movf(at(TABLATsym), W);
  } else {
    a.add(ovzkLoadW(s.sym, s.off + i, s.banked, a.line, a.file));
  }
}

void s_bn(ovzk_asm_t &a, sym_t *label) { a.add(objBNSymbol(label, a.line, a.file)); }

// The top byte t of a signed operand where it can be read in place; PRODL, a copy of it, when
// the operand is at FSR0.
ovzk_f_t s_top_of(ovzk_asm_t &a, const loc_t &x, int t) {
  if (x.sym != INDF0sym) return x.byte(t);
  a.movlw(t);
  a.movff(at(PLUSW0sym), at(PRODLsym));
  return at(PRODLsym);
}

// The carry := the sign of a signed operand (RLCF top,W); returns the register read. A banked
// operand selects its bank.
ovzk_f_t s_sign_to_carry(ovzk_asm_t &a, const loc_t &x, int t) {
  const ovzk_f_t top = s_top_of(a, x, t);
  if (x.selects()) a.banksel(x.byte(0));
  a.rlcf(top, W);
  return top;
}

// Without extended instructions, after W := the xor of the two top bytes: on to the byte chain
// when bit 7 says the signs agree; otherwise `decide` sets the carry and the test is over.
template <typename Decide>
void s_unless_same_signs(ovzk_asm_t &a, sym_t *out, Decide decide) {
  a.add(objBTFBCLiteral(WREGsym, 0, 0, 7, 3, a.line, a.file));
  decide();
  a.add(objBranchSymbol(out, a.line, a.file));
}

// W := the top byte t of an operand; at FSR0 through PLUSW0, FSR0 left where it is.
void s_load_top(ovzk_asm_t &a, const loc_t &x, int t) {
  if (x.sym == INDF0sym) {
    a.movlw(t);
    a.movf(at(PLUSW0sym), W);
  } else {
    if (x.selects()) a.banksel(x.byte(0));
    a.movf(x.byte(t), W);
  }
}

// The byte-by-byte equality or subtraction chain of two operands: `first` is loaded, `second`
// combined into W with op (byte 0) or op_next. A banked operand selects its bank before an access
// when the other is banked too, and always before byte 0. With `differ` a BNZ leaves after every
// byte but the last. The non-extended program selects before every access to a banked operand
// and leaves after every byte.
void s_chain(ovzk_asm_t &a, int n, const loc_t &first, const loc_t &second, int op, int op_next, sym_t *differ) {
  const bool every = !vrc_extended_mode;
  for (int i = 0; i < n; ++i) {
    if (first.selects() && (every || second.selects() || i == 0)) a.banksel(first.byte(0));
    a.movf(s_read(a, first, i), W);
    if (second.selects() && (every || first.selects() || i == 0)) a.banksel(second.byte(0));
    a.op(i == 0 ? op : op_next, s_read(a, second, i), W);
    if (differ != nullptr && (every || i < n - 1)) a.bnz(differ);
  }
}

// destination op= source byte by byte (op on byte 0, op_next on the others), with the copy.
ocode_t *s_op_long_a(int op, int op_next, int n, sym_t *csym, int coff, const loc_t &d, const loc_t &s, long line,
                     const char *file) {
  ovzk_asm_t a(line, file);
  const bool copy = csym != nullptr && !(csym == d.sym && coff == d.off);
  const ovzk_f_t tablat = at(TABLATsym);
  for (int i = 0; i < n; ++i) {
    const int o = i == 0 ? op : op_next;
    const ovzk_f_t c = at(csym, coff + i);
    s_load_source(a, s, i);
    if (d.sym == INDF0sym) {
      a.op(o, at(copy ? INDF0sym : POSTINC0sym), F);
      if (copy) a.movff(at(POSTINC0sym), c);
    } else if (s_in_rom(d.sym)) {
      a.tblrd();
      a.op(o, tablat, F);
      a.tblwt_postinc();
      if (copy) a.movff(tablat, c);
    } else {
      if (d.banked) a.banksel(d.byte(0));
      a.op(o, d.byte(i), F);
      if (copy) a.movff(d.byte(i), c);
    }
  }
  return a.head;
}

}  // namespace

ovzk_step_byte_t ovzk_step_byte(bool sub, int k, bool &pending) {
  k &= 0xFF;
  const bool carry = pending;
  if (k == 0 && !carry) return {OVZK_KEEP, 0};
  pending = true;
  if (k == 1 && !carry) return {sub ? OVZK_DECF : OVZK_INCF, 0};
  if (sub) return {OVZK_GENERAL, carry ? INST_SUBWFB : INST_SUBWF};
  return {OVZK_GENERAL, carry ? INST_ADDWFC : INST_ADDWF};
}

namespace {

// destination op= constant byte by byte (sub: -=), with the copy; the pointer steps a walk
// through FSR0 or TBLPTR leaves at its end are dropped.
ocode_t *s_op_long_a_const(bool sub, int cop, int n, sym_t *csym, int coff, int cbanked, const loc_t &d, int32_t c,
                           long line, const char *file) {
  ovzk_asm_t a(line, file);
  const bool copy = csym != nullptr && !(csym == d.sym && coff == d.off);
  const bool fsr0 = d.sym == INDF0sym, rom = s_in_rom(d.sym);
  const ovzk_f_t tablat = at(TABLATsym), postinc0 = at(POSTINC0sym);
  bool pending = false;  // a carry (add) or borrow (subtract) from a lower byte
  for (int i = 0; i < n; ++i) {
    const int k = (c >> (8 * i)) & 0xFF;
    const ovzk_f_t ci = at(csym, coff + i);
    ovzk_byte_form_t form;
    int op;
    if (sub || cop == B_ADD) {
      const ovzk_step_byte_t step = ovzk_step_byte(sub, k, pending);
      form = {step.kind, 0};
      op = step.inst;
    } else {  // no carry: each byte on its own
      form = ovzk_byte_form(cop, k, false, true, false);
      op = ovzk_cop_wf(cop);
    }
    if (form.kind == OVZK_KEEP) {
      if (fsr0) {
        if (copy)
          a.movff(postinc0, ci);
        else
          a.movf(postinc0, F);
      } else if (rom) {
        a.tblrd_postinc();
        if (copy) a.movff(tablat, ci);
      } else if (copy) {
        a.movff(d.byte(i), ci);
      }
      continue;
    }
    if (form.kind == OVZK_SETF || form.kind == OVZK_CLRF) {
      // The copy takes the known byte directly.
      if (copy) {
        if (cbanked) a.banksel(at(csym, coff));
        ovzk_byte_form_on(a, form, ci);
      }
      if (fsr0) {
        ovzk_byte_form_on(a, form, postinc0);
      } else if (rom) {
        ovzk_byte_form_on(a, form, tablat);
        a.tblwt_postinc();
      } else {
        if (d.banked) a.banksel(d.byte(0));
        ovzk_byte_form_on(a, form, d.byte(i));
      }
      continue;
    }
    auto ins = [&](ovzk_f_t f) {
      if (form.kind == OVZK_GENERAL)
        a.op(op, f, F);
      else
        ovzk_byte_form_on(a, form, f);
    };
    if (form.kind == OVZK_GENERAL) a.movlw(k);
    if (fsr0) {
      ins(at(copy ? INDF0sym : POSTINC0sym));
      if (copy) a.movff(postinc0, ci);
    } else if (rom) {
      a.tblrd();
      ins(tablat);
      a.tblwt_postinc();
      if (copy) a.movff(tablat, ci);
    } else {
      if (d.banked) a.banksel(d.byte(0));
      ins(d.byte(i));
      if (copy) a.movff(d.byte(i), ci);
    }
  }
  if (fsr0) return ovzkRemoveTrailingPOSTINCs(a.head, nullptr);
  if (rom) return ovzkRemoveTrailingTBLRDPOSTINCs(a.head, nullptr);
  return a.head;
}

// ---- Shift passes ------------------------------------------------------------------------------
// One bit over the whole value; the carry enters the first byte shifted.

// Left, data memory: BCF STATUS,0; RLCF x,F ... RLCF x+t,F.
void s_shl_pass_data(ovzk_asm_t &a, int n, const loc_t &x) {
  a.bcf(at(STATUSsym), 0);
  for (int i = 0; i < n; ++i) a.rlcf(x.byte(i), F);
}

// Left, at FSR0 (which does not move): bytes above 0 through PLUSW0.
void s_shl_pass_fsr0(ovzk_asm_t &a, int n) {
  a.bcf(at(STATUSsym), 0);
  a.rlcf(at(INDF0sym), F);
  for (int i = 1; i < n; ++i) {
    a.movlw(i);
    a.rlcf(at(PLUSW0sym), F);
  }
}

// Left, program memory, TBLPTR back at byte 0. The single pass reads byte 0 before it clears
// the carry.
void s_shl_pass_rom(ovzk_asm_t &a, int n, bool single) {
  const ovzk_f_t tablat = at(TABLATsym);
  if (!single) a.bcf(at(STATUSsym), 0);
  for (int i = 0; i < n; ++i) {
    a.tblrd();
    if (single && i == 0) a.bcf(at(STATUSsym), 0);
    a.rlcf(tablat, F);
    if (i == n - 1)
      a.tblwt();
    else
      a.tblwt_postinc();
  }
  for (int i = 1; i < n; ++i) a.tblrd_postdec();
}

// Right: the carry is cleared, or in the signed form takes the sign bit (RLCF top,W).
void s_shr_pass_data(ovzk_asm_t &a, int n, const loc_t &x, bool is_signed) {
  if (is_signed)
    a.rlcf(x.byte(n - 1), W);
  else
    a.bcf(at(STATUSsym), 0);
  for (int i = n - 1; i >= 0; --i) a.rrcf(x.byte(i), F);
}

void s_shr_pass_fsr0(ovzk_asm_t &a, int n, bool is_signed) {
  if (is_signed) {
    a.movlw(n - 1);
    a.rlcf(at(PLUSW0sym), W);
  } else {
    a.bcf(at(STATUSsym), 0);
  }
  for (int i = n - 1; i >= 1; --i) {
    a.movlw(i);
    a.rrcf(at(PLUSW0sym), F);
  }
  a.rrcf(at(INDF0sym), F);
}

// Program memory from TBLPTR at byte 0 up to the top, then down again to byte 0.
void s_shr_pass_rom(ovzk_asm_t &a, int n, bool is_signed) {
  const ovzk_f_t tablat = at(TABLATsym);
  for (int i = 1; i < n; ++i) a.tblrd_preinc();
  if (is_signed)
    a.rlcf(tablat, W);
  else
    a.bcf(at(STATUSsym), 0);
  a.rrcf(tablat, F);
  a.tblwt_postdec();
  for (int i = n - 2; i >= 0; --i) {
    a.tblrd();
    a.rrcf(tablat, F);
    if (i == 0)
      a.tblwt();
    else
      a.tblwt_postdec();
  }
}

// [ANDLW 31; BZ +skip]: the count modulo 32, a count of 0 skipping the loop.
void s_mask_count(ovzk_asm_t &a, bool may_be_zero, long skip) {
  if (!may_be_zero) return;
  a.andlw(31);
  a.bz(skip);
}

// The data-memory loops, counter W (INDF1 for a signed right shift); `skip` emits the BZ over
// the loop, whose Z the caller has set. The displacements follow from n and the BANKSEL.
void s_shl_loop_data(ovzk_asm_t &a, int n, const loc_t &x, bool skip) {
  const int l = x.banked ? 1 : 0;
  if (skip) a.bz(n + 4 + l);
  if (x.banked) a.banksel(x.byte(0));
  s_shl_pass_data(a, n, x);
  a.decf(at(WREGsym), F);
  a.bnz(-(n + 2));
}

void s_shr_loop_data(ovzk_asm_t &a, int n, const loc_t &x, bool is_signed, bool skip) {
  const int l = x.banked ? 1 : 0;
  const ovzk_f_t counter = at(is_signed ? INDF1sym : WREGsym);
  if (skip) a.bz(is_signed ? n + 5 + l : n + 4 + l);
  if (x.banked) a.banksel(x.byte(0));
  if (is_signed) a.movwf(at(INDF1sym));  // RLCF top,W needs W
  s_shr_pass_data(a, n, x, is_signed);
  a.decf(counter, F);
  a.bnz(-(n + 2));
}

void s_load_count(ovzk_asm_t &a, sym_t *csym, int coff, int cbanked) {
  if (csym != WREGsym) a.add(ovzkLoadW(csym, coff, cbanked, a.line, a.file));
}

}  // namespace

// ---- Tests -------------------------------------------------------------------------------------

ocode_t *ovzkEqual_Gconst(int n, sym_t *sym, int off, int banked, int type, ovzk_cvalue_t value, int goff,
                          long line, const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *differ = sym_temp_label(line, file);
  const loc_t x{sym, off, banked};
  for (int i = 0; i < n; ++i) {
    // A zero byte of a number is tested by the load itself.
    const bool operand = type != INT_CONST || ((value.value >> (8 * i)) & 0xFF) != 0;
    if (operand) a.add(ovzkStoreLiteralF(WREGsym, 0, 0, type, value, goff, i, line, file));
    if (i == 0 && x.selects()) a.banksel(x.byte(0));
    const ovzk_f_t b = s_read(a, x, i);
    if (operand)
      a.xorwf(b, W);
    else
      a.movf(b, W);
    if (i < n - 1) a.bnz(differ);
  }
  a.label(differ);
  return a.head;
}

ocode_t *ovzkEqual(int n, sym_t *asym, int aoff, int abanked, sym_t *bsym, int boff, int bbanked, long line,
                   const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *differ = sym_temp_label(line, file);
  s_chain(a, n, {asym, aoff, abanked}, {bsym, boff, bbanked}, INST_XORWF, INST_XORWF, differ);
  a.label(differ);
  return a.head;
}

// Signed: neither operand in program memory.
ocode_t *ovzkCompareLong(int is_signed, int n, sym_t *asym, int aoff, int abanked, sym_t *bsym, int boff,
                         int bbanked, long line, const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *out = sym_temp_label(line, file);
  const loc_t A{asym, aoff, abanked}, B{bsym, boff, bbanked};
  const int t = n - 1;
  if (is_signed && vrc_extended_mode) {
    VRC_ASSERT(!s_in_rom(bsym) && !s_in_rom(asym));
    // Signs that differ decide alone: the carry then holds B's sign.
    const ovzk_f_t b_top = s_sign_to_carry(a, B, t);
    s_load_top(a, A, t);
    if (A.selects() && B.selects()) a.banksel(B.byte(0));
    a.xorwf(b_top, W);
    s_bn(a, out);
  } else if (is_signed) {
    VRC_ASSERT(!s_in_rom(bsym) && !s_in_rom(asym));
    const ovzk_f_t b_top = s_top_of(a, B, t);
    s_load_top(a, A, t);
    if (B.selects()) a.banksel(B.byte(0));
    a.xorwf(b_top, W);
    s_unless_same_signs(a, out, [&] { a.rlcf(b_top, W); });
  }
  s_chain(a, n, B, A, INST_SUBWF, INST_SUBWFB, nullptr);
  a.label(out);
  return a.head;
}

// Signed: the location not in program memory; k's sign is bit 8n-1, whatever its higher bits hold.
ocode_t *ovzkCompareLong_Iconst1(int is_signed, int n, sym_t *sym, int off, int banked, int32_t k, long line,
                                 const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *out = sym_temp_label(line, file);
  const loc_t x{sym, off, banked};
  const int t = n - 1;
  if (is_signed) {
    VRC_ASSERT(!s_in_rom(sym));
    // Signs that differ decide alone: the carry then holds k's sign.
    auto carry_of_k = [&] {
      if ((k >> (8 * t)) & 0x80)
        a.bsf(at(STATUSsym), 0);
      else
        a.bcf(at(STATUSsym), 0);
    };
    if (vrc_extended_mode) carry_of_k();
    s_load_top(a, x, t);
    a.xorlw((k >> (8 * t)) & 0xFF);
    if (vrc_extended_mode)
      s_bn(a, out);
    else
      s_unless_same_signs(a, out, carry_of_k);
  }
  for (int i = 0; i < n; ++i) {
    a.movlw((k >> (8 * i)) & 0xFF);
    if (x.selects()) a.banksel(x.byte(0));
    const ovzk_f_t b = s_read(a, x, i);
    if (i == 0)
      a.subwf(b, W);
    else
      a.subwfb(b, W);
  }
  a.label(out);
  return a.head;
}

// Signed: the location not in program memory; PRODL is overwritten when it is at FSR0.
ocode_t *ovzkCompareLong_Iconst2(int is_signed, int n, sym_t *sym, int off, int banked, int32_t k, long line,
                                 const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *out = sym_temp_label(line, file);
  const loc_t x{sym, off, banked};
  const int t = n - 1;
  if (is_signed && vrc_extended_mode) {
    VRC_ASSERT(!s_in_rom(sym));
    // Signs that differ decide alone: the carry then holds the location's sign.
    const ovzk_f_t top = s_sign_to_carry(a, x, t);
    a.movlw((k >> (8 * t)) & 0xFF);
    a.xorwf(top, W);
    s_bn(a, out);
  } else if (is_signed) {
    VRC_ASSERT(!s_in_rom(sym));
    const ovzk_f_t top = s_top_of(a, x, t);
    a.movlw((k >> (8 * t)) & 0xFF);
    if (x.selects()) a.banksel(x.byte(0));
    a.xorwf(top, W);
    s_unless_same_signs(a, out, [&] { a.rlcf(top, W); });
  }
  if (vrc_extended_mode) a.bsf(at(STATUSsym), 0);  // no borrow into byte 0
  for (int i = 0; i < n; ++i) {
    a.movlw((k >> (8 * i)) & 0xFF);
    if (!vrc_extended_mode && i == 0) a.bsf(at(STATUSsym), 0);
    if (x.selects() && (!vrc_extended_mode || (!is_signed && i == 0))) a.banksel(x.byte(0));
    a.op(INST_SUBFWB, s_read(a, x, i), W);
  }
  a.label(out);
  return a.head;
}

// ---- Into a destination ------------------------------------------------------------------------

ocode_t *ovzkSUBLong(int n, sym_t *dsym, int doff, int dbanked, sym_t *asym, int aoff, int abanked, sym_t *bsym,
                     int boff, int bbanked, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const loc_t D{dsym, doff, dbanked}, A{asym, aoff, abanked}, B{bsym, boff, bbanked};
  VRC_ASSERT(dsym != TBLPTRLsym || n == 3);
  for (int i = 0; i < n; ++i) {
    s_load_byte(a, B, i);
    if (A.selects()) a.banksel(A.byte(i));
    a.op(i == 0 ? INST_SUBWF : INST_SUBWFB, s_read(a, A, i), W);
    s_store_result_byte(a, D, i);
  }
  return a.head;
}

// A destination TBLPTRLsym takes exactly three bytes.
ocode_t *ovzkcopLong(int cop, int n, sym_t *dsym, int doff, int dbanked, sym_t *asym, int aoff, int abanked,
                     sym_t *bsym, int boff, int bbanked, long line, const char *file) {
  const int op = ovzk_cop_wf(cop), op_next = ovzk_cop_wf_next(cop);
  ovzk_asm_t a(line, file);
  const loc_t D{dsym, doff, dbanked}, A{asym, aoff, abanked}, B{bsym, boff, bbanked};
  VRC_ASSERT(dsym != TBLPTRLsym || n == 3);
  for (int i = 0; i < n; ++i) {
    s_load_byte(a, A, i);
    if (B.selects()) a.banksel(B.byte(i));
    a.op(i == 0 ? op : op_next, s_read(a, B, i), W);
    s_store_result_byte(a, D, i);
  }
  return a.head;
}

// ---- Compound assignment -----------------------------------------------------------------------

ocode_t *ovzkcopLongA(int cop, int n, sym_t *csym, int coff, sym_t *dsym, int doff, int dbanked, sym_t *ssym,
                      int soff, int sbanked, long line, const char *file) {
  return s_op_long_a(ovzk_cop_wf(cop), ovzk_cop_wf_next(cop), n, csym, coff, {dsym, doff, dbanked},
                     {ssym, soff, sbanked}, line, file);
}

ocode_t *ovzkSUBLongA(int n, sym_t *csym, int coff, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff,
                      int sbanked, long line, const char *file) {
  return s_op_long_a(INST_SUBWF, INST_SUBWFB, n, csym, coff, {dsym, doff, dbanked}, {ssym, soff, sbanked}, line,
                     file);
}

ocode_t *ovzkcopLongA_Iconst(int cop, int n, sym_t *csym, int coff, int cbanked, sym_t *dsym, int doff,
                             int dbanked, int32_t c, long line, const char *file) {
  ovzk_cop_wf(cop);  // checks cop
  return s_op_long_a_const(false, cop, n, csym, coff, cbanked, {dsym, doff, dbanked}, c, line, file);
}

ocode_t *ovzkSUBLongA_Iconst(int n, sym_t *csym, int coff, sym_t *dsym, int doff, int dbanked, int32_t c,
                             long line, const char *file) {
  return s_op_long_a_const(true, B_ADD, n, csym, coff, 0, {dsym, doff, dbanked}, c, line, file);
}

// ---- Moves, constants, negation ----------------------------------------------------------------

ocode_t *ovzkMOVLong(int n, sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t tablat = at(TABLATsym);
  for (int i = 0; i < n; ++i) {
    ovzk_f_t s = at(ssym, soff + i);
    if (ssym == INDF0sym) {
      s = at(POSTINC0sym);
    } else if (s_in_rom(ssym)) {
      a.tblrd_postinc();
      s = tablat;
    } else if (ssym == INDF2sym) {
      // The frame slot soff+i: INDF2 for slot 0, else PLUSW2 after its number in W.
      s = at(soff + i == 0 ? INDF2sym : PLUSW2sym);
      if (soff + i != 0) a.movlw(soff + i);
    }
    if (dsym == INDF0sym) {
      a.movff(s, at(POSTINC0sym));
    } else if (s_in_rom(dsym)) {
      a.movff(s, tablat);
      a.tblwt_postinc();
    } else {
      a.movff(s, at(dsym, doff + i));
    }
  }
  return a.head;
}

ocode_t *ovzkMOVLong_Gconst(int n, sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value, int goff,
                            long line, const char *file) {
  ovzk_asm_t a(line, file);
  for (int i = 0; i < n; ++i) {
    if (dsym == INDF0sym) {
      a.add(ovzkStoreLiteralF(POSTINC0sym, 0, 0, type, value, goff, i, line, file));
    } else if (s_in_rom(dsym)) {
      a.add(ovzkStoreLiteralF(TABLATsym, 0, 0, type, value, goff, i, line, file));
      a.tblwt_postinc();
    } else {
      if (dbanked) a.banksel(at(dsym, doff));
      a.add(ovzkStoreLiteralF(dsym, doff + i, 0, type, value, goff, i, line, file));
    }
  }
  return a.head;
}

ocode_t *ovzkNegateLong(int n, sym_t *dsym, int doff, int dbanked, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t x = at(dsym, doff), tablat = at(TABLATsym), indf0 = at(INDF0sym), postinc0 = at(POSTINC0sym);
  a.movlw(0);  // ADDWFC adds only the carry
  if (dsym == INDF0sym) {
    a.negf(n == 1 ? indf0 : postinc0);
    for (int i = 1; i < n; ++i) {
      a.comf(indf0, F);
      a.addwfc(i == n - 1 ? indf0 : postinc0, F);
    }
    for (int i = 1; i < n; ++i) a.movf(at(POSTDEC0sym), F);
  } else if (s_in_rom(dsym)) {
    for (int i = 0; i < n; ++i) {
      a.tblrd();
      if (i == 0) {
        a.negf(tablat);
      } else {
        a.comf(tablat, F);
        a.addwfc(tablat, F);
      }
      if (i == n - 1)
        a.tblwt();
      else
        a.tblwt_postinc();
    }
    for (int i = 1; i < n; ++i) a.tblrd_postdec();
  } else {
    for (int i = 0; i < n; ++i) {
      if (dbanked) a.banksel(x);
      if (i == 0) {
        a.negf(x);
      } else {
        a.comf(x + i, F);
        a.addwfc(x + i, F);
      }
    }
  }
  return a.head;
}

ocode_t *ovzkBumpFarRomPointer(int32_t c, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const uint32_t k = static_cast<uint32_t>(c) & 0xFFFFFF;
  int i = 0;
  while (i < 3 && ((k >> (8 * i)) & 0xFF) == 0) ++i;
  for (int first = i; i < 3; ++i) {
    const int b = (k >> (8 * i)) & 0xFF;
    const ovzk_f_t f = at(TBLPTRLsym, i);
    if (i == first && b == 1) {
      a.incf(f, F);
    } else {
      a.movlw(b);
      if (i == first)
        a.addwf(f, F);
      else
        a.addwfc(f, F);
    }
  }
  return a.head;
}

// ---- Through the math library ------------------------------------------------------------------

namespace {

bool s_is(const sym_t *sym, int off, const sym_t *reg) { return sym == reg && off == 0; }

// reg := the n bytes of an operand, unless it is there already.
void s_load_register(ovzk_asm_t &a, int n, sym_t *reg, sym_t *sym, int off) {
  if (!s_is(sym, off, reg)) a.add(ovzkMOVLong(n, reg, 0, sym, off, a.line, a.file));
}

// A := dividend, B := divisor; a divisor already in A goes to B first.
void s_load_division(ovzk_asm_t &a, int n, sym_t *asym, int aoff, sym_t *bsym, int boff) {
  sym_t *A = ovzk_math_a(n), *B = ovzk_math_b(n);
  const bool b_first = s_is(bsym, boff, A);
  if (b_first) s_load_register(a, n, B, bsym, boff);
  s_load_register(a, n, A, asym, aoff);
  if (!b_first) s_load_register(a, n, B, bsym, boff);
}

sym_t *s_multiply_routine(int n) { return n == 3 ? FXM2424Usym : FXM3232sym; }
// The low n bytes of the double-width product.
sym_t *s_product_low(int n) { return n == 3 ? AARGB5sym : AARGB7sym; }

// B := the constant k.
void s_load_constant_b(ovzk_asm_t &a, int n, uint32_t k) {
  a.add(ovzkMOVLong_Gconst(n, ovzk_math_b(n), 0, 0, INT_CONST, static_cast<int32_t>(k), 0, a.line, a.file));
}

uint32_t s_width_mask(int n) { return n >= 4 ? 0xFFFFFFFFu : (1u << (8 * n)) - 1; }

// destination &= mask (the unsigned remainder by a power of two), byte by byte from byte 0, each
// result byte also copied when csym is given.
void s_mask_long(ovzk_asm_t &a, int n, sym_t *csym, int coff, int cbanked, const loc_t &d, uint32_t mask) {
  const bool fsr0 = d.sym == INDF0sym, rom = s_in_rom(d.sym), copy = csym != nullptr;
  const ovzk_f_t tablat = at(TABLATsym), postinc0 = at(POSTINC0sym);
  if (!fsr0 && !rom && d.banked) a.banksel(d.byte(0));
  for (int j = 0; j < n; ++j) {
    const int m = (mask >> (8 * j)) & 0xFF;
    const ovzk_f_t c = at(csym, coff + j);
    // The result byte into the copy: known to be 0 where the mask byte is.
    auto copy_from = [&](ovzk_f_t from) {
      if (!copy) return;
      if (m != 0) {
        a.movff(from, c);
        return;
      }
      if (cbanked) a.banksel(c);
      a.clrf(c);
    };
    if (fsr0) {
      // With a copy the byte is changed in place and FSR0 steps on with the copy.
      const bool in_place = copy && m != 0;
      ocode_t *change = ovzkcop8A_Iconst(B_AND, in_place ? INDF0sym : POSTINC0sym, 0, 0, m, nullptr, a.line, a.file);
      if (change == nullptr && !in_place) a.movf(postinc0, F);
      a.add(change);
      copy_from(postinc0);
    } else if (rom) {
      ocode_t *change = ovzkcop8A_Iconst(B_AND, TABLATsym, 0, 0, m, nullptr, a.line, a.file);
      if (change == nullptr) {
        a.tblrd_postinc();
      } else {
        if (m != 0) a.tblrd();
        a.add(change);
        a.tblwt_postinc();
      }
      copy_from(tablat);
    } else {
      a.add(ovzkcop8A_Iconst(B_AND, d.sym, d.off + j, d.banked, m, nullptr, a.line, a.file));
      copy_from(d.byte(j));
    }
  }
}

}  // namespace

ocode_t *ovzkLoadCompoundLong(int n, sym_t *dsym, int doff, sym_t *reg, sym_t *csym, int coff, long line,
                              const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t tablat = at(TABLATsym);
  if (dsym != INDF0sym && !s_in_rom(dsym)) {
    s_load_register(a, n, reg, dsym, doff);
    if (csym != nullptr) a.add(ovzkMovFFX(n, reg, 0, csym, coff, line, file));
    return a.head;
  }
  for (int i = 0; i < n; ++i) {
    const bool top = i == n - 1;
    ovzk_f_t from = tablat;
    if (dsym == INDF0sym) {
      from = at(reg, i);
      a.movff(at(top ? INDF0sym : POSTINC0sym), from);
    } else {
      if (top)
        a.tblrd();
      else
        a.tblrd_postinc();
      a.movff(tablat, at(reg, i));
    }
    if (csym != nullptr) a.movff(from, at(csym, coff + i));
  }
  return a.head;
}

ocode_t *ovzkStoreCompoundLong(int n, sym_t *dsym, int doff, sym_t *reg, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if (dsym != INDF0sym && !s_in_rom(dsym)) {
    if (!s_is(dsym, doff, reg)) a.add(ovzkMOVLong(n, dsym, doff, reg, 0, line, file));
    return a.head;
  }
  for (int i = n - 1; i >= 0; --i) {
    if (dsym == INDF0sym) {
      a.movff(at(reg, i), at(i > 0 ? POSTDEC0sym : INDF0sym));
      continue;
    }
    a.movff(at(reg, i), at(TABLATsym));
    if (i > 0)
      a.tblwt_postdec();
    else
      a.tblwt();
  }
  return a.head;
}

ocode_t *ovzkMULLong(int n, sym_t *asym, int aoff, sym_t *bsym, int boff, long line, const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *A = ovzk_math_a(n), *B = ovzk_math_b(n);
  const bool b_in_a = s_is(bsym, boff, A), b_in_b = s_is(bsym, boff, B);
  sym_t *a_reg = s_is(asym, aoff, A) ? A : s_is(asym, aoff, B) ? B : b_in_a ? B : A;
  s_load_register(a, n, a_reg, asym, aoff);
  sym_t *other = a_reg == A ? B : A;
  if (!b_in_a && !b_in_b)
    s_load_register(a, n, other, bsym, boff);  // never over the first operand
  else if (bsym == a_reg)
    s_load_register(a, n, other, a_reg, 0);  // a square of one register
  a.add(ovzkCallKorlixvzk(s_multiply_routine(n), line, file));
  return a.head;
}

ocode_t *ovzkDIVLong(int is_signed, int n, sym_t *asym, int aoff, sym_t *bsym, int boff, long line,
                     const char *file) {
  ovzk_asm_t a(line, file);
  s_load_division(a, n, asym, aoff, bsym, boff);
  a.add(ovzkCallKorlixvzk(ovzk_math_divide(is_signed, n), line, file));
  return a.head;
}

ocode_t *ovzkMODLong(int is_signed, int n, sym_t *asym, int aoff, sym_t *bsym, int boff, long line,
                     const char *file) {
  ovzk_asm_t a(line, file);
  s_load_division(a, n, asym, aoff, bsym, boff);
  if (!is_signed) {
    a.add(ovzkCallKorlixvzk(ovzk_math_divide(0, n), line, file));
    return a.head;
  }
  // The library leaves |divisor| in B: its sign waits in TABLAT.
  a.movff(at(ovzk_math_b(n), n - 1), at(TABLATsym));
  a.add(ovzkCallKorlixvzk(ovzk_math_divide(1, n), line, file));
  a.add(objBTFBCLiteral(TABLATsym, 0, 0, 7, 2 * n + 1, line, file));
  a.add(ovzkNegateLong(n, ovzk_math_rem(n), 0, 0, line, file));
  return a.head;
}

ocode_t *ovzkMULLongA(int n, sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *A = ovzk_math_a(n), *B = ovzk_math_b(n);
  const bool s_in_a = s_is(ssym, soff, A);
  if (!s_in_a) s_load_register(a, n, B, ssym, soff);
  a.add(ovzkLoadCompoundLong(n, dsym, doff, s_in_a ? B : A, nullptr, 0, line, file));
  a.add(ovzkCallKorlixvzk(s_multiply_routine(n), line, file));
  a.add(ovzkStoreCompoundLong(n, dsym, doff, s_product_low(n), line, file));
  return a.head;
}

ocode_t *ovzkDIVLongA(int is_signed, int n, sym_t *dsym, int doff, sym_t *ssym, int soff, long line,
                      const char *file) {
  ovzk_asm_t a(line, file);
  s_load_register(a, n, ovzk_math_b(n), ssym, soff);
  a.add(ovzkLoadCompoundLong(n, dsym, doff, ovzk_math_a(n), nullptr, 0, line, file));
  a.add(ovzkCallKorlixvzk(ovzk_math_divide(is_signed, n), line, file));
  a.add(ovzkStoreCompoundLong(n, dsym, doff, ovzk_math_a(n), line, file));
  return a.head;
}

ocode_t *ovzkMODLongA(int is_signed, int n, int mode, sym_t *dsym, int doff, sym_t *ssym, int soff, long line,
                      const char *file) {
  ovzk_asm_t a(line, file);
  s_load_register(a, n, ovzk_math_b(n), ssym, soff);
  a.add(ovzkLoadCompoundLong(n, dsym, doff, ovzk_math_a(n), nullptr, 0, line, file));
  // A divisor read from program memory leaves its top byte in TABLAT.
  a.add(ovzkCallRemainder(is_signed, mode, n, s_in_rom(ssym), line, file));
  a.add(ovzkStoreCompoundLong(n, dsym, doff, ovzk_math_rem(n), line, file));
  return a.head;
}

ocode_t *ovzkMULLongA_Iconst(int n, sym_t *dsym, int doff, int dbanked, int32_t k, long line, const char *file) {
  const uint32_t mask = s_width_mask(n), u = static_cast<uint32_t>(k) & mask;
  if (u == 0) return ovzkMOVLong_Gconst(n, dsym, doff, dbanked, INT_CONST, 0, 0, line, file);
  const int e = log2(u);
  if (e >= 0) return ovzkSHLLongA_Iconst(n, dsym, doff, dbanked, e, line, file);
  ovzk_asm_t a(line, file);
  const int h = log2(-u & mask);
  if (h >= 0) {
    a.add(ovzkNegateLong(n, dsym, doff, dbanked, line, file));
    a.add(ovzkSHLLongA_Iconst(n, dsym, doff, dbanked, h, line, file));
    return a.head;
  }
  s_load_constant_b(a, n, u);
  a.add(ovzkMULLongA(n, dsym, doff, ovzk_math_b(n), 0, line, file));
  return a.head;
}

ocode_t *ovzkDIVLongA_Iconst(int is_signed, int n, sym_t *dsym, int doff, int dbanked, int32_t k, long line,
                             const char *file) {
  const uint32_t u = static_cast<uint32_t>(k) & s_width_mask(n);
  if (u == 0) return nullptr;
  // Only a true power of two shifts: an unsigned 0xFFFFFFFF goes to the library.
  const int e = log2(u);
  if (!is_signed && e >= 0) return ovzkSHRLongA_Iconst(0, n, dsym, doff, dbanked, e, line, file);
  ovzk_asm_t a(line, file);
  s_load_constant_b(a, n, u);
  a.add(ovzkDIVLongA(is_signed, n, dsym, doff, ovzk_math_b(n), 0, line, file));
  return a.head;
}

// The sign of a signed constant is its bit 8n-1, as in ovzkCompareLong_Iconst1.
ocode_t *ovzkMODLongA_Iconst(int is_signed, int n, sym_t *csym, int coff, int cbanked, sym_t *dsym, int doff,
                             int dbanked, int32_t k, long line, const char *file) {
  const uint32_t mask = s_width_mask(n), u = static_cast<uint32_t>(k) & mask;
  if (u == 0) return nullptr;
  if (csym == dsym && coff == doff) csym = nullptr;
  ovzk_asm_t a(line, file);
  if (u == 1 || (is_signed && u == mask)) {
    a.add(ovzkMOVLong_Gconst(n, dsym, doff, dbanked, INT_CONST, 0, 0, line, file));
    if (csym != nullptr) a.add(ovzkMOVLong_Gconst(n, csym, coff, cbanked, INT_CONST, 0, 0, line, file));
    return a.head;
  }
  const loc_t d{dsym, doff, dbanked};
  const int e = log2(u);
  if (!is_signed && e >= 1) {
    s_mask_long(a, n, csym, coff, cbanked, d, u - 1);
    if (dsym == INDF0sym) return ovzkRemoveTrailingPOSTINCs(a.head, nullptr);
    if (s_in_rom(dsym)) return ovzkRemoveTrailingTBLRDPOSTINCs(a.head, nullptr);
    return a.head;
  }
  const bool negative = is_signed && ((u >> (8 * n - 1)) & 1) != 0;
  s_load_constant_b(a, n, u);
  a.add(ovzkMODLongA(is_signed, n, negative ? OVZK_SIGN_NEGATIVE : OVZK_SIGN_POSITIVE, dsym, doff,
                     ovzk_math_b(n), 0, line, file));
  if (csym != nullptr) a.add(ovzkMovFFX(n, ovzk_math_rem(n), 0, csym, coff, line, file));
  return a.head;
}

// ---- Shifts ------------------------------------------------------------------------------------

// Without may_be_zero the count in W must be 1 or more: 0 would shift 256 times.
ocode_t *ovzkSHLLongA(int n, int may_be_zero, sym_t *dsym, int doff, int dbanked, sym_t *csym, int coff,
                      int cbanked, long line, const char *file) {
  ovzk_asm_t a(line, file);
  s_load_count(a, csym, coff, cbanked);
  if (dsym == INDF0sym) {
    s_mask_count(a, may_be_zero, 2 * n + 4);
    a.movwf(at(INDF1sym));  // W is needed for PLUSW0
    s_shl_pass_fsr0(a, n);
    a.decf(at(INDF1sym), F);
    a.bnz(-(2 * n + 1));
  } else if (s_in_rom(dsym)) {
    s_mask_count(a, may_be_zero, 4 * n + 3);
    s_shl_pass_rom(a, n, false);
    a.decf(at(WREGsym), F);
    a.bnz(-(4 * n + 1));
  } else {
    if (may_be_zero) a.andlw(31);
    s_shl_loop_data(a, n, {dsym, doff, dbanked}, may_be_zero != 0);
  }
  return a.head;
}

ocode_t *ovzkSHLLongA_Iconst(int n, sym_t *dsym, int doff, int dbanked, unsigned k, long line, const char *file) {
  if (k == 0 || k >= 8u * n) return nullptr;
  ovzk_asm_t a(line, file);
  const loc_t x{dsym, doff, dbanked};
  const ovzk_f_t tablat = at(TABLATsym), postinc0 = at(POSTINC0sym), indf0 = at(INDF0sym);
  const ovzk_f_t prodh = at(PRODLsym, 1);
  if (k == 1) {
    if (dsym == INDF0sym) {
      s_shl_pass_fsr0(a, n);
    } else if (s_in_rom(dsym)) {
      s_shl_pass_rom(a, n, true);
    } else {
      if (dbanked) a.banksel(x.byte(0));
      s_shl_pass_data(a, n, x);
    }
    return a.head;
  }
  if (k != 8) {
    a.movlw(static_cast<int>(k));
    a.add(ovzkSHLLongA(n, 0, dsym, doff, dbanked, WREGsym, 0, 0, line, file));
    return a.head;
  }
  // By a byte: each byte moves up one, byte 0 becomes 0.
  if (dsym == INDF0sym) {
    VRC_ASSERT(n == 3 || n == 4);
    a.movf(indf0, W);
    a.clrf(postinc0);
    a.movff(indf0, prodh);
    a.movwf(postinc0);
    if (n == 4) a.movf(indf0, W);
    a.movff(prodh, postinc0);
    if (n == 4) a.movwf(indf0);
  } else if (s_in_rom(dsym)) {
    VRC_ASSERT(n == 3 || n == 4);
    a.tblrd();
    a.movf(tablat, W);
    a.clrf(tablat);
    a.tblwt_postinc();
    a.tblrd();
    a.movff(tablat, prodh);
    a.movwf(tablat);
    a.tblwt_postinc();
    if (n == 4) {
      a.tblrd();
      a.movf(tablat, W);
    }
    a.movff(prodh, tablat);
    if (n == 4) {
      a.tblwt_postinc();
      a.movwf(tablat);
    }
    a.tblwt();
  } else {
    for (int i = n - 1; i >= 1; --i) a.movff(x.byte(i - 1), x.byte(i));
    if (dbanked) a.banksel(x.byte(0));
    a.clrf(x.byte(0));
  }
  return a.head;
}

// Without may_be_zero the count in W must be 1 or more.
ocode_t *ovzkSHRLongA(int is_signed, int n, int may_be_zero, sym_t *dsym, int doff, int dbanked, sym_t *csym,
                      int coff, int cbanked, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const bool sign = is_signed != 0, z = may_be_zero != 0;
  const ovzk_f_t indf1 = at(INDF1sym);
  s_load_count(a, csym, coff, cbanked);
  if (dsym == INDF0sym) {
    s_mask_count(a, z, sign ? 2 * n + 5 : 2 * n + 4);
    a.movwf(indf1);  // W is needed for PLUSW0
    s_shr_pass_fsr0(a, n, sign);
    a.decf(indf1, F);
    a.bnz(sign ? -(2 * n + 2) : -(2 * n + 1));
  } else if (s_in_rom(dsym)) {
    // Each pass starts from byte 0 with the steps up to the top byte.
    s_mask_count(a, z, sign ? 4 * n + 3 : 4 * n + 2);
    if (sign) a.movwf(indf1);
    s_shr_pass_rom(a, n, sign);
    a.decf(at(sign ? INDF1sym : WREGsym), F);
    a.bnz(-4 * n);
  } else {
    if (z) a.andlw(31);
    s_shr_loop_data(a, n, {dsym, doff, dbanked}, sign, z);
  }
  return a.head;
}

ocode_t *ovzkSHRLongA_Iconst(int is_signed, int n, sym_t *dsym, int doff, int dbanked, unsigned k, long line,
                             const char *file) {
  if (k == 0 || k >= 8u * n) return nullptr;
  ovzk_asm_t a(line, file);
  const bool sign = is_signed != 0;
  if (k != 1) {
    a.movlw(static_cast<int>(k));
    a.add(ovzkSHRLongA(is_signed, n, 0, dsym, doff, dbanked, WREGsym, 0, 0, line, file));
    return a.head;
  }
  if (dsym == INDF0sym) {
    s_shr_pass_fsr0(a, n, sign);
  } else if (s_in_rom(dsym)) {
    s_shr_pass_rom(a, n, sign);
  } else {
    const loc_t x{dsym, doff, dbanked};
    if (dbanked) a.banksel(x.byte(0));
    s_shr_pass_data(a, n, x, sign);
  }
  return a.head;
}

namespace {

// destination := source, then shifted in place by the count in W, masked to 0 .. 31.
ocode_t *s_shift_long(bool left, int n, bool is_signed, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff,
                      sym_t *csym, int coff, int cbanked, long line, const char *file) {
  if (dsym == nullptr) return nullptr;
  ovzk_asm_t a(line, file);
  const loc_t x{dsym, doff, dbanked};
  s_load_count(a, csym, coff, cbanked);
  a.andlw(31);
  // MOVFF leaves Z as the ANDLW set it.
  for (int i = 0; i < n; ++i) {
    if (ssym == INDF0sym) {
      a.movff(at(POSTINC0sym), x.byte(i));
    } else if (s_in_rom(ssym)) {
      a.tblrd_postinc();
      a.movff(at(TABLATsym), x.byte(i));
    } else {
      a.movff(at(ssym, soff + i), x.byte(i));
    }
  }
  if (left)
    s_shl_loop_data(a, n, x, true);
  else
    s_shr_loop_data(a, n, x, is_signed, true);
  return a.head;
}

}  // namespace

ocode_t *ovzkSHLLong(int n, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int, sym_t *csym, int coff,
                     int cbanked, long line, const char *file) {
  return s_shift_long(true, n, false, dsym, doff, dbanked, ssym, soff, csym, coff, cbanked, line, file);
}

ocode_t *ovzkSHRLong(int n, int is_signed, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int,
                     sym_t *csym, int coff, int cbanked, long line, const char *file) {
  return s_shift_long(false, n, is_signed != 0, dsym, doff, dbanked, ssym, soff, csym, coff, cbanked, line, file);
}
