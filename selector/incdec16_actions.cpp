#include "selector/incdec16_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"

namespace {

constexpr int F = DEST_F;

struct update_t {
  bool inc;
  int s0, s1;  // the step's low and high bytes
};

// Byte i of the update on f, the carry (or borrow) of the low byte taken into the high byte;
// `one`: the low byte in one INCF or DECF.
void s_step(act_t &a, const update_t &u, int i, loc_t f, bool one) {
  if (i == 0 && one) {
    a.op(u.inc ? INST_INCF : INST_DECF, f, F);
    return;
  }
  const int add = i == 0 ? INST_ADDWF : INST_ADDWFC, sub = i == 0 ? INST_SUBWF : INST_SUBWFB;
  a.movlw(i == 0 ? u.s0 : u.s1).op(u.inc ? add : sub, f, F);
}

}  // namespace

void act_incdec16(pcodell_t *p, int inst, int when, int acc, int dst) {
  const bool inc = inst == INST_INCF, pre = when == INCDEC16_PRE;
  act_t a(p);
  const attrib_t &x = a.x();
  attrib_t &r = a.r();
  const uint32_t step = static_cast<uint32_t>(p->data.expr.step);
  const update_t u{inc, static_cast<int>(step & 0xFF), static_cast<int>(step >> 8 & 0xFF)};
  const bool copy = dst == ACC_RAM8 || dst == ACC_RAM16 || dst == ACC_STK;
  const loc_t to = dst == ACC_STK ? slot(r) : mem(r);
  const loc_t prodl = reg(PRODLsym), prodh = reg(PRODHsym);
  a.join(x);
  if (acc == ACC_FSR0) {
    const bool into_fsr0 = dst == ACC_RAM16 && (r.sym == FSR0Lsym || r.sym == FSR0Hsym);
    const loc_t hold = into_fsr0 ? prodl : to;
    auto copy_out = [&] { a.move(reg(POSTINC0sym), hold).move(reg(POSTDEC0sym), into_fsr0 ? prodh : hold + 1); };
    if (copy && !pre) copy_out();
    s_step(a, u, 0, reg(POSTINC0sym), u.s0 == 1);
    s_step(a, u, 1, reg(copy && (pre || dst == ACC_STK) ? POSTDEC0sym : INDF0sym), false);
    if (copy && pre) copy_out();
    if (into_fsr0 && pre) a.movff(prodl, to).movff(prodh, to + 1);
    if (into_fsr0 && !pre) a.movff(prodl, reg(FSR0Lsym)).movff(prodh, reg(FSR0Hsym));
  } else if (acc == ACC_TBLPTR) {
    // Each byte is copied out of TABLAT; TBLPTR itself as destination is loaded last.
    const bool into_tblptr = dst == ACC_RAM16 && r.sym == TBLPTRLsym;
    const loc_t tablat = reg(TABLATsym), low = into_tblptr ? prodl : to;
    a.tblrd();
    if (copy && !pre) a.move(tablat, low);
    s_step(a, u, 0, tablat, step == 1);
    a.tblwt_postinc();
    if (copy && pre) a.move(tablat, low);
    a.tblrd();
    if (copy && !pre) a.move(tablat, into_tblptr ? prodh : to + 1);
    s_step(a, u, 1, tablat, false);
    a.tblwt();
    if (into_tblptr) a.movff(prodl, to);
    if (copy && pre) a.move(tablat, to + 1);
    if (into_tblptr && !pre) a.movff(prodh, to + 1);
  } else if (acc == ACC_STKW) {
    // A slot steps by 1 only, its high byte over a branch on the low byte's carry (borrow).
    const loc_t low = a.stkw(x.offset), high = reg(PLUSW2sym);
    const int step1 = inc ? INST_INCF : INST_DECF;
    if (copy && !pre) a.movff(low, to);
    a.op(step1, low, F);
    if (copy && pre) a.movff(low, to);
    a.movlw((x.offset + 1) & 0xFF);
    if (copy && !pre) a.movff(high, to + 1);
    inc ? a.bnc_ahead(2) : a.bc_ahead(2);
    a.op(step1, high, F);
    if (copy && pre) a.movff(high, to + 1);
  } else {
    const loc_t v = act_t::byte_of(acc, x);
    if (acc == ACC_RAM16) a.banksel(v);  // one for the whole action, the copies included
    // A slot copied onto itself needs no move.
    const bool moves = copy && !(acc == ACC_STK && dst == ACC_STK && v.off == to.off);
    if (moves && !pre) a.move(v, to).move(v + 1, to + 1);
    s_step(a, u, 0, v, u.s0 == 1);
    s_step(a, u, 1, v + 1, false);
    if (moves && pre) a.move(v, to).move(v + 1, to + 1);
  }
  a.done();
  if (dst != INCDEC16_AT) return;
  if (acc != ACC_STK) r.sym = x.sym;
  r.offset = x.offset;
}
