#include "selector/incdec32_actions.h"

#include <cstdint>

#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/action.h"

namespace {

// The byte updates of one value: the choice per byte is the one of the n-byte add and subtract
// of a constant. With keep_w a literal once loaded stays in W (the 32-bit forms load 0 once).
struct bytes_t {
  act_t &a;
  bool sub;
  int32_t step;
  bool keep_w;
  bool pending = false;
  int w = -1;  // the literal W holds, when known

  int k(int i) const { return (step >> (8 * i)) & 0xFF; }
  bool skips(int i) const { return !pending && k(i) == 0; }
  void update(int i, loc_t f) {
    const ovzk_step_byte_t s = ovzk_step_byte(sub, k(i), pending);
    if (s.kind == OVZK_KEEP) return;
    if (s.kind != OVZK_GENERAL) {
      a.op(s.kind == OVZK_INCF ? INST_INCF : INST_DECF, f, DEST_F);
      return;
    }
    if (!keep_w || w != k(i)) a.movlw(k(i));
    if (keep_w) w = k(i);
    a.op(s.inst, f, DEST_F);
  }
};

}  // namespace

void act_incdec_long(pcodell_t *p, int n, int inst, int acc, int value) {
  act_t a(p);
  const attrib_t &x = a.x();
  const bool wide = n == 4;
  bytes_t u{a, inst == INST_DECF, wide ? 1 : static_cast<int32_t>(p->data.expr.step), wide};
  a.join(x);
  const loc_t v = mem(x), indf0 = reg(INDF0sym), postinc0 = reg(POSTINC0sym), tablat = reg(TABLATsym);
  const loc_t r = mem(a.r());
  // A far pointer result (three bytes) read back through TBLPTR itself: its bytes wait in
  // PRODL, PRODH and INDF1 until the last byte has been written back.
  const bool hold = acc == ACC_TBLPTR && r.sym == TBLPTRLsym && n == 3;
  const loc_t held[] = {reg(PRODLsym), reg(PRODLsym) + 1, reg(INDF1sym)};
  auto copy_to = [&](int i) { return hold ? held[i] : r + i; };
  if (acc == ACC_RAM8 || acc == ACC_RAM16) {
    if (acc == ACC_RAM16) a.banksel(v);
    if (value == LONG_OLD && wide) a.emit(ovzkMovFFX(n, v.sym, v.off, r.sym, r.off, a.line, a.file));
    for (int i = 0; i < n; ++i) {
      if (value == LONG_OLD && !wide) a.movff(v + i, r + i);
      u.update(i, v + i);
    }
  } else if (acc == ACC_FSR0) {
    for (int i = 0; i < n; ++i) {
      // The 32-bit copies leave FSR0 on the last byte.
      const loc_t step = wide && i == n - 1 && value != LONG_UPDATE ? indf0 : postinc0;
      if (value == LONG_UPDATE) {
        if (u.skips(i)) a.movf(postinc0, DEST_F);
        u.update(i, postinc0);
      } else if (value == LONG_NEW) {
        u.update(i, indf0);
        a.movff(step, r + i);
      } else if (u.skips(i)) {
        a.movff(postinc0, r + i);
      } else {
        a.movff(indf0, r + i);
        u.update(i, step);
        if (wide && i == 0) {  // the carry bytes' 0 loaded at once
          a.movlw(0);
          u.w = 0;
        }
      }
    }
  } else {
    for (int i = 0; i < n; ++i) {
      if (u.skips(i)) {
        a.tblrd_postinc();
        if (value != LONG_UPDATE) a.movff(tablat, copy_to(i));
        continue;
      }
      a.tblrd();
      if (value == LONG_OLD) a.movff(tablat, copy_to(i));
      u.update(i, tablat);
      if (value == LONG_NEW && !wide) a.movff(tablat, copy_to(i));
      // The 32-bit forms leave TBLPTR on the last byte.
      if (wide && i == n - 1)
        a.tblwt();
      else
        a.tblwt_postinc();
      if (value == LONG_NEW && wide) a.movff(tablat, copy_to(i));
    }
    if (hold)
      for (int i = 0; i < n; ++i) a.movff(held[i], r + i);
  }
  a.done();
  if (value != LONG_AT) return;
  attrib_t &res = a.r();
  res.sym = x.sym;
  res.offset = x.offset;
}
