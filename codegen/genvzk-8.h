// One-byte emit routines: W combined with memory, literals and frame slots; literal loads and
// stores; single-bit and whole-byte logical forms; one-byte shifts and the costs of the constant
// shifts; the one-byte compound assignment over every location kind.
//
// Every routine takes the source line and file last, stamps every record with them and returns
// the head of the list it built (none when nothing is emitted). Locations follow codegen/genvzk.h;
// the one-byte routines take TBLPTRLsym for a program-memory byte. Where a routine takes a bank
// flag but emits no BANKSEL, its caller selects the bank.
#pragma once
#include <cstdint>
#include <type_traits>

#include "codegen/genvzk.h"

struct sym_t;
struct ocode_t;

// The kind of a general constant (the selector's GCNST.type).
enum : int {
  INT_CONST = 0,
  FLOAT_CONST = 1,
  RELOC_CONST = 2,  // address of a symbol plus an offset
};

// ---- Assembly-order builder --------------------------------------------------------------------

// The byte operand of a byte-oriented instruction: sym+off, or with no symbol the frame slot
// [off] in the indexed form (access 0, relative to FSR2).
struct ovzk_f_t {
  sym_t *sym;
  int off;
};
inline ovzk_f_t ovzk_at(sym_t *sym, int off = 0) { return {sym, off}; }
inline ovzk_f_t ovzk_slot(int k) { return {nullptr, k}; }
inline ovzk_f_t operator+(ovzk_f_t f, int i) { return {f.sym, f.off + i}; }
inline bool operator==(ovzk_f_t a, ovzk_f_t b) { return a.sym == b.sym && a.off == b.off; }

// ovzk_code_t with the byte-oriented and table instructions the width routines use, so that a
// routine reads like the sequence it emits.
struct ovzk_asm_t : ovzk_code_t {
  using ovzk_code_t::ovzk_code_t;

  void op(int t, ovzk_f_t f, int d);  // any byte-oriented instruction with a destination
  void addwf(ovzk_f_t f, int d);
  void addwfc(ovzk_f_t f, int d);
  void andwf(ovzk_f_t f, int d);
  void iorwf(ovzk_f_t f, int d);
  void xorwf(ovzk_f_t f, int d);
  void subwf(ovzk_f_t f, int d);
  void subwfb(ovzk_f_t f, int d);
  void comf(ovzk_f_t f, int d);
  void incf(ovzk_f_t f, int d);
  void decf(ovzk_f_t f, int d);
  void movf(ovzk_f_t f, int d);
  void rlcf(ovzk_f_t f, int d);
  void rrcf(ovzk_f_t f, int d);
  void rlncf(ovzk_f_t f, int d);
  void rrncf(ovzk_f_t f, int d);
  void swapf(ovzk_f_t f, int d);
  void movwf(ovzk_f_t f);
  void clrf(ovzk_f_t f);
  void setf(ovzk_f_t f);
  void negf(ovzk_f_t f);
  void mulwf(ovzk_f_t f);
  void bcf(ovzk_f_t f, int b);
  void bsf(ovzk_f_t f, int b);
  void btg(ovzk_f_t f, int b);

  void andlw(int k);
  void iorlw(int k);
  void xorlw(int k);
  void sublw(int k);
  void mullw(int k);

  void movff(ovzk_f_t src, ovzk_f_t dst);
  void banksel(ovzk_f_t f);

  void tblrd_postinc();
  void tblrd_postdec();
  void tblrd_preinc();
  void tblwt();
  void tblwt_postinc();
  void tblwt_postdec();

  void bz(long n);
  void bnz(long n);
  void bnz(sym_t *label);
  void label(sym_t *label);

  // The counted loop
  //     [BZ past the loop]; setup; again: body; DECF counter,F; BNZ again
  // with both displacements counted from what the two builders emitted. With skip_zero the Z flag
  // must describe the count when it begins; without it the count must not be 0.
  template <typename Setup, typename Body>
  void counted_loop(ovzk_f_t counter, bool skip_zero, Setup setup, Body body) {
    ovzk_asm_t s(line, file), b(line, file);
    setup(s);
    body(b);
    const long ws = ovzk_words(s.head), wb = ovzk_words(b.head);
    if (skip_zero) bz(ws + wb + 3);
    add(s.head);
    add(b.head);
    decf(counter, DEST_F);
    bnz(-(wb + 1));
  }
  template <typename Body>
  void counted_loop(ovzk_f_t counter, Body body) {
    counted_loop(counter, true, [](ovzk_asm_t &) {}, body);
  }

