#include "nonextended/float_actions.h"

#include "codegen/genvzk-float.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/float.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int kBytes = 4;
constexpr uint32_t kOne = 0x3F800000;  // 1.0

loc_t A(int i) { return reg(AARGB2sym) + i; }
loc_t B(int i) { return reg(BARGB2sym) + i; }

void s_copy(act_t &a, loc_t from, loc_t to) {
  for (int i = 0; i < kBytes; ++i) a.movff(from + i, to + i);
}
void s_call(act_t &a, sym_t *routine) { a.emit(ovzkCallKorlixvzk(routine, a.line, a.file)); }
void s_literal_b(act_t &a, uint32_t bits) { a.emit(ovzkMovLiteralFloat(BARGB2sym, 0, 0, bits, a.line, a.file)); }
// W steps to the next byte of a slot that PLUSW2 reaches, except before the first (step 0).
act_t &s_step_w(act_t &a, bool up, int step) {
  return step == 0 ? a : a.op(up ? INST_INCF : INST_DECF, reg(WREGsym), W);
}

}  // namespace

void act_float_lib(pcodell_t *p, sym_t *routine, int a_src, int b_src, int end) {
  act_t a(p);
  // The operand already in a register is joined last; a test has no kid 1.
  if (b_src == FB_ZERO) {
    a.join(a.x());
  } else if (a_src == FA_REG) {
    a.join(a.y()).join(a.x());
  } else if (b_src == FB_REG && join_first_by_temps(a.x(), a.y(), 0) == 1) {
    // The right operand needs more temporaries: worked out first, it waits in one of four
    // bytes while the left one is, which may use B itself.
    attrib_t wait{};
    sAllocTempStorage(&wait, kBytes);
    a.join(a.y());
    s_copy(a, B(0), mem(wait));
    a.join(a.x());
    s_copy(a, mem(wait), B(0));
  } else {
    a.join(a.x()).join(a.y());
  }
  if (b_src == FB_ZERO) s_literal_b(a, 0);
  if (a_src == FA_VAR) s_copy(a, mem(a.x()), A(0));
  if (b_src == FB_SLOT) {
    for (int i = 0; i < kBytes; ++i) a.movff(a.stkw(a.y().offset + i), B(i));
  } else if (b_src == FB_SLOT0) {
    for (int i = 0; i < kBytes; ++i) a.movff(reg(i < kBytes - 1 ? POSTINC2sym : POSTDEC2sym), B(i));
    a.stk0_home(kBytes);
  }
  s_call(a, routine);
  if (end == FE_DEST) s_copy(a, A(0), mem(a.r()));
  if (end == FE_TEST) a.xorlw(1);
  a.done();
}

