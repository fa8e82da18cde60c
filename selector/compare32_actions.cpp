/*
 * Turns a comparison of 3- or 4-byte values into instructions that leave the outcome in a STATUS
 * flag: Carry for ordering, Z for equality and zero tests. An action first joins the operands' own
 * code, ordered so that a value held in a pointer or register survives, then adds the comparison
 * behind it. Ordering and general equality go through the ovzk generators; a stacked value, a byte
 * in W and a test against zero are handled byte by byte here. Branches in those sequences count
 * records, so a change in the number of instructions under one means recounting its distance.
 */
#include "selector/compare32_actions.h"

#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

const attrib_t &s_kid(const act_t &a, int i) { return i == 0 ? a.x() : a.y(); }

bool s_constant(int acc) { return acc == ACC_ICNST || acc == ACC_GCNST; }
bool s_late(int acc) { return acc == ACC_FSR0 || acc == ACC_TBLPTR || acc == ACC_PAIR; }

}  // namespace


void join_long_operands(act_t &a, int acc0, int acc1) {
  // Kid 1's code could overwrite a pointer or temporary that kid 0 has already loaded, so a late
  // kid 0 goes second. If both are late, kid 0 still goes last.
  const bool second_first = s_constant(acc1) || s_late(acc0);
  a.join(s_kid(a, second_first ? 1 : 0));
  a.join(s_kid(a, second_first ? 0 : 1));
}

void act_long_compare(pcodell_t *p, bool is_signed, int n, bool gt, int acc0, int acc1) {
  act_t a(p);
  join_long_operands(a, acc0, acc1);
  // a > b is b < a: x is the operand that must be the smaller.
  const int xi = gt ? 1 : 0, yi = 1 - xi;
  // The kinds swap together with the records. For a > 5, x is the constant 5 and y is kid 0, which
  // selects Iconst2; a < 5 keeps 5 as y and selects Iconst1.
  const int xacc = xi == 0 ? acc0 : acc1, yacc = yi == 0 ? acc0 : acc1;
  const attrib_t &xr = s_kid(a, xi), &yr = s_kid(a, yi);
  const int sg = is_signed ? 1 : 0;
  if (yacc == ACC_ICNST) {
    const routine_operand_t x = routine_operand(xacc, xr);
    a.emit(ovzkCompareLong_Iconst1(sg, n, x.sym, x.off, x.banked, yr.ivalue, a.line, a.file));
  } else if (xacc == ACC_ICNST) {
    const routine_operand_t y = routine_operand(yacc, yr);
    a.emit(ovzkCompareLong_Iconst2(sg, n, y.sym, y.off, y.banked, xr.ivalue, a.line, a.file));
  } else {
    const routine_operand_t x = routine_operand(xacc, xr), y = routine_operand(yacc, yr);
    a.emit(ovzkCompareLong(sg, n, x.sym, x.off, x.banked, y.sym, y.off, y.banked, a.line, a.file));
  }
  a.done();
}

void act_long_equal(pcodell_t *p, int n, int acc0, int acc1, bool fsr_first) {
  act_t a(p);
  join_long_operands(a, acc0, acc1);
  if (acc0 == ACC_GCNST || acc1 == ACC_GCNST) {
    const int ki = acc0 == ACC_GCNST ? 0 : 1;
    const attrib_t &k = s_kid(a, ki);
    const routine_operand_t v = routine_operand(ki == 0 ? acc1 : acc0, s_kid(a, 1 - ki));
    a.emit(ovzkEqual_Gconst(n, v.sym, v.off, v.banked, k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset,
                            a.line, a.file));
  } else {
    // Equality is symmetric, so swapping the locations changes only the argument order; the join
    // order above stays as it was.
    const int first = fsr_first && acc1 == ACC_FSR0 ? 1 : 0;
    const routine_operand_t u = routine_operand(first == 0 ? acc0 : acc1, s_kid(a, first));
    const routine_operand_t v = routine_operand(first == 0 ? acc1 : acc0, s_kid(a, 1 - first));
    a.emit(ovzkEqual(n, u.sym, u.off, u.banked, v.sym, v.off, v.banked, a.line, a.file));
  }
  a.done();
}

