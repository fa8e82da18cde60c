#include "selector/float_actions.h"

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;
constexpr int kFloatBytes = 4;
constexpr int kOne[kFloatBytes] = {0x00, 0x00, 0x80, 0x3F};  // 1.0, low byte first

loc_t s_push() { return reg(POSTINC1sym); }
loc_t s_pop() { return reg(POSTDEC1sym); }
// Frame slot k+i: offsets wrap within the byte the indexed forms take.
loc_t s_slot(const attrib_t &v, int i) { return {nullptr, (v.offset + i) & 0xFF}; }

void s_call(act_t &a, sym_t *routine) { a.emit(ovzkCallKorlixvzk(routine, a.line, a.file)); }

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
      a.movf(s_slot(v, i), W);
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

void s_push_value(act_t &a, int acc, const attrib_t &v) {
  for (int i = 0; i < kFloatBytes; ++i) {
    const bool last = i == kFloatBytes - 1;
    switch (acc) {
      case ACC_RAM8:
      case ACC_RAM16:
        a.movff(mem(v) + i, s_push());
        break;
      case ACC_STK:
        a.movsf(s_slot(v, i), s_push());
        break;
      case ACC_FSR0:
        a.movff(reg(last ? INDF0sym : POSTINC0sym), s_push());
        break;
      case ACC_TBLPTR:
        (last ? a.tblrd() : a.tblrd_postinc()).movff(reg(TABLATsym), s_push());
        break;
      default:
        VRC_ASSERT(0);
    }
  }
}

// The result back into v, high byte first, FSR1 ending where the first operand began and FSR0
// or TBLPTR back on v's low byte.
void s_pop_value(act_t &a, int acc, const attrib_t &v) {
  a.movf(s_pop(), F);
  for (int i = kFloatBytes - 1; i >= 0; --i) {
    const loc_t top = reg(i == 0 ? INDF1sym : POSTDEC1sym);
    switch (acc) {
      case ACC_RAM8:
      case ACC_RAM16:
        a.movff(top, mem(v) + i);
        break;
      case ACC_STK:
        a.movf(top, W).movwf(s_slot(v, i));
        break;
      case ACC_FSR0:
        a.movff(top, reg(i == 0 ? INDF0sym : POSTDEC0sym));
        break;
      case ACC_TBLPTR:
        a.movff(top, reg(TABLATsym));
        if (i == 0)
          a.tblwt();
        else
          a.tblwt_postdec();
        break;
      default:
        VRC_ASSERT(0);
    }
  }
}

// A variable in memory or a frame slot: the record names it afterwards. Through a pointer the
// pointer is back on the low byte and the class says the rest.
void s_name_variable(act_t &a, int acc, const attrib_t &v) {
  if (acc == ACC_FSR0 || acc == ACC_TBLPTR) return;
  a.r().sym = v.sym;
  a.r().offset = v.offset;
}

}  // namespace

void act_float_unary(pcodell_t *p, sym_t *routine) {
  act_t a(p);
  a.join(a.x());
  s_call(a, routine);
  a.done();
}

void act_float_binary(pcodell_t *p, sym_t *routine) {
  act_t a(p);
  a.join(a.y()).join(a.x());
  s_call(a, routine);
  a.done();
}

void post_float_test(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  for (int i = 0; i < kFloatBytes; ++i) a.movlw(0).movwf(s_push());
  s_call(a, __eqFPsym);
  a.inst(ivzk_XORLW(1));
  a.done();
}

void act_float_compound(pcodell_t *p, int acc, sym_t *routine) {
  act_t a(p);
  const attrib_t &v = a.x();
  // A pointer is loaded after the right operand is computed, which could move it.
  if (acc == ACC_FSR0 || acc == ACC_TBLPTR)
    a.join(a.y()).join(v);
  else
    a.join(v).join(a.y());
  s_name_variable(a, acc, v);
  s_push_value(a, acc, v);
  s_call(a, routine);
  s_pop_value(a, acc, v);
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
      s_push_value(a, acc, v);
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
    if (form == FLOAT_PRE) s_name_variable(a, acc, v);
    s_push_one(a);
    s_push_value(a, acc, v);
  }
  s_call(a, routine);
  s_pop_value(a, acc, v);
  a.done();
}
