/*
 * Builds lists of instruction records for loads, stores, address computations, stack transfers and
 * math library calls, and holds the symbols that their operands name. genInitSymbols fills the
 * global symbol pointers from tables according to vrc_extended_mode. The helpers then append
 * instructions through ovzk_code_t, which tracks the list's tail, and hand back its head for the
 * caller to join. Some helpers choose their addressing by comparing an operand's symbol pointer
 * with these globals, so the symbols must be declared before code is emitted. The flags lfsr_valid
 * and stack_multi_bank_flag select between instruction sequences at the time of the call.
 */
#include "codegen/genvzk.h"

#include <cstring>
#include <iterator>

#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "translate/genlayer.h"
#include "translate/ptrans.h"
#include "translate/trnlayer.h"
#include "translate/trnvzk.h"

// Null until genInitSymbols runs. ovzkLoadW compares its operand with some of these pointers, so a
// null operand before then would match INDF0sym.
sym_t *BSRsym, *STATUSsym, *WREGsym;
sym_t *FSR0sym, *FSR0Lsym, *FSR0Hsym, *INDF0sym, *PREINC0sym, *POSTINC0sym, *POSTDEC0sym;
sym_t *FSR1sym, *FSR1Lsym, *FSR1Hsym, *INDF1sym, *POSTDEC1sym, *PREINC1sym, *POSTINC1sym;
sym_t *FSR2sym, *FSR2Lsym, *FSR2Hsym, *INDF2sym, *PREINC2sym, *POSTINC2sym, *POSTDEC2sym;
sym_t *PLUSW0sym, *PLUSW1sym, *PLUSW2sym;
sym_t *PRODsym, *PRODLsym, *PRODHsym;
sym_t *TBLPTRsym, *TBLPTRLsym, *TBLPTRHsym, *TBLPTRUsym, *TABLATsym;
sym_t *PCLsym, *PCLATHsym, *PCLATUsym, *TOSsym, *STKPTRsym;
// StackSym is declared in both modes, RETVALsym in extended mode alone and otherwise null.
sym_t *StackSym, *RETVALsym;

sym_t *__div08usym, *__div08ssym, *__mod08usym, *__mod08ssym;
sym_t *__div16usym, *__div16ssym, *__mod16usym, *__mod16ssym;
sym_t *__div24usym, *__div24ssym, *__mod24usym, *__mod24ssym;
sym_t *__div32usym, *__div32ssym, *__mod32usym, *__mod32ssym;
sym_t *__mul16sym, *__mul24sym, *__mul32sym;
sym_t *__addFPsym, *__subFPsym, *__mulFPsym, *__divFPsym;
sym_t *__castFP32sym, *__castFP24sym, *__castFP16sym, *__castFP08sym;
sym_t *__cast32sFPsym, *__cast24sFPsym, *__cast16sFPsym, *__cast08sFPsym;
sym_t *__cast32uFPsym, *__cast24uFPsym, *__cast16uFPsym, *__cast08uFPsym;
sym_t *__ltFPsym, *__gtFPsym, *__eqFPsym;
sym_t *pow2x16sym;

sym_t *AEXPsym, *BEXPsym;
sym_t *AARGB0sym, *AARGB1sym, *AARGB2sym, *AARGB3sym, *AARGB4sym, *AARGB5sym, *AARGB6sym, *AARGB7sym;
sym_t *BARGB0sym, *BARGB1sym, *BARGB2sym, *BARGB3sym;
sym_t *REMB0sym, *REMB1sym, *REMB2sym, *REMB3sym;
sym_t *FXD0808Usym, *FXD0808Ssym, *FXD1616Usym, *FXD1616Ssym;
sym_t *FXD2424Usym, *FXD2424Ssym, *FXD3232Usym, *FXD3232Ssym;
sym_t *FXM0808Usym, *FXM0808Ssym, *FXM1616Usym, *FXM1616Ssym;
sym_t *FXM2424Usym, *FXM2424Ssym, *FXM3232Usym, *FXM3232Ssym, *FXM3232sym;
sym_t *FPA32sym, *FPS32sym, *FPM32sym, *FPD32sym;
sym_t *INT3232sym, *INT3224sym, *INT3216sym, *INT3208sym;
sym_t *FLO3232Ssym, *FLO2432Ssym, *FLO1632Ssym, *FLO0832Ssym;
sym_t *FLO3232Usym, *FLO2432Usym, *FLO1632Usym, *FLO0832Usym;
sym_t *TALT32sym, *TALE32sym, *TAGT32sym, *TAGE32sym, *TAEQ32sym;

// An object rather than a pointer: its address is unique and usable from the start, and
// gen_symbols_reset has nothing to clear for it.
sym_t TBLPTRDEREFsym{};

