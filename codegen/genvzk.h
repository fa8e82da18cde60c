// Register and run-time routine symbols, the basic emit helpers the width-specific routines
// build on, and the wrapping of a function body with its frame or interrupt context.
//
// An emit helper takes the source line and file last, stamps every record with them and
// returns the head of the list it built (none when it emits nothing). A "banked" argument is 1
// when the operand may lie outside the access bank, so a bank selection must come first.
#pragma once
#include <cstdint>

struct sym_t;      // frontend/symtbl.h
struct ocode_t;    // codegen/ocode.h
struct inst_t;     // codegen/inst.h
struct idata_t;    // translate/trnvzk.h

// ---- Register symbols --------------------------------------------------------------------------
// External, unsigned, in the access bank; the linker supplies their addresses.
extern sym_t *BSRsym, *STATUSsym, *WREGsym;
extern sym_t *FSR0sym, *FSR0Lsym, *FSR0Hsym, *INDF0sym, *PREINC0sym, *POSTINC0sym, *POSTDEC0sym;
extern sym_t *FSR1sym, *FSR1Lsym, *FSR1Hsym, *INDF1sym, *POSTDEC1sym, *PREINC1sym, *POSTINC1sym;
extern sym_t *FSR2sym, *FSR2Lsym, *FSR2Hsym, *INDF2sym, *PREINC2sym, *POSTINC2sym, *POSTDEC2sym;
extern sym_t *PLUSW0sym, *PLUSW1sym, *PLUSW2sym;
extern sym_t *PRODsym, *PRODLsym, *PRODHsym;
extern sym_t *TBLPTRsym, *TBLPTRLsym, *TBLPTRHsym, *TBLPTRUsym, *TABLATsym;
extern sym_t *PCLsym, *PCLATHsym, *PCLATUsym, *TOSsym, *STKPTRsym;

// The software stack "_stack" and the return area "__RETVAL0" of 3- and 4-byte results (the
// extended program's only: the other returns them in the math registers).
extern sym_t *StackSym, *RETVALsym;

// ---- Run-time routine symbols ------------------------------------------------------------------
// The extended program's, on the software stack (none of them but pow2x16sym in the other).
extern sym_t *__div08usym, *__div08ssym, *__mod08usym, *__mod08ssym;
extern sym_t *__div16usym, *__div16ssym, *__mod16usym, *__mod16ssym;
extern sym_t *__div24usym, *__div24ssym, *__mod24usym, *__mod24ssym;
extern sym_t *__div32usym, *__div32ssym, *__mod32usym, *__mod32ssym;
extern sym_t *__mul16sym, *__mul24sym, *__mul32sym;
extern sym_t *__addFPsym, *__subFPsym, *__mulFPsym, *__divFPsym;
extern sym_t *__castFP32sym, *__castFP24sym, *__castFP16sym, *__castFP08sym;
extern sym_t *__cast32sFPsym, *__cast24sFPsym, *__cast16sFPsym, *__cast08sFPsym;
extern sym_t *__cast32uFPsym, *__cast24uFPsym, *__cast16uFPsym, *__cast08uFPsym;
extern sym_t *__ltFPsym, *__gtFPsym, *__eqFPsym;
extern sym_t *pow2x16sym;  // "__pow2x16", in the non-extended program "pow2x16"

// The non-extended program's math library (none of them in the extended one). Its registers
// hold a value most significant byte first; code names an n-byte value by the register of its
// least significant byte plus a byte offset: AARGB(n-1)+j is AARGB(n-1-j). A float in A lies
// at AARGB2+0 .. +2 with its top byte in AEXP; REMB0 .. REMB3 are AARGB4 .. AARGB7.
extern sym_t *AEXPsym, *BEXPsym;
extern sym_t *AARGB0sym, *AARGB1sym, *AARGB2sym, *AARGB3sym, *AARGB4sym, *AARGB5sym, *AARGB6sym, *AARGB7sym;
extern sym_t *BARGB0sym, *BARGB1sym, *BARGB2sym, *BARGB3sym;
extern sym_t *REMB0sym, *REMB1sym, *REMB2sym, *REMB3sym;
extern sym_t *FXD0808Usym, *FXD0808Ssym, *FXD1616Usym, *FXD1616Ssym;
extern sym_t *FXD2424Usym, *FXD2424Ssym, *FXD3232Usym, *FXD3232Ssym;
extern sym_t *FXM0808Usym, *FXM0808Ssym, *FXM1616Usym, *FXM1616Ssym;
extern sym_t *FXM2424Usym, *FXM2424Ssym, *FXM3232Usym, *FXM3232Ssym, *FXM3232sym;
extern sym_t *FPA32sym, *FPS32sym, *FPM32sym, *FPD32sym;
extern sym_t *INT3232sym, *INT3224sym, *INT3216sym, *INT3208sym;
extern sym_t *FLO3232Ssym, *FLO2432Ssym, *FLO1632Ssym, *FLO0832Ssym;
extern sym_t *FLO3232Usym, *FLO2432Usym, *FLO1632Usym, *FLO0832Usym;
extern sym_t *TALT32sym, *TALE32sym, *TAGT32sym, *TAGE32sym, *TAEQ32sym;

