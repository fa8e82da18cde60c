/*
 * Emits the code that fills a math-library register with a constant, one literal store per byte,
 * or with bytes read through FSR0 after the slot's pointer is moved there.
 */
#include "nonextended/mathreg_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"

void act_constant_into(pcodell_t *p, int n, sym_t *to) {
  act_t a(p);
  const uint32_t word = p->data.expr.cnst.value.word;
  for (int i = 0; i < n; ++i) a.emit(ovzkStoreLiteralF(to, i, 0, INT_CONST, word, 0, i, a.line, a.file));
  a.done();
}

void act_load_through_slot_pointer(pcodell_t *p, int n, int ptr, sym_t *to) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).move(2, ptr, x, ACC_RAM8, register_record(FSR0Lsym));
  a.move(n, ACC_FSR0, x, ACC_RAM8, register_record(to)).done();
}
