#include "selector/shift16r_actions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codegen/genvzk-16.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

// ---- Constant counts: sequences as data ------------------------------------------------------
// A step names its bytes by token: the operand's low and high byte (S0, S1), the destination's
// (D0, D1), the operand's high byte as its class reads it alone (H), or a register.
enum tok_t : int {
  T_S0,
  T_S1,
  T_D0,
  T_D1,
  T_H,
  T_W,
  T_POSTINC0,
  T_POSTDEC0,
  T_INDF0,
  T_PREINC0,
  T_TABLAT,
  T_POSTDEC1,
  T_INDF1,
  T_PLUSW1,
};
enum kind_t : int {
  K_OP,       // inst t,d
  K_MOVWF,    // MOVWF t
  K_CLRF,     // CLRF t
  K_BSF,      // BSF t,bit
  K_CARRY,    // BCF STATUS,C
  K_ANDLW,    // ANDLW k
  K_MOVLW,    // MOVLW k
  K_MOVE,     // t into the byte `arg` names (MOVFF, MOVSF, MOVSS, or through W)
  K_TBLRD,    // TBLRD* (arg 0), TBLRD*+ (1), TBLRD*- (2), TBLRD+* (3)
  K_SUBFSR1,  // SUBFSR 1,k
  K_ADDFSR0,  // ADDFSR 0,k
  K_BSEL,     // BANKSEL t when its byte is banked (in place: not again for the same byte)
  K_BNC,      // BNC over the next step
  K_BTFBC,    // BTFBC t,bit over the next step
  K_ROT,      // one step right in the destination: BCF STATUS,C; RRCF D1,F; RRCF D0,F
  K_LOOP,     // MOVLW n (arg, or the count when 0); K_ROT; DECF WREG,W; BNZ back to the BCF
  K_CLR2,     // CLRF D0; CLRF D1, in that order also for left shifts
};
struct step_t {
  int k;
  int t = 0;
  int arg = 0;
  int inst = 0;
};
using row_t = std::vector<step_t>;

step_t op(int inst, int t, int d) { return {K_OP, t, d, inst}; }
step_t movwf(int t) { return {K_MOVWF, t}; }
step_t clrf(int t) { return {K_CLRF, t}; }
step_t bsf(int t, int b) { return {K_BSF, t, b}; }
step_t andlw(int k) { return {K_ANDLW, 0, k}; }
step_t movlw(int k) { return {K_MOVLW, 0, k}; }
step_t move(int from, int to) { return {K_MOVE, from, to}; }
step_t tblrd(int form) { return {K_TBLRD, 0, form}; }
step_t bsel(int t) { return {K_BSEL, t}; }
const step_t carry{K_CARRY}, rot{K_ROT}, loop{K_LOOP}, clr2{K_CLR2}, bnc{K_BNC}, subfsr1{K_SUBFSR1, 0, 1};
step_t btfbc(int t, int b) { return {K_BTFBC, t, b}; }
enum { RD, RD_POSTINC, RD_POSTDEC, RD_PREINC };

// Operand classes of the frame-slot and copy sequences, each with its count 1, copy, 4 and 7
// rows, how it reads the high byte alone (counts 8 to 15) and what comes before clearing.
struct class_rows_t {
  row_t one, copy, four, seven, h_first, many_first;
  int h;
};

const row_t kSeven = {op(INST_RLCF, T_S0, W), op(INST_RLCF, T_S1, W), movwf(T_D0), clrf(T_D1), bnc, bsf(T_D1, 0)};

// A byte location (data memory or a slot), read through no register.
const class_rows_t kMemory = {{carry, op(INST_RRCF, T_S1, W), movwf(T_D1), op(INST_RRCF, T_S0, W), movwf(T_D0)},
                              {move(T_S0, T_D0), move(T_S1, T_D1)},
                              {op(INST_SWAPF, T_S0, W), andlw(0x0F), movwf(T_D0), op(INST_SWAPF, T_S1, W), andlw(0xF0),
                               op(INST_IORWF, T_D0, F), op(INST_SWAPF, T_S1, W), andlw(0x0F), movwf(T_D1)},
                              kSeven,
                              {},
                              {},
                              T_S1};