namespace {

// The float kid 0 names into A+0 .. A+3.
void s_bump_load(act_t &a, int kind, const attrib_t &v) {
  switch (kind) {
    case FS_VAR:
      s_copy(a, mem(v), A(0));
      return;
    case FS_SLOT0_F:
      a.movff(reg(FSR2Lsym), reg(FSR0Lsym)).movff(reg(FSR2Lsym) + 1, reg(FSR0Lsym) + 1);
      [[fallthrough]];
    case FS_FSR0:
      for (int i = 0; i < kBytes; ++i) a.movff(reg(i < kBytes - 1 ? POSTINC0sym : INDF0sym), A(i));
      return;
    case FS_SLOT_UP:
      for (int i = 0; i < kBytes; ++i) a.movlw((v.offset + i) & 0xFF).movff(reg(PLUSW2sym), A(i));
      return;
    case FS_SLOT:
      a.movlw(v.offset & 0xFF);
      for (int i = 0; i < kBytes; ++i) s_step_w(a, true, i).movff(reg(PLUSW2sym), A(i));
      return;
    case FS_SLOT0:
      a.movff(reg(POSTINC2sym), A(0)).movff(reg(POSTDEC2sym), A(1)).movlw(2).movff(reg(PLUSW2sym), A(2));
      s_step_w(a, true, 1).movff(reg(PLUSW2sym), A(3));
      return;
  }
}

// A+0 .. A+3 back into the float (a statement or a pre form); FSR0 ends on byte 0, one below it
// after a pre form.
void s_bump_store(act_t &a, int kind, const attrib_t &v, bool pre) {
  switch (kind) {
    case FS_VAR:
      s_copy(a, A(0), mem(v));
      return;
    case FS_FSR0:
    case FS_SLOT0_F:
      for (int i = kBytes - 1; i >= 0; --i) a.movff(A(i), reg(i > 0 || pre ? POSTDEC0sym : INDF0sym));
      return;
    case FS_SLOT_UP:
      a.movlw((v.offset + kBytes - 1) & 0xFF);
      for (int i = kBytes - 1; i >= 0; --i) s_step_w(a, false, kBytes - 1 - i).movff(A(i), reg(PLUSW2sym));
      return;
    case FS_SLOT:
      a.movlw(v.offset & 0xFF);
      for (int i = 0; i < kBytes; ++i) s_step_w(a, true, i).movff(A(i), reg(PLUSW2sym));
      return;
    case FS_SLOT0:
      a.movff(A(0), reg(POSTINC2sym)).movff(A(1), reg(POSTDEC2sym)).movlw(2).movff(A(2), reg(PLUSW2sym));
      s_step_w(a, true, 1).movff(A(3), reg(PLUSW2sym));
      return;
  }
}

// The old value, still in the float, into d; then the new one from A into the float.
void s_bump_old_then_store(act_t &a, int kind, const attrib_t &v, loc_t d) {
  switch (kind) {
    case FS_VAR:
      s_copy(a, mem(v), d);
      s_copy(a, A(0), mem(v));
      return;
    case FS_FSR0:
      // FSR0 is on byte 3: down for the old value, up again for the new one.
      for (int i = kBytes - 1; i >= 0; --i) a.movff(reg(i > 0 ? POSTDEC0sym : INDF0sym), d + i);
      for (int i = 0; i < kBytes; ++i) a.movff(A(i), reg(i < kBytes - 1 ? POSTINC0sym : INDF0sym));
      return;
    default: {
      // A slot: W walks down from its top byte and back up from its first.
      const int k = kind == FS_SLOT0 ? 0 : v.offset;
      a.movlw((k + kBytes - 1) & 0xFF);
      for (int i = kBytes - 1; i >= 0; --i) s_step_w(a, false, kBytes - 1 - i).movff(reg(PLUSW2sym), d + i);
      for (int i = 0; i < kBytes; ++i) s_step_w(a, true, i).movff(A(i), reg(PLUSW2sym));
      return;
    }
  }
}

// The same when the destination is A itself: B, free after the call, holds one of the values.
void s_bump_old_into_a(act_t &a, int kind, const attrib_t &v) {
  switch (kind) {
    case FS_VAR:
      s_copy(a, mem(v), B(0));
      s_copy(a, A(0), mem(v));
      s_copy(a, B(0), A(0));
      return;
    case FS_FSR0:
      s_copy(a, A(0), B(0));
      for (int i = kBytes - 1; i >= 0; --i) a.movff(reg(i > 0 ? POSTDEC0sym : INDF0sym), A(i));
      for (int i = 0; i < kBytes; ++i) a.movff(B(i), reg(i < kBytes - 1 ? POSTINC0sym : INDF0sym));
      return;
    default: {
      const int k = kind == FS_SLOT0 ? 0 : v.offset;
      a.movlw((k + kBytes - 1) & 0xFF);
      for (int i = kBytes - 1; i >= 0; --i)
        s_step_w(a, false, kBytes - 1 - i).movff(reg(PLUSW2sym), B(i)).movff(A(i), reg(PLUSW2sym));
      s_copy(a, B(0), A(0));
      return;
    }
  }
}

}  // namespace

void act_float_bump(pcodell_t *p, int kind, sym_t *routine, int form) {
  act_t a(p);
  const attrib_t &v = a.x();
  a.join(v);
  const attrib_t d = a.r();
  if (form == FSTEP_POST && kind == FS_FSR0) a.banksel(mem(d));
  s_bump_load(a, kind, v);
  s_literal_b(a, kOne);
  s_call(a, routine);
  if (form != FSTEP_POST)
    s_bump_store(a, kind, v, form == FSTEP_PRE);
  else if (d.sym == AARGB2sym)
    s_bump_old_into_a(a, kind, v);
  else
    s_bump_old_then_store(a, kind, v, mem(d));
  a.done();
}

