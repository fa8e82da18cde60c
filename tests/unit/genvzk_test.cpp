// Register and routine symbols, and the basic emit helpers' instruction sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "gen_util.h"
#include "object/coffutil.h"
#include "support/list.h"
#include "target/kqinst.h"
#include "translate/trnvzk.h"

namespace {

using namespace gen_test;

// Checks the symbols that genInitSymbols declares and the exact instructions that the basic emit
// helpers produce. The symbol tests walk tables of registers and routines and compare name, scope,
// storage class and type attributes. The emit tests hand tables of EmitCase to check, which runs
// each emitter, compares its listing, verifies the line and file on its records and frees the
// list. Some expected texts depend on the globals lfsr_valid and stack_multi_bank_flag, so a test
// sets these before it runs the emitters. The last tests cover the bit helpers and the arguments
// on which an emitter must abort.
class GenSymbols : public CodegenTest {};
class GenEmit : public CodegenTest {};

// ---- Symbols -----------------------------------------------------------------------------------

TEST_F(GenSymbols, RegistersInTheirOrderWithTheirAttributes) {
  struct Row {
    sym_t *sym;
    const char *name;
    long width;
    // Set for the PREINC, POSTINC and POSTDEC registers, where an access also steps the pointer,
    // and clear for INDF, which leaves the pointer alone.
    bool is_volatile;
  };
  const Row rows[] = {
      {BSRsym, "BSR", 1, false},          {STATUSsym, "STATUS", 1, false},
      {WREGsym, "WREG", 1, false},        {FSR0sym, "FSR0", 2, false},
      {FSR0Lsym, "FSR0L", 1, false},      {FSR0Hsym, "FSR0H", 1, false},
      {INDF0sym, "INDF0", 1, false},      {PREINC0sym, "PREINC0", 1, true},
      {POSTINC0sym, "POSTINC0", 1, true}, {POSTDEC0sym, "POSTDEC0", 1, true},
      {FSR1sym, "FSR1", 2, false},        {FSR1Lsym, "FSR1L", 1, false},
      {FSR1Hsym, "FSR1H", 1, false},      {INDF1sym, "INDF1", 1, false},
      {POSTDEC1sym, "POSTDEC1", 1, true}, {PREINC1sym, "PREINC1", 1, true},
      {POSTINC1sym, "POSTINC1", 1, true}, {FSR2sym, "FSR2", 2, false},
      {FSR2Lsym, "FSR2L", 1, false},      {FSR2Hsym, "FSR2H", 1, false},
      {INDF2sym, "INDF2", 1, false},      {PREINC2sym, "PREINC2", 1, true},
      {POSTINC2sym, "POSTINC2", 1, true}, {POSTDEC2sym, "POSTDEC2", 1, true},
      {PLUSW0sym, "PLUSW0", 1, true},     {PLUSW1sym, "PLUSW1", 1, true},
      {PLUSW2sym, "PLUSW2", 1, true},     {PRODsym, "PROD", 2, false},
      {PRODLsym, "PRODL", 1, false},      {PRODHsym, "PRODH", 1, false},
      {TBLPTRsym, "TBLPTR", 3, true},     {TBLPTRLsym, "TBLPTRL", 1, true},
      {TBLPTRHsym, "TBLPTRH", 1, true},   {TBLPTRUsym, "TBLPTRU", 1, true},
      {TABLATsym, "TABLAT", 1, true},     {PCLsym, "PCL", 1, true},
      {PCLATHsym, "PCLATH", 1, true},     {PCLATUsym, "PCLATU", 1, true},
      {TOSsym, "TOS", 3, false},          {STKPTRsym, "STKPTR", 1, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // A fatal assertion, because the lines below dereference the symbol and a null one would crash
    // the whole run instead of failing this test.
    ASSERT_NE(r.sym, nullptr);
    EXPECT_STREQ(r.sym->name, r.name);
    EXPECT_EQ(sym_lookup_sym(r.name, 2), r.sym);  // declared at file level
    EXPECT_EQ(r.sym->data.var.linkage, EXTERNAL_LINKAGE);
    EXPECT_EQ(r.sym->data.var.sclass, EXTERN);
    EXPECT_EQ(r.sym->line, 0);
    EXPECT_STREQ(r.sym->file, "");
    const type_t *t = r.sym->data.var.type;
    EXPECT_TRUE(is_type_basic(t));
    // Range and volatility are stored in the type itself, so a register that shared char_type
    // would pass its attributes on to plain char variables.
    EXPECT_NE(t, char_type);  // a copy
    EXPECT_EQ(ll_sizeof_type(t), r.width);
    EXPECT_EQ(t->location, RAM_LOC);
    EXPECT_EQ(t->range, NEAR_RANGE);
    EXPECT_EQ(t->is_signed, 0u);
    EXPECT_EQ(t->is_volatile, r.is_volatile ? 1u : 0u);
  }
  // Byte instructions on a register use the access bank.
  inst_t *ins = ivzk_MOVWF(WREGsym, 0);
  // The trailing 0 is the access bit: 0 addresses the access bank and 1 the bank chosen by the
  // last movlb. The near range of the register's type goes with the 0 here.
  EXPECT_STREQ(inst_print(ins), "movwf WREG, 0");
  inst_free(ins);
}

TEST_F(GenSymbols, StackAndReturnArea) {
  // Skipping returns from the test body, so StackSym and RETVALsym are not touched for a target
  // without these symbols.
  if (VRC_NONEXTENDED) GTEST_SKIP() << "no return area: results come back in the math registers";
  for (sym_t *sym : {StackSym, RETVALsym}) {
    const type_t *t = sym->data.var.type;
    EXPECT_EQ(sym_lookup_sym(sym->name, 2), sym);
    EXPECT_EQ(sym->data.var.sclass, EXTERN);
    EXPECT_EQ(ll_sizeof_type(t), 1);
    EXPECT_EQ(t->location, RAM_LOC);
    EXPECT_EQ(t->range, FAR_RANGE);
  }
  EXPECT_STREQ(StackSym->name, "_stack");
  EXPECT_STREQ(RETVALsym->name, "__RETVAL0");
  // Nothing external enters the object writer's list.
  for (void *e = list_first(master_symbol_list); e; e = list_next(e))
    EXPECT_NE((*static_cast<sym_t **>(e))->type, VARIABLE);
}

TEST_F(GenSymbols, RoutinesInTheirOrderAsVoidFunctionsInProgramMemory) {
  if (VRC_NONEXTENDED) GTEST_SKIP() << "the stack routines of the extended program";
  const std::pair<sym_t *, const char *> rows[] = {
      {__div08usym, "__div08u"},       {__div08ssym, "__div08s"},       {__mod08usym, "__mod08u"},
      {__mod08ssym, "__mod08s"},       {__div16usym, "__div16u"},       {__div16ssym, "__div16s"},
      {__mod16usym, "__mod16u"},       {__mod16ssym, "__mod16s"},       {__div24usym, "__div24u"},
      {__div24ssym, "__div24s"},       {__mod24usym, "__mod24u"},       {__mod24ssym, "__mod24s"},
      {__div32usym, "__div32u"},       {__div32ssym, "__div32s"},       {__mod32usym, "__mod32u"},
      {__mod32ssym, "__mod32s"},       {__mul16sym, "__mul16"},         {__mul24sym, "__mul24"},
      {__mul32sym, "__mul32"},         {__addFPsym, "__addFP"},         {__subFPsym, "__subFP"},
      {__mulFPsym, "__mulFP"},         {__divFPsym, "__divFP"},         {__castFP32sym, "__castFP32"},
      {__castFP24sym, "__castFP24"},   {__castFP16sym, "__castFP16"},   {__castFP08sym, "__castFP08"},
      {__cast32sFPsym, "__cast32sFP"}, {__cast24sFPsym, "__cast24sFP"}, {__cast16sFPsym, "__cast16sFP"},
      {__cast08sFPsym, "__cast08sFP"}, {__cast32uFPsym, "__cast32uFP"}, {__cast24uFPsym, "__cast24uFP"},
      {__cast16uFPsym, "__cast16uFP"}, {__cast08uFPsym, "__cast08uFP"}, {__ltFPsym, "__ltFP"},
      {__gtFPsym, "__gtFP"},           {__eqFPsym, "__eqFP"},           {pow2x16sym, "__pow2x16"},
  };
  // Holds the type from the row before, null for the first row, so two neighbouring routines that
  // shared one type object would fail the comparison.
  const type_t *previous = nullptr;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.second);
    ASSERT_NE(r.first, nullptr);
    EXPECT_STREQ(r.first->name, r.second);
    EXPECT_EQ(sym_lookup_sym(r.second, 2), r.first);
    EXPECT_EQ(r.first->data.var.sclass, EXTERN);
    const type_t *t = r.first->data.var.type;
    ASSERT_TRUE(is_type_function(t));
    EXPECT_NE(t, previous);  // each its own copy
    previous = t;
    EXPECT_EQ(t->location, ROM_LOC);
    EXPECT_EQ(t->range, NEAR_RANGE);  // the small model's program-memory range
    EXPECT_EQ(t->is_prototyped, 1u);
    EXPECT_EQ(t->is_const, 0u);
    EXPECT_EQ(t->data.func.params, nullptr);
    // The next link of a function type leads to its return type, so it must be present before the
    // void checks below can read it.
    ASSERT_NE(t->next, nullptr);
    EXPECT_EQ(t->next->data.basic.base, BT_VOID);
    EXPECT_EQ(t->next->location, RAM_LOC);
    EXPECT_EQ(t->next->range, FAR_RANGE);
  }
}