namespace {

// One register to declare. `ref` points at the global pointer itself, so the same row serves to
// fill the pointer and later to clear it.
struct register_row_t {
  sym_t **ref;
  const char *name;
  // Size in bytes, 1 to 3; s_basic_of_width turns it into the symbol's type.
  int width;
  // Becomes the volatile bit of the symbol's type. Registers such as POSTINC0 carry it, since an
  // access to them also moves the pointer and so cannot be dropped or repeated freely.
  bool is_volatile;
};

// The order in which they enter the symbol table.
const register_row_t kRegisters[] = {
    {&BSRsym, "BSR", 1, false},          {&STATUSsym, "STATUS", 1, false},
    {&WREGsym, "WREG", 1, false},        {&FSR0sym, "FSR0", 2, false},
    {&FSR0Lsym, "FSR0L", 1, false},      {&FSR0Hsym, "FSR0H", 1, false},
    {&INDF0sym, "INDF0", 1, false},      {&PREINC0sym, "PREINC0", 1, true},
    {&POSTINC0sym, "POSTINC0", 1, true}, {&POSTDEC0sym, "POSTDEC0", 1, true},
    {&FSR1sym, "FSR1", 2, false},        {&FSR1Lsym, "FSR1L", 1, false},
    {&FSR1Hsym, "FSR1H", 1, false},      {&INDF1sym, "INDF1", 1, false},
    {&POSTDEC1sym, "POSTDEC1", 1, true}, {&PREINC1sym, "PREINC1", 1, true},
    {&POSTINC1sym, "POSTINC1", 1, true}, {&FSR2sym, "FSR2", 2, false},
    {&FSR2Lsym, "FSR2L", 1, false},      {&FSR2Hsym, "FSR2H", 1, false},
    {&INDF2sym, "INDF2", 1, false},      {&PREINC2sym, "PREINC2", 1, true},
    {&POSTINC2sym, "POSTINC2", 1, true}, {&POSTDEC2sym, "POSTDEC2", 1, true},
    {&PLUSW0sym, "PLUSW0", 1, true},     {&PLUSW1sym, "PLUSW1", 1, true},
    {&PLUSW2sym, "PLUSW2", 1, true},     {&PRODsym, "PROD", 2, false},
    {&PRODLsym, "PRODL", 1, false},      {&PRODHsym, "PRODH", 1, false},
    {&TBLPTRsym, "TBLPTR", 3, true},     {&TBLPTRLsym, "TBLPTRL", 1, true},
    {&TBLPTRHsym, "TBLPTRH", 1, true},   {&TBLPTRUsym, "TBLPTRU", 1, true},
    {&TABLATsym, "TABLAT", 1, true},     {&PCLsym, "PCL", 1, true},
    {&PCLATHsym, "PCLATH", 1, true},     {&PCLATUsym, "PCLATU", 1, true},
    {&TOSsym, "TOS", 3, false},          {&STKPTRsym, "STKPTR", 1, true},
};

// One library routine to declare. There is no width or signature column because the routines of a
// table share a single function type.
struct routine_row_t {
  sym_t **ref;
  const char *name;
};

const routine_row_t kRoutines[] = {
    {&__div08usym, "__div08u"},     {&__div08ssym, "__div08s"},     {&__mod08usym, "__mod08u"},
    {&__mod08ssym, "__mod08s"},     {&__div16usym, "__div16u"},     {&__div16ssym, "__div16s"},
    {&__mod16usym, "__mod16u"},     {&__mod16ssym, "__mod16s"},     {&__div24usym, "__div24u"},
    {&__div24ssym, "__div24s"},     {&__mod24usym, "__mod24u"},     {&__mod24ssym, "__mod24s"},
    {&__div32usym, "__div32u"},     {&__div32ssym, "__div32s"},     {&__mod32usym, "__mod32u"},
    {&__mod32ssym, "__mod32s"},     {&__mul16sym, "__mul16"},       {&__mul24sym, "__mul24"},
    {&__mul32sym, "__mul32"},       {&__addFPsym, "__addFP"},       {&__subFPsym, "__subFP"},
    {&__mulFPsym, "__mulFP"},       {&__divFPsym, "__divFP"},       {&__castFP32sym, "__castFP32"},
    {&__castFP24sym, "__castFP24"}, {&__castFP16sym, "__castFP16"}, {&__castFP08sym, "__castFP08"},
    {&__cast32sFPsym, "__cast32sFP"}, {&__cast24sFPsym, "__cast24sFP"},
    {&__cast16sFPsym, "__cast16sFP"}, {&__cast08sFPsym, "__cast08sFP"},
    {&__cast32uFPsym, "__cast32uFP"}, {&__cast24uFPsym, "__cast24uFP"},
    {&__cast16uFPsym, "__cast16uFP"}, {&__cast08uFPsym, "__cast08uFP"},
    {&__ltFPsym, "__ltFP"},         {&__gtFPsym, "__gtFP"},         {&__eqFPsym, "__eqFP"},
    {&pow2x16sym, "__pow2x16"},
};

// The math library of the non-extended program, its registers in the order they are declared.
const register_row_t kMathRegisters[] = {
    {&AEXPsym, "AEXP", 1, false},     {&BEXPsym, "BEXP", 1, false},     {&AARGB0sym, "AARGB0", 1, false},
    {&AARGB1sym, "AARGB1", 1, false}, {&AARGB2sym, "AARGB2", 1, false}, {&AARGB3sym, "AARGB3", 1, false},
    {&AARGB4sym, "AARGB4", 1, false}, {&AARGB5sym, "AARGB5", 1, false}, {&AARGB6sym, "AARGB6", 1, false},
    {&AARGB7sym, "AARGB7", 1, false}, {&BARGB1sym, "BARGB1", 1, false}, {&BARGB0sym, "BARGB0", 1, false},
    {&BARGB2sym, "BARGB2", 1, false}, {&BARGB3sym, "BARGB3", 1, false}, {&REMB1sym, "REMB1", 1, false},
    {&REMB2sym, "REMB2", 1, false},   {&REMB3sym, "REMB3", 1, false},   {&REMB0sym, "REMB0", 1, false},
};

// pow2x16sym has a row here and in kRoutines under another name. genInitSymbols declares just one
// of the two tables, so neither row overwrites the other's symbol.
const routine_row_t kMathRoutines[] = {
    {&FXD0808Usym, "FXD0808U"}, {&FXD0808Ssym, "FXD0808S"}, {&FXD1616Usym, "FXD1616U"},
    {&FXD1616Ssym, "FXD1616S"}, {&FXD2424Usym, "FXD2424U"}, {&FXD2424Ssym, "FXD2424S"},
    {&FXD3232Usym, "FXD3232U"}, {&FXD3232Ssym, "FXD3232S"}, {&FXM0808Usym, "FXM0808U"},
    {&FXM0808Ssym, "FXM0808S"}, {&FXM1616Usym, "FXM1616U"}, {&FXM1616Ssym, "FXM1616S"},
    {&FXM2424Usym, "FXM2424U"}, {&FXM2424Ssym, "FXM2424S"}, {&FXM3232Usym, "FXM3232U"},
    {&FXM3232Ssym, "FXM3232S"}, {&FXM3232sym, "FXM3232"},   {&FPA32sym, "FPA32"},
    {&FPS32sym, "FPS32"},       {&FPM32sym, "FPM32"},       {&FPD32sym, "FPD32"},
    {&INT3232sym, "INT3232"},   {&INT3224sym, "INT3224"},   {&INT3216sym, "INT3216"},
    {&INT3208sym, "INT3208"},   {&FLO3232Ssym, "FLO3232S"}, {&FLO2432Ssym, "FLO2432S"},
    {&FLO1632Ssym, "FLO1632S"}, {&FLO0832Ssym, "FLO0832S"}, {&FLO3232Usym, "FLO3232U"},
    {&FLO2432Usym, "FLO2432U"}, {&FLO1632Usym, "FLO1632U"}, {&FLO0832Usym, "FLO0832U"},
    {&TALT32sym, "TALTB32"},    {&TALE32sym, "TALEB32"},    {&TAGT32sym, "TAGTB32"},
    {&TAGE32sym, "TAGEB32"},    {&TAEQ32sym, "TAEQB32"},    {&pow2x16sym, "pow2x16"},
};

// Line number for symbols that come from no source line; s_declare_external pairs it with an empty
// file name.
constexpr long NO_LINENO = 0;

// Callers pass a freshly made type and do not free it afterwards, so a type shared with other
// symbols must be copied before it comes here.
sym_t *s_declare_external(const char *name, type_t *type) {
  sym_t *sym = sym_create_symbol(name, type, EXTERNAL_LINKAGE, EXTERN);
  sym_declare_symbol(sym, 1, NO_LINENO, "");
  return sym;
}

// Hands out the shared basic types themselves, not copies. A caller that wants to change location,
// range or sign must copy the result first, as s_declare_registers does.
type_t *s_basic_of_width(int width) {
  switch (width) {
    case 1: return char_type;
    case 2: return int_type;
    case 3: return short_long_int_type;
  }
  // Reached just for a width outside 1 to 3, so this assertion fails whenever it is evaluated.
  VRC_ASSERT(width >= 1 && width <= 3);
  return nullptr;
}

// Matches MOVF reg,F, which writes back what it read and serves only to step the pointer. The
// destination test matters: MOVF reg,W on the same register delivers a data byte and must stay.
bool s_is_movf_step(const inst_t *ins, const sym_t *reg) {
  return ins->opcode == INST_MOVF && ins->operand[0].type == SYMBOL_OP &&
         ins->operand[0].data.symbol.sym == reg && ins->operand[1].type == LITERAL_OP &&
         ins->operand[1].data.literal == DEST_F;
}

// Removes the records at the end of `list` that `is_step` accepts.
template <typename Pred>
ocode_t *s_remove_trailing(ocode_t *list, int *count, Pred is_step) {
  ocode_t *last = list;
  while (last != nullptr && last->next != nullptr) last = last->next;
  // Works backwards and stops at the first record that is no instruction or no step, so steps in
  // the middle stay. From load, step, load, step, step the first three records are left and
  // `count` becomes 3.
  while (last != nullptr && last->type == OC_INST && is_step(last->data.inst.ins)) {
    ocode_t *prev = last->prev;
    // The link is cut before the record is freed, so that the remaining list does not end in a
    // pointer to freed memory.
    if (prev != nullptr) prev->next = nullptr;
    ocode_free(last);
    last = prev;
  }
  // When `last` has run off the front, the list was empty or its head has been freed as well, so
  // `list` must not be returned.
  ocode_t *head = last != nullptr ? list : nullptr;
  if (count != nullptr) {
    *count = 0;
    for (ocode_t *oc = head; oc != nullptr; oc = oc->next) ++*count;
  }
  return head;
}

// FSRf's low byte; its high byte is the same symbol plus 1.
sym_t *s_fsr_low(int f) {
  VRC_ASSERT(f >= 0 && f <= 2);
  // Built on each call because genInitSymbols sets these pointers at run time; a table initialized
  // once too early would keep nulls.
  sym_t *const low[] = {FSR0Lsym, FSR1Lsym, FSR2Lsym};
  return low[f];
}

// MOVLW of the selected byte of an address item's address.
void s_movlw_address_byte(ovzk_code_t &a, const idata_t *item) {
  sym_t *sym = item->data.address.sym;
  const int off = item->data.address.offset;
  // One item stands for a single byte of an address and yields one instruction, so a two-byte
  // pointer needs two items, with byte 0 and byte 1.
  switch (item->data.address.byte) {
    case 0: a.movlw_low(sym, off); return;
    case 1: a.movlw_high(sym, off); return;
    case 2: a.movlw_upper(sym, off); return;
  }
  VRC_ASSERT(item->data.address.byte >= 0 && item->data.address.byte <= 2);
}

// W into frame slot s without indexed operands: INDF2, else parked in INDF1 while W holds s.
void s_store_w_to_slot(ovzk_code_t &a, int s) {
  if (s == 0) {
    a.movwf(INDF2sym, 0);
    return;
  }
  // PLUSW2 takes its index from W, so the value has to leave W before the slot number enters it.
  // INDF1 can hold it because pushes through POSTDEC1 leave FSR1 on a free byte. For s = 5 the
  // list is MOVWF INDF1, MOVLW 5, MOVFF INDF1,PLUSW2, after which W holds 5.
  a.movwf(INDF1sym, 0);
  a.movlw(s);
  a.movff(INDF1sym, 0, PLUSW2sym, 0);
}

}  // namespace

