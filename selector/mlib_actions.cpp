#include "selector/mlib_actions.h"

#include <algorithm>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "selector/action.h"
#include "selector/compound_bits_actions.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

loc_t s_push() { return reg(POSTINC1sym); }
loc_t s_top() { return reg(INDF1sym); }
bool s_through_pointer(int acc) { return acc == ACC_FSR0 || acc == ACC_TBLPTR; }

// A pointer is loaded after the right operand is computed, which could move it.
void s_join_operands(act_t &a, int acc) {
  if (s_through_pointer(acc))
    a.join(a.y()).join(a.x());
  else
    a.join(a.x()).join(a.y());
}

}  // namespace

void lib_call(act_t &a, sym_t *routine) { a.emit(ovzkCallKorlixvzk(routine, a.line, a.file)); }

void lib_push(act_t &a, int acc, const attrib_t &v, int n) {
  for (int i = 0; i < n; ++i) {
    const bool last = i == n - 1;
    switch (acc) {
      case ACC_RAM8:
      case ACC_RAM16:
        a.movff(mem(v) + i, s_push());
        break;
      case ACC_STK:
        a.movsf(slot_byte(v, i), s_push());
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

void lib_pop(act_t &a, int acc, const attrib_t &v, int n) {
  // FSR1 steps from the free byte onto the result's high byte.
  if (n == 1)
    a.subfsr(1, 1);
  else
    a.movf(reg(POSTDEC1sym), F);
  for (int i = n - 1; i >= 0; --i) {
    const loc_t top = i == 0 ? s_top() : reg(POSTDEC1sym);
    switch (acc) {
      case ACC_RAM8:
      case ACC_RAM16:
        a.movff(top, mem(v) + i);
        break;
      case ACC_STK:
        a.movf(top, W).movwf(slot_byte(v, i));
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

namespace {

// The bytes a routine takes from the stack and leaves there.
struct lib_shape_t {
  sym_t **routine;
  int in, out;
};

const lib_shape_t kShapes[] = {
    {&__mul16sym, 2, 2},     {&__mul24sym, 3, 3},     {&__mul32sym, 4, 4},     {&__div08usym, 1, 1},
    {&__div08ssym, 1, 1},    {&__mod08usym, 1, 1},    {&__mod08ssym, 1, 1},    {&__div16usym, 2, 2},
    {&__div16ssym, 2, 2},    {&__mod16usym, 2, 2},    {&__mod16ssym, 2, 2},    {&__div24usym, 3, 3},
    {&__div24ssym, 3, 3},    {&__mod24usym, 3, 3},    {&__mod24ssym, 3, 3},    {&__div32usym, 4, 4},
    {&__div32ssym, 4, 4},    {&__mod32usym, 4, 4},    {&__mod32ssym, 4, 4},    {&__addFPsym, 4, 4},
    {&__subFPsym, 4, 4},     {&__mulFPsym, 4, 4},     {&__divFPsym, 4, 4},     {&__ltFPsym, 4, 0},
    {&__gtFPsym, 4, 0},      {&__eqFPsym, 4, 0},      {&__castFP08sym, 4, 1},  {&__castFP16sym, 4, 2},
    {&__castFP24sym, 4, 3},  {&__castFP32sym, 4, 4},  {&__cast08sFPsym, 1, 4}, {&__cast16sFPsym, 2, 4},
    {&__cast24sFPsym, 3, 4}, {&__cast32sFPsym, 4, 4}, {&__cast08uFPsym, 1, 4}, {&__cast16uFPsym, 2, 4},
    {&__cast24uFPsym, 3, 4}, {&__cast32uFPsym, 4, 4},
};

// None for a routine that works elsewhere than on the stack.
lib_shape_t s_shape(const sym_t *routine) {
  for (const lib_shape_t &s : kShapes)
    if (*s.routine == routine) return s;
  return {nullptr, 0, 0};
}

// Below this many bytes on the stack at once, operands go in the order of the calling sequence,
// right one first; a longer chain evaluates first the operand that needs more.
constexpr int32_t kStackOrderBound = 32;

bool s_commutes(const sym_t *routine) {
  return routine == __mul16sym || routine == __mul24sym || routine == __mul32sym || routine == __addFPsym ||
         routine == __mulFPsym || routine == __eqFPsym;
}

// The left operand pushed again over the two operands, so that the routine finds it on top of
// the right one: n bytes from 2n below the top.
void s_push_left_again(act_t &a, int n) {
  for (int i = 0; i < n; ++i) a.movlw(-2 * n & 0xFF).movf(reg(PLUSW1sym), W).movwf(s_push());
}

// The result, on top of the left operand's first copy, moved down over it from its high byte,
// with FSR1 on the byte it copies: an interrupt pushes from FSR1 + 1, so no byte still to be
// copied lies where it writes. W holds -n throughout.
void s_drop_left_copy(act_t &a, int n) {
  a.movf(reg(POSTDEC1sym), F).movlw(-n & 0xFF);
  for (int i = n - 1; i >= 0; --i) {
    a.movff(s_top(), reg(PLUSW1sym));
    if (i > 0) a.movf(reg(POSTDEC1sym), F);
  }
}

}  // namespace

void act_lib_binary(pcodell_t *p, sym_t *routine) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  const int n = s_shape(routine).in;
  const int32_t need_x = std::max(x.stack_need, n), need_y = std::max(y.stack_need, n);
  const int32_t right_first = std::max(need_y, n + need_x);
  const bool swaps = routine == __ltFPsym || routine == __gtFPsym;
  const bool pushes_again = !swaps && !s_commutes(routine);
  const int32_t left_first = std::max({need_x, n + need_y, pushes_again ? 3 * n : 0});
  if (n == 0 || right_first <= kStackOrderBound || left_first >= right_first) {
    a.join(y).join(x);
    lib_call(a, routine);
    a.r().stack_need = right_first;
  } else {
    // The left operand lies under the right one: a routine that commutes takes them as they
    // are, a comparison is turned round, and the others find the left one pushed again.
    a.join(x).join(y);
    if (swaps) routine = routine == __ltFPsym ? __gtFPsym : __ltFPsym;
    if (pushes_again) s_push_left_again(a, n);
    lib_call(a, routine);
    if (pushes_again) s_drop_left_copy(a, n);
    a.r().stack_need = left_first;
  }
  a.done();
}

void act_lib_unary(pcodell_t *p, sym_t *routine) {
  act_t a(p);
  a.join(a.x());
  lib_call(a, routine);
  const lib_shape_t s = s_shape(routine);
  a.r().stack_need = std::max({a.x().stack_need, s.in, s.out});
  a.done();
}

void act_lib_discard(pcodell_t *p, int n) {
  act_t a(p);
  a.join(a.x()).subfsr(1, n);
  a.done();
}

void post_lib_wreg(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).subfsr(1, 1).movf(s_top(), W);
  a.done();
}

void act_lib_result(pcodell_t *p, int acc, int n) {
  act_t a(p);
  a.join(a.x());
  lib_pop(a, acc, a.r(), n);
  a.done();
}

void act_lib_compound(pcodell_t *p, int acc, int n, sym_t *routine) {
  act_t a(p);
  const attrib_t &v = a.x();
  s_join_operands(a, acc);
  name_in_place(a.r(), acc, v);
  lib_push(a, acc, v, n);
  lib_call(a, routine);
  lib_pop(a, acc, v, n);
  a.done();
}

void act_lib_bitfield(pcodell_t *p, int acc, sym_t *routine, bool is_signed) {
  act_t a(p);
  const attrib_t &v = a.x();
  s_join_operands(a, acc);
  attrib_t &r = a.r();
  if (!s_through_pointer(acc)) {
    r.sym = v.sym;
    r.offset = v.offset;
  }
  r.bit_pos = v.bit_pos;
  r.bit_width = v.bit_width;
  r.bit_signed = v.bit_signed;
  const bitfield_t f{v.bit_pos, v.bit_width, is_signed};
  const int placed = (((1 << f.width) - 1) << f.pos) & 0xFF;
  // One bank selection or table read serves the reads and writes on both sides of the call:
  // the routines keep BSR, TABLAT and the pointers.
  a.fetch(acc, v);
  const loc_t b = act_t::byte_of(acc, v);
  bitfield_extract(a, b, f);
  a.movwf(s_push());
  lib_call(a, routine);
  a.subfsr(1, 1);
  for (int i = 0; i < f.pos; ++i) a.op(INST_RLNCF, s_top(), F);
  a.movlw(placed).op(INST_ANDWF, s_top(), F);
  a.movlw(0xFF - placed).op(INST_ANDWF, b, F);
  a.movf(s_top(), W).op(INST_IORWF, b, F);
  if (acc == ACC_TBLPTR) a.tblwt();
  a.done();
}