TEST_F(GenSymbols, RoutinesFollowTheDefaultProgramMemoryRange) {
  if (VRC_NONEXTENDED) GTEST_SKIP() << "the stack routines of the extended program";
  // Starts from an empty symbol table, then changes the default range before genInitSymbols runs,
  // because the routine types take their range while they are being built. Only program memory
  // follows the setting: WREG stays near.
  sym_reset();
  sym_begin_module();
  set_default_rom_range(FAR_RANGE);
  genInitSymbols();
  EXPECT_EQ(__mul16sym->data.var.type->range, FAR_RANGE);
  EXPECT_EQ(WREGsym->data.var.type->range, NEAR_RANGE);
}

// ---- Emit helpers ------------------------------------------------------------------------------

struct EmitCase {
  const char *what;
  // Runs inside check, not while the table is built, so the emitter sees the globals and captured
  // locals as they are at that moment, and a failure is reported under the name of its case.
  std::function<ocode_t *()> emit;
  // Borrowed text: a case that builds its expectation at run time must keep the string alive until
  // check returns.
  const char *expected;  // listing lines
};

void check(const std::vector<EmitCase> &cases) {
  for (const EmitCase &c : cases) {
    SCOPED_TRACE(c.what);
    ocode_t *list = c.emit();
    EXPECT_EQ(listing(list), c.expected);
    for (const ocode_t *oc : records(list)) {
      EXPECT_EQ(oc->line, 12);
      EXPECT_STREQ(oc->file, kFile);
    }
    free_list(list);
  }
}