// Never declared nor emitted: its address marks multi-byte operands in program memory at TBLPTR.
extern sym_t TBLPTRDEREFsym;

// Makes the register, data and routine symbols of the program's mode above in their fixed
// order; once per compilation.
void genInitSymbols();
// Test support: forgets them all, once the symbol table that held them is reset, so that no
// pointer to a freed symbol names the next test's symbol made at the same address.
void gen_symbols_reset();

// ---- Locations ---------------------------------------------------------------------------------
// An operand is a symbol, an offset and a bank flag. WREGsym: already in W (sources only);
// INDF0sym: data at FSR0, stepped through POSTINC0/POSTDEC0; TBLPTRLsym (one byte) or
// &TBLPTRDEREFsym (several): program memory at TBLPTR; INDF2sym: the frame slot at the offset;
// any other symbol: data memory at its address plus the offset.

// ---- Assembly-order list builder ---------------------------------------------------------------
// Each call appends one instruction, a two-word one with its second word, stamped with the
// builder's line and file; FSR adjustments larger than 63 become runs of 63 and the rest.
// Literal branches count instruction words from the branch (codegen/ocode.h).

// Destination operand of the byte-oriented instructions.
enum : int {
  DEST_W = 0,
  DEST_F = 1,
};

struct ovzk_code_t {
  long line;
  const char *file;
  ocode_t *head = nullptr;
  ocode_t *tail = nullptr;

  ovzk_code_t(long line, const char *file) : line(line), file(file) {}
  void add(inst_t *ins);
  void add(ocode_t *list);  // joins a whole list

  void movlw(int k);
  void addlw(int k);
  void movlw_low(sym_t *sym, int off);    // the bytes of an address
  void movlw_high(sym_t *sym, int off);
  void movlw_upper(sym_t *sym, int off);
  void movwf(sym_t *sym, int off);
  void movwf_idx(int k);
  void clrf(sym_t *sym, int off);
  void clrf_idx(int k);
  void setf(sym_t *sym, int off);
  void setf_idx(int k);
  void movf(sym_t *sym, int off, int d);
  void decf(sym_t *sym, int off, int d);
  void addwfc(sym_t *sym, int off, int d);
  void banksel(sym_t *sym, int off);
  void movff(sym_t *src, int soff, sym_t *dst, int doff);
  void movss(int zs, int zd);
  void movsf(int zs, sym_t *dst, int doff);
  void lfsr(int f, sym_t *sym, int off);
  void addfsr(int f, int n);
  void subfsr(int f, int n);
  void call(sym_t *sym, int s);
  void tblrd();
  void ret(int s);
  void retfie(int s);
  void bra(long n);
  void bc(long n);
  void bnc(long n);
};

// ---- Basic emit helpers ------------------------------------------------------------------------
ocode_t *ovzkMovWF(sym_t *sym, int off, int banked, long line, const char *file);
ocode_t *ovzkBanksel(sym_t *sym, int off, long line, const char *file);
ocode_t *ovzkLoadW(sym_t *sym, int off, int banked, long line, const char *file);
// MOVFF src+soff+i, dst+doff+i for i = 0 .. n-1.
ocode_t *ovzkMovFFX(int n, sym_t *src, int soff, sym_t *dst, int doff, long line, const char *file);
ocode_t *ovzkMovSS(int zs, int zd, long line, const char *file);
ocode_t *ovzkMovSF(int zs, sym_t *sym, int off, long line, const char *file);
ocode_t *ovzkCallKorlixvzk(sym_t *sym, long line, const char *file);