// The operand already in the destination: shifted there.
const class_rows_t kInPlace = {{rot}, {}, {loop}, kSeven, {}, {}, T_S1};
const class_rows_t kFsr0 = {
    {{K_ADDFSR0, 0, 1}, carry, op(INST_RRCF, T_POSTDEC0, W), movwf(T_D1), op(INST_RRCF, T_INDF0, W), movwf(T_D0)},
    {move(T_POSTINC0, T_D0), move(T_POSTDEC0, T_D1)},
    {op(INST_SWAPF, T_POSTINC0, W), andlw(0x0F), movwf(T_D0), op(INST_SWAPF, T_INDF0, W), andlw(0xF0),
     op(INST_IORWF, T_D0, F), op(INST_SWAPF, T_POSTDEC0, W), andlw(0x0F), movwf(T_D1)},
    {op(INST_RLCF, T_POSTINC0, W), op(INST_RLCF, T_POSTDEC0, W), movwf(T_D0), clrf(T_D1), bnc, bsf(T_D1, 0)},
    {},
    {},
    T_PREINC0};
const class_rows_t kTblptr = {{carry, tblrd(RD_POSTINC), tblrd(RD_POSTDEC), op(INST_RRCF, T_TABLAT, W), movwf(T_D1),
                               tblrd(RD), op(INST_RRCF, T_TABLAT, W), movwf(T_D0)},
                              {tblrd(RD_POSTINC), move(T_TABLAT, T_D0), tblrd(RD_POSTDEC), move(T_TABLAT, T_D1)},
                              {tblrd(RD_POSTINC), op(INST_SWAPF, T_TABLAT, W), andlw(0x0F), movwf(T_D0),
                               tblrd(RD_POSTDEC), op(INST_SWAPF, T_TABLAT, W), andlw(0xF0), op(INST_IORWF, T_D0, F),
                               op(INST_SWAPF, T_TABLAT, W), andlw(0x0F), movwf(T_D1)},
                              {tblrd(RD_POSTINC), op(INST_RLCF, T_TABLAT, W), tblrd(RD_POSTDEC),
                               op(INST_RLCF, T_TABLAT, W), movwf(T_D0), clrf(T_D1), btfbc(T_TABLAT, 7), bsf(T_D1, 0)},
                              {tblrd(RD_PREINC)},
                              {},
                              T_TABLAT};
// On top of the software stack, popped by every count: first step to the high byte.
const class_rows_t kMarg = {
    {subfsr1, carry, op(INST_RRCF, T_POSTDEC1, W), movwf(T_D1), op(INST_RRCF, T_INDF1, W), movwf(T_D0)},
    {subfsr1, move(T_POSTDEC1, T_D1), move(T_INDF1, T_D0)},
    {subfsr1, op(INST_SWAPF, T_INDF1, W), andlw(0x0F), movwf(T_D1), op(INST_SWAPF, T_POSTDEC1, W), andlw(0xF0),
     movwf(T_D0), op(INST_SWAPF, T_INDF1, W), andlw(0x0F), op(INST_IORWF, T_D0, F)},
    {subfsr1, movlw(0xFF), op(INST_RLCF, T_PLUSW1, W), op(INST_RLCF, T_INDF1, W), movwf(T_D0), clrf(T_D1),
     btfbc(T_POSTDEC1, 7), bsf(T_D1, 0)},
    {subfsr1},
    {{K_SUBFSR1, 0, 2}},
    T_POSTDEC1};

// Counts 8 to 15 read only the high byte.
const row_t kHigh[8] = {
    {move(T_H, T_D0), clrf(T_D1)},
    {op(INST_RRNCF, T_H, W), andlw(0x7F), movwf(T_D0), clrf(T_D1)},
    {op(INST_RRNCF, T_H, W), op(INST_RRNCF, T_W, W), andlw(0x3F), movwf(T_D0), clrf(T_D1)},
    {op(INST_SWAPF, T_H, W), op(INST_RLNCF, T_W, W), andlw(0x1F), movwf(T_D0), clrf(T_D1)},
    {op(INST_SWAPF, T_H, W), andlw(0x0F), movwf(T_D0), clrf(T_D1)},
    {op(INST_SWAPF, T_H, W), op(INST_RRCF, T_W, W), andlw(0x07), movwf(T_D0), clrf(T_D1)},
    {op(INST_RLNCF, T_H, W), op(INST_RLNCF, T_W, W), andlw(0x03), movwf(T_D0), clrf(T_D1)},
    {op(INST_RLNCF, T_H, W), andlw(0x01), movwf(T_D0), clrf(T_D1)},
};

