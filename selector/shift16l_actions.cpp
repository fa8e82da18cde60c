#include "selector/shift16l_actions.h"

#include <cstdint>

#include "codegen/genvzk-16.h"
#include "selector/action.h"

namespace {

const char *const kCountCheck[] = {
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 0",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 1",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 2",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 3",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 4",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 5",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 6",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 7",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 8",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 9",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 10",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 11",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 12",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 13",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 14",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 15",
    "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 >= 16",
};

// A byte shifted left by m (1 to 7) into W, zeros below, the byte itself unchanged: a first
// instruction on the byte, up to three on W, then the mask. The rows into RAM from RAM rotate
// three times through Carry for m = 3.
struct byte_shift_t {
  int first;
  int on_w[3];
  int n_on_w;
  int mask;
};
const byte_shift_t kByteShift[8] = {
    {},
    {INST_RLNCF, {}, 0, 0xFE},
    {INST_RLNCF, {INST_RLNCF}, 1, 0xFC},
    {INST_SWAPF, {INST_RRNCF}, 1, 0xF8},
    {INST_SWAPF, {}, 0, 0xF0},
    {INST_SWAPF, {INST_RLCF}, 1, 0xE0},  // Carry enters bit 0, masked off
    {INST_RRNCF, {INST_RRNCF}, 1, 0xC0},
    {INST_RRNCF, {}, 0, 0x80},
};
const byte_shift_t kByteShift3ThroughCarry = {INST_MOVF, {INST_RLCF, INST_RLCF, INST_RLCF}, 3, 0xF8};

struct shl16_t {
  act_t &a;
  int src, dst;
  loc_t d;
  bool d_selected = false;

  shl16_t(act_t &act, int s, int t) : a(act), src(s), dst(t), d(t == ACC_STK ? slot(act.r()) : mem(act.r())) {
    // The destination's own slot pair is shifted in place.
    if (src == ACC_STK && dst == ACC_STK && a.x().offset == a.r().offset) src = ACC_IN_PLACE;
  }

  bool in_place() const { return src == ACC_IN_PLACE || src == ACC_BYTE_ZE; }
  // Into RAM from anything but a frame slot: byte moves with MOVFF, one-bit shifts in place.
  bool ram_rows() const { return dst != ACC_STK && src != ACC_STK; }
  // The low byte of a source in a byte location.
  loc_t s() const {
    if (in_place()) return d;
    return src == ACC_STK ? slot(a.x()) : mem(a.x());
  }
  void select_d() {
    if (dst == ACC_RAM16 && !d_selected) a.banksel(d);
    d_selected = true;
  }
  // Before a byte instruction reads the source: its bank (the destination's, in place).
  void select_s() {
    if (src == ACC_RAM16) a.banksel(s());
    if (in_place() || src == ACC_STK || src == ACC_W_ZE) select_d();
  }
  void shift_once(loc_t f) {
    a.bcf(reg(STATUSsym), 0);
    a.rlcf(f, DEST_F).rlcf(f + 1, DEST_F);
  }

  // Low byte then high byte: FSR0 and TBLPTR go up and back.
  loc_t walk_lo() {
    if (src == ACC_FSR0) return reg(POSTINC0sym);
    if (src == ACC_TBLPTR) {
      a.tblrd_postinc();
      return reg(TABLATsym);
    }
    return s();
  }
  loc_t walk_hi() {
    if (src == ACC_FSR0) return reg(POSTDEC0sym);
    if (src == ACC_TBLPTR) {
      a.tblrd_postdec();
      return reg(TABLATsym);
    }
    return s() + 1;
  }
  // Only the low byte: the stack is popped, TBLPTR read in place.
  loc_t low_only() {
    switch (src) {
      case ACC_MARG: a.subfsr(1, 2); return reg(INDF1sym);
      case ACC_FSR0: return reg(INDF0sym);
      case ACC_TBLPTR: a.tblrd(); return reg(TABLATsym);
    }
    select_s();
    return s();
  }

