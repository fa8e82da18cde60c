/*
 * Emits the instructions for unsigned 16-bit less-than and greater-than, equality, and tests
 * against a literal, one byte at a time through W. Each act_ function joins its operands' code,
 * builds a cmp16_t over their kinds to append the sequence, and closes with a.done(). Within
 * cmp16_t, prologue runs first; prepare then emits what a byte access needs and at names its
 * location. Ordered comparisons answer in Carry, equality and the other tests in Z, except
 * T16_NEVER, which clears Carry. The low byte normally goes first, because the subtraction carries
 * a borrow upward and several kinds step a pointer.
 */
#include "selector/compare16_actions.h"

#include <initializer_list>
#include <string>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// Widened bytes count too: zx(ACC_RAM16) and sx(ACC_RAM16) keep ACC_RAM16 in their low eight bits.
bool banked(int acc) { return byte_kind(acc) == ACC_RAM16; }

// A kid whose value other code would destroy: joined right before the sequence.
bool joined_last(int acc) {
  switch (byte_kind(acc)) {
    case ACC_FSR0: case ACC_TBLPTR: case ACC_MARG: case ACC_PAIR: case ACC_W: case ACC_W_ZE: case ACC_W_C:
      return true;
  }
  return false;
}

}  // namespace

// ---- The 16-bit operand model -------------------------------------------------------------------

cmp16_t::cmp16_t(act_t &a, w16_t x, w16_t y, unsigned flags)
    : a(a), x(x), y(y), flags(flags), both_banked(banked(x.acc) && banked(y.acc)) {}

void cmp16_t::join(act_t &a, int k0, int k1, unsigned flags) {
  if (k1 < 0) {
    a.join(a.x());
    return;
  }
  if (flags & C16_KID1_FIRST) {
    a.join(a.y()).join(a.x());
    return;
  }
  const bool c_last = (flags & C16_GCNST_LAST) != 0;
  // Later tests override earlier ones. A kid in W beside one in RAM runs second, while two kids
  // that are both fragile, or both not, keep rule order. Two general constants also end in rule
  // order, with or without C16_GCNST_LAST.
  bool second_first = (joined_last(k0) && !joined_last(k1));
  if (!c_last && k1 == ACC_GCNST) second_first = true;
  if (!c_last && k0 == ACC_GCNST) second_first = false;
  if (c_last && k0 == ACC_GCNST) second_first = true;
  if (c_last && k1 == ACC_GCNST) second_first = false;
  if (second_first)
    a.join(a.y()).join(a.x());
  else
    a.join(a.x()).join(a.y());
}

void cmp16_t::prologue() {
  // With two banked operands no single bank serves both, so the choice is left to prepare at each
  // access.
  if (!both_banked && !(flags & C16_BANK_LATE)) {
    if (banked(x.acc)) prepare(x, 0);
    if (banked(y.acc)) prepare(y, 0);
  }
  // CLRF changes only Z, so Carry survives until the branch, and W keeps the low byte. A value of
  // 0x1A5 arrives as W = 0xA5 with Carry set and leaves PRODH = 1.
  for (const w16_t *o : {&x, &y}) {
    if (o->acc == ACC_W_C) {
      // The carry becomes the high byte before anything else touches it.
      a.clrf({PRODLsym, 1}).bnc_ahead(2).incf({PRODLsym, 1}, DEST_F);
    }
  }
  for (const w16_t *o : {&x, &y}) {
    if (!widened(o->acc)) continue;
    const int b = byte_kind(o->acc);
    if (b == ACC_MARG) a.subfsr(1, 1);
    if (b == ACC_TBLPTR && !(flags & C16_TBLRD_LATE)) a.tblrd();
    // W is needed for the loads that follow, so the byte moves to PRODL, where at finds it.
    if (b == ACC_W && !(flags & C16_W_KEPT)) a.movwf(reg(PRODLsym));
  }
  if (flags & C16_MARG_HI_FIRST) a.subfsr(1, 1);
}