// A zero-extended byte in W, counts 1 to 7 (8 and more clear).
const row_t kWze[8] = {
    {clr2},
    {clrf(T_D1), andlw(0xFE), movwf(T_D0), op(INST_RRNCF, T_D0, F)},
    {clrf(T_D1), andlw(0xFC), movwf(T_D0), op(INST_RRNCF, T_D0, F), op(INST_RRNCF, T_D0, F)},
    {clrf(T_D1), andlw(0xF8), movwf(T_D0), op(INST_RRNCF, T_D0, F), op(INST_RRNCF, T_D0, F), op(INST_RRNCF, T_D0, F)},
    {clrf(T_D1), op(INST_SWAPF, T_W, W), andlw(0x0F), movwf(T_D0)},
    {clrf(T_D1), op(INST_SWAPF, T_W, W), andlw(0x0E), movwf(T_D0), op(INST_RRNCF, T_D0, F)},
    {clrf(T_D1), op(INST_RLNCF, T_W, F), op(INST_RLNCF, T_W, F), andlw(0x03), movwf(T_D0)},
    {clrf(T_D0), clrf(T_D1), op(INST_RLCF, T_W, F), op(INST_RLCF, T_D0, F)},
};

// From RAM into RAM (in place, or copied for 8 to 15): by count, 0 to 15 (3 to 6 have no rule).
const row_t kRam[16] = {
    {},
    {bsel(T_D0), rot},
    {bsel(T_D0), rot, rot},
    {},
    {},
    {},
    {},
    {bsel(T_D0), op(INST_RLCF, T_S0, W), op(INST_RLCF, T_S1, W), movwf(T_D0), clrf(T_D1), bnc, bsf(T_D1, 0)},
    {bsel(T_D0), move(T_S1, T_D0), clrf(T_D1)},
    {bsel(T_D0), move(T_S1, T_D0), clrf(T_D1), carry, op(INST_RRCF, T_D0, F)},
    {bsel(T_D0), move(T_S1, T_D0), clrf(T_D1), carry, op(INST_RRCF, T_D0, F), carry, op(INST_RRCF, T_D0, F)},
    {bsel(T_S0), op(INST_MOVF, T_S1, W), bsel(T_D0), clrf(T_D1), op(INST_RRCF, T_W, W), op(INST_RRCF, T_W, W),
     op(INST_RRCF, T_W, W), andlw(0x1F), movwf(T_D0)},
    {bsel(T_S0), op(INST_SWAPF, T_S1, W), bsel(T_D0), clrf(T_D1), andlw(0x0F), movwf(T_D0)},
    {bsel(T_S0), op(INST_SWAPF, T_S1, W), bsel(T_D0), clrf(T_D1), op(INST_RRCF, T_W, W), andlw(0x07), movwf(T_D0)},
    {bsel(T_S0), op(INST_RLNCF, T_S1, W), op(INST_RLNCF, T_W, W), bsel(T_D0), clrf(T_D1), andlw(0x03), movwf(T_D0)},
    {bsel(T_S0), op(INST_RLNCF, T_S1, W), bsel(T_D0), clrf(T_D1), andlw(0x01), movwf(T_D0)},
};

// Where the steps act. Mirror: a left shift, the bytes and the rotations swapped.
struct seq_t {
  loc_t s, d;
  int skind, dkind;
  int h;
  int n;
  bool mirror;
  bool in_place = false;  // s and d the same bytes: their bank is selected once
};

unsigned reverse_bits(unsigned k) {
  unsigned r = 0;
  for (int i = 0; i < 8; ++i)
    if ((k & (1u << i)) != 0) r |= 0x80u >> i;
  return r;
}

int mirrored(int inst) {
  switch (inst) {
    case INST_RRCF:
      return INST_RLCF;
    case INST_RLCF:
      return INST_RRCF;
    case INST_RRNCF:
      return INST_RLNCF;
    case INST_RLNCF:
      return INST_RRNCF;
  }
  return inst;
}

struct emitter_t {
  act_t &a;
  const seq_t &q;
  loc_t last_bank{nullptr, -1};