void act_long_equal_marg(pcodell_t *p, int n, int m) {
  act_t a(p);
  const int first = n == 4 ? 1 - m : 0;
  a.join(s_kid(a, first));
  a.join(s_kid(a, 1 - first));
  const loc_t k = slot(s_kid(a, 1 - m)), prodl = reg(PRODLsym);
  a.subfsr(1, 1);  // FSR1 on the stacked value's top byte
  if (n == 3) {
    // Top byte down; a difference in byte 2 lands on the closing SUBFSR, in byte 1 past it
    // (FSR1 is back on byte 0 then), so FSR1 ends 3 lower on every path.
    a.movf(reg(POSTDEC1sym), W).op(INST_XORWF, k + 2, W).bnz_ahead(6);
    a.movf(reg(POSTDEC1sym), W).op(INST_XORWF, k + 1, W).bnz_ahead(4);
    // POSTINC1 leaves FSR1 one byte too high on purpose: the closing SUBFSR, shared with the byte
    // 2 exit, then brings both paths to byte 0. SUBFSR leaves Z alone.
    a.movf(reg(POSTINC1sym), W).op(INST_XORWF, k, W);
    a.subfsr(1, 1);
  } else {
    // No branch: the byte differences ORed into PRODL, FSR1 ending 4 lower.
    a.movf(reg(POSTDEC1sym), W).op(INST_XORWF, k + 3, W).movwf(prodl);
    for (int i = 2; i >= 1; --i) a.movf(reg(POSTDEC1sym), W).op(INST_XORWF, k + i, W).op(INST_IORWF, prodl, F);
    // The last IORWF sets Z from the accumulated differences, so Z is set only if all four bytes
    // match.
    a.movf(reg(INDF1sym), W).op(INST_XORWF, k, W).op(INST_IORWF, prodl, F);
  }
  a.done();
}

void act_long_equal_w(pcodell_t *p, int n, int w, bool is_signed) {
  act_t a(p);
  a.join(s_kid(a, 1 - w));
  a.join(s_kid(a, w));
  const loc_t k = slot(s_kid(a, 1 - w));
  a.op(INST_XORWF, k, W);
  if (is_signed) {
    // Byte 0 matched: its bit 7 is W's sign, which fills the higher bytes.
    const loc_t ext = reg(PRODLsym) + 1;
    // Lands just past the end with Z still clear. For n = 3 it skips 3 records of sign extension,
    // 3 for byte 1 and 2 for byte 2, 8 in all, hence a distance of 9.
    a.bnz_ahead(3 * n);
    a.clrf(ext).btfbc_ahead(k, 7, false, 2).setf(ext);
    for (int i = 1; i < n; ++i) {
      a.movf(ext, W).op(INST_XORWF, k + i, W);
      if (i < n - 1) a.bnz_ahead(3 * (n - 1 - i));
    }
  } else {
    // The OR of the higher bytes takes n - 1 records, so n lands past it with Z clear.
    a.bnz_ahead(n);
    a.movf(k + 1, W);
    for (int i = 2; i < n; ++i) a.op(INST_IORWF, k + i, W);
  }
  a.done();
}

void act_long_test(pcodell_t *p, int n, int acc, sym_t *place) {
  act_t a(p);
  a.join(a.x());
  if (acc == ACC_TBLPTR) {
    const loc_t tablat = reg(TABLATsym);
    for (int i = 0; i < n; ++i) {
      if (i < n - 1)
        a.tblrd_postinc();
      else
        a.tblrd();
      // Table reads leave STATUS alone, so Z after the last IORWF covers the whole value.
      a.op(i == 0 ? INST_MOVF : INST_IORWF, tablat, W);
    }
  } else {
    // One BANKSEL serves all n bytes, so the value must lie within a single bank.
    if (acc == ACC_RAM16) a.banksel(mem(a.x()));
    const loc_t v = place != nullptr ? reg(place) : act_t::byte_of(acc, a.x());
    a.movf(v, W);
    for (int i = 1; i < n; ++i) a.op(INST_IORWF, v + i, W);
  }
  a.done();
}
