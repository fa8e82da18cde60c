/*
 * Builds PIC18 instruction lists for 24- and 32-bit shifts, shift assignments and 16- to 32-bit
 * complements. An action wraps its node in an act_t, joins the operands' code in an order that
 * keeps count and pointer usable, appends an ovzk routine's list or instructions of its own, and
 * closes with done(). Loops written here go through s_loop, so a body clears the carry before it
 * rotates and steps its counter last. Pointer forms expect FSR0 or TBLPTR on the value's first
 * byte.
 */
#include "selector/shift32_actions.h"

#include <cstdint>

#include "codegen/genvzk-24.h"
#include "codegen/genvzk-32.h"
#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "selector/action.h"
#include "selector/assign_actions.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

loc_t s_w() { return reg(WREGsym); }
bool s_through_pointer(int acc) { return acc == ACC_FSR0 || acc == ACC_TBLPTR; }
// A count in W is described as the register WREG at offset 0, unbanked, so the routines take it
// like a count in data memory.
routine_operand_t s_count(int acc, const attrib_t &c) {
  return acc == ACC_W ? routine_operand_t{WREGsym, 0, 0} : routine_operand(acc, c);
}
// RLCF and RRCF rotate through the carry, so it must be 0 when a pass starts for a zero to come
// in. DECF changes the carry too, hence the clearing inside the loop body and not ahead of it.
act_t &s_clear_carry(act_t &a) { return a.bcf(reg(STATUSsym), 0); }
// The statement temporaries lie in access RAM in the non-extended program.
constexpr int s_temp_banked = VRC_NONEXTENDED ? 0 : 1;

// A counted loop: `body` (its counter step included) closed by a BNZ back to its first word,
// with a BZ over the whole loop first when `test` (Z describing the count).
template <class Body>
void s_loop(act_t &a, bool test, Body body) {
  // The body goes into a list of its own first, because the BZ placed ahead of it needs its
  // length.
  act_t b(a.p);
  body(b);
  const long words = ovzk_asm_t::ovzk_words(b.list);
  // Distances count from the branch's own word: for a 5-word body the BZ jumps 7, past body and
  // BNZ, and the BNZ goes back 5. The BNZ tests Z as the body's last instruction left it, so the
  // counter step has to come last.
  if (test) a.bz_ahead(words + 2);
  a.emit(b.list);
  a.bnz_ahead(-words);
}

// One bit through the n bytes at d: from the low byte up for a left shift, down for a right one.
void s_shift_bytes(act_t &a, int dir, int n, const loc_t &d) {
  // The carry out of one byte is the bit entering the next, which fixes the order: for n = 3, left
  // visits bytes 0, 1, 2 and right visits 2, 1, 0.
  for (int j = 0; j < n; ++j) {
    const int i = dir == SHIFT_LEFT ? j : n - 1 - j;
    a.op(dir == SHIFT_LEFT ? INST_RLCF : INST_RRCF, d + i, F);
  }
}

// The source's n bytes copied into d from the low byte, the pointer stepping past each.
void s_copy_through_pointer(act_t &a, int src, int n, const loc_t &d, bool last_in_place) {
  for (int i = 0; i < n; ++i) {
    if (src == ACC_FSR0) {
      a.movff(reg(POSTINC0sym), d + i);
      continue;
    }
    (last_in_place && i == n - 1 ? a.tblrd() : a.tblrd_postinc()).movff(reg(TABLATsym), d + i);
  }
}

// The access kind of the count byte of a looping shift assignment.
int s_count_kind(int form) {
  switch (form) {
    case LOOP_SHL32_FSR0_RAM8:
    case LOOP_SHL32_ROM_RAM8: return ACC_RAM8;
    case LOOP_SHL32_FSR0_RAM16: return ACC_RAM16;
    case LOOP_SHL24_FSR0_STKW:
    case LOOP_SHL32_ROM_STKW: return ACC_STKW;
    case LOOP_SHL32_FSR0_STK0:
    case LOOP_SHL32_ROM_STK0: return ACC_STK0;
  }
  // The other forms keep the count in a frame slot reached through slot_byte.
  return ACC_STK;
}

}  // namespace