// ---- Symbols -----------------------------------------------------------------------------------

namespace {

// One unsigned byte or register of the given width, in the access bank.
void s_declare_registers(const register_row_t *rows, size_t count) {
  for (const register_row_t *r = rows; r != rows + count; ++r) {
    // The copy keeps the changes below away from the shared basic type, which other symbols use
    // too.
    type_t *type = type_copy(s_basic_of_width(r->width));
    type->location = RAM_LOC;
    type->range = NEAR_RANGE;
    type->is_signed = 0;
    type->is_volatile = r->is_volatile ? 1 : 0;
    *r->ref = s_declare_external(r->name, type);
  }
}

// void f(void) in program memory; each routine gets its own copy.
void s_declare_routines(const routine_row_t *rows, size_t count, int range, int result_range) {
  // A template that is filled in once, copied for each row and freed at the end; the symbols keep
  // the copies.
  type_t *routine = type_create();
  routine->type = FUNCTION_TYPE;
  routine->location = ROM_LOC;
  routine->range = range;
  routine->is_const = 0;
  routine->is_prototyped = 1;
  routine->next = type_copy(void_type);
  routine->next->location = RAM_LOC;
  routine->next->range = result_range;
  for (const routine_row_t *r = rows; r != rows + count; ++r) *r->ref = s_declare_external(r->name, type_copy(routine));
  type_free(routine);
}

// The char type describes the first byte of the area; bytes after it are named by an offset from
// the symbol. FAR_RANGE sets it apart from the registers, which are declared in the access bank.
sym_t *s_declare_stack_byte(const char *name) {
  type_t *type = type_copy(char_type);
  type->location = RAM_LOC;
  type->range = FAR_RANGE;
  return s_declare_external(name, type);
}

}  // namespace