TEST_F(GenEmit, LocationsAndMoves) {
  sym_t *x = variable("x", 4);
  sym_t *f = variable("f");
  // A call takes two instruction words, listed as two records that both name the routine. The
  // string lives until the end of the test because the table below keeps only its c_str pointer.
  const std::string call = std::string("call ") + pow2x16sym->name + ", 0\nword2 " + pow2x16sym->name + "\n";
  // Frame offsets keep their low 8 bits: slot 300 becomes 44 and slot 258 becomes 2. PLUSW2 needs
  // W as its index, so a value held in W is first parked in INDF1. Two bytes from slot 0 use
  // POSTINC2 then POSTDEC2, which leaves FSR2 where it was, while three bytes use indexing. A push
  // writes x, then x + 1, through POSTDEC1, so the matching pop reads x + 1 first through PREINC1;
  // the reversed pair swaps both orders.
  check({
      {"MOVWF keeps no bank selection", [&] { return ovzkMovWF(x, 2, 1, 12, kFile); }, "movwf x + 2, 1\n"},
      {"bank selection", [&] { return ovzkBanksel(x, 1, 12, kFile); }, "movlb high( x + 1 )\n"},
      {"W from FSR0", [&] { return ovzkLoadW(INDF0sym, 5, 1, 12, kFile); }, "movf INDF0, 0, 0\n"},
      {"W from program memory", [&] { return ovzkLoadW(TBLPTRLsym, 0, 0, 12, kFile); },
       "tblrd\nmovf TABLAT, 0, 0\n"},
      {"W from frame slot 0", [&] { return ovzkLoadW(INDF2sym, 0, 0, 12, kFile); }, "movf INDF2, 0, 0\n"},
      {"W from frame slot 300: low 8 bits", [&] { return ovzkLoadW(INDF2sym, 300, 0, 12, kFile); },
       "movlw 44\nmovf PLUSW2, 0, 0\n"},
      {"W from banked data", [&] { return ovzkLoadW(x, 3, 1, 12, kFile); },
       "movlb high( x + 3 )\nmovf x + 3, 0, 1\n"},
      {"W from data without bank selection", [&] { return ovzkLoadW(x, 0, 0, 12, kFile); },
       "movf x, 0, 1\n"},
      {"three MOVFFs", [&] { return ovzkMovFFX(3, x, 1, PRODLsym, 0, 12, kFile); },
       "movff x + 1\nword2 PRODL\nmovff x + 2\nword2 PRODL + 1\nmovff x + 3\nword2 PRODL + 2\n"},
      {"no MOVFF", [&] { return ovzkMovFFX(0, x, 0, x, 0, 12, kFile); }, ""},
      {"slot to slot", [&] { return ovzkMovSS(258, 3, 12, kFile); }, "movss 2\nword2 3\n"},
      {"slot to memory", [&] { return ovzkMovSF(4, x, 1, 12, kFile); }, "movsf 4\nword2 x + 1\n"},
      {"run-time routine", [&] { return ovzkCallKorlixvzk(pow2x16sym, 12, kFile); }, call.c_str()},
      {"W to slot 0", [&] { return ovzkMoveWToStack(0, 12, kFile); }, "movwf INDF2, 0\n"},
      {"W to slot 5", [&] { return ovzkMoveWToStack(5, 12, kFile); },
       "movwf INDF1, 0\nmovlw 5\nmovff INDF1\nword2 PLUSW2\n"},
      {"data to slot 0", [&] { return ovzkMoveFToStack(f, 0, 0, 12, kFile); }, "movff f\nword2 INDF2\n"},
      {"data to slot 2", [&] { return ovzkMoveFToStack(f, 0, 2, 12, kFile); },
       "movlw 2\nmovff f\nword2 PLUSW2\n"},
      {"two bytes from slot 0", [&] { return ovzkLoadStack(0, x, 0, 2, 12, kFile); },
       "movff POSTINC2\nword2 x\nmovff POSTDEC2\nword2 x + 1\n"},
      {"bytes from slot 0 on", [&] { return ovzkLoadStack(0, x, 0, 3, 12, kFile); },
       "movff INDF2\nword2 x\nmovlw 1\nmovff PLUSW2\nword2 x + 1\nmovlw 2\nmovff PLUSW2\nword2 x + 2\n"},
      {"W from slot 0 by INDF2", [&] { return ovzkLoadStackW(0, 12, kFile); }, "movf INDF2, 0, 0\n"},
      {"W from slot 7 by PLUSW2", [&] { return ovzkLoadStackW(7, 12, kFile); },
       "movlw 7\nmovf PLUSW2, 0, 0\n"},
      {"push", [&] { return ovzkPush(x, 0, 2, 12, kFile); }, "movff x\nword2 POSTDEC1\nmovff x + 1\nword2 POSTDEC1\n"},
      {"push reversed", [&] { return ovzkPushRev(x, 0, 2, 12, kFile); },
       "movff x + 1\nword2 POSTDEC1\nmovff x\nword2 POSTDEC1\n"},
      {"pop", [&] { return ovzkPop(x, 0, 2, 12, kFile); }, "movff PREINC1\nword2 x + 1\nmovff PREINC1\nword2 x\n"},
      {"pop reversed", [&] { return ovzkPopRev(x, 0, 2, 12, kFile); },
       "movff PREINC1\nword2 x\nmovff PREINC1\nword2 x + 1\n"},
  });
}