// o must be the x or y member itself, not a copy, because the bank tracking compares addresses.
// For the pointer kinds a second call for the same byte would step the pointer again.
void cmp16_t::prepare(const w16_t &o, int i) {
  if (banked(o.acc)) {
    const int b = (flags & C16_BANK_BYTE) ? i : 0;
    // Without C16_BANK_BYTE b stays 0, so going from the low to the high byte of one operand emits
    // no second BANKSEL.
    if (bank != &o || bank_i != b) a.banksel({o.k->sym, o.k->offset + b});
    bank = &o;
    bank_i = b;
    return;
  }
  if (widened(o.acc)) {
    if (i == 0 && byte_kind(o.acc) == ACC_TBLPTR && (flags & C16_TBLRD_LATE)) {
      a.tblrd();
      flags &= ~C16_TBLRD_LATE;  // read once
    }
    return;
  }
  switch (o.acc) {
    case ACC_STK0:
      // The dummy read moves FSR2 up to the high byte. With the file as destination it leaves W
      // and Carry intact, so it may stand between a load and the subtraction.
      if (i == 1) a.movf(reg(POSTINC2sym), DEST_F);
      break;
    case ACC_STKW:
      // This overwrites W, so an operand with a nonzero index suits only steps that need nothing
      // in W beforehand, such as a load or COMF. The zero test has to match the one in at, which
      // picks INDF2 when no index was loaded.
      if (o.k->offset + i != 0) a.movlw((o.k->offset + i) & 0xFF);
      break;
    case ACC_TBLPTR:
      if (i == 0 && (flags & C16_TBL_BACK)) a.tblrd_postdec();
      if (i == 0) a.tblrd_postinc();
      else a.tblrd_postdec();
      break;
    case ACC_MARG:
      if (i == 1 && !(flags & C16_MARG_HI_FIRST)) a.subfsr(1, 1);
      break;
  }
}

// Some of these registers step their pointer when accessed, so a returned POSTINC0, POSTDEC0,
// POSTDEC1 or POSTDEC2 serves exactly one instruction.
loc_t cmp16_t::at(const w16_t &o, int i) const {
  if (widened(o.acc)) {
    switch (byte_kind(o.acc)) {
      case ACC_MARG: return reg(INDF1sym);
      case ACC_W: return reg(PRODLsym);
      case ACC_PAIR: return mem(*o.k);
    }
    return act_t::byte_of(byte_kind(o.acc), *o.k);
  }
  switch (o.acc) {
    case ACC_STK: return {nullptr, o.k->offset + i};
    case ACC_STK0: return reg(i == 0 ? INDF2sym : POSTDEC2sym);
    case ACC_STKW: return reg(o.k->offset + i == 0 ? INDF2sym : PLUSW2sym);
    case ACC_FSR0: return reg(i == 0 ? POSTINC0sym : POSTDEC0sym);
    case ACC_TBLPTR: return reg(TABLATsym);
    case ACC_MARG:
      if (flags & C16_MARG_HI_FIRST) return reg(i == 0 ? INDF1sym : POSTDEC1sym);
      return reg(i == 0 ? PLUSW1sym : POSTDEC1sym);
    case ACC_W_C: return {PRODLsym, 1};
  }
  return {o.k->sym, o.k->offset + i};
}

bool cmp16_t::in_w(const w16_t &o) const { return widened(o.acc) && byte_kind(o.acc) == ACC_W && (flags & C16_W_KEPT); }

// A sign-extended byte counts as well: its high byte exists only once load has made it in W.
bool cmp16_t::literal_hi(const w16_t &o) const {
  return widened(o.acc) || o.acc == ACC_GCNST || o.acc == ACC_CNST16 || o.acc == ACC_W_ZE;
}