void genInitSymbols() {
  s_declare_registers(kRegisters, std::size(kRegisters));
  StackSym = s_declare_stack_byte("_stack");
  // The mode must be settled before this call. Symbols belonging to the other mode's library stay
  // null, which is what the assertion in ovzkCallKorlixvzk catches when a routine of the wrong
  // library is called.
  if (vrc_extended_mode) {
    RETVALsym = s_declare_stack_byte("__RETVAL0");
    s_declare_routines(kRoutines, std::size(kRoutines), get_default_rom_range(), FAR_RANGE);
    return;
  }
  s_declare_registers(kMathRegisters, std::size(kMathRegisters));
  s_declare_routines(kMathRoutines, std::size(kMathRoutines), trnGetDefaultRange(ROM_LOC),
                     trnGetDefaultRange(RAM_LOC));
}

// Clears the tables of both modes, whichever one was declared, so it needs no knowledge of the
// mode and may also run when nothing was declared.
void gen_symbols_reset() {
  for (const register_row_t &r : kRegisters) *r.ref = nullptr;
  for (const register_row_t &r : kMathRegisters) *r.ref = nullptr;
  for (const routine_row_t &r : kRoutines) *r.ref = nullptr;
  for (const routine_row_t &r : kMathRoutines) *r.ref = nullptr;
  StackSym = RETVALsym = nullptr;
}

// ---- List builder ------------------------------------------------------------------------------

void ovzk_code_t::add(inst_t *ins) { add(objInst(ins, line, file)); }

void ovzk_code_t::add(ocode_t *list) {
  // Helpers return null when they emit nothing, so joining such a result must leave the list as it
  // is.
  if (list == nullptr) return;
  if (head == nullptr)
    head = list;
  else
    objAppend(tail, list);
  // A list whose end is known is not walked from its head.
  tail = list->near_end != nullptr ? ocode_last(list) : list;
  while (tail->next != nullptr) tail = tail->next;
}

