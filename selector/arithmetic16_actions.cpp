#include "selector/arithmetic16_actions.h"

#include "codegen/genvzk-16.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

bool s_banked(int acc) { return acc == ACC_RAM16; }
bool s_ram(int acc) { return acc == ACC_RAM8 || acc == ACC_RAM16; }

const attrib_t &s_kid(const act_t &a, int i) { return i == 0 ? a.x() : a.y(); }

// Joins both operand lists, operand `first` first.
void s_join(act_t &a, int first) {
  a.join(s_kid(a, first));
  a.join(s_kid(a, 1 - first));
}

// Bank selection for a sequence over a memory operand m and a result r. With one of them banked,
// one BANKSEL at the start serves the whole sequence; with both, each access to the other one
// selects its bank again, naming its low byte.
struct banks_t {
  act_t &a;
  loc_t m, r;
  bool both;
  loc_t now{nullptr, -1};

  banks_t(act_t &act, loc_t m_, bool m_banked, loc_t r_, bool r_banked)
      : a(act), m(m_), r(r_), both(m_banked && r_banked) {
    if (both) return;
    if (m_banked) a.banksel(m);
    if (r_banked) a.banksel(r);
  }
  void select(loc_t f, loc_t name) {
    if (!both || now == f) return;
    a.banksel(name);
    now = f;
  }
  act_t &at_m() {
    select(m, m);
    return a;
  }
  act_t &at_r() {
    select(r, r);
    return a;
  }
};

bool s_is(const attrib_t &r, sym_t *s1, sym_t *s2) { return r.sym == s1 || r.sym == s2; }

}  // namespace

// ---- Both operands in memory, into RAM ---------------------------------------------------------

void act_cop16_ram(pcodell_t *p, int xacc, int yacc, int racc, int first) {
  act_t a(p);
  if (xacc != ACC_FSR0 && yacc != ACC_FSR0) first = join_first_by_temps(a.x(), a.y(), first);
  s_join(a, first);
  const attrib_t &r = a.r();
  const bool y_is_n = xacc != ACC_FSR0;
  const attrib_t &m = y_is_n ? a.x() : a.y();
  const int macc = y_is_n ? xacc : yacc, nacc = y_is_n ? yacc : xacc;
  const loc_t n = nacc == ACC_FSR0 ? reg(POSTINC0sym) : mem(a.y());
  a.emit(ovzkopF16(p->data.expr.cop, 2, r.sym, r.offset, s_banked(racc), m.sym, m.offset, s_banked(macc), n.sym,
                   n.off, s_banked(nacc), a.line, a.file));
  a.done();
}

void act_cop16_pair(pcodell_t *p, int xacc, int yacc, int racc, int load, int first, unsigned flags) {
  act_t a(p);
  s_join(a, first);
  const int cop = p->data.expr.cop;
  const attrib_t &l = s_kid(a, load), &c = s_kid(a, 1 - load);
  const int lacc = load == 0 ? xacc : yacc, cacc = load == 0 ? yacc : xacc;
  const attrib_t &r = a.r();
  const loc_t rl = mem(r);
  // A pointer read up and back against a slot, up twice against a RAM operand.
  const bool back = cacc == ACC_STK;
  // A result into the pointer register that the loaded operand is read through waits: in INDF1
  // for its low byte when the pointer comes back, else in PRODL and PRODH.
  const bool hold = (lacc == ACC_FSR0 && s_is(r, FSR0sym, FSR0Lsym)) ||
                    (lacc == ACC_TBLPTR && s_is(r, TBLPTRsym, TBLPTRLsym));
  const bool via_prod = hold && !back;
  const loc_t cl = a.byte_of(cacc, c), ll = a.byte_of(lacc, l);
  // Byte i of a loaded slot: without indexed operands through the walk of FSR2 or PLUSW2.
  auto load_slot = [&](int i) { a.movf(lacc == ACC_STK ? ll + i : a.at(lacc, l, i, 2), W); };

  // A slot loaded against a RAM operand of the result's own kind at the result's location:
  // combined in place. (Across kinds the sequence through W is right as it stands.)
  if (is_frame_slot(lacc) && s_ram(cacc) && s_banked(cacc) == s_banked(racc) && cl == rl) {
    for (int i = 0; i < 2; ++i) {
      load_slot(i);
      if (s_banked(cacc) && (i == 0 || (flags & COP16_RESELECT) != 0)) a.banksel(cl);
      a.cop(cop, i, cl + i, F);
    }
    a.done();
    return;
  }

  const bool l_ram = s_ram(lacc);
  banks_t banks(a, l_ram ? ll : cl, s_banked(l_ram ? lacc : cacc), rl, s_banked(racc) && !hold);
  for (int i = 0; i < 2; ++i) {
    switch (lacc) {
      case ACC_FSR0: a.movf(reg(i == 1 && back ? POSTDEC0sym : POSTINC0sym), W); break;
      case ACC_TBLPTR:
        if (i == 1 && back)
          a.tblrd_postdec();
        else
          a.tblrd_postinc();
        a.movf(reg(TABLATsym), W);
        break;
      case ACC_STK:
      case ACC_STK0:
      case ACC_STKW: load_slot(i); break;
      default: banks.at_m().movf(ll + i, W);
    }
    if (s_ram(cacc)) banks.at_m();
    a.cop(cop, i, cl + i, W);
    if (!hold)
      banks.at_r().movwf(rl + i);
    else if (via_prod)
      a.movwf(reg(PRODLsym) + i);
    else
      a.movwf(i == 0 ? reg(INDF1sym) : rl + 1);
  }
  if (via_prod) {
    a.movff(reg(PRODLsym), rl);
    a.movff(reg(PRODLsym) + 1, rl + 1);
  } else if (hold) {
    a.movff(reg(INDF1sym), rl);
  }
  a.done();
}