void act_float_rom_bump(pcodell_t *p, bool inc, bool post) {
  act_t a(p);
  a.join(a.x());
  const attrib_t &d = a.r();
  if (post)
    a.emit(inc ? ovzkPstIncROMFloat(d.sym, d.offset, a.line, a.file)
               : ovzkPstDecROMFloat(d.sym, d.offset, a.line, a.file));
  else
    a.emit(inc ? ovzkPreIncROMFloat(a.line, a.file) : ovzkPreDecROMFloat(a.line, a.file));
  a.done();
}

namespace {

// Byte k of the float in program memory into A+k: TBLRD*+, TBLRD* for the top byte.
void s_read_rom(act_t &a, int k) {
  (k < kBytes - 1 ? a.tblrd_postinc() : a.tblrd()).movff(reg(TABLATsym), A(k));
}

// Byte k of the constant's pattern into B+k; W still holds an equal byte before it.
void s_constant_byte(act_t &a, uint32_t bits, int k) {
  const int b = (bits >> (8 * k)) & 0xFF;
  if (k == 0 || b != static_cast<int>((bits >> (8 * (k - 1))) & 0xFF)) a.movlw(b);
  a.movwf(B(k));
}

}  // namespace

void act_float_compound(pcodell_t *p, int kind, sym_t *routine) {
  act_t a(p);
  if (kind == FC_VAR) {
    a.join(a.x()).join(a.y());
    const attrib_t v = a.x();
    s_copy(a, mem(v), A(0));
    s_call(a, routine);
    s_copy(a, A(0), mem(v));
    attrib_t &r = a.r();
    r.sym = v.sym;
    r.offset = v.offset;
    a.done();
    return;
  }
  if (kind == FC_ROM_CONST)
    a.join(a.x());
  else
    a.join(a.y()).join(a.x());  // the pointer's code last
  if (kind == FC_FSR0) {
    for (int i = 0; i < kBytes; ++i) a.movff(reg(i < kBytes - 1 ? POSTINC0sym : INDF0sym), A(i));
    s_copy(a, mem(a.y()), B(0));
    s_call(a, routine);
    for (int i = kBytes - 1; i >= 0; --i) a.movff(A(i), reg(i > 0 ? POSTDEC0sym : INDF0sym));
    a.done();
    return;
  }
  const bool divide = routine == FPD32sym, save = routine != FPM32sym;
  const uint32_t bits = kind == FC_ROM_CONST ? get_float_representation(p->right->data.expr.cnst.value.word) : 0;
  auto load_b = [&](int k) {
    if (kind == FC_ROM_CONST)
      s_constant_byte(a, bits, k);
    else
      a.movff(mem(a.y()) + k, B(k));
  };
  if (!divide) {
    // Byte by byte: the constant's byte before the read, a variable's after it.
    for (int k = 0; k < kBytes; ++k) {
      if (kind == FC_ROM_CONST) load_b(k);
      s_read_rom(a, k);
      if (kind == FC_ROM_VAR) load_b(k);
    }
  } else {
    if (kind == FC_ROM_CONST)
      for (int k = 0; k < kBytes; ++k) load_b(k);
    for (int k = 0; k < kBytes; ++k) s_read_rom(a, k);
    if (kind == FC_ROM_VAR)
      for (int k = 0; k < kBytes; ++k) load_b(k);
  }
  const loc_t tblptr = reg(TBLPTRLsym), push = reg(POSTINC1sym), pop = reg(POSTDEC1sym);
  if (save)
    for (int i = 0; i < 3; ++i) a.movff(tblptr + i, push);
  s_call(a, routine);
  if (save) {
    a.movf(pop, DEST_F);
    a.movff(pop, tblptr + 2).movff(pop, tblptr + 1).movff(reg(INDF1sym), tblptr);
  }
  for (int k = kBytes - 1; k >= 0; --k) {
    a.movff(A(k), reg(TABLATsym));
    k > 0 ? a.tblwt_postdec() : a.tblwt();
  }
  a.done();
}