  void count(int n) {
    if (n == 0) return;
    if (n >= 16) return clear();
    if (ram_rows()) {
      if (n <= 3) return repeat(n);
      if (n == 9 || n == 10) return move_then_repeat(n - 8);
    }
    if (in_place()) {
      if (n <= 2) return repeat(n);
      if (n <= 6) return loop(n);
    }
    switch (n) {
      case 1:
      case 2: return copy_shifted(n);
      case 3:
      case 5:
      case 6:
        copy();
        return loop(n);
      case 4: return nibbles();
      case 7: return right_into_next();
      case 8: return move_low_up();
    }
    high_from_low(n - 8);
  }

  void clear() {
    if (src == ACC_MARG) a.subfsr(1, 2);  // popped all the same
    // A banked source's row selects the destination's bank even for the access bank.
    if (dst == ACC_RAM16 || (ram_rows() && src == ACC_RAM16)) a.banksel(d);
    a.clrf(d).clrf(d + 1);
  }
  void repeat(int n) {
    select_d();
    for (int i = 0; i < n; ++i) shift_once(d);
  }
  void move_then_repeat(int n) {
    select_d();
    a.move(s(), d + 1).clrf(d);
    for (int i = 0; i < n; ++i) {
      a.bcf(reg(STATUSsym), 0);
      a.rlcf(d + 1, DEST_F);
    }
  }
  void loop(int n) { a.emit(ovzkSHL16A_Iconst(d.sym, d.off, 0, static_cast<unsigned>(n), a.line, a.file)); }

