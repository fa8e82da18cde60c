// Two-byte emit routines: combine operations into a destination, the in-line 16 by 16 product,
// compound assignment over every location kind, shifts, moves, negation, equality with a
// constant, constant pointer steps and the complement of a two-byte frame slot.
//
// A two-byte value lies low byte first. Locations: INDF0sym is the value at FSR0 (offset unused),
// &TBLPTRDEREFsym the value in program memory at TBLPTR, any other symbol data memory (register
// pairs by their low register). Writes through FSR0 or TBLPTR leave the pointer at byte 0; the
// source reads of ovzkcop16A, ovzkSUB16A and ovzkEqual16_Gconst leave it two bytes on. A BANKSEL
// names the operand's byte 0 unless a routine says otherwise. Every routine takes the source line
// and file last and returns the head of its list (none when nothing is emitted).
#pragma once
#include "codegen/genvzk-8.h"

// destination = source cop literal over n (1 or 2) bytes; no destination symbol leaves the result
// in W. Combines in place when destination and source are the same.
ocode_t *ovzkopLiteral16(int cop, int n, sym_t *dsym, int doff, int dbanked, int literal, sym_t *ssym,
                         int soff, int sbanked, long line, const char *file);
// The same with a general constant (numbers or address bytes).
ocode_t *ovzkopGconst16(int cop, int n, sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value,
                        int goff, sym_t *ssym, int soff, int sbanked, long line, const char *file);
// destination = source 1 cop source 2 over n (1 or 2) bytes, never in place.
ocode_t *ovzkopF16(int cop, int n, sym_t *dsym, int doff, int dbanked, sym_t *s1sym, int s1off, int s1banked,
                   sym_t *s2sym, int s2off, int s2banked, long line, const char *file);
// destination = low 16 bits of y times z. The caller has selected the bank of y.
ocode_t *ovzkMul16(sym_t *dsym, int doff, int dbanked, sym_t *ysym, int yoff, sym_t *zsym, int zoff, long line,
                   const char *file);

// destination cop= source; destination -= source.
ocode_t *ovzkcop16A(int cop, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked, long line,
                    const char *file);
ocode_t *ovzkSUB16A(sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked, long line,
                    const char *file);
// destination cop=, -= or *= the 16-bit constant c.
ocode_t *ovzkcop16A_Iconst(int cop, sym_t *dsym, int doff, int dbanked, int c, long line, const char *file);
ocode_t *ovzkSUB16A_Iconst(sym_t *dsym, int doff, int dbanked, int c, long line, const char *file);
// Overwrites PROD, and when the destination is PRODL or in program memory FSR0 (in the
// non-extended program AARGB1:AARGB0 instead).
ocode_t *ovzkMUL16A_Iconst(sym_t *dsym, int doff, int dbanked, int c, long line, const char *file);

// ---- Through the math library (non-extended program) -------------------------------------------
// The operands go to AARGB1 and BARGB1 (each +0 low, +1 high), a routine is called and the result
// comes back; a load is left out where the operand already is that register. A source or
// divisor may be at FSR0 or in program memory, as may the destination. Sign mode of a signed
// remainder: 0 tests the divisor's sign at run time (from TABLAT), 1 takes it as not negative,
// 2 as negative; the library's remainder has the sign of dividend xor divisor, and is negated
// when the divisor is negative.
enum : int {
  OVZK_SIGN_TESTED = 0,
  OVZK_SIGN_POSITIVE = 1,
  OVZK_SIGN_NEGATIVE = 2,
};
// destination *= source.
ocode_t *ovzkMUL16A(sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file);
// destination /= divisor; destination %= divisor.
ocode_t *ovzkDIV16A(int is_signed, sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file);
ocode_t *ovzkMOD16A(int is_signed, int mode, sym_t *dsym, int doff, sym_t *ssym, int soff, long line,
                    const char *file);
// destination /= or %= the 16-bit constant k: nothing for 0; unsigned powers of two by a shift or
// a mask, a signed /-1 by negation, %1 (and signed %-1) by clearing, the rest through the library.
ocode_t *ovzkDIV16A_Iconst(int is_signed, sym_t *dsym, int doff, int dbanked, int k, long line, const char *file);
ocode_t *ovzkMOD16A_Iconst(int is_signed, sym_t *dsym, int doff, int dbanked, int k, long line, const char *file);

// destination <<= the count at csym+coff (WREGsym: already in W), not masked: 16 or more leave 0.
// W counts down to 0. With count_nonzero the caller guarantees a count of 1 or more in W and
// the zero test is left out.
ocode_t *ovzkSHL16A(sym_t *dsym, int doff, int dbanked, sym_t *csym, int coff, int cbanked, int count_nonzero,
                    long line, const char *file);
ocode_t *ovzkSHL16A_Iconst(sym_t *dsym, int doff, int dbanked, unsigned n, long line, const char *file);
// destination >>= the count modulo 16; the signed form copies the sign bit in and keeps the
// count in INDF1, the unsigned form fills with zeros.
ocode_t *ovzkSHR16A(int is_signed, sym_t *dsym, int doff, int dbanked, sym_t *csym, int coff, int cbanked,
                    long line, const char *file);
ocode_t *ovzkSHR16A_Iconst(int is_signed, sym_t *dsym, int doff, int dbanked, unsigned n, long line,
                           const char *file);

// Two-byte copy (MOVFF, no bank selection); nothing onto itself.
ocode_t *ovzkMOV16(sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file);
ocode_t *ovzkMOV16_Gconst(sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value, int goff, long line,
                          const char *file);
ocode_t *ovzkNegate16(sym_t *dsym, int doff, int dbanked, long line, const char *file);
// Z is set at the end exactly when the location equals the constant.
ocode_t *ovzkEqual16_Gconst(sym_t *sym, int off, int banked, int type, ovzk_cvalue_t value, int goff, long line,
                            const char *file);

// FSR0 += c; TBLPTRL:TBLPTRH += c (TBLPTRU unchanged).
ocode_t *ovzkBumpRamPointer(int c, long line, const char *file);
ocode_t *ovzkBumpNearRomPointer(int c, long line, const char *file);

// destination = the complement of frame slots k, k+1, through INDF2 or PLUSW2 (W overwritten).
// A destination POSTDEC1sym receives both bytes through POSTDEC1.
ocode_t *ovzkComplementStack16(int k, sym_t *dsym, int doff, int dbanked, long line, const char *file);
