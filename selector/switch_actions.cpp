/*
 * Emits the branches of switch statements and single-bit tests. Byte switches become a chain of
 * XORLW and BZ, while wider ones are handed to a generator chosen by operand size. For bit tests,
 * a mask node emits nothing itself but records a bit position, the field from which the
 * conditional jump takes its bit.
 */
#include "selector/switch_actions.h"

#include "codegen/genvzk-switch.h"
#include "selector/action.h"
#include "translate/trnlayer_stmt.h"

void act_switch8(pcodell_t *p, bool known_z) {
  act_t a(p);
  const switch_t *sw = p->data.swtch.rec;
  a.join(a.x());
  // W holds x ^ previous: the next test needs only the difference of the two case values.
  int32_t previous = 0;
  // Without a known Z the first test needs its XORLW even for case 0, as BZ would otherwise read a
  // stale flag.
  bool first = !known_z;
  for (const case_item_t *c = sw->cases; c != nullptr; c = c->next) {
    // Cases 3 and 5 emit XORLW 3, then XORLW 6 (3 ^ 5), which leaves x ^ 5 in W.
    if (first || c->value != previous) a.xorlw((c->value ^ previous) & 0xFF);
    a.bz(c->lbl);
    previous = c->value;
    first = false;
  }
  a.bra(sw->default_lbl != nullptr ? sw->default_lbl : sw->exit_lbl);
  a.done();
}

void act_switch(pcodell_t *p, int n, int acc) {
  act_t a(p);
  const routine_operand_t x = routine_operand(acc, a.x());
  a.join(a.x());
  const switch_t *sw = p->data.swtch.rec;
  switch (n) {
    case 2: a.emit(ovzkSwitch16(x.sym, x.off, x.banked, sw, a.line, a.file)); break;
    case 3: a.emit(ovzkSwitch24(x.sym, x.off, x.banked, sw, a.line, a.file)); break;
    default: a.emit(ovzkSwitch32(x.sym, x.off, x.banked, sw, a.line, a.file)); break;
  }
  a.done();
}

void post_bit_mask(pcodell_t *p) {
  // Only the low byte of the mask counts: 0x08 gives bit_pos 3.
  const uint32_t k = p->right->data.expr.cnst.value.word & 0xFF;
  ACT_ASSERT(p->data.expr.cop == B_AND, "p->data.expr.cop == B_AND");
  ACT_ASSERT(log2(k) >= 0, "log2((unsigned char) RIGHT_CHILD(p)->data.expr.cnst.value.value.int8) >= 0");
  const attrib_t &x = kid_attrib(0);
  attrib_t &r = own_attrib();
  r.ilist = x.ilist;
  r.sym = x.sym;
  r.offset = x.offset;
  r.bit_pos = log2(k);
}

void act_if_bit(pcodell_t *p, int acc, bool set) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).fetch(acc, x);
  const loc_t f = act_t::byte_of(acc, x);
  const bool banked = acc == ACC_RAM16;
  if (set)
    a.btfbs(f, x.bit_pos, banked, p->data.jmp.lbl);
  else
    a.btfbc(f, x.bit_pos, banked, p->data.jmp.lbl);
  a.done();
}