// ---- The low byte alone into W -----------------------------------------------------------------

void act_cop16_low_ram(pcodell_t *p, int xacc, int yacc) {
  act_t a(p);
  s_join(a, 0);
  const attrib_t &x = a.x(), &y = a.y();
  a.emit(ovzkopF16(p->left->data.expr.cop, 1, nullptr, 0, 0, x.sym, x.offset, s_banked(xacc), y.sym, y.offset,
                   s_banked(yacc), a.line, a.file));
  a.done();
}

void act_cop16_low_literal(pcodell_t *p, int macc, int k) {
  act_t a(p);
  s_join(a, k);
  const attrib_t &m = s_kid(a, 1 - k);
  a.emit(ovzkopLiteral16(p->left->data.expr.cop, 1, nullptr, 0, 0, s_kid(a, k).ivalue, m.sym, m.offset,
                         s_banked(macc), a.line, a.file));
  a.done();
}

void act_cop16_low_slot(pcodell_t *p, int other_acc, int s, int first) {
  act_t a(p);
  s_join(a, first);
  a.op(INST_MOVF, other_acc, s_kid(a, 1 - s), W);
  a.cop(p->left->data.expr.cop, 0, slot(s_kid(a, s)), W);
  a.done();
}

void act_cop16_low_slot_gconst(pcodell_t *p, int s) {
  act_t a(p);
  s_join(a, 1 - s);
  a.emit(load_gconst_byte(s_kid(a, 1 - s), 0, a));
  a.cop(p->left->data.expr.cop, 0, slot(s_kid(a, s)), W);
  a.done();
}

void act_cop16_low_slot_inc(pcodell_t *p, bool literal_left) {
  const pcodell_t *op = p->left;
  ACT_ASSERT(op->data.expr.cop == B_ADD, "p->data.expr.cop == B_ADD");
  if (literal_left)
    ACT_ASSERT(op->left->data.expr.cnst.value.int16 == 1,
               "LEFT_CHILD (LEFT_CHILD (p))->data.expr.cnst.value.value.int16 == 1");
  else
    ACT_ASSERT(op->right->data.expr.cnst.value.int16 == 1,
               "RIGHT_CHILD (LEFT_CHILD (p))->data.expr.cnst.value.value.int16 == 1");
  act_t a(p);
  a.join(a.x());
  a.op(INST_INCF, slot(a.x()), W);
  a.done();
}

// ---- Words held in W ---------------------------------------------------------------------------

void act_cop16_w_byte(pcodell_t *p, int acc, int b, int group, bool from_slot) {
  check_cop_group(p, group);
  act_t a(p);
  s_join(a, b);
  const attrib_t &x = s_kid(a, b);
  if (from_slot) a.movf(slot(s_kid(a, 1 - b)), W);
  a.fetch(acc, x).cop(p->data.expr.cop, 0, act_t::byte_of(acc, x), W);
  a.done();
}

void act_cop16_wze_slot(pcodell_t *p, int m, int racc) {
  act_t a(p);
  s_join(a, m);
  const int cop = p->data.expr.cop;
  const loc_t k = slot(s_kid(a, m)), r = mem(a.r());
  if (s_banked(racc)) a.banksel(r);
  a.cop(cop, 0, k, W).movwf(r);
  switch (cop) {
    case B_ADD: a.movlw(0).cop(cop, 1, k + 1, W).movwf(r + 1); break;
    case B_AND: a.clrf(r + 1); break;
    default: a.movsf(k + 1, r + 1);  // or, exclusive or: zero leaves the slot's byte
  }
  a.done();
}