void ovzk_code_t::movlw(int k) { add(ivzk_MOVLW(k)); }
void ovzk_code_t::addlw(int k) { add(ivzk_ADDLW(k)); }
void ovzk_code_t::movlw_low(sym_t *sym, int off) { add(ivzk_LADDRL(sym, off)); }
void ovzk_code_t::movlw_high(sym_t *sym, int off) { add(ivzk_LADDRH(sym, off)); }
void ovzk_code_t::movlw_upper(sym_t *sym, int off) { add(ivzk_LADDRU(sym, off)); }
void ovzk_code_t::movwf(sym_t *sym, int off) { add(ivzk_MOVWF(sym, off)); }
void ovzk_code_t::movwf_idx(int k) { add(ivzk_MOVWF_idx(k)); }
void ovzk_code_t::clrf(sym_t *sym, int off) { add(ivzk_CLRF(sym, off)); }
void ovzk_code_t::clrf_idx(int k) { add(ivzk_CLRF_idx(k)); }
void ovzk_code_t::setf(sym_t *sym, int off) { add(ivzk_SETF(sym, off)); }
void ovzk_code_t::setf_idx(int k) { add(ivzk_SETF_idx(k)); }
void ovzk_code_t::movf(sym_t *sym, int off, int d) { add(ivzk_opWF(INST_MOVF, sym, off, d)); }
void ovzk_code_t::decf(sym_t *sym, int off, int d) { add(ivzk_opWF(INST_DECF, sym, off, d)); }
void ovzk_code_t::addwfc(sym_t *sym, int off, int d) { add(ivzk_opWF(INST_ADDWFC, sym, off, d)); }
void ovzk_code_t::banksel(sym_t *sym, int off) { add(ivzk_BANKSEL(sym, off)); }

// The two records form one two-word instruction and must stay adjacent. They count as two words
// when a literal branch jumps across them.
void ovzk_code_t::movff(sym_t *src, int soff, sym_t *dst, int doff) {
  add(ivzk_MOVFF(src, soff));
  add(ivzk_MOVFF2(src, soff, dst, doff));
}

void ovzk_code_t::movss(int zs, int zd) {
  add(ivzk_MOVSS(zs));
  add(ivzk_MOVSS2(zs, zd));
}

void ovzk_code_t::movsf(int zs, sym_t *dst, int doff) {
  add(ivzk_MOVSF(zs));
  add(ivzk_MOVSF2(zs, dst, doff));
}

void ovzk_code_t::lfsr(int f, sym_t *sym, int off) {
  add(ivzk_LFSR(sym, off, f));
  add(ivzk_LFSR2(sym, off));
}

void ovzk_code_t::addfsr(int f, int n) {
  // The instruction's literal has six bits. For n = 130 the loop emits 63, 63 and 4; for n of 0 or
  // less it emits nothing, so a negative n does not turn into a subtraction.
  for (; n > 0; n -= 63) add(ivzk_ADDFSR(f, n > 63 ? 63 : n));
}

void ovzk_code_t::subfsr(int f, int n) {
  for (; n > 0; n -= 63) add(ivzk_SUBFSR(f, n > 63 ? 63 : n));
}

void ovzk_code_t::call(sym_t *sym, int s) {
  add(ivzk_CALL(sym, 0, s));
  add(ivzk_CALL2(sym, 0));
}

void ovzk_code_t::tblrd() { add(ivzk_TBLRD()); }
void ovzk_code_t::ret(int s) { add(ivzk_RETURN(s)); }
void ovzk_code_t::retfie(int s) { add(ivzk_RETFIE(s)); }
void ovzk_code_t::bra(long n) { add(objBranchLiteral(n, line, file)); }
void ovzk_code_t::bc(long n) { add(objBCLiteral(n, line, file)); }
void ovzk_code_t::bnc(long n) { add(objBNCLiteral(n, line, file)); }

// ---- Basic emit helpers ------------------------------------------------------------------------

ocode_t *ovzkMovWF(sym_t *sym, int off, int, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.movwf(sym, off);
  return a.head;
}

ocode_t *ovzkBanksel(sym_t *sym, int off, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.banksel(sym, off);
  return a.head;
}

ocode_t *ovzkLoadW(sym_t *sym, int off, int banked, long line, const char *file) {
  ovzk_code_t a(line, file);
  // The offset plays no part here: the byte is read where FSR0 points, and FSR0 does not move.
  if (sym == INDF0sym) {
    a.movf(INDF0sym, 0, DEST_W);
  } else if (sym == TBLPTRLsym) {
    // The plain table read puts the byte in TABLAT and leaves TBLPTR in place, so the old content
    // of TABLAT is lost.
    a.tblrd();
    a.movf(TABLATsym, 0, DEST_W);
  } else if (sym == INDF2sym && off == 0) {
    a.movf(INDF2sym, 0, DEST_W);
  } else if (sym == INDF2sym) {
    // W can carry the index because the load replaces it anyway; no other register is disturbed.
    a.movlw(off);
    a.movf(PLUSW2sym, 0, DEST_W);
  } else {
    if (banked) a.banksel(sym, off);
    a.movf(sym, off, DEST_W);
  }
  return a.head;
}

// MOVFF carries complete data addresses, so no bank selection is needed. Bytes are copied in
// ascending order: if the ranges overlap with the destination one byte above the source, the
// second source byte is overwritten before it is read.
ocode_t *ovzkMovFFX(int n, sym_t *src, int soff, sym_t *dst, int doff, long line, const char *file) {
  ovzk_code_t a(line, file);
  for (int i = 0; i < n; ++i) a.movff(src, soff + i, dst, doff + i);
  return a.head;
}

