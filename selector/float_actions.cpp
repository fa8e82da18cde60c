#include "selector/float_actions.h"

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "selector/action.h"
#include "selector/mlib_actions.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int kFloatBytes = 4;
constexpr int kOne[kFloatBytes] = {0x00, 0x00, 0x80, 0x3F};  // 1.0, low byte first

loc_t s_push() { return reg(POSTINC1sym); }

// The constants go through W even where CLRF would do: the sequence is the routines' own.
void s_push_one(act_t &a) {
  for (int b : kOne) a.movlw(b).movwf(s_push());
}

// Byte i of v into W while the bytes are walked up from the low one: FSR0 and TBLPTR step
// after every byte but the last, so that they end on the high byte.
void s_read_byte_w(act_t &a, int acc, const attrib_t &v, int i) {
  const bool last = i == kFloatBytes - 1;
  switch (acc) {
    case ACC_RAM8:
    case ACC_RAM16:
      a.movf(mem(v) + i, W);
      break;
    case ACC_STK:
      a.movf(slot_byte(v, i), W);
      break;
    case ACC_FSR0:
      a.movf(reg(last ? INDF0sym : POSTINC0sym), W);
      break;
    case ACC_TBLPTR:
      (last ? a.tblrd() : a.tblrd_postinc()).movf(reg(TABLATsym), W);
      break;
    default:
      VRC_ASSERT(0);
  }
}

}  // namespace

void post_float_test(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  for (int i = 0; i < kFloatBytes; ++i) a.movlw(0).movwf(s_push());
  lib_call(a, __eqFPsym);
  a.inst(ivzk_XORLW(1));
  a.done();
}

void act_float_step(pcodell_t *p, int acc, sym_t *routine, int form) {
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v);
  if (form == FLOAT_POST_VALUE) {
    const attrib_t d = a.r();
    if (acc == ACC_RAM16) {
      for (int i = 0; i < kFloatBytes; ++i) a.movff(mem(v) + i, mem(d) + i);
      s_push_one(a);
      lib_push(a, acc, v, kFloatBytes);
    } else {
      // Each old byte goes to the stack and to d on its way through W.
      a.banksel(mem(d));
      s_push_one(a);
      for (int i = 0; i < kFloatBytes; ++i) {
        s_read_byte_w(a, acc, v, i);
        a.movwf(s_push()).movwf(mem(d) + i);
      }
    }
  } else {
    if (form == FLOAT_PRE) name_in_place(a.r(), acc, v);
    s_push_one(a);
    lib_push(a, acc, v, kFloatBytes);
  }
  lib_call(a, routine);
  lib_pop(a, acc, v, kFloatBytes);
  a.done();
}