void act_shift_long(pcodell_t *p, int dir, int n, int dst, int src, int cnt) {
  act_t a(p);
  const attrib_t &x = a.x(), &c = a.y();
  const attrib_t d = a.r();
  // With a source behind FSR0 or TBLPTR the pointer's code is joined last, so that computing the
  // count cannot disturb the pointer before the copy.
  if (s_through_pointer(src))
    a.join(c).join(x);
  else
    a.join(x).join(c);
  if (cnt == ACC_STK) {
    // The count is used whole: from the width up the destination ends 0.
    s_copy_through_pointer(a, src, n, mem(d), false);
    // Loaded after the copy, so that W and Z describe the count at the BZ; a bank select in
    // between changes no flag. One byte is read: a count of 40 makes 40 passes.
    a.movf(slot_byte(c, 0), W);
    if (dst == ACC_RAM16) a.banksel(mem(d));
    s_loop(a, true, [&](act_t &b) {
      s_shift_bytes(s_clear_carry(b), dir, n, mem(d));
      b.op(INST_DECF, s_w(), W);
    });
  } else {
    const routine_operand_t D = routine_operand(dst, d), S = routine_operand(src, x), C = s_count(cnt, c);
    a.emit(dir == SHIFT_LEFT ? ovzkSHLLong(n, D.sym, D.off, D.banked, S.sym, S.off, S.banked, C.sym, C.off,
                                           C.banked, a.line, a.file)
                             : ovzkSHRLong(n, 0, D.sym, D.off, D.banked, S.sym, S.off, S.banked, C.sym, C.off,
                                           C.banked, a.line, a.file));
  }
  a.done();
}

void post_shl32_rom_access(pcodell_t *p) {
  act_t a(p);
  const attrib_t &c = a.y();
  const attrib_t d = a.r();
  a.join(c).join(a.x());
  // Table reads and moves keep the flags: the BZ tests the count loaded first.
  a.movf(mem(c), W);
  // Reading the last byte in place leaves TBLPTR on byte 3, not one past it.
  s_copy_through_pointer(a, ACC_TBLPTR, 4, mem(d), true);
  s_loop(a, true, [&](act_t &b) {
    s_shift_bytes(s_clear_carry(b), SHIFT_LEFT, 4, mem(d));
    b.op(INST_DECF, s_w(), F);
  });
  a.done();
}

