#include "codegen/genvzk-switch.h"

#include "codegen/genvzk-16.h"
#include "codegen/genvzk-24.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "translate/trnlayer_stmt.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

ovzk_f_t at(sym_t *sym, int off = 0) { return ovzk_at(sym, off); }

// Z := (the n bytes at FSR0 == value); FSR0 does not move, the bytes above 0 are reached
// through PLUSW0.
ocode_t *s_equal_at_fsr0(int n, int32_t value, long line, const char *file) {
  ovzk_asm_t a(line, file);
  sym_t *differ = sym_temp_label(line, file);
  for (int i = 0; i < n; ++i) {
    const int k = (value >> (8 * i)) & 0xFF;
    if (i == 0) {
      a.movf(at(INDF0sym), W);
    } else {
      a.movlw(i);
      a.movf(at(PLUSW0sym), W);
    }
    if (k != 0) a.xorlw(k);
    if (i < n - 1) a.bnz(differ);
  }
  a.label(differ);
  return a.head;
}

// Z := (the n bytes at TBLPTR == value): the differences are gathered in INDF1 so that every
// byte is read and TBLPTR can step back to byte 0 (table reads leave the flags alone).
ocode_t *s_equal_in_rom(int n, int32_t value, long line, const char *file) {
  ovzk_asm_t a(line, file);
  const ovzk_f_t tablat = at(TABLATsym), indf1 = at(INDF1sym);
  for (int i = 0; i < n; ++i) {
    const int k = (value >> (8 * i)) & 0xFF;
    a.tblrd_postinc();
    a.movf(tablat, W);
    if (k != 0) a.xorlw(k);
    if (i == 0)
      a.movwf(indf1);
    else
      a.iorwf(indf1, F);
  }
  for (int i = 0; i < n; ++i) a.tblrd_postdec();
  return a.head;
}

ocode_t *s_switch(int n, sym_t *sym, int off, int banked, const switch_t *sw, long line, const char *file) {
  ovzk_asm_t a(line, file);
  if (sym == nullptr || sym == INDF0sym || sym == &TBLPTRDEREFsym) banked = 0;
  for (const case_item_t *c = sw->cases; c != nullptr; c = c->next) {
    if (sym == INDF0sym)
      a.add(s_equal_at_fsr0(n, c->value, line, file));
    else if (sym == &TBLPTRDEREFsym)
      a.add(s_equal_in_rom(n, c->value, line, file));
    else if (n == 2)
      a.add(ovzkEqual16_Gconst(sym, off, banked, INT_CONST, c->value, 0, line, file));
    else
      a.add(ovzkEqual_Gconst(n, sym, off, banked, INT_CONST, c->value, 0, line, file));
    a.add(objBZSymbol(c->lbl, line, file));
  }
  a.add(objBranchSymbol(sw->default_lbl != nullptr ? sw->default_lbl : sw->exit_lbl, line, file));
  return a.head;
}

}  // namespace

ocode_t *ovzkSwitch16(sym_t *sym, int off, int banked, const switch_t *sw, long line, const char *file) {
  return s_switch(2, sym, off, banked, sw, line, file);
}

ocode_t *ovzkSwitch24(sym_t *sym, int off, int banked, const switch_t *sw, long line, const char *file) {
  return s_switch(3, sym, off, banked, sw, line, file);
}

ocode_t *ovzkSwitch32(sym_t *sym, int off, int banked, const switch_t *sw, long line, const char *file) {
  return s_switch(4, sym, off, banked, sw, line, file);
}
