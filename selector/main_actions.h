// Post-order action families of the main grammar file: conditionals without a value,
// sequencing, chain rules, constants and the transfers of a value from one class into another.
// Each family is bound to its rules by one row in selector/bindings.h; template arguments carry
// the width, the access kinds of operand and destination, and the flags of the row, and hand
// them to the family's worker (main_actions.cpp).
#pragma once
#include "codegen/genvzk.h"  // the register symbols that rows name

struct pcodell_t;
struct act_t;
struct ovzk_f_t;
struct attrib_t;
struct ocode_t;

// Where an operand lies, or where the destination of a transfer is.
enum : int {
  ACC_RAM8,    // access RAM at sym+offset, special registers included: no bank selection
  ACC_RAM16,   // banked RAM at sym+offset: a BANKSEL before a byte instruction on it
  ACC_STK,     // the frame slot [offset]
  ACC_FSR0,    // at the address held in FSR0
  ACC_TBLPTR,  // in program memory at the address held in TBLPTR
  ACC_PRODL,   // the multiplier result PRODL, PRODH
  ACC_TABLAT,  // the table latch
  // Frame slots where no indexed operand reaches them (the non-extended program):
  ACC_STK0,    // the value at FSR2 itself: INDF2, several bytes walked through POSTINC2/POSTDEC2
  ACC_STKW,    // the slot at offset: PLUSW2 after MOVLW of the offset, INDF2 where the whole
               // offset is 0
};
// Any of the frame-slot kinds, which a record names by its offset alone.
constexpr bool is_frame_slot(int acc) { return acc == ACC_STK || acc == ACC_STK0 || acc == ACC_STKW; }

// Values that are not in a location of their own.
enum : int {
  ACC_W = 16,      // one byte in W
  ACC_W_ZE,        // two bytes: the low one in W, the high one zero
  ACC_IN_PLACE,    // already computed into the target by the value's own rules
};

// Operands of the arithmetic that lie in no byte location of their own, or need care.
enum : int {
  ACC_MARG = 40,  // a math-routine argument on the software stack: low byte at FSR1-2, high at FSR1-1
  ACC_GCNST,      // a general constant: a number or the address of a symbol
  ACC_ICNST,      // an integer constant operand (its ivalue)
  ACC_ONE,        // the rule's literal leaf, which the rule is offered for when it is 1
  ACC_W_C,        // two bytes: the low one in W, the high one the carry flag
  ACC_PAIR,       // two bytes in access RAM that other code overwrites (PRODH:PRODL, a return
                  // area): read like ACC_RAM8, its code joined last to run right before the use
};

// A structure in program memory reached with a 24-bit address in TBLPTR (a near one is ACC_TBLPTR).
enum : int { ACC_TBLPTR_FAR = 72 };
// Operands of the in-line long comparisons.
enum : int {
  ACC_W_SX = 60,  // a signed byte in W, sign-extended to the comparison's width
};

// An operand as the n-byte emit routines take it: no symbol for a frame slot, INDF0sym through
// FSR0, &TBLPTRDEREFsym in program memory, otherwise data memory (banked 1: BANKSEL first).
struct routine_operand_t {
  sym_t *sym;
  int off;
  int banked;
};
routine_operand_t routine_operand(int acc, const attrib_t &x);

// The high byte of a 16-bit value whose low byte is in W.
enum : int {
  W_BYTE,   // an 8-bit value: no high byte
  W_CARRY,  // the high byte is the carry flag
  W_ZERO,   // the high byte is zero
};

// The location words a sequence passes on from its value operand.
enum : unsigned {
  WORD_SYM = 1,
  WORD_OFFSET = 2,
  WORD_SIZE = 4,
  WORD_IVALUE = 8,
  WORD_GCNST = 16,
  WORD_AT_FSR2 = 32,  // the offset 0 of a value at FSR2 itself, whatever the value's record says
  WORD_LOCATION = WORD_SYM | WORD_OFFSET,
};