ocode_t *ovzkMovSS(int zs, int zd, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.movss(zs, zd);
  return a.head;
}

ocode_t *ovzkMovSF(int zs, sym_t *sym, int off, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.movsf(zs, sym, off);
  return a.head;
}

ocode_t *ovzkCallKorlixvzk(sym_t *sym, long line, const char *file) {
  VRC_ASSERT(sym != nullptr);  // a routine of the other program's library
  ovzk_code_t a(line, file);
  a.call(sym, 0);
  return a.head;
}

// ---- Math library ------------------------------------------------------------------------------

namespace {

// A width other than 2, 3 or 4 fails the assertion; the one-byte routines such as FXD0808U are not
// chosen through here.
sym_t *s_of_width(int n, sym_t *two, sym_t *three, sym_t *four) {
  VRC_ASSERT(n >= 2 && n <= 4);
  return n == 2 ? two : n == 3 ? three : four;
}

}  // namespace

sym_t *ovzk_math_a(int n) { return s_of_width(n, AARGB1sym, AARGB2sym, AARGB3sym); }
sym_t *ovzk_math_b(int n) { return s_of_width(n, BARGB1sym, BARGB2sym, BARGB3sym); }
sym_t *ovzk_math_rem(int n) { return s_of_width(n, REMB1sym, REMB2sym, REMB3sym); }

sym_t *ovzk_math_divide(int is_signed, int n) {
  if (is_signed) return s_of_width(n, FXD1616Ssym, FXD2424Ssym, FXD3232Ssym);
  return s_of_width(n, FXD1616Usym, FXD2424Usym, FXD3232Usym);
}

ocode_t *ovzkCallRemainder(int is_signed, int mode, int n, int sign_in_tablat, long line, const char *file) {
  ovzk_code_t a(line, file);
  sym_t *rem = ovzk_math_rem(n);
  // After the call B may hold |divisor|: its sign is kept in TABLAT beforehand.
  if (is_signed && mode == 0 && !sign_in_tablat) a.movff(ovzk_math_b(n), n - 1, TABLATsym, 0);
  a.add(ovzkCallKorlixvzk(ovzk_math_divide(is_signed, n), line, file));
  // Unsigned remainders and mode 1 need no fix-up, so the list ends with the call.
  if (!is_signed || mode == 1) return a.head;
  // Skips the negation when the saved sign bit is clear. The distance counts from the branch
  // itself: n COMF, one INCF, one MOVLW and n - 1 ADDWFC make 2n + 1 words, plus one for the
  // branch. For n = 2 that is 5 words and a distance of 6. Any change to the negation below must
  // change this number too.
  if (mode == 0) a.add(objBTFBCLiteral(TABLATsym, 0, 0, 7, 2 * n + 2, line, file));
  // Negates in two's complement, by inverting the bytes and adding 1 from the lowest byte up. For
  // n = 2 a remainder of 0x0100 becomes 0xFEFF; INCF turns the low byte into 0x00 with a carry,
  // which makes the high byte 0xFF, giving 0xFF00 or -256.
  for (int j = 0; j < n; ++j) a.add(ivzk_opWF(INST_COMF, rem, j, DEST_F));
  a.add(ivzk_opWF(INST_INCF, rem, 0, DEST_F));
  // MOVLW leaves the carry of INCF intact. With W at 0 each ADDWFC adds just the carry, so no
  // instruction that changes the carry may be put in between.
  a.movlw(0);
  for (int j = 1; j < n; ++j) a.addwfc(rem, j, DEST_F);
  return a.head;
}

ocode_t *ovzkRemoveTrailingPOSTINCs(ocode_t *list, int *count) {
  return s_remove_trailing(list, count, [](const inst_t *ins) { return s_is_movf_step(ins, POSTINC0sym); });
}

ocode_t *ovzkRemoveTrailingPOSTDECs(ocode_t *list, int *count) {
  return s_remove_trailing(list, count, [](const inst_t *ins) { return s_is_movf_step(ins, POSTDEC0sym); });
}

// The table read forms are separate opcodes without a register operand, so the opcode alone
// identifies the step.
ocode_t *ovzkRemoveTrailingTBLRDPOSTINCs(ocode_t *list, int *count) {
  return s_remove_trailing(list, count, [](const inst_t *ins) { return ins->opcode == INST_TBLRDPOSTINC; });
}

ocode_t *ovzkRemoveTrailingTBLRDPOSTDECs(ocode_t *list, int *count) {
  return s_remove_trailing(list, count, [](const inst_t *ins) { return ins->opcode == INST_TBLRDPOSTDEC; });
}

int count_set_bits(uint32_t x) {
  int n = 0;
  // x & (x - 1) clears the lowest set bit, so the loop runs once per 1 bit: 0x2C goes to 0x28,
  // 0x20 and 0, giving 3.
  for (; x != 0; x &= x - 1) ++n;
  return n;
}

int log2(uint32_t x) {
  // A power of two shares no bit with its predecessor. 6 & 5 leaves 4, so 6 gives -1, while 16 &
  // 15 is 0 and the shifts below count to 4. Zero would pass that test as well, hence its own
  // check.
  if (x == 0 || (x & (x - 1)) != 0) return -1;
  int bit = 0;
  while ((x >>= 1) != 0) ++bit;
  return bit;
}

