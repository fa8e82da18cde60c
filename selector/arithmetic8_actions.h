// Post-order actions of the 8-bit commutative operators (add, and, or, xor: the node's
// data.expr.cop), the 8-bit test and the 8-bit subtraction.
//
// A rule with a literal leaf has one operand record, x; the literal itself is trusted: the
// labeller offers each such rule only for its constant. Each family is bound to its rules by
// one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR, WORD_*
#include "target/kqinst.h"          // the instructions that rows name

struct pcodell_t;

// What W and the operand m make.
enum : int {
  W8_COP,  // the node's sub-operator
  W8_SUB,  // the left operand minus the right one
};

// W and operand m (kid M, of access kind Acc: ACC_RAM8, ACC_RAM16, ACC_STK, ACC_STK0, ACC_STKW
// or ACC_ICNST), into W with Z set. m's code comes first, W's last, whichever side W stands on
// (a slot at an offset waits in INDF1 meanwhile: act_t::join_then_w).
void act_w_byte(pcodell_t *p, int op, int m, int acc);
template <int Op, int M, int Acc>
void post_w_byte(pcodell_t *p) { act_w_byte(p, Op, M, Acc); }

// One instruction Inst on x (kid 0, of access kind Acc) into W, with Z set; Negate follows it
// with NEGF WREG. CheckFF: the left literal must be 0xFF, checked before anything is emitted.
void act_byte_into_w(pcodell_t *p, int inst, int acc, bool negate, bool check_ff);
template <int Inst, int Acc, bool Negate = false, bool CheckFF = false>
void post_byte_into_w(pcodell_t *p) { act_byte_into_w(p, Inst, Acc, Negate, CheckFF); }

// The operand unchanged: its code and the location words Words (WORD_SYM, WORD_OFFSET).
void act_same_byte(pcodell_t *p, unsigned words);
template <unsigned Words>
void post_same_byte(pcodell_t *p) { act_same_byte(p, Words); }

// A constant whatever the operand: its code and the value Value.
void act_byte_constant(pcodell_t *p, int value);
template <int Value>
void post_byte_constant(pcodell_t *p) { act_byte_constant(p, Value); }