template <int K>
void post_shr32_bytes(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t d = a.r();
  // The moves below depend on K alone, so the node's constant, read as an unsigned byte, must
  // agree with it.
  const int k = static_cast<uint8_t>(p->right->data.expr.cnst.value.int8);
  if (K == 16)
    ACT_ASSERT(k == 16, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 16");
  else
    ACT_ASSERT(k == 8, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 8");
  a.join(x);
  // K = 16 moves bytes 2 and 3 to 0 and 1 and clears 2 and 3; K = 8 moves 1 to 3 down by one and
  // clears 3. MOVFF carries full addresses, so the bank matters just for the clears.
  const int bytes = K / 8;
  for (int i = 0; i + bytes < 4; ++i) a.movff(mem(x) + (i + bytes), mem(d) + i);
  a.banksel(mem(d));
  for (int i = 4 - bytes; i < 4; ++i) a.clrf(mem(d) + i);
  a.done();
}
// The header only declares the template, so a further K needs its own instantiation here to link.
template void post_shr32_bytes<8>(pcodell_t *);
template void post_shr32_bytes<16>(pcodell_t *);

void post_shl32_tmp_w(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  // The shift works in the operand's temporary, so the result takes over its symbol and offset.
  a.r().sym = x.sym;
  a.r().offset = x.offset;
  // The count's code comes last, leaving the count in W for the routine.
  a.join(x).join(a.y());
  a.emit(ovzkSHLLongA(4, 1, x.sym, x.offset, s_temp_banked, WREGsym, 0, 0, a.line, a.file));
  a.done();
}

void post_shr32_tmp_const(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x(), &k = a.y();
  a.r().sym = x.sym;
  a.r().offset = x.offset;
  a.join(x).join(k);
  a.emit(ovzkSHRLongA_Iconst(0, 4, x.sym, x.offset, s_temp_banked, static_cast<unsigned>(k.ivalue), a.line, a.file));
  a.done();
}

void act_shift_long_assign(pcodell_t *p, int dir, int n, int tgt, int cnt) {
  act_t a(p);
  const attrib_t &t = a.x(), &c = a.y();
  if (s_through_pointer(tgt)) {
    a.join(c).join(t);
  } else {
    // The object is also the value of the assignment, so the result names it; for a pointer target
    // the result is left as it is.
    a.r().sym = t.sym;
    a.r().offset = t.offset;
    a.join(t).join(c);
  }
  const routine_operand_t T = routine_operand(tgt, t);
  if (cnt == ACC_ICNST) {
    const unsigned k = static_cast<unsigned>(c.ivalue);
    a.emit(dir == SHIFT_LEFT ? ovzkSHLLongA_Iconst(n, T.sym, T.off, T.banked, k, a.line, a.file)
                             : ovzkSHRLongA_Iconst(0, n, T.sym, T.off, T.banked, k, a.line, a.file));
    // The byte move of a left shift by 8 leaves FSR0 three bytes up and TBLPTR on the top byte:
    // back to the first, where the value is read from.
    if (dir == SHIFT_LEFT && k == 8 && tgt == ACC_FSR0) {
      // MOVF POSTDEC0,F writes the byte back unchanged and is used for its side effect, one step
      // down for FSR0.
      if (VRC_NONEXTENDED)  // no SUBFSR in this instruction set
        for (int i = 0; i < 3; ++i) a.movf(reg(POSTDEC0sym), F);
      else
        a.subfsr(0, 3);
    }
    // For n = 4 three reads step TBLPTR from byte 3 to byte 0; the bytes read are ignored.
    if (dir == SHIFT_LEFT && k == 8 && tgt == ACC_TBLPTR)
      for (int i = 1; i < n; ++i) a.tblrd_postdec();
  } else {
    const routine_operand_t C = s_count(cnt, c);
    a.emit(dir == SHIFT_LEFT ? ovzkSHLLongA(n, 1, T.sym, T.off, T.banked, C.sym, C.off, C.banked, a.line, a.file)
                             : ovzkSHRLongA(0, n, 1, T.sym, T.off, T.banked, C.sym, C.off, C.banked, a.line,
                                            a.file));
  }
  a.done();
}

void act_shift_long_loop(pcodell_t *p, int form) {
  act_t a(p);
  const attrib_t &c = a.y();
  a.join(c).join(a.x());
  const loc_t indf0 = reg(INDF0sym), plusw0 = reg(PLUSW0sym), tablat = reg(TABLATsym);
  const loc_t postinc0 = reg(POSTINC0sym), postdec0 = reg(POSTDEC0sym);
  // Bytes 1 to n-1 through PLUSW0, byte 0 through INDF0, in the order of the shift.
  auto plusw_bytes = [&](act_t &b, int inst, int n) {
    // PLUSW0 addresses FSR0 plus W without moving FSR0, and MOVLW keeps the carry between bytes. W
    // is overwritten as the index, so a loop using this must hold its counter elsewhere. A right
    // shift with n = 4 takes bytes 3, 2, 1, 0.
    if (inst == INST_RLCF) b.op(inst, indf0, F);
    for (int j = 1; j < n; ++j) b.movlw(inst == INST_RLCF ? j : n - j).op(inst, plusw0, F);
    if (inst == INST_RRCF) b.op(inst, indf0, F);
  };
  // A byte of program memory shifted through TABLAT and written back, TBLPTR stepped by the write.
  auto rom_byte = [&](act_t &b, int inst, bool up) {
    // Table reads and writes leave the carry alone, so it reaches the next byte's rotate.
    b.op(inst, tablat, F);
    if (up)
      b.tblwt_postinc();
    else
      b.tblwt_postdec();
  };
  switch (form) {
    case LOOP_SHL24_FSR0_SLOT:
      a.movf(slot_byte(c, 0), W);
      s_loop(a, true, [&](act_t &b) {
        // FSR0 goes 0, 1, 2, 1 over the three rotates, and the MOVF brings it back to 0 without
        // touching the carry.
        s_clear_carry(b).op(INST_RLCF, postinc0, F).op(INST_RLCF, postinc0, F).op(INST_RLCF, postdec0, F);
        b.movf(postdec0, F).op(INST_DECF, s_w(), F);
      });
      break;
    case LOOP_SHR24_FSR0_SLOT: {
      // FSR0 waits on byte 1 between passes. The step comes before the count is loaded, because
      // MOVF sets Z and the BZ must see the count's.
      a.movf(postinc0, F).movf(slot_byte(c, 0), W);
      s_loop(a, true, [&](act_t &b) {
        // From byte 1: up to 2 and rotate, down to 1 and rotate, down to 0 and rotate, then up to
        // 1 for the next pass.
        s_clear_carry(b).op(INST_RRCF, reg(PREINC0sym), F).movf(postdec0, F);
        b.op(INST_RRCF, postdec0, F).op(INST_RRCF, postinc0, F).op(INST_DECF, s_w(), F);
      });
      // Back from byte 1 to byte 0; this lies after the loop, so a zero count gets it too.
      a.movf(postdec0, F);
      break;
    }
    case LOOP_SHL32_FSR0_RAM8:
    case LOOP_SHL32_FSR0_RAM16:
    case LOOP_SHL24_FSR0_STKW:
    case LOOP_SHL32_FSR0_STK0:
      // W serves as index in the body, so the counter moves to the byte FSR1 points at. MOVWF
      // keeps the flags of the load for the BZ.
      a.load_w(s_count_kind(form), c).movwf(reg(INDF1sym));
      s_loop(a, true, [&](act_t &b) {
        plusw_bytes(s_clear_carry(b), INST_RLCF, form == LOOP_SHL24_FSR0_STKW ? 3 : 4);
        b.op(INST_DECF, reg(INDF1sym), F);
      });
      break;
    case LOOP_SHR32_FSR0_SLOT:
      // The counter lives in PRODL, since the body needs W as index.
      a.movf(slot_byte(c, 0), W).movwf(reg(PRODLsym));
      s_loop(a, true, [&](act_t &b) {
        plusw_bytes(s_clear_carry(b), INST_RRCF, 4);
        b.op(INST_DECF, reg(PRODLsym), F);
      });
      break;
    case LOOP_SHL24_ROM_SLOT:
    case LOOP_SHL32_ROM_RAM8:
    case LOOP_SHL32_ROM_SLOT:
    case LOOP_SHL32_ROM_STKW:
    case LOOP_SHL32_ROM_STK0: {
      const int n = form == LOOP_SHL24_ROM_SLOT ? 3 : 4;
      if (s_count_kind(form) == ACC_STK)
        a.movf(slot_byte(c, 0), W);
      else
        a.load_w(s_count_kind(form), c);
      s_loop(a, true, [&](act_t &b) {
        s_clear_carry(b);
        // For n = 4 the writes step TBLPTR 0, 1, 2, 3 and then down to 2, and the two reads after
        // them return it to 0. For n = 3 it falls from 2 to 1 and one read is enough.
        for (int i = 0; i < n; ++i) rom_byte(b.tblrd(), INST_RLCF, i < n - 1);
        for (int i = 2; i < n; ++i) b.tblrd_postdec();
        b.op(INST_DECF, s_w(), F);
      });
      break;
    }
    case LOOP_SHR24_ROM_SLOT:
    case LOOP_SHR32_ROM_SLOT: {
      const int n = form == LOOP_SHR24_ROM_SLOT ? 3 : 4;
      // TBLPTR waits on byte n-2 between passes.
      if (n == 4) a.tblrd_postinc().tblrd_postinc();
      a.movf(slot_byte(c, 0), W);
      if (n == 3) a.tblrd_postinc();
      s_loop(a, true, [&](act_t &b) {
        // For n = 4 TBLPTR goes from 2 up to 3, then down through 2 and 1 to 0; the last write
        // steps it to 1 and the extra read to 2. For n = 3 the last write already ends on byte 1.
        s_clear_carry(b).tblrd_preinc();
        rom_byte(b, INST_RRCF, false);
        for (int i = n - 2; i > 0; --i) rom_byte(b.tblrd(), INST_RRCF, false);
        rom_byte(b.tblrd(), INST_RRCF, true);
        if (n == 4) b.tblrd_postinc();
        b.op(INST_DECF, s_w(), F);
      });
      // From byte n-2 back to byte 0, also when the loop was skipped.
      for (int i = 2; i < n; ++i) a.tblrd_postdec();
      break;
    }
    default:
      VRC_ASSERT(0);
  }
  a.done();
}

template <int Tgt>
void post_shr32_assign8(pcodell_t *p) {
  act_t a(p);
  const attrib_t &t = a.x();
  a.r().sym = t.sym;
  a.r().offset = t.offset;
  a.join(t);
  if (Tgt == ACC_RAM16) a.banksel(mem(t));
  // Ascending order matters in place: byte i+1 is read before the next move overwrites it.
  for (int i = 0; i < 3; ++i) a.movff(mem(t) + (i + 1), mem(t) + i);
  a.clrf(mem(t) + 3);
  a.done();
}
template void post_shr32_assign8<ACC_RAM8>(pcodell_t *);
template void post_shr32_assign8<ACC_RAM16>(pcodell_t *);

// ---- Complement ----

void act_com_in_place(pcodell_t *p, int n, int acc) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  if (acc == ACC_RAM16) a.banksel(mem(x));
  for (int i = 0; i < n; ++i) a.op(INST_COMF, acc == ACC_STK ? slot_byte(x, i) : mem(x) + i, F);
  a.done();
}

void act_com16(pcodell_t *p, int dst, int src) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t d = a.r();
  a.join(x);
  // In this branch the source is taken as a frame slot without looking at src.
  if (dst != ACC_STK) {
    // Frame slots into RAM.
    if (dst == ACC_RAM16) a.banksel(mem(d));
    for (int i = 0; i < 2; ++i) a.op(INST_COMF, slot_byte(x, i), W).movwf(mem(d) + i);
  } else if (src == ACC_STK && (d.offset & 0xFF) == (x.offset & 0xFF)) {
    // Source and destination are the same slot, so both bytes are complemented where they lie.
    // Offsets are compared by their low 8 bits: -4 and 252 count as equal.
    a.op(INST_COMF, slot_byte(x, 0), F).op(INST_COMF, slot_byte(x, 1), F);
  } else if (src == ACC_MARG) {
    // Pops the operand: FSR1 steps down onto the high byte, POSTDEC1 reads it and moves to the low
    // byte, and FSR1 stays there, two below where it began.
    a.subfsr(1, 1).op(INST_COMF, reg(POSTDEC1sym), W).movwf(slot_byte(d, 1));
    a.op(INST_COMF, reg(INDF1sym), W).movwf(slot_byte(d, 0));
  } else if (src == ACC_FSR0) {
    // The second access steps FSR0 back, so it ends on the low byte again.
    a.op(INST_COMF, reg(POSTINC0sym), W).movwf(slot_byte(d, 0)).op(INST_COMF, reg(POSTDEC0sym), W).movwf(slot_byte(d, 1));
  } else if (src == ACC_TBLPTR) {
    a.tblrd_postinc().op(INST_COMF, reg(TABLATsym), W).movwf(slot_byte(d, 0));
    a.tblrd_postdec().op(INST_COMF, reg(TABLATsym), W).movwf(slot_byte(d, 1));
  } else {
    if (src == ACC_RAM16) a.banksel(mem(x));
    for (int i = 0; i < 2; ++i) a.op(INST_COMF, src == ACC_STK ? slot_byte(x, i) : mem(x) + i, W).movwf(slot_byte(d, i));
  }
  a.done();
}

