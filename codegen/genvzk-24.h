// Emit routines for values of n bytes, n being 3 (24-bit integers) or 4 (32-bit integers and
// floats): equality and ordered comparisons, subtraction and the combine operations into a
// destination, compound assignment with a source or a constant, moves, constant stores,
// negation, the far program-pointer step, and the n-byte shifts.
//
// Values lie low byte first. Locations: INDF0sym is the value at FSR0, walked with POSTINC0 and
// left advanced by the bytes touched unless a routine says otherwise; &TBLPTRDEREFsym the value
// in program memory at TBLPTR (TBLRD*+ to read; TBLRD*, TABLAT and TBLWT*+ to write); no symbol,
// in the equality and comparison routines only, the frame slots [off], [off+1], ...; any other
// symbol data memory. Every routine takes the source line and file last and returns the head of
// its list (none when nothing is emitted).
#pragma once
#include "codegen/genvzk-8.h"

// ---- Tests -------------------------------------------------------------------------------------
// Equality ends with Z set exactly when the operands are equal; the ordered comparisons end with
// the carry clear exactly when the relation holds. Each makes one temporary label. The
// non-extended forms take no frame slot, test differing signs on bit 7 of W and select the bank
// before every access to a banked operand.

ocode_t *ovzkEqual_Gconst(int n, sym_t *sym, int off, int banked, int type, ovzk_cvalue_t value, int goff,
                          long line, const char *file);
ocode_t *ovzkEqual(int n, sym_t *asym, int aoff, int abanked, sym_t *bsym, int boff, int bbanked, long line,
                   const char *file);
// Carry clear when A < B. A signed comparison takes no operand in program memory and overwrites
// PRODL when B is at FSR0.
ocode_t *ovzkCompareLong(int is_signed, int n, sym_t *asym, int aoff, int abanked, sym_t *bsym, int boff,
                         int bbanked, long line, const char *file);
// Carry clear when the location < k, or (Iconst2) when k < the location.
ocode_t *ovzkCompareLong_Iconst1(int is_signed, int n, sym_t *sym, int off, int banked, int32_t k, long line,
                                 const char *file);
ocode_t *ovzkCompareLong_Iconst2(int is_signed, int n, sym_t *sym, int off, int banked, int32_t k, long line,
                                 const char *file);

// ---- Into a destination ------------------------------------------------------------------------

// destination = A - B, a destination TBLPTRLsym written as by ovzkcopLong.
ocode_t *ovzkSUBLong(int n, sym_t *dsym, int doff, int dbanked, sym_t *asym, int aoff, int abanked, sym_t *bsym,
                     int boff, int bbanked, long line, const char *file);
// destination = A cop B. A destination TBLPTRLsym (a three-byte far pointer) is written only
// after every source byte has been read, through PRODL:PRODH.
ocode_t *ovzkcopLong(int cop, int n, sym_t *dsym, int doff, int dbanked, sym_t *asym, int aoff, int abanked,
                     sym_t *bsym, int boff, int bbanked, long line, const char *file);

// ---- Adding or subtracting a constant byte ----------------------------------------------------
// How byte i of a value takes byte k of a constant added (sub: subtracted), `pending` telling
// whether a lower byte has already been updated (its carry or borrow is live): while none is, 0
// leaves the byte alone (OVZK_KEEP) and 1 is OVZK_INCF (OVZK_DECF); otherwise OVZK_GENERAL, MOVLW k
// then `inst` (ADDWF or SUBWF, ADDWFC or SUBWFB once pending). Every update sets `pending`.
struct ovzk_step_byte_t {
  int kind;
  unsigned inst;  // an INST_ code
};
ovzk_step_byte_t ovzk_step_byte(bool sub, int k, bool &pending);

// ---- Compound assignment -----------------------------------------------------------------------
// target cop= (or -=) source or constant; each result byte is also copied to the result copy
// c+i, which is none when csym is null or names the target at the same offset.

ocode_t *ovzkcopLongA(int cop, int n, sym_t *csym, int coff, sym_t *dsym, int doff, int dbanked, sym_t *ssym,
                      int soff, int sbanked, long line, const char *file);
ocode_t *ovzkSUBLongA(int n, sym_t *csym, int coff, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff,
                      int sbanked, long line, const char *file);
ocode_t *ovzkcopLongA_Iconst(int cop, int n, sym_t *csym, int coff, int cbanked, sym_t *dsym, int doff,
                             int dbanked, int32_t c, long line, const char *file);
ocode_t *ovzkSUBLongA_Iconst(int n, sym_t *csym, int coff, sym_t *dsym, int doff, int dbanked, int32_t c,
                             long line, const char *file);

// ---- Moves, constants, negation ----------------------------------------------------------------

// n-byte copy (MOVFF, no bank selection); a source INDF2sym is the frame slot at soff.
ocode_t *ovzkMOVLong(int n, sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file);
// n-byte constant store; the byte above an address is cleared.
ocode_t *ovzkMOVLong_Gconst(int n, sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value, int goff,
                            long line, const char *file);