ocode_t *ovzk_initialize_stack_block_idx(int k, idata_t *items, long line, const char *file) {
  ovzk_code_t a(line, file);
  int i = 0;
  // `i` advances for each item, so an item that is neither a value nor an address leaves its slot
  // unwritten without shifting the later ones.
  for (const idata_t *item = items; item != nullptr; item = item->next, ++i) {
    // Slot numbers wrap within a byte: k = 254 with three items uses slots 254, 255 and 0.
    const int slot = (k + i) & 255;
    if (item->type == VALUE_INITIALIZER) {
      const unsigned char v = item->data.value;
      // 0 and 0xFF are written by a single instruction that leaves W alone; other values go
      // through W and destroy what it held.
      if (v == 0) {
        a.clrf_idx(slot);
      } else if (v == 0xFF) {
        a.setf_idx(slot);
      } else {
        a.movlw(v);
        a.movwf_idx(slot);
      }
    } else if (item->type == ADDRESS_INITIALIZER) {
      s_movlw_address_byte(a, item);
      a.movwf_idx(slot);
    }
  }
  return a.head;
}

ocode_t *ovzkLoadAddressF(int n, sym_t *dst, int doff, int, sym_t *src, int soff, long line,
                          const char *file) {
  const char *name = dst->name;
  // The destination is recognized by name, so both FSR1 and FSR1L select pointer 1. The whole
  // pointer is then loaded and `doff` is not used.
  if (std::strncmp(name, "FSR", 3) == 0 && name[3] >= '0' && name[3] <= '2') {
    // An FSR has room for two address bytes, so a three-byte address cannot be put there.
    VRC_ASSERT(n == 2);
    return ovzkLoadFSR(name[3] - '0', src, soff, line, file);
  }
  ovzk_code_t a(line, file);
  a.movlw_low(src, soff);
  a.movwf(dst, doff);
  a.movlw_high(src, soff);
  a.movwf(dst, doff + 1);
  if (n == 3) {
    a.movlw_upper(src, soff);
    a.movwf(dst, doff + 2);
  }
  return a.head;
}

ocode_t *ovzkLoadFSR(int f, sym_t *sym, int off, long line, const char *file) {
  sym_t *low = s_fsr_low(f);
  ovzk_code_t a(line, file);
  // LFSR loads both bytes and leaves W unchanged. The other form passes each byte through W, so
  // callers must not count on W surviving.
  if (lfsr_valid) {
    a.lfsr(f, sym, off);
  } else {
    a.movlw_low(sym, off);
    a.movwf(low, 0);
    a.movlw_high(sym, off);
    a.movwf(low, 1);
  }
  return a.head;
}

ocode_t *ovzkLoadScnEndFSR(sym_t *sym, int off, int f, long line, const char *file) {
  // A section symbol is told from a data symbol by the dot that starts its name.
  VRC_ASSERT(sym->name != nullptr && sym->name[0] == '.');
  sym_t *low = s_fsr_low(f);
  ovzk_code_t a(line, file);
  // The same choice as in ovzkLoadFSR, with records that refer to the section's end in place of
  // the symbol's address.
  if (lfsr_valid) {
    a.add(ivzk_LFSRSCNEND(sym, off, f));
    a.add(ivzk_LFSRSCNEND2(sym, off));
  } else {
    a.add(ivzk_LSCNENDL(sym, off));
    a.movwf(low, 0);
    a.add(ivzk_LSCNENDH(sym, off));
    a.movwf(low, 1);
  }
  return a.head;
}

// ---- Frame access without indexed operands -----------------------------------------------------

ocode_t *ovzkMoveWToStack(int k, long line, const char *file) {
  // For k other than 0, W is left holding k and the free byte at INDF1 is overwritten.
  ovzk_code_t a(line, file);
  s_store_w_to_slot(a, k);
  return a.head;
}

ocode_t *ovzkMoveFToStack(sym_t *sym, int off, int k, long line, const char *file) {
  ovzk_code_t a(line, file);
  if (k == 0) {
    a.movff(sym, off, INDF2sym, 0);
  } else {
    // The slot number replaces W before the copy reads its source, so the source must not be W
    // unless k is 0.
    a.movlw(k);
    a.movff(sym, off, PLUSW2sym, 0);
  }
  return a.head;
}

ocode_t *ovzkLoadStack(int k, sym_t *sym, int off, int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  // The first move reads slot 0 and steps FSR2 to slot 1, the second reads slot 1 and steps back.
  // FSR2 ends where it began and W is not needed, but between the two moves FSR2 is off by one, so
  // no frame access may come between them.
  if (k == 0 && n == 2) {
    a.movff(POSTINC2sym, 0, sym, off);
    a.movff(POSTDEC2sym, 0, sym, off + 1);
    return a.head;
  }
  for (int i = 0; i < n; ++i) {
    // Tests each slot rather than k alone, because a run from a negative k can cross slot 0: k =
    // -1 and n = 3 read slots -1 and 1 through PLUSW2 and slot 0 through INDF2.
    if (k + i == 0) {
      a.movff(INDF2sym, 0, sym, off + i);
    } else {
      a.movlw(k + i);
      a.movff(PLUSW2sym, 0, sym, off + i);
    }
  }
  return a.head;
}