void act_cop16_wze_add(pcodell_t *p, int acc, int mi, int racc, unsigned flags) {
  check_cop_group(p, COP_ADD);
  act_t a(p);
  s_join(a, mi);
  const loc_t m = mem(s_kid(a, mi)), r = mem(a.r());
  if (s_banked(acc) && !s_banked(racc)) {
    a.banksel(m);
    if (m == r)  // in place: m's high byte is read before it is written
      a.cop(B_ADD, 0, m, F).movlw(0).cop(B_ADD, 1, m + 1, F);
    else  // r is in the access bank: its high byte cleared first, while m's bank is selected
      a.clrf(r + 1).cop(B_ADD, 0, m, W).movwf(r).movf(m + 1, W).cop(B_ADD, 1, r + 1, F);
    a.done();
    return;
  }
  banks_t banks(a, m, s_banked(acc), r, s_banked(racc));
  banks.at_m().cop(B_ADD, 0, m, W);
  banks.at_r().movwf(r);
  a.movlw(0);
  if (banks.both) a.banksel((flags & COP16_NAME_HIGH) != 0 ? m + 1 : m);
  a.cop(B_ADD, 1, m + 1, W);
  if (banks.both) a.banksel(r + 1);
  a.movwf(r + 1);
  a.done();
}

void act_cop16_wze_logic(pcodell_t *p, int acc, int mi, int racc) {
  check_cop_group(p, COP_LOGIC);
  act_t a(p);
  s_join(a, mi);
  const int cop = p->data.expr.cop;
  const loc_t m = mem(s_kid(a, mi)), r = mem(a.r());
  banks_t banks(a, m, s_banked(acc), r, s_banked(racc));
  banks.at_m().cop(cop, 0, m, W);
  banks.at_r().movwf(r);
  if (cop == B_AND)
    a.clrf(r + 1);
  else
    a.movff(m + 1, r + 1);
  a.done();
}

void act_cop16_wc_add(pcodell_t *p, int acc, int mi, int racc) {
  check_cop_group(p, COP_ADD);
  act_t a(p);
  s_join(a, mi);
  const loc_t m = acc == ACC_STK ? slot(s_kid(a, mi)) : mem(s_kid(a, mi)), r = mem(a.r());
  const loc_t indf1 = reg(INDF1sym);
  if (m == r) {  // in place: the carry waits in INDF1, since clearing r+1 would lose m+1
    a.clrf(indf1).rlcf(indf1, F);
    if (s_banked(acc) || s_banked(racc)) a.banksel(r);
    a.cop(B_ADD, 0, r, F).movf(indf1, W).cop(B_ADD, 1, r + 1, F);
    a.done();
    return;
  }
  banks_t banks(a, m, s_banked(acc), r, s_banked(racc));
  banks.at_r().clrf(r + 1).rlcf(r + 1, F);  // CLRF keeps the carry, RLCF moves it into bit 0
  banks.at_m().cop(B_ADD, 0, m, W);
  banks.at_r().movwf(r);
  banks.at_m().movf(m + 1, W);
  banks.at_r().cop(B_ADD, 1, r + 1, F);
  a.done();
}

void act_cop16_wc_logic(pcodell_t *p, int acc, int mi, int racc, unsigned flags) {
  check_cop_group(p, COP_LOGIC);
  act_t a(p);
  s_join(a, mi);
  const int cop = p->data.expr.cop;
  const loc_t m = acc == ACC_STK ? slot(s_kid(a, mi)) : mem(s_kid(a, mi)), r = mem(a.r());
  const loc_t wreg = reg(WREGsym), indf1 = reg(INDF1sym);
  if ((flags & COP16_IN_PLACE) != 0 && m == r) {
    a.clrf(indf1).rlcf(indf1, F);
    if (s_banked(acc)) a.banksel(m);
    a.cop(cop, 0, m, F).movf(indf1, W).cop(cop, 1, m + 1, F);
    a.done();
    return;
  }
  // And, or and exclusive or leave the carry alone: it becomes a byte in W after the low byte.
  banks_t banks(a, m, s_banked(acc), r, s_banked(racc));
  banks.at_m().cop(cop, 0, m, W);
  banks.at_r().movwf(r);
  a.clrf(wreg).rlcf(wreg, acc == ACC_STK ? F : W);
  banks.at_m().cop(cop, 1, m + 1, W);
  banks.at_r().movwf(r + 1);
  a.done();
}

void check_cop_group(const pcodell_t *p, int group) {
  const int cop = p->data.expr.cop;
  switch (group) {
    case COP_ADD: ACT_ASSERT(cop == B_ADD, "p->data.expr.cop == B_ADD"); break;
    case COP_LOGIC: ACT_ASSERT(cop != B_ADD, "p->data.expr.cop != B_ADD"); break;
    case COP_OR: ACT_ASSERT(cop == B_OR, "p->data.expr.cop == B_OR"); break;
    case COP_AND_XOR:
      ACT_ASSERT(cop != B_ADD && cop != B_OR, "(p->data.expr.cop != B_ADD) && (p->data.expr.cop != B_OR)");
      break;
  }
}