// MOVLW, MOVF and the bit test leave Carry alone. hi_step relies on this, as it loads a byte
// between the two halves of the subtraction.
void cmp16_t::load(const w16_t &o, int i) {
  if (o.acc == ACC_GCNST) {
    const attrib_t &k = *o.k;
    a.emit((i == 0 ? ovzkLoadLiteralW : ovzkLoadLiteralHighW)(k.GCNST.type, ovzk_gconst_value(k.GCNST),
                                                             k.GCNST.offset, a.line, a.file));
  } else if (o.acc == ACC_CNST16) {
    a.movlw((o.cnst >> (8 * i)) & 0xFF);
  } else if (i == 1 && (o.acc & W16_SX)) {
    // The sign extension, from bit 7 of the byte (of the other operand's low byte when the
    // byte is W: on the path that gets here the two are equal).
    const w16_t &t = byte_kind(o.acc) == ACC_W && (flags & C16_W_KEPT) ? other(o) : o;
    // For 0x90 bit 7 is set, the branch falls through and W becomes 255; for 0x10 it jumps over
    // the second MOVLW and W stays 0.
    a.movlw(0).btfbc_ahead(at(t, 0), 7, banked(t.acc), 2).movlw(255);
  } else if (i == 1 && literal_hi(o)) {
    a.movlw(0);
  } else if (i == 0 && (o.acc == ACC_W_ZE || o.acc == ACC_W_C || in_w(o))) {
    // already in W
  } else if (i == 0 && o.acc == ACC_MARG && !(flags & C16_MARG_HI_FIRST)) {
    // Index -2 reaches the low byte under the high byte without moving FSR1. The index occupies W,
    // so this byte can be loaded but not combined with a value already there.
    a.movlw(0xFE).movf(reg(PLUSW1sym), W);
  } else {
    prepare(o, i);
    a.movf(at(o, i), W);
  }
}

void cmp16_t::use(int t, const w16_t &o, int i) {
  prepare(o, i);
  a.op(t, at(o, i), W);
}

int cmp16_t::lo_form() const {
  // The non-extended program subtracts from the literal in W instead.
  if (x.acc == ACC_GCNST) return VRC_NONEXTENDED ? L2 : L3;
  // These low bytes are in W or can only be brought there, so x has to be the loaded side.
  if (x.acc == ACC_MARG || x.acc == ACC_W_ZE || x.acc == ACC_W_C || x.acc == ACC_CNST16) return L2;
  return L1;
}

// H2 uses y's high byte as the file operand, so x and y may not both have a literal high byte.
int cmp16_t::hi_form() const {
  if (literal_hi(x) || x.acc == ACC_W_C) return H2;
  if (x.acc == ACC_MARG && (flags & C16_MARG_HI_LOAD) && !literal_hi(y)) return H2;
  return H1;
}

void cmp16_t::lo_step(int form) {
  if (form == L2) {
    load(x, 0);
    // SUBFWB also subtracts the inverse of Carry. Carry must be set for the low byte, or a stale
    // clear bit would take off one too many.
    a.bsf(reg(STATUSsym), 0);
    use(INST_SUBFWB, y, 0);
    return;
  }
  load(y, 0);
  if (form == L3) {
    const attrib_t &k = *x.k;
    a.emit(ovzkSubLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file));
  } else {
    use(INST_SUBWF, x, 0);
  }
}

void cmp16_t::hi_step(int form) {
  const w16_t &file = form == H1 ? x : y, &loaded = form == H1 ? y : x;
  const bool early = (flags & C16_HI_PREP_EARLY) != 0;
  if (early) prepare(file, 1);
  load(loaded, 1);
  // Normally this follows the load, which may have switched the bank to the other operand. The
  // instruction below is emitted directly rather than through use, which would prepare the byte a
  // second time.
  if (!early) prepare(file, 1);
  a.op(form == H1 ? INST_SUBWFB : INST_SUBFWB, at(file, 1), W);
}