  // Program words of a list: one per instruction record (a two-word instruction is two
  // records) and per branch record.
  static long ovzk_words(const ocode_t *list);
};

// ---- General constants -------------------------------------------------------------------------

// The value word of a general constant: a number or a float's bit pattern, or for RELOC_CONST
// the symbol whose address (plus the constant's offset) is the value.
struct ovzk_cvalue_t {
  int32_t value = 0;
  sym_t *sym = nullptr;
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  ovzk_cvalue_t(T v) : value(static_cast<int32_t>(v)) {}
  ovzk_cvalue_t(sym_t *s) : sym(s) {}
};

// The value word of a selector GCNST record, read as its type says.
template <typename G>
ovzk_cvalue_t ovzk_gconst_value(const G &g) {
  if (g.type == RELOC_CONST) return ovzk_cvalue_t(g.sym);
  return ovzk_cvalue_t(g.value);
}

// ---- Combine operations ------------------------------------------------------------------------

// Instruction type of cop (B_ADD .. B_XOR) on the first byte, on a following byte (ADDWFC for
// B_ADD) and with a literal. Any other cop fails the consistency check.
int ovzk_cop_wf(int cop);
int ovzk_cop_wf_next(int cop);
int ovzk_cop_lw(int cop);

// The shortest form of `byte op= k` for one constant byte k.
enum : int {
  OVZK_KEEP,     // nothing to do
  OVZK_INCF,     // add 1
  OVZK_DECF,     // add 0xFF
  OVZK_COMF,     // xor 0xFF
  OVZK_CLRF,     // and 0
  OVZK_SETF,     // ior 0xFF
  OVZK_BSF,      // ior with only bit `bit`
  OVZK_BTG,      // xor with only bit `bit`
  OVZK_BCF,      // and with all bits but `bit`
  OVZK_GENERAL,  // MOVLW k, then the cop instruction
};
struct ovzk_byte_form_t {
  int kind;
  int bit;
};
// `carry`: an add of a lower byte is pending, so an add always needs its ADDWFC. INCF and DECF
// are offered only where the caller allows them (neither passes a carry on).
ovzk_byte_form_t ovzk_byte_form(int cop, int k, bool carry, bool allow_incf, bool allow_decf);
// Emits a one-instruction form (not OVZK_KEEP nor OVZK_GENERAL) on f.
void ovzk_byte_form_on(ovzk_asm_t &a, ovzk_byte_form_t form, ovzk_f_t f);

// ---- Single instructions and literals ----------------------------------------------------------

// cop (B_ADD .. B_XOR) on the first byte: ADDWF, ANDWF, IORWF, XORWF; on a following byte ADDWFC
// for B_ADD. Any other cop fails the consistency check.
ocode_t *ovzkcopWF(int cop, sym_t *sym, int off, int d, int banked, long line, const char *file);
ocode_t *ovzkcopWFNext(int cop, sym_t *sym, int off, int d, int banked, long line, const char *file);
ocode_t *ovzkcopWF_idx(int cop, int k, int d, long line, const char *file);
ocode_t *ovzkcopWFNext_idx(int cop, int k, int d, long line, const char *file);
ocode_t *ovzkSubWF(sym_t *sym, int off, int d, int banked, long line, const char *file);
ocode_t *ovzkcopLW(int cop, int k, long line, const char *file);