TEST_F(GenEmit, AddressesAndPointers) {
  sym_t *p = variable("p", 3);
  sym_t *x = variable("x", 4);
  sym_t *scn = section_symbol(".isr_save");
  // Runs the same cases with the lfsr instruction allowed and then without it, where the address
  // is built from movlw and movwf pairs.
  for (int lfsr : {1, 0}) {
    SCOPED_TRACE(lfsr);
    lfsr_valid = lfsr;
    // Only loads into an FSR change with lfsr_valid; a pointer in memory gets the same byte pairs
    // in both rounds. FSR2Lsym with a size of two stands for the whole of FSR2, so it too can
    // become one lfsr. The third byte of a pointer comes from upper().
    check({
        {"two-byte pointer", [&] { return ovzkLoadAddressF(2, p, 0, 1, x, 2, 12, kFile); },
         "movlw x + 2\nmovwf p, 1\nmovlw high( x + 2 )\nmovwf p + 1, 1\n"},
        {"three-byte pointer", [&] { return ovzkLoadAddressF(3, p, 0, 0, x, 0, 12, kFile); },
         "movlw x\nmovwf p, 1\nmovlw high( x )\nmovwf p + 1, 1\nmovlw upper( x )\nmovwf p + 2, 1\n"},
        {"into FSR2 by its low byte's name", [&] { return ovzkLoadAddressF(2, FSR2Lsym, 0, 0, x, 1, 12, kFile); },
         lfsr ? "lfsr 2, x + 1\nword2 x + 1\n"
              : "movlw x + 1\nmovwf FSR2L, 0\nmovlw high( x + 1 )\nmovwf FSR2L + 1, 0\n"},
        {"FSR0", [&] { return ovzkLoadFSR(0, x, 0, 12, kFile); },
         lfsr ? "lfsr 0, x\nword2 x\n" : "movlw x\nmovwf FSR0L, 0\nmovlw high( x )\nmovwf FSR0L + 1, 0\n"},
        {"section end into FSR1", [&] { return ovzkLoadScnEndFSR(scn, 0, 1, 12, kFile); },
         lfsr ? "lfsr 1, .isr_save\nword2 .isr_save\n"
              : "movlw .isr_save\nmovwf FSR1L, 0\nmovlw .isr_save\nmovwf FSR1L + 1, 0\n"},
    });
    // The listing does not show which part of the section the linker fills.
    ocode_t *end = ovzkLoadScnEndFSR(scn, 0, 1, 12, kFile);
    // The records point into the list, so the list is freed only after the relocation types have
    // been read.
    const auto r = records(end);
    if (lfsr) {
      // Operand 0 of lfsr is the FSR number, so the address sits in operand 1. The second word
      // carries nothing but the address, in operand 0, and has its own relocation type because it
      // holds the other part of the address.
      EXPECT_EQ(r[0]->data.inst.ins->operand[1].reloc_type, REL_SCNEND_LFSR1);
      EXPECT_EQ(r[1]->data.inst.ins->operand[0].reloc_type, REL_SCNEND_LFSR2);
    } else {
      EXPECT_EQ(r[0]->data.inst.ins->operand[0].reloc_type, REL_SCNEND_LOW);
      // Record 1 is the movwf that stores the low byte, so the movlw for the high byte is record
      // 2.
      EXPECT_EQ(r[2]->data.inst.ins->operand[0].reloc_type, REL_SCNEND_HIGH);
    }
    free_list(end);
  }
}