void act_com16_w(pcodell_t *p, int src) {
  act_t a(p);
  const attrib_t d = a.r();
  a.join(a.x());
  // Complementing in the slot leaves W and the carry intact, and the cases below still read them.
  a.movwf(slot_byte(d, 0)).op(INST_COMF, slot_byte(d, 0), F);
  switch (src) {
    case ACC_W_ZE:
      // A zero high byte complements to 0xFF.
      a.setf(slot_byte(d, 1));
      break;
    case ACC_W_C:
      // The high byte 0 or 1 in the carry becomes 0xFF or 0xFE.
      a.setf(slot_byte(d, 1)).btfbc_ahead(reg(STATUSsym), 0, false, 2).bcf(slot_byte(d, 1), 0);
      break;
    // 0x80 widens to 0xFF80 and gives 0x007F, so the SETF is skipped; 0x05 gives 0xFFFA.
    case ACC_W_SX:
      // W still holds the byte: its sign decides the high byte.
      a.clrf(slot_byte(d, 1)).btfbs_ahead(s_w(), 7, false, 2).setf(slot_byte(d, 1));
      break;
    default:
      VRC_ASSERT(0);
  }
  a.done();
}

void act_com16_low(pcodell_t *p, int src) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  if (src == ACC_RAM16) a.banksel(mem(x));
  a.op(INST_COMF, src == ACC_STK ? slot_byte(x, 0) : mem(x), W);
  a.done();
}

void act_com32(pcodell_t *p, int dst, int src) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t d = a.r();
  a.join(x);
  if (src == ACC_TBLPTR) {
    if (dst == ACC_RAM16) a.banksel(mem(d));
    // The last byte is read without a step, so TBLPTR ends on byte 3.
    for (int i = 0; i < 4; ++i) (i < 3 ? a.tblrd_postinc() : a.tblrd()).op(INST_COMF, reg(TABLATsym), W).movwf(mem(d) + i);
  } else {
    const routine_operand_t D = routine_operand(dst, d), S = routine_operand(src, x);
    a.emit(ovzkCom32(D.sym, D.off, D.banked, S.sym, S.off, S.banked, a.line, a.file));
  }
  a.done();
}