// One MOVLW k, the literal as given.
ocode_t *ovzkLoadLW(int k, long line, const char *file);
// MOVLW of byte 0, 1 or 2 of a number, or of low, high or upper of the address value.sym+off.
ocode_t *ovzkLoadLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file);
ocode_t *ovzkLoadLiteralHighW(int type, ovzk_cvalue_t value, int off, long line, const char *file);
ocode_t *ovzkLoadLiteralUpperW(int type, ovzk_cvalue_t value, int off, long line, const char *file);
// Byte 3 of a number, or 0 for an address (which has three bytes); the third word has no effect.
ocode_t *ovzkLoadLiteralVeryUpperW(int type, ovzk_cvalue_t value, int unused, long line, const char *file);
// W op the low byte of a number, or of low(address); SUBLW computes the literal minus W.
ocode_t *ovzkAddLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file);
ocode_t *ovzkAndLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file);
ocode_t *ovzkORLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file);
ocode_t *ovzkXORLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file);
ocode_t *ovzkSubLiteralW(int type, ovzk_cvalue_t value, int off, long line, const char *file);

// Byte i of a constant into sym+off (a float as its bit pattern; byte 3 of an address is 0 and is
// cleared). Into WREGsym no MOVWF follows, so the byte ends in W.
ocode_t *ovzkStoreLiteralF(sym_t *sym, int off, int banked, int type, ovzk_cvalue_t value, int goff, int i,
                           long line, const char *file);

// sym+off op= k on the first or a following byte, in the shortest form k allows.
ocode_t *ovzkcopLiteralF(int cop, sym_t *sym, int off, int k, int banked, long line, const char *file);
ocode_t *ovzkcopLiteralFNext(int cop, sym_t *sym, int off, int k, int banked, long line, const char *file);

// The one-bit field at bit b op= bit 0 of value.
ocode_t *ovzkcopBitfieldOneLiteral(int cop, sym_t *sym, int off, int banked, int b, int value, long line,
                                   const char *file);
ocode_t *ovzkcopBitfieldOneLiteral_idx(int cop, int k, int b, int value, long line, const char *file);

// W := the complement of frame slot k; the slot is unchanged.
ocode_t *ovzkComplementStack8(int k, long line, const char *file);

// ---- Shifts ------------------------------------------------------------------------------------

// sym+off shifted right, zero fill, by the count in W modulo 8; W ends 0.
ocode_t *ovzkSHR8InPlaceByW(sym_t *sym, int off, int banked, long line, const char *file);
// sym+off shifted left by the count in W modulo 8; W ends 0.
ocode_t *ovzkSHL8InPlaceByW(sym_t *sym, int off, int banked, long line, const char *file);
// W shifted left or right (zero fill) by the count held at sym+off, which counts down to 0.
ocode_t *ovzkSHL8WInPlaceByF(sym_t *sym, int off, int banked, long line, const char *file);
ocode_t *ovzkSHR8WInPlaceByF(sym_t *sym, int off, int banked, long line, const char *file);

// In-place shift by a constant, zero fill; nothing for 0 and for counts above 7.
ocode_t *ovzkSHL8InPlaceByConst(sym_t *sym, int off, int banked, unsigned n, long line, const char *file);
ocode_t *ovzkSHR8InPlaceByConst(sym_t *sym, int off, int banked, unsigned n, long line, const char *file);
ocode_t *ovzkSHL8InPlaceByConst_idx(int k, unsigned n, long line, const char *file);
ocode_t *ovzkSHR8InPlaceByConst_idx(int k, unsigned n, long line, const char *file);
// Program words of those shifts, for the selector's cost labellers.
int ovzkSHL8InPlaceByConstCost(unsigned n);
int ovzkSHR8InPlaceByConstCost(unsigned n);
int ovzkSHL8InPlaceByConstCost_idx(unsigned n);
int ovzkSHR8InPlaceByConstCost_idx(unsigned n);

// PRODL := W << n (MULLW; W unchanged).
ocode_t *ovzkSHL8WbyConst(unsigned n, long line, const char *file);
// W := W >> n, zero fill; nothing for 0 and for counts above 7.
ocode_t *ovzkSHR8WbyConst(unsigned n, long line, const char *file);

// ---- Compound assignment -----------------------------------------------------------------------

// destination op= source, one byte. A source in W cannot go into a frame slot other than 0.
// `words`, when given, receives the program words emitted.
ocode_t *ovzkcop8A(int cop, sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked,
                   int *words, long line, const char *file);
// destination op= the constant byte c.
ocode_t *ovzkcop8A_Iconst(int cop, sym_t *dsym, int doff, int dbanked, int c, int *words, long line,
                          const char *file);