// ---- Conditionals without a value --------------------------------------------------------------
// kids: the test (its class COND_CARRY .. COND_NZERO, selector/branch_actions.h), the
// alternatives, the end label. Branches to the second alternative when the test fails.
// Conditional values (?:) of every width have the same layout, their alternatives computed into
// one destination or W, and are bound to these two families as well.
void act_cond_statement(pcodell_t *p, int test);
template <int Test>
void post_cond_statement(pcodell_t *p) { act_cond_statement(p, Test); }
// kids: the first alternative, the label of the second, the second.
void post_cond_alternatives(pcodell_t *p);

// ---- Sequencing and chain rules without code ---------------------------------------------------
// (A whole record passed on is post_copy_kid0, only the code post_pass_code.)
// kids: a statement, then the value; the statement's code runs first.
void act_sequence(pcodell_t *p, unsigned words);
template <unsigned Words>
void post_sequence(pcodell_t *p) { act_sequence(p, Words); }
// The value already lies in the register *Reg, named as an access-RAM location.
void act_register_location(pcodell_t *p, sym_t *reg);
template <sym_t **Reg>
void post_register_location(pcodell_t *p) { act_register_location(p, *Reg); }

// ---- Constants ---------------------------------------------------------------------------------
// ByType: extended as the node's type is signed or not; otherwise the value word unchanged.
void act_int_constant(pcodell_t *p, bool by_type);
template <bool ByType>
void post_int_constant(pcodell_t *p) { act_int_constant(p, ByType); }
// An icnst value taken as signed at a width of 8 to 32 bits: the same whether the constant
// arrived sign- or zero-extended.
int32_t icnst_signed(int32_t ivalue, int bits);
void post_float_constant(pcodell_t *p);
void post_int_gconst(pcodell_t *p);
// The float constant of the node stored into the 4-byte destination.
void act_store_float(pcodell_t *p, int dst);
template <int Dst>
void post_store_float(pcodell_t *p) { act_store_float(p, Dst); }
// A 16-bit constant below 256 as a zero-extended value in W.
void post_zero_extended_constant_in_w(pcodell_t *p);

// ---- Transfers ---------------------------------------------------------------------------------
// One byte into W, Z telling whether it is zero.
void act_load_w(pcodell_t *p, int src);
template <int Src>
void post_load_w(pcodell_t *p) { act_load_w(p, Src); }
// The low byte of a general constant into W.
void post_gconst_in_w(pcodell_t *p);
// N bytes (0: the destination record's size) from the operand to the destination, low byte
// first. NameDst: a register destination is written into the result record as its location.
void act_move(pcodell_t *p, int n, int src, int dst, bool name_dst);
template <int N, int Src, int Dst, bool NameDst = false>
void post_move(pcodell_t *p) { act_move(p, N, Src, Dst, NameDst); }
// N bytes from the operand (a location, a frame slot, or behind TBLPTR) into the register *Reg,
// the base of a math-library operand; Name: the result record then names it.
void act_move_to(pcodell_t *p, int n, int src, sym_t *to, bool name);
template <int N, int Src, sym_t **Reg, bool Name = true>
void post_move_to(pcodell_t *p) { act_move_to(p, N, Src, *Reg, Name); }
// W (and for 16 bits the high byte that High says) into the destination.
void act_store_w(pcodell_t *p, int high, int dst);
template <int High, int Dst>
void post_store_w(pcodell_t *p) { act_store_w(p, High, Dst); }
// The N low bytes of a general constant into the destination.
void act_store_gconst(pcodell_t *p, int n, int dst);
template <int N, int Dst>
void post_store_gconst(pcodell_t *p) { act_store_gconst(p, N, Dst); }
// Byte i of the general constant k: into the frame slot `to` (0 and 0xFF without W, a float
// by its bit pattern), or as a list that loads it into W.
void store_gconst_slot_byte(act_t &a, ovzk_f_t to, const attrib_t &k, int i);
// Byte i of the general constant k into byte i of an n-byte operand of access kind acc, a frame
// slot without indexed operands among them (a byte bound for an offset slot waits in PRODL).
void store_gconst_byte(act_t &a, int acc, const attrib_t &x, const attrib_t &k, int i, int n);
bool gconst_known_byte(const attrib_t &k, int i, int *byte);
ocode_t *load_gconst_byte(const attrib_t &k, int i, const act_t &a);
