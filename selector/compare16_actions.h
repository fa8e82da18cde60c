// Post-order actions of the 16-bit comparisons, and the one model of a 16-bit comparison operand
// that every 16-bit comparison family builds on.
//
// A 16-bit operand's kind says how its low and high byte are reached, what must run first, what
// it leaves and where its code is joined:
//   ACC_RAM8, ACC_PAIR  sym+offset, sym+offset+1 in access RAM (ACC_PAIR: a register pair that
//                       other code overwrites, joined last)
//   ACC_RAM16      banked RAM: one BANKSEL serves both bytes; with two banked operands a BANKSEL
//                  before each access to the operand other than the one accessed last
//   ACC_STK        frame slots [k], [k+1]
//   ACC_STK0       INDF2, the high byte POSTDEC2 after MOVF POSTINC2,F: FSR2 ends where it was
//   ACC_STKW       PLUSW2 after MOVLW k (k+1); INDF2 where the whole offset is 0
//   ACC_FSR0       POSTINC0 then POSTDEC0: FSR0 ends where it was
//   ACC_TBLPTR     TABLAT after TBLRD*+, then after TBLRD*-: TBLPTR ends where it was
//   ACC_MARG       on the stack top: low byte only loaded (MOVLW -2; MOVF PLUSW1,W), high byte
//                  POSTDEC1 after SUBFSR 1,1: both popped
//   ACC_GCNST      a general constant, only through W (MOVLW, SUBLW)
//   ACC_CNST16     the rule's I_CNST16 leaf (no record): its value, through W
//   ACC_W_ZE       low byte in W, high byte the literal 0
//   ACC_W_C        low byte in W, high byte the carry: copied into PRODH first of all
//   zx(kind)       a zero-extended byte of byte kind ACC_RAM8, ACC_RAM16, ACC_STK, ACC_PAIR,
//                  ACC_FSR0 (INDF0), ACC_TBLPTR (TABLAT after one TBLRD*), ACC_MARG (INDF1 after
//                  SUBFSR 1,1 first of all) or ACC_W (into PRODL first); high byte the literal 0
//   sx(kind)       the same byte sign-extended: its high byte loaded as MOVLW 0; BTFBC x,7 +2;
//                  MOVLW 255 (x the other operand's low byte when the byte is kept in W)
// Kids in a register, behind a pointer or on the stack top are joined last, a general constant
// first (last for equality), otherwise in rule order.
#pragma once
#include "selector/action.h"          // act_t, loc_t
#include "selector/assign_actions.h"  // ACC_W, ACC_W_ZE
#include "selector/main_actions.h"    // ACC_RAM8 .. ACC_TBLPTR, ACC_MARG, ACC_GCNST, ACC_PAIR, ACC_W_C

enum : int {
  ACC_CNST16 = 0x80,  // the rule's literal leaf
  W16_ZX = 0x100,     // a zero-extended byte
  W16_SX = 0x200,     // a sign-extended byte
};
constexpr int zx(int acc) { return acc | W16_ZX; }
constexpr int sx(int acc) { return acc | W16_SX; }
constexpr int byte_kind(int acc) { return acc & 0xFF; }
constexpr bool widened(int acc) { return (acc & (W16_ZX | W16_SX)) != 0; }

// One operand: its kind, its record (none for ACC_CNST16) and, for the leaf, its value.
struct w16_t {
  int acc;
  const attrib_t *k;
  int cnst;
};

// Row flags of the 16-bit families (where a row's sequence places a record otherwise).
enum : unsigned {
  C16_BANK_LATE = 1,      // one banked operand: its BANKSEL right before the first access to it
  C16_TBLRD_LATE = 2,     // a widened program-memory byte: TBLRD* right before its first read
  C16_HI_PREP_EARLY = 4,  // the high step's table read before the load of the other high byte
  C16_GCNST_LAST = 8,     // a general constant's code joined last
  C16_TBL_BACK = 16,      // a TBLPTR operand left one byte high: TBLRD*- before its TBLRD*+
  C16_MARG_HI_LOAD = 32,  // a stacked first operand's high byte is loaded (form H2)
  C16_BANK_BYTE = 64,     // a BANKSEL names the byte accessed, not the operand's base
  C16_MARG_HI_FIRST = 128,  // a stacked operand popped first of all: high byte POSTDEC1, low INDF1
  C16_W_KEPT = 256,       // a widened byte in W stays there (no copy into PRODL)
  C16_KID1_FIRST = 512,   // kid 1's code joined before kid 0's
};