TEST_F(GenEmit, FrameAddressIntoAPointer) {
  sym_t *p = variable("p", 2);
  for (int wide : {0, 1}) {
    SCOPED_TRACE(wide);
    // Decides whether the high byte of a slot address takes the carry from the low byte. With
    // FSR2L at 0xFA, slot 9 gives 0x103: the low byte is 0x03 and the carry must reach the high
    // byte through addwfc. With the flag at 0 the high byte is copied unchanged.
    stack_multi_bank_flag = wide;
    // Slot 0 is a plain copy of FSR2 and needs no addition in either mode. In the wide form the
    // carry from addlw must last until addwfc; the movwf and movlw between them leave it alone.
    check({
        {"slot 0", [&] { return ovzkLoadStackSymAddress(0, p, 0, 1, 12, kFile); },
         "movff FSR2L\nword2 p\nmovff FSR2L + 1\nword2 p + 1\n"},
        {"slot 9", [&] { return ovzkLoadStackSymAddress(9, p, 0, 1, 12, kFile); },
         wide ? "movlb high( p )\nmovf FSR2L, 0, 0\naddlw 9\nmovwf p, 1\nmovlw 0\naddwfc FSR2L + 1, 0, 0\n"
                "movwf p + 1, 1\n"
              : "movlb high( p )\nmovf FSR2L, 0, 0\naddlw 9\nmovwf p, 1\nmovff FSR2L + 1\nword2 p + 1\n"},
    });
  }
}