// destination = -destination; FSR0 and TBLPTR end where they started.
ocode_t *ovzkNegateLong(int n, sym_t *dsym, int doff, int dbanked, long line, const char *file);
// TBLPTRL:TBLPTRH:TBLPTRU += the low 24 bits of c.
ocode_t *ovzkBumpFarRomPointer(int32_t c, long line, const char *file);

// ---- Through the math library (non-extended program) -------------------------------------------
// A and B are the n-byte registers AARGB(n-1) and BARGB(n-1), the remainder REMB(n-1); an operand
// may be A or B already, at FSR0, in program memory or a frame slot (INDF2sym at the offset).
// Sign modes as in codegen/genvzk-16.h.

// A * B, the double-width product left in the A registers; a second operand in neither register
// goes to whichever of A and B the first one does not hold.
ocode_t *ovzkMULLong(int n, sym_t *asym, int aoff, sym_t *bsym, int boff, long line, const char *file);
// A / B: the quotient left in A, or the remainder in REM (a signed one fixed by the divisor's sign).
ocode_t *ovzkDIVLong(int is_signed, int n, sym_t *asym, int aoff, sym_t *bsym, int boff, long line,
                     const char *file);
ocode_t *ovzkMODLong(int is_signed, int n, sym_t *asym, int aoff, sym_t *bsym, int boff, long line,
                     const char *file);
// reg+0 .. reg+n-1 := the n bytes of a compound assignment's destination, each also copied to
// csym+coff+i when csym is given; through FSR0 or TBLPTR the pointer stops at the top byte, from
// which ovzkStoreCompoundLong writes them back down to byte 0, where it leaves the pointer.
ocode_t *ovzkLoadCompoundLong(int n, sym_t *dsym, int doff, sym_t *reg, sym_t *csym, int coff, long line,
                              const char *file);
ocode_t *ovzkStoreCompoundLong(int n, sym_t *dsym, int doff, sym_t *reg, long line, const char *file);
// destination *=, /= or %= source. A destination at FSR0 or in program memory is read forward
// and written back from its top byte, so the pointer ends where it started.
ocode_t *ovzkMULLongA(int n, sym_t *dsym, int doff, sym_t *ssym, int soff, long line, const char *file);
ocode_t *ovzkDIVLongA(int is_signed, int n, sym_t *dsym, int doff, sym_t *ssym, int soff, long line,
                      const char *file);
ocode_t *ovzkMODLongA(int is_signed, int n, int mode, sym_t *dsym, int doff, sym_t *ssym, int soff, long line,
                      const char *file);
// destination *=, /= or %= the constant k (its low 8n bits). The remainder also goes to the copy
// c+i, none when csym is null or names the destination at the same offset.
ocode_t *ovzkMULLongA_Iconst(int n, sym_t *dsym, int doff, int dbanked, int32_t k, long line, const char *file);
ocode_t *ovzkDIVLongA_Iconst(int is_signed, int n, sym_t *dsym, int doff, int dbanked, int32_t k, long line,
                             const char *file);
ocode_t *ovzkMODLongA_Iconst(int is_signed, int n, sym_t *csym, int coff, int cbanked, sym_t *dsym, int doff,
                             int dbanked, int32_t k, long line, const char *file);

// ---- Shifts ------------------------------------------------------------------------------------
// Counted loops, one bit a pass. The count is loaded into W (ovzkLoadW) unless it is WREGsym.
// With may_be_zero the count is taken modulo 32 (ANDLW 31) and a count of 0 skips the loop;
// without it the count in W must be 1 or more. Left shifts fill with zeros; right shifts with
// zeros when unsigned, with the sign bit when signed (the signed forms count in INDF1).

ocode_t *ovzkSHLLongA(int n, int may_be_zero, sym_t *dsym, int doff, int dbanked, sym_t *csym, int coff,
                      int cbanked, long line, const char *file);
// Nothing for k 0 or 8n and above. By 8 through FSR0 or TBLPTR the pointer is left at the top.
ocode_t *ovzkSHLLongA_Iconst(int n, sym_t *dsym, int doff, int dbanked, unsigned k, long line, const char *file);
ocode_t *ovzkSHRLongA(int is_signed, int n, int may_be_zero, sym_t *dsym, int doff, int dbanked, sym_t *csym,
                      int coff, int cbanked, long line, const char *file);
ocode_t *ovzkSHRLongA_Iconst(int is_signed, int n, sym_t *dsym, int doff, int dbanked, unsigned k, long line,
                             const char *file);
// destination (data memory; none emits nothing) = source shifted by the count modulo 32.
ocode_t *ovzkSHLLong(int n, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked, sym_t *csym,
                     int coff, int cbanked, long line, const char *file);
ocode_t *ovzkSHRLong(int n, int is_signed, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked,
                     sym_t *csym, int coff, int cbanked, long line, const char *file);
