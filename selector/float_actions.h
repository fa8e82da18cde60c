// Post-order actions of floating-point work that the library's calling sequence
// (selector/mlib_actions.h) does not cover by itself: the test against zero, and ++ and -- of a
// float variable. Conversions, operations, comparisons and compound assignments are library
// calls bound directly (post_lib_unary, post_lib_binary, post_lib_compound with four bytes).
#pragma once

struct pcodell_t;
struct sym_t;

// A float as a condition: compared equal to 0.0 and the answer inverted into Z.
void post_float_test(pcodell_t *p);

// ++ and -- of a float of access kind acc (ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0, ACC_TBLPTR):
// v pushed over 1.0. A pre form and a statement emit the same code (only the pre form names v in
// its record); a post form with its value copies v's old value into the destination its parent
// wrote into the record while pushing it.
enum : int { FLOAT_PRE, FLOAT_STMT, FLOAT_POST_VALUE };
void act_float_step(pcodell_t *p, int acc, sym_t *routine, int form);
template <int Acc, sym_t **Routine, int Form>
void post_float_step(pcodell_t *p) { act_float_step(p, Acc, *Routine, Form); }
