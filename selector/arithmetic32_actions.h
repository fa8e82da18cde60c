// Post-order actions of 24- and 32-bit add, and, inclusive or, exclusive or (I_cop24, I_cop32)
// and subtraction (I_SUB24, I_SUB32), with operands in memory or a constant, and the 32-bit
// products by -1 and 256 and the unsigned quotient by 256.
//
// Rows give the byte count N (3 or 4), the operands' access kinds (ACC_RAM8 also for the special
// registers of s32ram8, ACC_RAM16, ACC_FSR0, ACC_TBLPTR), the result's kind and which operand's
// list is joined first. The whole byte loop is the n-byte emit routines' (codegen/genvzk-24.h).
#pragma once
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR

struct pcodell_t;

// result = x op y into RAM: op the node's sub-operator (Sub false) or the subtraction x - y.
void act_long_mem(pcodell_t *p, bool sub, int n, int xacc, int yacc, int racc, int first);
template <bool Sub, int N, int X, int Y, int R, int First>
void post_long_mem(pcodell_t *p) { act_long_mem(p, Sub, N, X, Y, R, First); }

// The 32-bit temporary (operand T) combined in place with the other operand of kind Y; the
// result record names the temporary, which has its bank selected unless TBanked is 0 (the
// non-extended program keeps temporaries in access RAM).
void act_long_tmp(pcodell_t *p, int t, int yacc, int tbanked);
template <int T, int Y, int TBanked = 1>
void post_long_tmp(pcodell_t *p) { act_long_tmp(p, T, Y, TBanked); }

// The result, already computed into its own location (kind R), combined in place with the
// constant operand K (add .. xor), or less it (Sub).
void act_long_const(pcodell_t *p, bool sub, int n, int racc, int k);
template <bool Sub, int N, int R, int K>
void post_long_const(pcodell_t *p) { act_long_const(p, Sub, N, R, K); }

// A 32-bit value in program memory with a constant into banked RAM (into access RAM, no bank
// selected: the _access form); TBLPTR is left on its fourth byte.
void act_long_rom_const(pcodell_t *p, bool banked);
inline void post_long_rom_const(pcodell_t *p) { act_long_rom_const(p, true); }
inline void post_long_rom_const_access(pcodell_t *p) { act_long_rom_const(p, false); }

// The low byte of a 32-bit value and-ed with a constant whose low byte is 0xFF, into W.
void act_long_low_and(pcodell_t *p, int xacc);
template <int X>
void post_long_low_and(pcodell_t *p) { act_long_low_and(p, X); }

// x * -1, r * 256 in place, x / 256 (unsigned) into a result of kind R.
void act_long_negate(pcodell_t *p);
inline void post_long_negate(pcodell_t *p) { act_long_negate(p); }
void act_long_mul256(pcodell_t *p);
inline void post_long_mul256(pcodell_t *p) { act_long_mul256(p); }
void act_long_div256(pcodell_t *p, int racc);
template <int R>
void post_long_div256(pcodell_t *p) { act_long_div256(p, R); }