  int side(int t) const {
    if (t == T_H) t = q.h;
    if (q.mirror && t <= T_D1) t ^= 1;
    return t;
  }
  loc_t at(int t) const {
    switch (side(t)) {
      case T_S0:
        return q.s;
      case T_S1:
        return q.s + 1;
      case T_D0:
        return q.d;
      case T_D1:
        return q.d + 1;
      case T_W:
        return reg(WREGsym);
      case T_POSTINC0:
        return reg(POSTINC0sym);
      case T_POSTDEC0:
        return reg(POSTDEC0sym);
      case T_INDF0:
        return reg(INDF0sym);
      case T_PREINC0:
        return reg(PREINC0sym);
      case T_TABLAT:
        return reg(TABLATsym);
      case T_POSTDEC1:
        return reg(POSTDEC1sym);
      case T_INDF1:
        return reg(INDF1sym);
      case T_PLUSW1:
        return reg(PLUSW1sym);
    }
    return reg(PLUSW1sym);
  }
  int inst(int i) const { return q.mirror ? mirrored(i) : i; }
  int bit(int b) const { return q.mirror ? 7 - b : b; }

  void rot() {
    a.bcf(reg(STATUSsym), 0);
    a.op(inst(INST_RRCF), at(T_D1), F).op(inst(INST_RRCF), at(T_D0), F);
  }

  void step(const step_t &s) {
    switch (s.k) {
      case K_OP:
        a.op(inst(s.inst), at(s.t), s.arg);
        return;
      case K_MOVWF:
        a.movwf(at(s.t));
        return;
      case K_CLRF:
        a.clrf(at(s.t));
        return;
      case K_BSF:
        a.bsf(at(s.t), bit(s.arg));
        return;
      case K_CARRY:
        a.bcf(reg(STATUSsym), 0);
        return;
      case K_ANDLW:
        a.andlw(static_cast<int>(q.mirror ? reverse_bits(s.arg) : s.arg));
        return;
      case K_MOVLW:
        a.movlw(s.arg);
        return;
      case K_MOVE:
        a.move(at(s.t), at(s.arg));
        return;
      case K_TBLRD:
        if (s.arg == RD) a.tblrd();
        if (s.arg == RD_POSTINC) a.tblrd_postinc();
        if (s.arg == RD_POSTDEC) a.tblrd_postdec();
        if (s.arg == RD_PREINC) a.tblrd_preinc();
        return;
      case K_SUBFSR1:
        a.subfsr(1, s.arg);
        return;
      case K_ADDFSR0:
        a.inst(ivzk_ADDFSR(0, s.arg));
        return;
      case K_BSEL: {
        const bool src = side(s.t) <= T_S1;
        const loc_t f = at(s.t);
        if ((src ? q.skind : q.dkind) != ACC_RAM16) return;
        // A copy selects the source's bank and the destination's, even when they share one.
        if (q.in_place && f.sym == last_bank.sym && f.off == last_bank.off) return;
        a.banksel(f);
        last_bank = f;
        return;
      }
      case K_ROT:
        rot();
        return;
      case K_LOOP: {
        a.movlw(s.arg != 0 ? s.arg : q.n);
        act_t body(a.p);
        emitter_t{body, q}.rot();
        body.op(INST_DECF, reg(WREGsym), W);
        const long back = ovzk_asm_t::ovzk_words(body.list);
        a.emit(body.list).bnz_ahead(-back);
        return;
      }
      case K_CLR2:
        a.clrf(q.d).clrf(q.d + 1);
        return;
    }
  }

  void run(const row_t &row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const step_t &s = row[i];
      if (s.k != K_BNC && s.k != K_BTFBC) {
        step(s);
        continue;
      }
      // A branch over the next step: the distance counts what that step emitted.
      act_t over(a.p);
      emitter_t{over, q, last_bank}.step(row[++i]);
      const long n = ovzk_asm_t::ovzk_words(over.list) + 1;
      if (s.k == K_BNC)
        a.bnc_ahead(n);
      else
        a.btfbc_ahead(at(s.t), bit(s.arg), false, n);
      a.emit(over.list);
    }
  }
};

const class_rows_t &class_rows(int kind) {
  switch (kind) {
    case ACC_IN_PLACE:
      return kInPlace;
    case ACC_FSR0:
      return kFsr0;
    case ACC_TBLPTR:
      return kTblptr;
    case ACC_MARG:
      return kMarg;
  }
  return kMemory;
}