  // The first shift made while copying, low byte first; the stack gives its high byte first.
  void copy_shifted(int n) {
    if (src == ACC_MARG) {
      a.subfsr(1, 1).movf(reg(POSTDEC1sym), DEST_W).movwf(d + 1);
      a.bcf(reg(STATUSsym), 0);
      a.rlcf(reg(INDF1sym), DEST_W).movwf(d).rlcf(d + 1, DEST_F);
    } else {
      select_d();
      select_s();
      a.bcf(reg(STATUSsym), 0);
      a.rlcf(walk_lo(), DEST_W).movwf(d);
      a.rlcf(walk_hi(), DEST_W).movwf(d + 1);
    }
    if (n == 2) shift_once(d);
  }
  void copy() {
    select_d();
    if (src == ACC_STK) {
      a.move(s(), d).move(s() + 1, d + 1);
    } else if (src == ACC_MARG) {
      a.subfsr(1, 1).movf(reg(POSTDEC1sym), DEST_W).movwf(d + 1);
      a.movf(reg(INDF1sym), DEST_W).movwf(d);
    } else {
      select_s();
      a.movf(walk_lo(), DEST_W).movwf(d);
      a.movf(walk_hi(), DEST_W).movwf(d + 1);
    }
  }
  // D.hi = a.hi << 4 | a.lo >> 4, D.lo = a.lo << 4.
  void nibbles() {
    auto swap_mask = [&](loc_t f, int m) { a.op(INST_SWAPF, f, DEST_W).andlw(m); };
    if (src == ACC_TBLPTR) {  // the low byte twice while TABLAT holds it
      a.tblrd_postinc();
      swap_mask(reg(TABLATsym), 0x0F);
      a.movwf(d + 1);
      swap_mask(reg(TABLATsym), 0xF0);
      a.movwf(d);
      a.tblrd_postdec();
      swap_mask(reg(TABLATsym), 0xF0);
      a.op(INST_IORWF, d + 1, DEST_F);
      return;
    }
    loc_t lo = s();
    if (src == ACC_MARG) {
      a.subfsr(1, 1);
      swap_mask(reg(POSTDEC1sym), 0xF0);
      lo = reg(INDF1sym);
    } else if (src == ACC_FSR0) {
      swap_mask(reg(PREINC0sym), 0xF0);
      lo = reg(INDF0sym);
    } else {
      select_d();
      select_s();
      swap_mask(s() + 1, 0xF0);
    }
    a.movwf(d + 1);
    if (src == ACC_FSR0) a.subfsr(0, 1);
    swap_mask(lo, 0x0F);
    a.op(INST_IORWF, d + 1, DEST_F);
    swap_mask(lo, 0xF0);
    a.movwf(d);
  }
  // D.hi = a >> 1 (bit 0 of a.hi as bit 7), D.lo = bit 0 of a.lo as bit 7.
  void right_into_next() {
    const loc_t w = reg(WREGsym);
    switch (src) {
      case ACC_W_ZE:
        a.bcf(reg(STATUSsym), 0);
        a.op(INST_RRCF, w, DEST_W);
        break;
      case ACC_MARG:
        a.subfsr(1, 1).op(INST_RRCF, reg(POSTDEC1sym), DEST_W).op(INST_RRCF, reg(INDF1sym), DEST_W);
        break;
      case ACC_FSR0:
        a.inst(ivzk_ADDFSR(0, 1));
        a.op(INST_RRCF, reg(POSTDEC0sym), DEST_W).op(INST_RRCF, reg(INDF0sym), DEST_W);
        break;
      case ACC_TBLPTR:  // the step back reads a byte that is not used; table reads keep Carry
        a.tblrd_preinc().op(INST_RRCF, reg(TABLATsym), DEST_W);
        a.tblrd_postdec().tblrd().op(INST_RRCF, reg(TABLATsym), DEST_W);
        break;
      default:
        select_d();
        select_s();
        a.op(INST_RRCF, s() + 1, DEST_W).op(INST_RRCF, s(), DEST_W);
    }
    a.movwf(d + 1).clrf(d);
    a.bnc_ahead(2).bsf(d, 7);
  }
  void move_low_up() {
    if (src == ACC_W_ZE) {
      select_d();
      a.clrf(d).movwf(d + 1);
      return;
    }
    // MOVFF and the frame-slot moves need no bank; in place the destination's bank is selected
    // first, for a byte computed into the low byte only after the move.
    if (ram_rows() && src != ACC_BYTE_ZE) select_d();
    if (dst != ACC_STK) {
      if (src == ACC_STK) select_d();
      a.move(s(), d + 1);
    } else {
      a.move(low_only(), d + 1);
    }
    select_d();
    a.clrf(d);
  }
  // The new high byte from the low byte alone; the low byte cleared once it is read.
  void high_from_low(int m) {
    const bool rows = ram_rows();
    const byte_shift_t &b = rows && m == 3 ? kByteShift3ThroughCarry : kByteShift[m];
    const loc_t w = reg(WREGsym);
    const int total = 1 + b.n_on_w + 1;  // first, those on W, the mask
    // Where CLRF D.lo goes among them; past the end: after the store of the high byte.
    int clear_at = total + 1;
    if (src == ACC_W_ZE) clear_at = rows ? 0 : total;
    else if (rows) clear_at = m == 6 ? 2 : 1;
    int i = 0;
    auto step = [&](auto emit) {
      if (i++ == clear_at) {
        select_d();
        a.clrf(d);
      }
      emit();
    };
    const loc_t x = src == ACC_W_ZE ? w : low_only();
    step([&] { a.op(b.first, x, DEST_W); });
    for (int k = 0; k < b.n_on_w; ++k) step([&] { a.op(b.on_w[k], w, DEST_W); });
    step([&] { a.andlw(b.mask); });
    if (clear_at == total) {
      select_d();
      a.clrf(d);
    }
    select_d();
    a.movwf(d + 1);
    if (clear_at > total) a.clrf(d);
  }
};

unsigned count_of(const pcodell_t *p) { return static_cast<uint8_t>(p->right->data.expr.cnst.value.int8); }

}  // namespace

void act_shl16_const(pcodell_t *p, int src, int dst, int count, bool check) {
  if (check) {
    const unsigned n = count_of(p);
    ACT_ASSERT(count == 16 ? n >= 16 : n == static_cast<unsigned>(count), kCountCheck[count]);
  }
  act_t a(p);
  a.join(a.x());
  shl16_t(a, src, dst).count(count);
  a.done();
}