TEST_F(GenEmit, InitializerBytesIntoFrameSlots) {
  sym_t *s = variable("s", 2);
  // Zero initialization matters here: v0 keeps the value 0, and lo keeps byte 0, which selects the
  // low byte of the address.
  idata_t v0{}, vff{}, v7{}, lo{}, hi{}, up{}, expr{}, expr2{};
  v0.type = VALUE_INITIALIZER;
  vff.type = VALUE_INITIALIZER;
  vff.data.value = 0xFF;
  v7.type = VALUE_INITIALIZER;
  v7.data.value = 7;
  for (idata_t *a : {&lo, &hi, &up}) {
    a->type = ADDRESS_INITIALIZER;
    a->data.address.sym = s;
    a->data.address.offset = 1;
  }
  hi.data.address.byte = 1;
  up.data.address.byte = 2;
  // Expression items carry no constant byte. The block emitters write nothing for them but still
  // count their slot, so later items keep their places.
  expr.type = EXPRESSION_INITIALIZER;
  expr2.type = EXPRESSION_INITIALIZER;
  // Rewrites the next link of each item, ending with null. v7 and expr appear in several cases
  // with different neighbours, so chain is called inside the emit lambdas; linking them all while
  // the table is built would leave only the last set of links.
  auto chain = [](std::vector<idata_t *> items) {
    for (size_t i = 0; i < items.size(); ++i) items[i]->next = i + 1 < items.size() ? items[i + 1] : nullptr;
    return items.empty() ? nullptr : items[0];
  };
  // From slot 254 three items land in 254, 255 and 0, as the slot is an 8-bit number. Zero becomes
  // clrf, 0xFF becomes setf, and other values go through W. In the second case the expression item
  // holds slot 4, so the address bytes go to 3, 5 and 6.
  check_slot_cases(std::vector<EmitCase>{
      {"values wrap past slot 255", [&] { return ovzk_initialize_stack_block_idx(254, chain({&v0, &vff, &v7}), 12, kFile); },
       "clrf 254, 0\nsetf 255, 0\nmovlw 7\nmovwf 0, 0\n"},
      {"address bytes; an expression item keeps its slot",
       [&] { return ovzk_initialize_stack_block_idx(3, chain({&lo, &expr, &hi, &up}), 12, kFile); },
       "movlw s + 1\nmovwf 3, 0\nmovlw high( s + 1 )\nmovwf 5, 0\nmovlw upper( s + 1 )\nmovwf 6, 0\n"},
      {"no items", [&] { return ovzk_initialize_stack_block_idx(3, nullptr, 12, kFile); }, ""},
  }, check);
  // A zero needs no value in W, so W can hold the index and clrf PLUSW2 does the store, while 7
  // has to be parked in INDF1 first. Several items copy FSR2 to FSR0 and walk with POSTINC0. The
  // expression in the middle becomes a movf that only steps the pointer, and the step for the one
  // at the end is dropped because nothing follows it.
  check({
      {"one byte through PLUSW2", [&] { return ovzk_initialize_stack_block(4, chain({&v7}), 12, kFile); },
       "movlw 7\nmovwf INDF1, 0\nmovlw 4\nmovff INDF1\nword2 PLUSW2\n"},
      {"one zero through PLUSW2", [&] { return ovzk_initialize_stack_block(4, chain({&v0}), 12, kFile); },
       "movlw 4\nclrf PLUSW2, 0\n"},
      {"one byte at slot 0", [&] { return ovzk_initialize_stack_block(0, chain({&hi}), 12, kFile); },
       "movlw high( s + 1 )\nmovwf INDF2, 0\n"},
      {"several bytes through FSR0", [&] { return ovzk_initialize_stack_block(0, chain({&vff, &expr, &v7, &expr2}), 12, kFile); },
       "movff FSR2L\nword2 FSR0L\nmovff FSR2L + 1\nword2 FSR0L + 1\nsetf POSTINC0, 0\nmovf POSTINC0, 1, 0\n"
       "movlw 7\nmovwf POSTINC0, 0\n"},
  });
}