ocode_t *ovzkLoadStackW(int k, long line, const char *file) {
  ovzk_code_t a(line, file);
  if (k == 0) {
    a.movf(INDF2sym, 0, DEST_W);
  } else {
    a.movlw(k);
    a.movf(PLUSW2sym, 0, DEST_W);
  }
  return a.head;
}

ocode_t *ovzkLoadStackSymAddress(int k, sym_t *dst, int doff, int banked, long line, const char *file) {
  ovzk_code_t a(line, file);
  // With no offset to add, the frame pointer is copied by MOVFF, which needs neither W nor a bank
  // selection even when `banked` is set.
  if (k == 0) {
    a.movff(FSR2Lsym, 0, dst, doff);
    a.movff(FSR2Lsym, 1, dst, doff + 1);
    return a.head;
  }
  if (banked) a.banksel(dst, doff);
  a.movf(FSR2Lsym, 0, DEST_W);
  // The carry made here is used by the ADDWFC below; MOVWF and MOVLW in between do not change it.
  // With FSR2 = 0x02F0 and k = 0x20 the low byte becomes 0x10 with a carry and the high byte 2 + 0
  // + 1, giving 0x0310.
  a.addlw(k);
  a.movwf(dst, doff);
  if (stack_multi_bank_flag) {
    a.movlw(k >> 8);
    a.addwfc(FSR2Lsym, 1, DEST_W);
    a.movwf(dst, doff + 1);
  } else {
    // The stack lies in one bank: no carry into the high byte.
    a.movff(FSR2Lsym, 1, dst, doff + 1);
  }
  return a.head;
}

ocode_t *ovzk_initialize_stack_block(int k, idata_t *items, long line, const char *file) {
  // The count selects the method: two or more items go through FSR0, a single one straight through
  // FSR2, and an empty list gives no code.
  int n = 0;
  for (const idata_t *item = items; item != nullptr; item = item->next) ++n;
  ovzk_code_t a(line, file);
  if (n >= 2) {
    // FSR0 walks the slots.
    a.add(ovzkLoadStackSymAddress(k, FSR0Lsym, 0, 0, line, file));
    for (const idata_t *item = items; item != nullptr; item = item->next) {
      if (item->type == VALUE_INITIALIZER && item->data.value == 0) {
        a.clrf(POSTINC0sym, 0);
      } else if (item->type == VALUE_INITIALIZER && item->data.value == 0xFF) {
        a.setf(POSTINC0sym, 0);
      } else if (item->type == VALUE_INITIALIZER) {
        a.movlw(item->data.value);
        a.movwf(POSTINC0sym, 0);
      } else if (item->type == ADDRESS_INITIALIZER) {
        s_movlw_address_byte(a, item);
        a.movwf(POSTINC0sym, 0);
      } else {
        a.movf(POSTINC0sym, 0, DEST_F);  // the slot is skipped
      }
    }
    // Skips after the last written slot would only move FSR0, so they are dropped. A value 5
    // followed by two skipped slots ends with MOVLW 5 and MOVWF POSTINC0.
    return ovzkRemoveTrailingPOSTINCs(a.head, nullptr);
  }
  if (n == 1) {
    const int slot = k & 255;
    if (items->type == VALUE_INITIALIZER && (items->data.value == 0 || items->data.value == 0xFF)) {
      // CLRF and SETF take no value from W, so W is free for the slot number and nothing has to be
      // parked at INDF1.
      sym_t *target = slot == 0 ? INDF2sym : PLUSW2sym;
      if (slot != 0) a.movlw(slot);
      if (items->data.value == 0)
        a.clrf(target, 0);
      else
        a.setf(target, 0);
    } else if (items->type == VALUE_INITIALIZER) {
      a.movlw(items->data.value);
      s_store_w_to_slot(a, slot);
    } else if (items->type == ADDRESS_INITIALIZER) {
      s_movlw_address_byte(a, items);
      s_store_w_to_slot(a, slot);
    }
  }
  return a.head;
}

// POSTDEC1 stores and then lowers FSR1, so the stack grows downwards. The byte at `off` goes first
// and ends at the highest address; for n = 2, byte 1 lies one address below byte 0.
ocode_t *ovzkPush(sym_t *sym, int off, int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  for (int i = 0; i < n; ++i) a.movff(sym, off + i, POSTDEC1sym, 0);
  return a.head;
}

// Starting with the last byte leaves byte 0 at the lowest address, so the value lies on the stack
// in the same byte order as in memory.
ocode_t *ovzkPushRev(sym_t *sym, int off, int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  for (int i = n - 1; i >= 0; --i) a.movff(sym, off + i, POSTDEC1sym, 0);
  return a.head;
}

// Undoes ovzkPush. PREINC1 raises FSR1 before it reads, so the byte pushed last comes back first
// and belongs at off + n - 1. Used after ovzkPushRev, it would return the bytes in reverse order.
ocode_t *ovzkPop(sym_t *sym, int off, int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  for (int i = n - 1; i >= 0; --i) a.movff(PREINC1sym, 0, sym, off + i);
  return a.head;
}

// The counterpart of ovzkPushRev, whose last pushed byte is the one at `off`; the same n must be
// used on both sides to bring FSR1 back to where it was.
ocode_t *ovzkPopRev(sym_t *sym, int off, int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  for (int i = 0; i < n; ++i) a.movff(PREINC1sym, 0, sym, off + i);
  return a.head;
}