// The sequence of a class and count into a frame slot (or, from a slot, into RAM).
void emit_class(act_t &a, const seq_t &q, int kind) {
  emitter_t e{a, q};
  if (kind == ACC_W_ZE) {
    e.run(kWze[q.n >= 8 ? 0 : q.n]);
    return;
  }
  const class_rows_t &c = class_rows(kind);
  // The banked side is selected once, first: a banked operand unless it is not read at all.
  if (q.skind == ACC_RAM16 && q.n < 16) a.banksel(q.s);
  if (q.dkind == ACC_RAM16) a.banksel(q.d);
  if (q.n >= 16) {
    e.run(c.many_first);
    e.run({clr2});
  } else if (q.n >= 8) {
    e.run(c.h_first);
    e.run(kHigh[q.n - 8]);
  } else if (q.n == 7) {
    e.run(c.seven);
  } else if (q.n == 4) {
    e.run(c.four);
  } else if (q.n >= 3) {
    e.run(c.copy);
    e.run({loop});
  } else {
    e.run(c.one);
    if (q.n == 2) e.run({rot});
  }
}

unsigned count_of(pcodell_t *p) { return static_cast<uint8_t>(p->right->data.expr.cnst.value.int8); }

// The rule's own count: the one it is written for, or n and more for its last rule.
void check_count(unsigned c, int n, unsigned many) {
  if (n == SH_MANY)
    ACT_ASSERT(c >= many, "(unsigned char) RIGHT_CHILD (p)->data.expr.cnst.value.value.int8 >= 16");
  else
    ACT_ASSERT(c == static_cast<unsigned>(n), "RIGHT_CHILD (p)->data.expr.cnst.value.value.int8 == count");
}

// ---- Counts in W ------------------------------------------------------------------------------

// The loop on the word at d: zero-tested (BZ over it; `first` runs once inside the skip) or
// entered at its decrement, counting down `counter` (DECF counter,d).
void count_loop(act_t &a, bool z, bool left, loc_t d, loc_t counter, int dec_d, void (*first)(act_t &, loc_t)) {
  const seq_t q{d, d, ACC_STK, ACC_STK, T_S1, 0, left};
  act_t pre(a.p);
  if (first != nullptr) first(pre, d);
  act_t body(a.p);
  emitter_t{body, q}.rot();
  body.op(INST_DECF, counter, dec_d);
  const long pre_words = ovzk_asm_t::ovzk_words(pre.list);
  const long body_words = ovzk_asm_t::ovzk_words(body.list);  // back to the BCF from the branch
  if (z)
    a.bz_ahead(pre_words + body_words + 2);
  else
    a.bra_ahead(pre_words + body_words);
  a.emit(pre.list).emit(body.list);
  if (z)
    a.bnz_ahead(-body_words);
  else
    a.bnn_ahead(-body_words);
}

void select_bank(act_t &a, loc_t d) { a.banksel(d); }

loc_t dest_of(int kind, const attrib_t &r) { return kind == ACC_STK ? slot(r) : mem(r); }

}  // namespace

void act_shr16_var(pcodell_t *p, int src, int dst, bool z) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  const attrib_t &x = a.x();
  const loc_t d = dest_of(dst, a.r());
  loc_t counter = reg(WREGsym);
  int dec_d = W;
  void (*first)(act_t &, loc_t) = nullptr;
  if (src == ACC_STK) {
    if (dst == ACC_RAM16) a.banksel(d);
    if (dst != ACC_STK || x.offset != a.r().offset) a.move(slot(x), d).move(slot(x) + 1, d + 1);
    if (dst == ACC_STK && !z) dec_d = F;
  } else if (dst != ACC_STK) {
    a.movff(mem(x), d).movff(mem(x) + 1, d + 1);
    if (dst == ACC_RAM16) first = select_bank;
  } else if (src == ACC_MARG) {
    // The count waits in PRODL while W carries the popped bytes.
    counter = reg(PRODLsym);
    dec_d = F;
    a.movwf(counter).subfsr(1, 1).movf(reg(POSTDEC1sym), W).movwf(d + 1).movf(reg(INDF1sym), W).movwf(d);
  } else {
    // The count waits in the first free byte of the software stack; FSR1 stays.
    counter = reg(INDF1sym);
    dec_d = F;
    a.movwf(counter);
    if (src == ACC_GCNST) {
      ACT_ASSERT(x.GCNST.type != FLOAT_CONST, "LEFT_CHILD (p)->attrib.GCNST.type != FLOAT_CONST");
      a.emit(literal_w(x, a)).movwf(d).emit(literal_high_w(x, a)).movwf(d + 1);
    } else {
      if (src == ACC_RAM16) a.banksel(mem(x));
      a.movf(mem(x), W).movwf(d).movf(mem(x) + 1, W).movwf(d + 1);
    }
  }
  count_loop(a, z, false, d, counter, dec_d, first);
  a.done();
}