// ---- Math library (non-extended program) -------------------------------------------------------
// The registers of an n-byte A or B operand or remainder (n 2 to 4): AARGB(n-1), BARGB(n-1),
// REMB(n-1); and the divide routine of that width.
sym_t *ovzk_math_a(int n);
sym_t *ovzk_math_b(int n);
sym_t *ovzk_math_rem(int n);
sym_t *ovzk_math_divide(int is_signed, int n);
// The call of the n-byte divide routine whose remainder is wanted, and the fix-up of a signed
// remainder by sign mode (codegen/genvzk-16.h): mode 0 first copies the divisor's top byte from
// B into TABLAT unless `sign_in_tablat` says a read of the divisor from program memory left it
// there, and negates only when its bit 7 is set; mode 2 always negates, mode 1 never.
ocode_t *ovzkCallRemainder(int is_signed, int mode, int n, int sign_in_tablat, long line, const char *file);

// Drop the pointer steps a multi-byte access leaves after its last byte (MOVF POSTINC0,F or
// TBLRD*+; the DEC forms MOVF POSTDEC0,F or TBLRD*-). Returns the head of what is left; `count`,
// when given, receives the number of records left.
ocode_t *ovzkRemoveTrailingPOSTINCs(ocode_t *list, int *count);
ocode_t *ovzkRemoveTrailingTBLRDPOSTINCs(ocode_t *list, int *count);
ocode_t *ovzkRemoveTrailingPOSTDECs(ocode_t *list, int *count);
ocode_t *ovzkRemoveTrailingTBLRDPOSTDECs(ocode_t *list, int *count);

// Number of 1 bits of x.
int count_set_bits(uint32_t x);
// The number of the only bit set in x, else -1 (also for 0). Overloads keep calls with any
// integer argument unambiguous beside the C library's log2(double).
int log2(uint32_t x);
inline int log2(int32_t x) { return log2(static_cast<uint32_t>(x)); }
inline int log2(long x) { return log2(static_cast<uint32_t>(x)); }
inline int log2(unsigned long x) { return log2(static_cast<uint32_t>(x)); }

// Initializer bytes into the frame slots [k], [k+1], ... (offsets modulo 256).
ocode_t *ovzk_initialize_stack_block_idx(int k, idata_t *items, long line, const char *file);
// The n-byte (2 or 3) address of src+soff into the pointer at dst+doff, or into an FSR.
ocode_t *ovzkLoadAddressF(int n, sym_t *dst, int doff, int banked, sym_t *src, int soff, long line,
                          const char *file);
// FSRf := the address of sym+off, f 0 to 2.
ocode_t *ovzkLoadFSR(int f, sym_t *sym, int off, long line, const char *file);
// FSRf := the address of the last byte of the section whose symbol is sym (".name").
ocode_t *ovzkLoadScnEndFSR(sym_t *sym, int off, int f, long line, const char *file);

// Frame access through INDF2/PLUSW2 and pushes through FSR1; kept for the routines that reach
// the frame without indexed operands.
ocode_t *ovzkMoveWToStack(int k, long line, const char *file);
ocode_t *ovzkMoveFToStack(sym_t *sym, int off, int k, long line, const char *file);
ocode_t *ovzkLoadStack(int k, sym_t *sym, int off, int n, long line, const char *file);
ocode_t *ovzkLoadStackW(int k, long line, const char *file);
ocode_t *ovzkLoadStackSymAddress(int k, sym_t *dst, int doff, int banked, long line, const char *file);
ocode_t *ovzk_initialize_stack_block(int k, idata_t *items, long line, const char *file);
ocode_t *ovzkPush(sym_t *sym, int off, int n, long line, const char *file);
ocode_t *ovzkPushRev(sym_t *sym, int off, int n, long line, const char *file);
ocode_t *ovzkPop(sym_t *sym, int off, int n, long line, const char *file);
ocode_t *ovzkPopRev(sym_t *sym, int off, int n, long line, const char *file);

// ---- Frames and interrupt context (genvzk_frame.cpp) -------------------------------------------
// The function's whole body list: prologue, body, epilogue with RETURN, or for a function that
// carries an interrupt record the context save, body, context restore and RETFIE. L and P are
// the local and parameter frame sizes; the prologue takes line/file, the epilogue end_line/end_file.
// A function with a section in its interrupt save list must be processed while its temporaries
// area is open (codegen/genvzktmp.h): the section copy keeps its counter there.
ocode_t *ovzkProcessFunction(ocode_t *body, int L, int P, sym_t *fsym, long line, const char *file,
                             long end_line, const char *end_file);