// The builder of one 16-bit sequence over operands x and y (x - y, or x ^ y for equality);
// it refers to its own operands, so it is built in place and never copied.
struct cmp16_t {
  act_t &a;
  w16_t x, y;
  unsigned flags;
  const w16_t *bank = nullptr;  // the banked operand a BANKSEL last named
  int bank_i = 0;               // and its byte, with C16_BANK_BYTE
  bool both_banked = false;

  cmp16_t(act_t &a, w16_t x, w16_t y, unsigned flags = 0);
  cmp16_t(const cmp16_t &) = delete;

  // Kids 0 and 1 (kinds k0, k1; -1 for no kid) joined in the model's order.
  static void join(act_t &a, int k0, int k1, unsigned flags = 0);
  // What runs before the first step: the BANKSEL of one banked operand, the carry into PRODH,
  // the pop of a stacked byte, the table read of a widened byte, W into PRODL.
  void prologue();
  // What the access to byte i of o needs right before it: a bank switch, a table read, a pop.
  void prepare(const w16_t &o, int i);
  // Byte i of o as a file operand, once prepared.
  loc_t at(const w16_t &o, int i) const;
  // Byte i of o into W (nothing when it is there).
  void load(const w16_t &o, int i);
  // Instruction t with destination W on byte i of o.
  void use(int t, const w16_t &o, int i);
  bool literal_hi(const w16_t &o) const;  // the high byte is no file operand
  bool in_w(const w16_t &o) const;        // a widened byte kept in W (C16_W_KEPT)
  const w16_t &other(const w16_t &o) const { return &o == &x ? y : x; }
  // A literal branch (act_t member) over what body emits: the target counts its words.
  template <typename Body>
  void skip(act_t &(act_t::*branch)(long), Body body) {
    ocode_t *before = a.list;
    a.list = nullptr;
    body();
    ocode_t *over = a.list;
    a.list = before;
    (a.*branch)(ovzk_asm_t::ovzk_words(over) + 1);
    a.emit(over);
  }

  // The steps of x - y. Low: L1 y.lo into W, SUBWF x.lo; L2 x.lo into W, BSF C, SUBFWB y.lo;
  // L3 (x a constant) y.lo into W, SUBLW x.lo. High: H1 y.hi into W, SUBWFB x.hi; H2 x.hi into
  // W, SUBFWB y.hi.
  enum { L1, L2, L3 };
  enum { H1, H2 };
  void lo_step(int form);
  void hi_step(int form);
  int lo_form() const;
  int hi_form() const;
  // The whole x - y: prologue, low and high step; C clear exactly when x < y (unsigned).
  void subtract();
  // Byte i of x ^ y into W, Z set when the bytes are equal; a byte known zero is tested alone.
  void xor_byte(int i);
  // x == y in Z: the low pair, BNZ past the high pair (high pair first for a stacked operand).
  void equal();
};

// Unsigned a < b (Gt false) or a > b (Gt true) of kinds A and B: the borrow of the smaller-one
// test, bncarry.
void act_cmp16u(pcodell_t *p, bool gt, int acc_a, int acc_b, unsigned flags);
template <bool Gt, int A, int B, unsigned Flags = 0>
void post_cmp16u(pcodell_t *p) { act_cmp16u(p, Gt, A, B, Flags); }

// a == b of kinds A and B: bzero.
void act_eq16(pcodell_t *p, int acc_a, int acc_b, unsigned flags);
template <int A, int B, unsigned Flags = 0>
void post_eq16(pcodell_t *p) { act_eq16(p, A, B, Flags); }

// One operand of kind Acc against the rule's literal leaf, or a test against zero.
enum : int {
  T16_NEVER,    // C cleared: a condition that never holds (the operand is not read)
  T16_NONZERO,  // MOVF lo; IORWF hi: Z clear when the value is not 0
  T16_ONES,     // COMF lo; BNZ; COMF hi: Z set when the value is 0xFFFF
  T16_EQ,       // the leaf's value byte by byte: Z set when equal
  T16_MASK_LO,  // (value & mask) != 0 for a mask in the low byte: the mask the operator's leaf
  T16_MASK_HI,  // the same in the high byte
};
// Row flags: the leaf checked (value 0, or 0xFFFF for T16_ONES) on which side, or for the
// masks the side of the mask under the operator.
enum : unsigned {
  T16_CHECK_LEFT = 1,
  T16_CHECK_RIGHT = 2,
  T16_MASK_LEFT = 4,
};
void act_test16(pcodell_t *p, int form, int acc, unsigned flags);
template <int Form, int Acc, unsigned Flags = 0>
void post_test16(pcodell_t *p) { act_test16(p, Form, Acc, Flags); }