void act_shr16_const(pcodell_t *p, int src, int dst, int n) {
  const unsigned c = count_of(p);
  check_count(c, n, src == ACC_W_ZE ? 8 : 16);
  act_t a(p);
  a.join(a.x());
  const attrib_t &x = a.x();
  const loc_t d = dest_of(dst, a.r());
  int kind = src;
  if (src == ACC_STK && dst == ACC_STK && x.offset == a.r().offset) kind = ACC_IN_PLACE;
  const loc_t s = kind == ACC_IN_PLACE ? d : src == ACC_STK ? slot(x) : mem(x);
  const int skind = kind == ACC_IN_PLACE ? dst : src;
  const seq_t q{s, d, skind, dst, class_rows(kind).h, static_cast<int>(c), false, kind == ACC_IN_PLACE};
  if (dst != ACC_STK && src != ACC_STK)
    emitter_t{a, q}.run(kRam[c]);
  else
    emit_class(a, q, kind);
  a.done();
}

void post_shr16_icnst_loop(pcodell_t *p) {
  act_t a(p);
  a.join(a.y()).join(a.x());
  const int c = static_cast<uint8_t>(a.y().ivalue);
  // A count of 0 would run the loop 256 times and clear the word: the value stays as it is.
  if (c != 0) {
    const seq_t q{mem(a.r()), mem(a.r()), ACC_RAM8, ACC_RAM8, T_S1, c, false};
    emitter_t{a, q}.run({{K_LOOP, 0, c}});
  }
  a.done();
}

void act_shift16a_routine(pcodell_t *p, bool left, int dst, int count) {
  act_t a(p);
  const bool via_pointer = dst == ACC_FSR0 || dst == ACC_TBLPTR;
  if (via_pointer)
    a.join(a.y()).join(a.x());
  else
    a.join(a.x()).join(a.y());
  const routine_operand_t d = routine_operand(dst, a.x());
  if (count == ACC_ICNST) {
    const unsigned c = static_cast<uint32_t>(a.y().ivalue) & 0xFFFF;
    a.emit(left ? ovzkSHL16A_Iconst(d.sym, d.off, d.banked, c, a.line, a.file)
                : ovzkSHR16A_Iconst(0, d.sym, d.off, d.banked, c, a.line, a.file));
  } else {
    const attrib_t &y = a.y();
    sym_t *csym = count == ACC_W ? WREGsym : y.sym;
    const int coff = count == ACC_W ? 0 : y.offset;
    const int cbanked = count == ACC_RAM16 ? 1 : 0;
    a.emit(left ? ovzkSHL16A(d.sym, d.off, d.banked, csym, coff, cbanked, 0, a.line, a.file)
                : ovzkSHR16A(0, d.sym, d.off, d.banked, csym, coff, cbanked, a.line, a.file));
  }
  if (!via_pointer) {
    a.r().sym = a.x().sym;
    a.r().offset = a.x().offset;
  }
  a.done();
}

void act_shr16a_ram_const(pcodell_t *p, int dst, int n) {
  act_t a(p);
  a.join(a.x());
  const loc_t d = mem(a.x());
  if (n == 1) {
    a.bcf(reg(STATUSsym), 0);
    a.banksel(d).op(INST_RRCF, d + 1, F).op(INST_RRCF, d, F);
  } else {
    a.movff(d + 1, d);
    if (dst == ACC_RAM16) a.banksel(d + 1);
    a.clrf(d + 1);
  }
  a.r().sym = a.x().sym;
  a.r().offset = a.x().offset;
  a.done();
}

void act_shift16a_slot_var(pcodell_t *p, bool left, bool z) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  a.r().offset = a.x().offset;
  count_loop(a, z, left, slot(a.x()), reg(WREGsym), W, nullptr);
  a.done();
}

void act_shift16a_slot_const(pcodell_t *p, bool left, int n) {
  const unsigned c = count_of(p);
  check_count(c, n, 16);
  act_t a(p);
  a.join(a.x());
  a.r().offset = a.x().offset;
  const seq_t q{slot(a.x()), slot(a.x()), ACC_STK, ACC_STK, T_S1, static_cast<int>(c), left};
  emit_class(a, q, ACC_IN_PLACE);
  a.done();
}
