#include "selector/multiply16_actions.h"

#include <cstdint>

#include "codegen/genvzk-16.h"
#include "codegen/genvzk.h"
#include "selector/action.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

}  // namespace

void post_mul16_words(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y(), &r = a.r();
  a.join(x).join(y);
  a.banksel(mem(x));  // for the routine's first MULWF
  a.emit(ovzkMul16(r.sym, r.offset, 1, x.sym, x.offset, y.sym, y.offset, a.line, a.file));
  a.done();
}

void act_word_const(pcodell_t *p, int racc, int is_signed, word_const_emit_t emit) {
  act_t a(p);
  const attrib_t &x = a.x(), &k = a.y(), &r = a.r();
  a.join(k).join(x);
  const int c = static_cast<int16_t>(k.ivalue);
  a.emit(emit(is_signed, r.sym, r.offset, racc == ACC_RAM16, c, a.line, a.file));
  a.done();
}

void act_mul16_const(pcodell_t *p, int racc) {
  act_word_const(p, racc, 0, [](int, sym_t *dsym, int doff, int dbanked, int c, long line, const char *file) {
    return ovzkMUL16A_Iconst(dsym, doff, dbanked, c, line, file);
  });
}

void act_mul16_negate(pcodell_t *p, int src, int racc) {
  act_t a(p);
  const attrib_t &x = a.x(), &r = a.r();
  a.join(x);
  // MOVSF and MOVFF reach any address: the bank is selected after the copy.
  if (src == ACC_STK) a.movsf(slot(x), mem(r)).movsf(slot(x) + 1, mem(r) + 1);
  if (src == ACC_STK0 || src == ACC_STKW) a.move(2, src, x, racc, r);
  a.emit(ovzkNegate16(r.sym, r.offset, racc == ACC_RAM16, a.line, a.file));
  a.done();
}

void act_mul16_shift(pcodell_t *p, int shifts, int racc) {
  act_t a(p);
  const loc_t r = mem(a.r());
  a.join(a.x());
  if (racc == ACC_RAM16) a.banksel(r);
  for (int i = 0; i < shifts; ++i) a.bcf(reg(STATUSsym), 0).rlcf(r, F).rlcf(r + 1, F);
  a.done();
}

// RLCF brings the old carry into bit 0, which ANDLW 0xFE clears; bit 7 goes out into the carry,
// which neither CLRF, ANDLW nor MOVWF touch, and is rotated into the cleared high byte.
void act_mul16_byte_double(pcodell_t *p, int src, int racc) {
  act_t a(p);
  const attrib_t &x = a.x();
  const loc_t r = mem(a.r());
  a.join(x);
  switch (src) {
    case ACC_W_ZE:
    case ACC_STK0:
    case ACC_STKW: {
      if (racc == ACC_RAM16) a.banksel(r);
      const loc_t b = src == ACC_W_ZE ? reg(WREGsym) : a.at(src, x, 0, 1);  // a slot's MOVLW first
      a.clrf(r + 1).rlcf(b, W).andlw(0xFE).rlcf(r + 1, F).movwf(r);
      break;
    }
    case ACC_STK: a.clrf(r + 1).rlcf(slot(x), W).andlw(0xFE).movwf(r).rlcf(r + 1, F); break;
    default:  // ACC_FSR0: FSR0 stays where it is
      a.rlcf(reg(INDF0sym), W).clrf(r + 1).andlw(0xFE).rlcf(r + 1, F).movwf(r);
  }
  a.done();
}

void post_mul16_byte_prod(pcodell_t *p) {
  const int k = p->right->data.expr.cnst.value.int16;
  ACT_ASSERT((k & 0xff00) == 0, "(RIGHT_CHILD (p)->data.expr.cnst.value.value.int16 & 0xff00) == 0");
  act_t a(p);
  a.join(a.x()).mullw(k);
  a.done();
}

// RRCF brings the old carry into bit 7, which ANDLW 0x7F clears.
void act_div16_byte_half(pcodell_t *p, int racc) {
  act_t a(p);
  const loc_t r = mem(a.r());
  a.join(a.x());
  if (racc == ACC_RAM16) a.banksel(r);
  a.clrf(r + 1).op(INST_RRCF, reg(WREGsym), W).andlw(0x7F).movwf(r);
  a.done();
}

void act_div16_high_byte(pcodell_t *p, int acc) {
  ACT_ASSERT(p->left->right->data.expr.cnst.value.int16 == 256,
             "RIGHT_CHILD (LEFT_CHILD (p))->data.expr.cnst.value.value.int16 == 256");
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).done();
  attrib_t &r = a.r();
  if (acc != ACC_STK) r.sym = x.sym;
  r.offset = x.offset + 1;
}
