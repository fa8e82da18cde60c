/*
 * Appends PIC18 instructions for 24- and 32-bit arithmetic to the code already generated for the
 * operands. Each action opens an act_t on the node, joins the kids' instruction lists in a chosen
 * order, emits its own instructions and closes with done(). The memory, temporary and in-place
 * constant forms hand the whole byte loop to one emit routine, while the program-memory, negation
 * and whole-byte shift forms spell out each byte here.
 */
#include "selector/arithmetic32_actions.h"

#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

bool s_banked(int acc) { return acc == ACC_RAM16; }

const attrib_t &s_kid(const act_t &a, int i) { return i == 0 ? a.x() : a.y(); }

// Joins both operand lists, operand `first` first.
void s_join(act_t &a, int first) {
  // first must be 0 or 1, as the other kid is found as 1 - first.
  a.join(s_kid(a, first));
  a.join(s_kid(a, 1 - first));
}


}  // namespace

void act_long_mem(pcodell_t *p, bool sub, int n, int xacc, int yacc, int racc, int first) {
  act_t a(p);
  s_join(a, first);
  const attrib_t &r = a.r();
  const routine_operand_t x = routine_operand(xacc, a.x()), y = routine_operand(yacc, a.y());
  const int rb = s_banked(racc) ? 1 : 0;
  if (sub)
    a.emit(ovzkSUBLong(n, r.sym, r.offset, rb, x.sym, x.off, x.banked, y.sym, y.off, y.banked, a.line, a.file));
  else
    a.emit(ovzkcopLong(p->data.expr.cop, n, r.sym, r.offset, rb, x.sym, x.off, x.banked, y.sym, y.off, y.banked,
                       a.line, a.file));
  a.done();
}

void act_long_tmp(pcodell_t *p, int t, int yacc, int tbanked) {
  act_t a(p);
  // An operand behind FSR0 has its code joined last, so the temporary's code cannot run between
  // the pointer load and its use.
  s_join(a, yacc == ACC_FSR0 ? t : join_first_by_temps(a.x(), a.y(), t));
  const attrib_t &tmp = s_kid(a, t);
  const routine_operand_t y = routine_operand(yacc, s_kid(a, 1 - t));
  a.emit(ovzkcopLongA(p->data.expr.cop, 4, nullptr, 0, tmp.sym, tmp.offset, tbanked, y.sym, y.off, y.banked, a.line,
                      a.file));
  attrib_t &r = a.r();
  r.sym = tmp.sym;
  r.offset = tmp.offset;
  a.done();
}

void act_long_const(pcodell_t *p, bool sub, int n, int racc, int k) {
  act_t a(p);
  s_join(a, 1);
  const attrib_t &r = a.r();
  const int32_t c = s_kid(a, k).ivalue;
  const int rb = s_banked(racc) ? 1 : 0;
  if (sub)
    a.emit(ovzkSUBLongA_Iconst(n, nullptr, 0, r.sym, r.offset, rb, c, a.line, a.file));
  else
    a.emit(ovzkcopLongA_Iconst(p->data.expr.cop, n, nullptr, 0, 0, r.sym, r.offset, rb, c, a.line, a.file));
  a.done();
}

void act_long_rom_const(pcodell_t *p, bool banked) {
  act_t a(p);
  s_join(a, 1);
  const loc_t r = mem(a.r()), tablat = reg(TABLATsym);
  const int32_t c = a.y().ivalue;
  const int cop = p->data.expr.cop;
  if (banked) a.banksel(r);
  for (int i = 0; i < 4; ++i) {
    if (i < 3)
      a.tblrd_postinc();
    else
      a.tblrd();
    a.movlw((c >> (8 * i)) & 0xFF);
    // Table reads, MOVLW and MOVWF leave the carry alone, so an add's carry reaches the next byte.
    a.cop(cop, i, tablat, W);
    a.movwf(r + i);
  }
  a.done();
}

void act_long_low_and(pcodell_t *p, int xacc) {
  act_t a(p);
  a.join(a.x());
  const pcodell_t *op = p->left;
  if (xacc == ACC_RAM16)
    ACT_ASSERT(op->data.expr.cop == B_AND, "LEFT_CHILD(p)->data.expr.cop==B_AND");
  else
    ACT_ASSERT(op->data.expr.cop == B_AND, "LEFT_CHILD (p)->data.expr.cop == B_AND");
  // Only the constant's low byte is compared, so 0x1FF passes too; and-ing with 0xFF changes
  // nothing, hence the single MOVF.
  ACT_ASSERT(static_cast<uint8_t>(op->right->data.expr.cnst.value.int32) == 0xFF,
             "(unsigned char) RIGHT_CHILD (LEFT_CHILD (p))->data.expr.cnst.value.value.int32 == 0xFF");
  a.op(INST_MOVF, xacc, a.x(), W);
  a.done();
}

void act_long_negate(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  const loc_t x = mem(a.x()), r = mem(a.r());
  for (int i = 0; i < 4; ++i) a.movff(x + i, r + i);
  a.banksel(r);
  // NEGF sets the carry only for a zero low byte; it ripples through the complemented bytes.
  a.negf(r);
  for (int i = 1; i < 4; ++i) a.op(INST_COMF, r + i, F);
  // With W zero each ADDWFC adds only the carry, which COMF and MOVLW leave intact. For
  // 0x00000100, NEGF gives 00 with carry, the complements FE FF FF become FF FF FF, and the result
  // is 0xFFFFFF00.
  a.movlw(0);
  for (int i = 1; i < 4; ++i) a.addwfc(r + i, F);
  a.done();
}

void act_long_mul256(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  const loc_t r = mem(a.r());
  // From the top down: no byte is overwritten before it is copied.
  for (int i = 3; i >= 1; --i) a.movff(r + (i - 1), r + i);
  a.banksel(r);
  // The old top byte is lost: 0x12345678 becomes 0x34567800.
  a.clrf(r);
  a.done();
}

void act_long_div256(pcodell_t *p, int racc) {
  act_t a(p);
  a.join(a.x());
  const loc_t x = mem(a.x()), r = mem(a.r());
  // Upwards, so that r may be x itself.
  for (int i = 0; i < 3; ++i) a.movff(x + (i + 1), r + i);
  // MOVFF carries full addresses, so only the CLRF depends on the selected bank.
  if (s_banked(racc)) a.banksel(r + 3);
  a.clrf(r + 3);
  a.done();
}
