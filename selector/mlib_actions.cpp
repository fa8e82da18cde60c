#include "selector/mlib_actions.h"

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

void act_lib_binary(pcodell_t *p, sym_t *routine) {
  act_t a(p);
  a.join(a.y()).join(a.x());
  lib_call(a, routine);
  a.done();
}

void act_lib_unary(pcodell_t *p, sym_t *routine) {
  act_t a(p);
  a.join(a.x());
  lib_call(a, routine);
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
