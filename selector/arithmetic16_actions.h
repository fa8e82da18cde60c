// Post-order actions of 16-bit add, and, inclusive or and exclusive or (I_cop16) whose operands
// lie in memory, whose low byte alone goes into W, or whose operand is a word held in W.
//
// The node's sub-operator picks the instruction per byte: ADDWF then ADDWFC for B_ADD, ANDWF,
// IORWF or XORWF on both bytes otherwise. Rows give the operands' access kinds (ACC_RAM8 also
// for the special-register pairs, which other code overwrites and whose list therefore comes
// last), the result's kind, which operand's list is joined first, and the sub-operators a rule
// is offered for. Each family is bound to its rules by one row in selector/bindings.h.
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// Sub-operators a rule accepts, where several rules share one text; a rule restricted to some
// fails the consistency check on others.
enum : int {
  COP_ANY,
  COP_ADD,      // B_ADD only
  COP_LOGIC,    // B_AND, B_OR, B_XOR
  COP_OR,       // B_OR
  COP_AND_XOR,  // B_AND, B_XOR
};
void check_cop_group(const pcodell_t *p, int group);

// Row flags.
enum : unsigned {
  COP16_RESELECT = 1,    // in place: the bank of m selected again before its high byte
  COP16_NAME_HIGH = 2,   // the BANKSEL before m's high byte names m+1
  COP16_IN_PLACE = 4,    // a result at the operand's own location is combined there
};

// ---- Both operands in memory, into RAM ---------------------------------------------------------
// Through ovzkopF16: operand 1 loaded, operand 2 combined; an operand behind FSR0 is always the
// combined one, read through POSTINC0. First: the operand whose list is joined first.
void act_cop16_ram(pcodell_t *p, int xacc, int yacc, int racc, int first);
template <int X, int Y, int R, int First>
void post_cop16_ram(pcodell_t *p) { act_cop16_ram(p, X, Y, R, First); }

// Byte by byte: operand Load (0 or 1) into W, the other combined with it, the result stored.
// A pointer operand combined with a frame slot ends where it began, with a RAM operand two bytes
// on; a result that goes to the pointer itself waits in INDF1 (or in PROD) until the last read.
// A loaded slot may be of any frame-slot kind.
void act_cop16_pair(pcodell_t *p, int xacc, int yacc, int racc, int load, int first, unsigned flags);
template <int X, int Y, int R, int Load, int First, unsigned Flags = 0>
void post_cop16_pair(pcodell_t *p) { act_cop16_pair(p, X, Y, R, Load, First, Flags); }

// ---- The low byte alone into W (the node is the I_C16TO8 over the operator) --------------------
// Both operands in RAM, through ovzkopF16.
void act_cop16_low_ram(pcodell_t *p, int xacc, int yacc);
template <int X, int Y>
void post_cop16_low_ram(pcodell_t *p) { act_cop16_low_ram(p, X, Y); }
// A RAM operand of kind M with the integer constant operand K, through ovzkopLiteral16.
void act_cop16_low_literal(pcodell_t *p, int macc, int k);
template <int M, int K>
void post_cop16_low_literal(pcodell_t *p) { act_cop16_low_literal(p, M, K); }
// The slot operand S combined with the other operand's low byte, loaded by its kind first.
void act_cop16_low_slot(pcodell_t *p, int other_acc, int s, int first);
template <int Other, int S, int First>
void post_cop16_low_slot(pcodell_t *p) { act_cop16_low_slot(p, Other, S, First); }
// The slot operand S with a general constant.
void act_cop16_low_slot_gconst(pcodell_t *p, int s);
template <int S>
void post_cop16_low_slot_gconst(pcodell_t *p) { act_cop16_low_slot_gconst(p, S); }
// The slot plus the literal 1, the literal on the right or on the left.
void act_cop16_low_slot_inc(pcodell_t *p, bool literal_left);
template <bool LiteralLeft>
void post_cop16_low_slot_inc(pcodell_t *p) { act_cop16_low_slot_inc(p, LiteralLeft); }

// ---- Words held in W ---------------------------------------------------------------------------
// Two zero-extended bytes, or a zero-extended byte with a W word whose high byte is zero: the
// byte operand B (kind Acc) combined with W, W first loaded from the other operand when that is
// a frame slot (FromSlot). The result is W with the carry (B_ADD) or with a zero high byte.
void act_cop16_w_byte(pcodell_t *p, int acc, int b, int group, bool from_slot);
template <int Acc, int B, int Group, bool FromSlot = false>
void post_cop16_w_byte(pcodell_t *p) { act_cop16_w_byte(p, Acc, B, Group, FromSlot); }
// W with a zero high byte and the memory operand M (kind Acc) into RAM: any sub-operator with a
// frame slot, B_ADD or the others with a RAM operand.
void act_cop16_wze_slot(pcodell_t *p, int m, int racc);
template <int M, int R>
void post_cop16_wze_slot(pcodell_t *p) { act_cop16_wze_slot(p, M, R); }
void act_cop16_wze_add(pcodell_t *p, int acc, int m, int racc, unsigned flags);
template <int Acc, int M, int R, unsigned Flags = 0>
void post_cop16_wze_add(pcodell_t *p) { act_cop16_wze_add(p, Acc, M, R, Flags); }
void act_cop16_wze_logic(pcodell_t *p, int acc, int m, int racc);
template <int Acc, int M, int R>
void post_cop16_wze_logic(pcodell_t *p) { act_cop16_wze_logic(p, Acc, M, R); }
// W with the carry as high byte and the memory operand M into RAM: B_ADD, or the others.
void act_cop16_wc_add(pcodell_t *p, int acc, int m, int racc);
template <int Acc, int M, int R>
void post_cop16_wc_add(pcodell_t *p) { act_cop16_wc_add(p, Acc, M, R); }
void act_cop16_wc_logic(pcodell_t *p, int acc, int m, int racc, unsigned flags);
template <int Acc, int M, int R, unsigned Flags = 0>
void post_cop16_wc_logic(pcodell_t *p) { act_cop16_wc_logic(p, Acc, M, R, Flags); }