void act_shl16_var(pcodell_t *p, int src, int dst, bool zero_flag) {
  act_t a(p);
  if (src == ACC_GCNST) ACT_ASSERT(a.x().GCNST.type != FLOAT_CONST, "L_GCNST.type != FLOAT_CONST");
  a.join(a.x()).join(a.y());
  shl16_t s(a, src, dst);
  const loc_t d = s.d, indf1 = reg(INDF1sym);
  loc_t counter = reg(WREGsym);
  // The value into the destination; where its bytes pass through W the count waits elsewhere.
  switch (s.src) {
    case ACC_IN_PLACE: break;
    case ACC_STK:
      if (dst == ACC_RAM16) s.select_d();
      a.move(s.s(), d).move(s.s() + 1, d + 1);
      break;
    case ACC_MARG:
      counter = reg(PRODLsym);
      a.movwf(counter).subfsr(1, 1).movf(reg(POSTDEC1sym), DEST_W).movwf(d + 1);
      a.movf(indf1, DEST_W).movwf(d);
      break;
    case ACC_GCNST:
      counter = indf1;
      a.movwf(indf1).emit(literal_w(a.x(), a)).movwf(d);
      a.emit(literal_high_w(a.x(), a)).movwf(d + 1);
      break;
    default:
      if (dst != ACC_STK) {  // RAM to RAM: MOVFF keeps W
        a.move(s.s(), d).move(s.s() + 1, d + 1);
        break;
      }
      counter = indf1;
      if (src == ACC_RAM16) a.banksel(s.s());
      a.movwf(indf1).movf(s.s(), DEST_W).movwf(d).movf(s.s() + 1, DEST_W).movwf(d + 1);
  }
  const bool ram_rows = dst != ACC_STK && src != ACC_STK;
  if (zero_flag || ram_rows) {
    // Exactly count shifts: past the loop for 0, else down to 0.
    if (!zero_flag) a.inst(ivzk_XORLW(0));
    skip(a, &act_t::bz_ahead, [&](act_t &b) {
      if (ram_rows && dst == ACC_RAM16) b.banksel(d);
      b.bcf(reg(STATUSsym), 0);
      b.rlcf(d, DEST_F).rlcf(d + 1, DEST_F).op(INST_DECF, reg(WREGsym), DEST_W).bnz_ahead(-4);
    });
  } else {
    // Entered at the decrement: 0 and counts from 128 on fall through at once.
    a.bra_ahead(4);
    s.shift_once(d);
    a.op(INST_DECF, counter, counter.sym == WREGsym ? DEST_W : DEST_F).bnn_ahead(-4);
  }
  a.done();
}

namespace {
void check_one(const pcodell_t *p) {
  ACT_ASSERT(static_cast<uint16_t>(p->left->data.expr.cnst.value.int16) == 1,
             "LEFT_CHILD(p)->data.expr.cnst.value.value.int16 == 1");
}
}  // namespace

void post_shl16_one_prod(pcodell_t *p) {
  check_one(p);
  act_t a(p);
  a.join(a.x()).emit(ovzkCallKorlixvzk(pow2x16sym, a.line, a.file));
  a.done();
}

// The set bit enters through Carry on the first pass only: W counts count + 1 passes, and 0
// (a count of 255) wraps to 256 of them.
void post_shl16_one_ram(pcodell_t *p) {
  check_one(p);
  act_t a(p);
  const loc_t d = mem(a.r()), carry = reg(STATUSsym);
  a.join(a.x()).clrf(d).clrf(d + 1).addlw(1).bsf(carry, 0);
  a.rlcf(d, DEST_F).rlcf(d + 1, DEST_F).op(INST_DECF, reg(WREGsym), DEST_W).bcf(carry, 0).bnz_ahead(-4);
  a.done();
}