// For x = 0x1234 and y = 0x1235 the low step 0x34 - 0x35 borrows and clears Carry, so the high
// step 0x12 - 0x12 - 1 borrows too and Carry ends clear. Equal values never borrow and leave it
// set.
void cmp16_t::subtract() {
  prologue();
  lo_step(lo_form());
  hi_step(hi_form());
}

// ---- Unsigned less-than and greater-than --------------------------------------------------------

void act_cmp16u(pcodell_t *p, bool gt, int acc_a, int acc_b, unsigned flags) {
  act_t a(p);
  // Kid records: a constant leaf has none.
  const int ka = acc_a == ACC_CNST16 ? -1 : 0;
  // When the left operand is the literal leaf, the right one is the only kid and has record 0.
  const int kb = acc_b == ACC_CNST16 ? -1 : (ka < 0 ? 0 : 1);
  const w16_t wa{acc_a, ka < 0 ? nullptr : &kid_attrib(ka), ka < 0 ? p->left->data.expr.cnst.value.int16 : 0};
  const w16_t wb{acc_b, kb < 0 ? nullptr : &kid_attrib(kb), kb < 0 ? p->right->data.expr.cnst.value.int16 : 0};
  if (acc_b == ACC_GCNST && acc_a == ACC_STK) ACT_ASSERT(wb.k->GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
  if (acc_a == ACC_GCNST && acc_b == ACC_STK) ACT_ASSERT(wa.k->GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");

  if (ka < 0) cmp16_t::join(a, acc_b, -1, flags);
  else if (kb < 0) cmp16_t::join(a, acc_a, -1, flags);
  else cmp16_t::join(a, acc_a, acc_b, flags);
  // a > b is b - a borrowing; a stacked first operand's high byte is loaded only for a < b.
  cmp16_t c(a, gt ? wb : wa, gt ? wa : wb, gt ? flags : flags | C16_MARG_HI_LOAD);
  c.subtract();
  a.done();
}

// ---- Equality -----------------------------------------------------------------------------------

void cmp16_t::xor_byte(int i) {
  const auto zero_hi = [](const w16_t &o) { return (o.acc & W16_ZX) || o.acc == ACC_W_ZE; };
  if (i == 1 && (zero_hi(x) || zero_hi(y))) {
    // XOR with 0 changes nothing, so a MOVF of the other high byte already sets Z correctly.
    load(zero_hi(x) ? y : x, 1);
    return;
  }
  // x's byte is the file operand unless it is a literal, in W or a sign extension.
  const bool x_no_file = x.acc == ACC_GCNST || x.acc == ACC_CNST16 ||
                         (i == 0 && (x.acc == ACC_W_ZE || x.acc == ACC_W_C || in_w(x))) ||
                         (i == 1 && (x.acc & W16_SX));
  // XOR is symmetric, so either operand may be the file side.
  const w16_t &file = x_no_file ? y : x;
  load(other(file), i);
  use(INST_XORWF, file, i);
}

void cmp16_t::equal() {
  prologue();
  const int first = (flags & C16_MARG_HI_FIRST) ? 1 : 0;
  xor_byte(first);
  // Differing first bytes leave Z clear and jump past the second pair, so Z is right on both
  // paths. With the high byte first, POSTDEC1 has already finished the pop before the branch.
  skip(&act_t::bnz_ahead, [&] { xor_byte(1 - first); });
}

void act_eq16(pcodell_t *p, int acc_a, int acc_b, unsigned flags) {
  act_t a(p);
  if (acc_a == ACC_STK && acc_b == ACC_GCNST) ACT_ASSERT(a.y().GCNST.type != FLOAT_CONST, "R_GCNST.type != FLOAT_CONST");
  if (acc_a == ACC_GCNST && acc_b == ACC_STK) ACT_ASSERT(a.x().GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");
  // Since XOR accepts W on either side, a widened byte can stay there without a copy in PRODL.
  flags |= C16_GCNST_LAST | C16_W_KEPT;
  // The stack is read downward: a stacked operand puts the high bytes first.
  if (acc_a == ACC_MARG || acc_b == ACC_MARG) flags |= C16_MARG_HI_FIRST;
  cmp16_t::join(a, acc_a, acc_b, flags);
  cmp16_t c(a, {acc_a, &a.x(), 0}, {acc_b, &a.y(), 0}, flags);
  c.equal();
  a.done();
}

// ---- Against the leaf, and tests against zero ---------------------------------------------------

void act_test16(pcodell_t *p, int form, int acc, unsigned flags) {
  if (flags & (T16_CHECK_LEFT | T16_CHECK_RIGHT)) {
    const bool left = (flags & T16_CHECK_LEFT) != 0;
    const int want = form == T16_ONES ? 0xFFFF : 0;
    const std::string text = std::string(left ? "LEFT_CHILD(p)" : "RIGHT_CHILD(p)") +
                             "->data.expr.cnst.value.value.int16 == " + (want ? "0xFFFF" : "0");
    const pcodell_t *leaf = left ? p->left : p->right;
    // The mask makes a stored -1 compare equal to 0xFFFF.
    ACT_ASSERT((leaf->data.expr.cnst.value.int16 & 0xFFFF) == want, text.c_str());
  }
  act_t a(p);
  a.join(a.x());
  const int k = form == T16_EQ ? p->right->data.expr.cnst.value.int16 & 0xFFFF : 0;
  cmp16_t c(a, {acc, &a.x(), 0}, {ACC_CNST16, nullptr, k});
  const w16_t &v = c.x;
  switch (form) {
    // The operand's code was joined above and still runs; only its value goes unread.
    case T16_NEVER: a.bcf(reg(STATUSsym), 0); break;
    case T16_NONZERO:
      c.prologue();
      c.load(v, 0);
      c.use(INST_IORWF, v, 1);
      break;
    case T16_ONES:
      c.prologue();
      // COMF gives 0 and sets Z only for 0xFF. A low byte of 0xFE gives 1, and the high byte is
      // skipped.
      c.use(INST_COMF, v, 0);
      c.skip(&act_t::bnz_ahead, [&] { c.use(INST_COMF, v, 1); });
      break;
    case T16_EQ: {
      // A zero byte is tested alone.
      const auto byte = [&](int i) {
        // For k = 0x1200 the low byte is just loaded, its MOVF setting Z, while the high byte is
        // XORed with 0x12.
        if (((k >> (8 * i)) & 0xFF) == 0) {
          c.load(v, i);
        } else {
          c.load(c.y, i);
          c.use(INST_XORWF, v, i);
        }
      };
      c.prologue();
      byte(0);
      c.skip(&act_t::bnz_ahead, [&] { byte(1); });
      break;
    }
    case T16_MASK_LO:
    case T16_MASK_HI: {
      const pcodell_t *op = p->left;
      const int mask = ((flags & T16_MASK_LEFT) ? op->left : op->right)->data.expr.cnst.value.int16;
      const int i = form == T16_MASK_HI ? 1 : 0;
      if (acc == ACC_TBLPTR) {
        // The high byte by a read ahead, which leaves TBLPTR one byte higher.
        if (i == 1) a.tblrd_preinc();
        else a.tblrd();
        a.movf(reg(TABLATsym), W);
      } else {
        c.prologue();
        if (is_frame_slot(acc)) c.prepare(v, i);
        a.movf(c.at(v, i), W);
      }
      // Only the chosen byte is tested: mask 0x0400 in the high form becomes 0x04, and any mask
      // bits in the other byte are ignored. Z is clear when a masked bit is set.
      a.andlw((mask >> (8 * i)) & 0xFF);
      break;
    }
  }
  a.done();
}
