// 16-bit subtraction of operands in memory (see subtract16_actions.h).
#include "selector/subtract16_actions.h"

#include "selector/action.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

bool through_pointer(int k) { return k == ACC_FSR0 || k == ACC_TBLPTR; }
// Registers that other code overwrites are loaded last, right before they are used; a slot
// reached through FSR2 and W comes after a location too.
bool joined_last(int k) { return through_pointer(k) || k == ACC_PAIR || k == ACC_STK0 || k == ACC_STKW; }

// Byte i of an operand of kind k. A pointer operand is read here (from program memory into
// TABLAT first): its pointer moves up after the low byte, and after the high byte up again when
// `advance`, else back to where it started.
loc_t byte(act_t &a, int k, const attrib_t &rec, int i, bool advance) {
  const bool up = i == 0 || advance;
  switch (k) {
    case ACC_FSR0: return reg(up ? POSTINC0sym : POSTDEC0sym);
    case ACC_TBLPTR:
      up ? a.tblrd_postinc() : a.tblrd_postdec();
      return reg(TABLATsym);
    case ACC_STK: return slot(rec) + i;
    case ACC_STK0: return reg(i == 0 ? POSTINC2sym : POSTDEC2sym);  // FSR2 ends on the slot
    case ACC_STKW: return a.stkw(rec.offset + i);
  }
  return mem(rec) + i;
}

}  // namespace

void act_sub16(pcodell_t *p, int xk, int yk, int rk, unsigned flags) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y(), &r = a.r();
  if (joined_last(xk) && !joined_last(yk))
    a.join(y).join(x);
  else
    a.join(x).join(y);

  const loc_t xl = xk == ACC_STK ? slot(x) : mem(x);
  const loc_t rl = rk == ACC_STK ? slot(r) : mem(r);
  const bool advance = xk != ACC_STK && yk != ACC_STK && rk != ACC_STK;
  const bool in_place = (flags & SUB_IN_PLACE) != 0 && xl == rl;
  // A destination that is the pointer being read: the low byte waits until the last read, in
  // TABLAT beside FSR0, in PRODL beside TBLPTR (whose reads overwrite TABLAT).
  sym_t *hold = nullptr;
  const int pk = through_pointer(xk) ? xk : yk;
  if (rk != ACC_STK && pk == ACC_FSR0 && r.sym == FSR0Lsym) hold = TABLATsym;
  if (rk != ACC_STK && pk == ACC_TBLPTR && r.sym == TBLPTRLsym) hold = PRODLsym;

  // One banked location: its bank once, up front. Several: each access selects its own.
  const int banked = (xk == ACC_RAM16) + (yk == ACC_RAM16) + (rk == ACC_RAM16);
  if (banked == 1) a.banksel(xk == ACC_RAM16 ? mem(x) : yk == ACC_RAM16 ? mem(y) : rl);
  const bool each = banked >= 2;
  const bool bx = each && xk == ACC_RAM16, by = each && yk == ACC_RAM16, br = each && rk == ACC_RAM16;
  const bool early = (flags & SUB_BANKSEL_X_EARLY) != 0;

  for (int i = 0; i < 2; ++i) {
    if (i == 1 && (flags & (SUB_SWAP_HIGH | SUB_SWAP_HIGH_Y1)) != 0) {
      // x's bank is still selected from the low byte.
      a.movf(mem(x) + 1, W).banksel(mem(y) + ((flags & SUB_SWAP_HIGH_Y1) != 0 ? 1 : 0));
      a.op(INST_SUBFWB, mem(y) + 1, W);
    } else {
      if (bx && early && (i == 0 || !in_place)) a.banksel(mem(x));
      if (by) a.banksel(mem(y));
      a.movf(byte(a, yk, y, i, advance), W);
      if (hold != nullptr && i == 1 && through_pointer(yk)) a.movff(reg(hold), rl);
      if (bx && !early) {
        if (i == 0 || (flags & SUB_BANKSEL_X1) == 0)
          a.banksel(mem(x));
        else if (!in_place)
          a.banksel(mem(x) + 1);
      }
      a.op(i == 0 ? INST_SUBWF : INST_SUBWFB, byte(a, xk, x, i, advance), in_place ? F : W);
      if (hold != nullptr && i == 1 && through_pointer(xk)) a.movff(reg(hold), rl);
    }
    if (in_place) continue;
    if (hold != nullptr && i == 0) {
      a.movwf(reg(hold));
      continue;
    }
    if (br) a.banksel(rl);
    a.movwf(rl + i);
  }
  a.done();
}