TEST_F(GenEmit, TrailingPointerStepsAreRemoved) {
  // Passes the head through objAppend, which accepts null for the first instruction, so the
  // records keep the order of the vector.
  auto list = [](std::vector<inst_t *> ins) {
    ocode_t *head = nullptr;
    for (inst_t *i : ins) head = objAppend(head, objInst(i, 1, kFile));
    return head;
  };
  // With d at 0 the byte is loaded into W, which is real work. With d at 1 it is written back to
  // where it came from, so the pointer step is what remains, and that is the form that may be
  // removed.
  auto movf_postinc0 = [](int d) { return ivzk_opWF(INST_MOVF, POSTINC0sym, 0, d); };
  auto movf_postdec0 = [](int d) { return ivzk_opWF(INST_MOVF, POSTDEC0sym, 0, d); };
  struct Row {
    const char *what;
    ocode_t *(*remove)(ocode_t *, int *);
    ocode_t *list;
    const char *left;
    int count;
  };
  // Removal works from the end and stops at the first record that does not match. A step before a
  // load stays, because the load depends on where the pointer is. Each remover takes its own kind
  // only: a trailing POSTINC0 step stops the POSTDEC remover and all three records remain. The
  // count is the number of records left.
  const Row rows[] = {
      {"steps after the last byte", ovzkRemoveTrailingPOSTINCs,
       list({movf_postinc0(0), movf_postinc0(1), movf_postinc0(1)}), "movf POSTINC0, 0, 0\n", 1},
      {"the W form stays", ovzkRemoveTrailingPOSTINCs, list({movf_postinc0(1), movf_postinc0(0)}),
       "movf POSTINC0, 1, 0\nmovf POSTINC0, 0, 0\n", 2},
      {"only steps", ovzkRemoveTrailingPOSTINCs, list({movf_postinc0(1), movf_postinc0(1)}), "", 0},
      {"decrements", ovzkRemoveTrailingPOSTDECs, list({ivzk_TBLRD(), movf_postdec0(1), movf_postinc0(1)}),
       "tblrd\nmovf POSTDEC0, 1, 0\nmovf POSTINC0, 1, 0\n", 3},
      {"decrements removed", ovzkRemoveTrailingPOSTDECs, list({movf_postinc0(1), movf_postdec0(1)}),
       "movf POSTINC0, 1, 0\n", 1},
      {"table reads", ovzkRemoveTrailingTBLRDPOSTINCs, list({ivzk_TBLRDPOSTINC(), ivzk_TBLRDPOSTINC()}), "", 0},
      {"table reads after data", ovzkRemoveTrailingTBLRDPOSTDECs,
       list({ivzk_TBLRDPOSTDEC(), movf_postinc0(0), ivzk_TBLRDPOSTDEC()}), "tblrdpostdec\nmovf POSTINC0, 0, 0\n", 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    // Starts at a value that no row expects, so a count of 0 proves that the remover stored it.
    int count = -1;
    ocode_t *left = r.remove(r.list, &count);
    EXPECT_EQ(listing(left), r.left);
    EXPECT_EQ(count, r.count);
    // When all records go, the result is null and there is no head to compare. Otherwise the head
    // must be the one passed in, since removal happens only at the tail.
    if (left != nullptr) {
      EXPECT_EQ(left, r.list);
      EXPECT_EQ(ocode_enumerate(left), r.count);
    }
    free_list(left);
  }
  // An empty list is accepted, and so is a null count pointer.
  EXPECT_EQ(ovzkRemoveTrailingPOSTINCs(nullptr, nullptr), nullptr);
}

TEST(GenBits, CountAndLog2) {
  EXPECT_EQ(count_set_bits(0), 0);
  EXPECT_EQ(count_set_bits(0xF0F0u), 8);
  EXPECT_EQ(count_set_bits(0xFFFFFFFFu), 32);
  // An exact power of two gives its bit number, as 0x80 gives 7. Other values give -1: 6 has two
  // bits set, 0 has none, and 0x100000000 lies above bit 31. The floating-point log2 would give
  // about 2.58 for 6 and minus infinity for 0.
  const std::pair<long, int> rows[] = {{0x80, 7}, {1, 0}, {6, -1}, {0, -1}, {0x80000000L, 31}, {0x100000000L, -1}};
  for (const auto &r : rows) EXPECT_EQ(log2(r.first), r.second) << r.first;
  // Beside <cmath>, any integer argument picks the bit function.
  EXPECT_EQ(log2(0x80), 7);
  EXPECT_EQ(log2(0x10u), 4);
  EXPECT_EQ(log2(static_cast<unsigned char>(2)), 1);
}

TEST_F(GenEmit, ConsistencyFailures) {
  sym_t *x = variable("x");
  idata_t bad{};
  bad.type = ADDRESS_INITIALIZER;
  bad.data.address.sym = x;
  // Address bytes are numbered 0 for low, 1 for high and 2 for upper, so 3 selects none of them.
  bad.data.address.byte = 3;
  // EXPECT_DEATH runs the call in a child process, so an abort leaves this test's state intact.
  // The calls in turn use an FSR number above 2, ask for three bytes in the two-byte FSR2, pass a
  // variable where a section symbol is needed, and pass the address item with byte 3.
  EXPECT_DEATH(ovzkLoadFSR(3, x, 0, 1, kFile), kDeath);
  EXPECT_DEATH(ovzkLoadAddressF(3, FSR2Lsym, 0, 0, x, 0, 1, kFile), kDeath);
  EXPECT_DEATH(ovzkLoadScnEndFSR(x, 0, 0, 1, kFile), kDeath);
  EXPECT_DEATH(ovzk_initialize_stack_block_idx(0, &bad, 1, kFile), kDeath);
}

}  // namespace
