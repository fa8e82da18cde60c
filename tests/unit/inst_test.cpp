/*
 * Builds instruction records through the ivzk_ constructors and checks the opcode, the operand
 * slots and the listing text of the results. The constructor tests keep their cases in tables of
 * callables; a record is built, compared slot by slot through expect_operands and handed back with
 * inst_free. The print tests pair a record, built by a constructor or by hand through manual, with
 * the exact text inst_print must return. Most symbol operands point into the shared object S,
 * which is set up before the tests run. The frame slot forms are judged by vrc_extended_mode,
 * which the tests read but do not set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "object/coffutil.h"
#include "target/kqinst.h"

namespace {

// Pattern that EXPECT_DEATH looks for in the error output of the child process; dying with some
// other message fails the test.
const char *const kDeath = "Internal compiler error";

// Symbols that differ in what the constructors look at: near_sym has a near type, far_sym and dst
// a far one, untyped and section none. The braces clear the members first, so a field the
// constructor leaves alone, such as the type of untyped, is null. The names point at string
// literals through const_cast and must not be written to or freed.
struct Symbols {
  type_t near_type{}, far_type{};
  sym_t near_sym{}, far_sym{}, untyped{}, dst{}, section{};
  Symbols() {
    near_type.range = NEAR_RANGE;
    far_type.range = FAR_RANGE;
    near_sym.name = const_cast<char *>("n");
    near_sym.data.var.type = &near_type;
    far_sym.name = const_cast<char *>("x");
    far_sym.data.var.type = &far_type;
    untyped.name = const_cast<char *>("u");
    dst.name = const_cast<char *>("y");
    dst.data.var.type = &far_type;
    // The section size and section end constructors accept this symbol and abort on far_sym, see
    // SectionFormsRequireASectionSymbol.
    section.name = const_cast<char *>(".scn");
  }
};
// One instance serves the whole file. Operands refer to a symbol by address and are compared by
// address, so S has to outlive the records, and a copy of one of its symbols would not compare
// equal.
Symbols S;

// Expected operand: kind, literal, symbol, offset, relocation type.
struct Op {
  // Selects what expect_operands compares: for LITERAL_OP the literal and a relocation of 0, for
  // SYMBOL_OP the symbol, offset and relocation.
  int type;
  int literal;
  const sym_t *sym;
  int offset;
  uint16_t reloc;
};
Op L(int v) { return {LITERAL_OP, v, nullptr, 0, 0}; }
// Takes the symbol by reference and keeps its address, so pass a symbol that lives as long as the
// expectation, not a temporary.
Op Sy(const sym_t &s, int off, uint16_t reloc) { return {SYMBOL_OP, 0, &s, off, reloc}; }

struct Case {
  const char *name;
  // Called inside the loop rather than when the table is built, so a constructor that must abort
  // can run within EXPECT_DEATH.
  std::function<inst_t *()> make;
  int opcode;
  // Expected slots from index 0 on. Slots past the end of the list must be NO_OPERAND, so an empty
  // list means no operands at all, as for NOP.
  std::vector<Op> ops;
};

// Walks through all kInstOperands slots, not just the listed ones, so a constructor that fills an
// extra slot is caught. With a list of L(5), slot 0 must hold 5 and the later slots must be empty.
// The ASSERT below leaves just this function, so the caller still reaches its inst_free.
void expect_operands(const inst_t *ins, const std::vector<Op> &ops, const std::string &what) {
  for (size_t i = 0; i < kInstOperands; ++i) {
    const inst_operand_t &got = ins->operand[i];
    SCOPED_TRACE(what + " operand " + std::to_string(i));
    if (i >= ops.size()) {
      EXPECT_EQ(got.type, NO_OPERAND);
      continue;
    }
    const Op &want = ops[i];
    // The type says which member of data is meaningful, so a mismatch stops here before the wrong
    // one is read.
    ASSERT_EQ(got.type, want.type);
    if (want.type == LITERAL_OP) {
      EXPECT_EQ(got.data.literal, want.literal);
      EXPECT_EQ(got.reloc_type, 0);
    } else {
      EXPECT_EQ(got.data.symbol.sym, want.sym);
      EXPECT_EQ(got.offset, want.offset);
      EXPECT_EQ(got.reloc_type, want.reloc);
    }
  }
}

TEST(InstConstructors, OperandKindsAccessBitsAndRelocations) {
  sym_t &x = S.far_sym, &y = S.dst, &sc = S.section;
  // In opWF(INST_ADDWF, &x, 3, 1) the symbol with offset 3 fills slot 0, the argument 1 fills slot
  // 1 and the access bit derived from x fills slot 2. BTFSC and BTFSS differ from opWF, MOVWF,
  // CLRF and SETF: their trailing argument does set the access bit, so far x with 0 gives 0. LFSR
  // puts its last argument in front of the symbol. Builders of a second word keep just their own
  // half: MOVFF2(&x, 1, &y, 1) holds y alone, and MOVSS2(1, 0x102) holds 0x102 & 0xFF = 2.
  const std::vector<Case> cases = {
      // Byte-oriented on a far symbol: access 1; the trailing argument has no effect.
      {"opWF", [&] { return ivzk_opWF(INST_ADDWF, &x, 3, 1); }, INST_ADDWF, {Sy(x, 3, 10), L(1), L(1)}},
      {"opWF extra", [&] { return ivzk_opWF(INST_MOVF, &x, 3, 0, 9); }, INST_MOVF, {Sy(x, 3, 10), L(0), L(1)}},
      {"MOVWF", [&] { return ivzk_MOVWF(&x, 3); }, INST_MOVWF, {Sy(x, 3, 10), L(1)}},
      {"MOVWF extra", [&] { return ivzk_MOVWF(&x, 3, 0); }, INST_MOVWF, {Sy(x, 3, 10), L(1)}},
      {"MULWF", [&] { return ivzk_MULWF(&x, 3); }, INST_MULWF, {Sy(x, 3, 10), L(1)}},
      {"TSTFSZ", [&] { return ivzk_TSTFSZ(&x, 3); }, INST_TSTFSZ, {Sy(x, 3, 10), L(1)}},
      {"CPFSEQ", [&] { return ivzk_CPFSEQ(&x, 3); }, INST_CPFSEQ, {Sy(x, 3, 10), L(1)}},
      {"CPFSGT", [&] { return ivzk_CPFSGT(&x, 3); }, INST_CPFSGT, {Sy(x, 3, 10), L(1)}},
      {"CPFSLT", [&] { return ivzk_CPFSLT(&x, 3); }, INST_CPFSLT, {Sy(x, 3, 10), L(1)}},
      {"BTFSC", [&] { return ivzk_BTFSC(&x, 3, 5); }, INST_BTFSC, {Sy(x, 3, 10), L(5), L(1)}},
      {"BTFSS", [&] { return ivzk_BTFSS(&x, 3, 5); }, INST_BTFSS, {Sy(x, 3, 10), L(5), L(1)}},
      {"BTFSC access", [&] { return ivzk_BTFSC(&x, 3, 5, 0); }, INST_BTFSC, {Sy(x, 3, 10), L(5), L(0)}},
      {"BTFSS access", [&] { return ivzk_BTFSS(&S.near_sym, 0, 2, 1); }, INST_BTFSS,
       {Sy(S.near_sym, 0, 10), L(2), L(1)}},
      {"CLRF", [&] { return ivzk_CLRF(&x, 3); }, INST_CLRF, {Sy(x, 3, 4), L(1)}},
      {"CLRF extra", [&] { return ivzk_CLRF(&x, 3, 0); }, INST_CLRF, {Sy(x, 3, 4), L(1)}},
      {"SETF", [&] { return ivzk_SETF(&x, 3); }, INST_SETF, {Sy(x, 3, 4), L(1)}},
      {"SETF extra", [&] { return ivzk_SETF(&x, 3, 0); }, INST_SETF, {Sy(x, 3, 4), L(1)}},
      {"NEGF", [&] { return ivzk_NEGF(&x, 3); }, INST_NEGF, {Sy(x, 3, 4), L(1)}},
      {"BCF", [&] { return ivzk_BCF(&x, 3, 6); }, INST_BCF, {Sy(x, 3, 4), L(6), L(1)}},
      {"BSF", [&] { return ivzk_BSF(&x, 3, 6); }, INST_BSF, {Sy(x, 3, 4), L(6), L(1)}},
      {"BTG", [&] { return ivzk_BTG(&x, 3, 6); }, INST_BTG, {Sy(x, 3, 4), L(6), L(1)}},
      // Literals: only MOVLW (and the 8-bit fields below) keep the low byte.
      {"opLW", [] { return ivzk_opLW(INST_IORLW, -3); }, INST_IORLW, {L(-3)}},
      {"MOVLW", [] { return ivzk_MOVLW(-1); }, INST_MOVLW, {L(255)}},
      {"ADDLW", [] { return ivzk_ADDLW(-1); }, INST_ADDLW, {L(-1)}},
      {"SUBLW", [] { return ivzk_SUBLW(300); }, INST_SUBLW, {L(300)}},
      {"ANDLW", [] { return ivzk_ANDLW(~0x10); }, INST_ANDLW, {L(~0x10)}},
      {"IORLW", [] { return ivzk_IORLW(0x80); }, INST_IORLW, {L(0x80)}},
      {"XORLW", [] { return ivzk_XORLW(-2); }, INST_XORLW, {L(-2)}},
      {"MULLW", [] { return ivzk_MULLW(10); }, INST_MULLW, {L(10)}},
      {"RETLW", [] { return ivzk_RETLW(7); }, INST_RETLW, {L(7)}},
      {"MOVLB", [] { return ivzk_MOVLB(2); }, INST_MOVLB, {L(2)}},
      // Address bytes.
      {"LADDRL", [&] { return ivzk_LADDRL(&x, 1); }, INST_MOVLW, {Sy(x, 1, 4)}},
      {"LADDRH", [&] { return ivzk_LADDRH(&x, 1); }, INST_MOVLW, {Sy(x, 1, 3)}},
      {"LADDRU", [&] { return ivzk_LADDRU(&x, 1); }, INST_MOVLW, {Sy(x, 1, 21)}},
      {"ADDLWADDRL", [&] { return ivzk_ADDLWADDRL(&x, 1); }, INST_ADDLW, {Sy(x, 1, 4)}},
      {"ANDLWADDRL", [&] { return ivzk_ANDLWADDRL(&x, 1); }, INST_ANDLW, {Sy(x, 1, 4)}},
      {"IORLWADDRL", [&] { return ivzk_IORLWADDRL(&x, 1); }, INST_IORLW, {Sy(x, 1, 4)}},
      {"XORLWADDRL", [&] { return ivzk_XORLWADDRL(&x, 1); }, INST_XORLW, {Sy(x, 1, 4)}},
      {"SUBADDRL", [&] { return ivzk_SUBADDRL(&x, 1); }, INST_SUBLW, {Sy(x, 1, 4)}},
      {"ADDLWADDRH", [&] { return ivzk_ADDLWADDRH(&x, 1); }, INST_ADDLW, {Sy(x, 1, 3)}},
      {"ADDLWADDRU", [&] { return ivzk_ADDLWADDRU(&x, 1); }, INST_ADDLW, {Sy(x, 1, 21)}},
      {"BANKSEL", [&] { return ivzk_BANKSEL(&x, 1); }, INST_MOVLB, {Sy(x, 1, 3)}},
      {"LSCNSIZEL", [&] { return ivzk_LSCNSIZEL(&sc, 0); }, INST_MOVLW, {Sy(sc, 0, 25)}},
      {"LSCNSIZEH", [&] { return ivzk_LSCNSIZEH(&sc, 0); }, INST_MOVLW, {Sy(sc, 0, 26)}},
      {"LSCNSIZEU", [&] { return ivzk_LSCNSIZEU(&sc, 0); }, INST_MOVLW, {Sy(sc, 0, 27)}},
      {"LSCNENDL", [&] { return ivzk_LSCNENDL(&sc, 0); }, INST_MOVLW, {Sy(sc, 0, 28)}},
      {"LSCNENDH", [&] { return ivzk_LSCNENDH(&sc, 0); }, INST_MOVLW, {Sy(sc, 0, 29)}},
      {"LSCNENDU", [&] { return ivzk_LSCNENDU(&sc, 0); }, INST_MOVLW, {Sy(sc, 0, 30)}},
      // Two-word instructions.
      {"CALL", [&] { return ivzk_CALL(&x, 2, 1); }, INST_CALL, {Sy(x, 2, 1), L(1)}},
      {"CALL2", [&] { return ivzk_CALL2(&x, 2); }, INST_WORD2, {Sy(x, 2, 14)}},
      {"GOTO", [&] { return ivzk_GOTO(&x, 2); }, INST_GOTO, {Sy(x, 2, 2)}},
      {"GOTO2", [&] { return ivzk_GOTO2(&x, 2); }, INST_WORD2, {Sy(x, 2, 14)}},
      {"LFSR", [&] { return ivzk_LFSR(&x, 2, 1); }, INST_LFSR, {L(1), Sy(x, 2, 17)}},
      {"LFSR2", [&] { return ivzk_LFSR2(&x, 2); }, INST_WORD2, {Sy(x, 2, 18)}},
      {"LFSRSCNEND", [&] { return ivzk_LFSRSCNEND(&sc, 0, 2); }, INST_LFSR, {L(2), Sy(sc, 0, 31)}},
      {"LFSRSCNEND2", [&] { return ivzk_LFSRSCNEND2(&sc, 0); }, INST_WORD2, {Sy(sc, 0, 32)}},
      {"MOVFF", [&] { return ivzk_MOVFF(&x, 1); }, INST_MOVFF, {Sy(x, 1, 15)}},
      {"MOVFF2", [&] { return ivzk_MOVFF2(&x, 1, &y, 1); }, INST_WORD2, {Sy(y, 1, 16)}},
      {"MOVSS", [] { return ivzk_MOVSS(0x1A0); }, INST_MOVSS, {L(0xA0)}},
      {"MOVSS2", [] { return ivzk_MOVSS2(1, 0x102); }, INST_WORD2, {L(2)}},
      {"MOVSF", [] { return ivzk_MOVSF(5); }, INST_MOVSF, {L(5)}},
      {"MOVSF2", [&] { return ivzk_MOVSF2(9, &y, 2); }, INST_WORD2, {Sy(y, 2, 16)}},
      // Control and the rest.
      {"RETURN", [] { return ivzk_RETURN(1); }, INST_RETURN, {L(1)}},
      {"RETFIE", [] { return ivzk_RETFIE(0); }, INST_RETFIE, {L(0)}},
      {"BRA", [] { return ivzk_BRA(-2); }, INST_BRA, {L(-2)}},
      {"BZ", [] { return ivzk_BZ(3); }, INST_BZ, {L(3)}},
      {"BNZ", [] { return ivzk_BNZ(3); }, INST_BNZ, {L(3)}},
      {"BC", [] { return ivzk_BC(3); }, INST_BC, {L(3)}},
      {"BNC", [] { return ivzk_BNC(3); }, INST_BNC, {L(3)}},
      {"BOV", [] { return ivzk_BOV(3); }, INST_BOV, {L(3)}},
      {"BNOV", [] { return ivzk_BNOV(3); }, INST_BNOV, {L(3)}},
      {"BN", [] { return ivzk_BN(3); }, INST_BN, {L(3)}},
      {"BNN", [] { return ivzk_BNN(3); }, INST_BNN, {L(3)}},
      {"RCALLliteral", [] { return ivzk_RCALLliteral(-5); }, INST_RCALL, {L(-5)}},
      {"CALLW", [] { return ivzk_CALLW(); }, INST_CALLW, {}},
      {"NOP", [] { return ivzk_NOP(); }, INST_NOP, {}},
      {"ADDFSR", [] { return ivzk_ADDFSR(0x102, 0x140); }, INST_ADDFSR, {L(2), L(0x40)}},
      {"SUBFSR", [] { return ivzk_SUBFSR(1, 63); }, INST_SUBFSR, {L(1), L(63)}},
      {"ADDULNK", [] { return ivzk_ADDULNK(0x105); }, INST_ADDULNK, {L(5)}},
      {"SUBULNK", [] { return ivzk_SUBULNK(5); }, INST_SUBULNK, {L(5)}},
      {"PUSHL", [] { return ivzk_PUSHL(-1); }, INST_PUSHL, {L(255)}},
      {"PUSHLADDRL", [&] { return ivzk_PUSHLADDRL(&x, 0); }, INST_PUSHL, {Sy(x, 0, 4)}},
      {"PUSHLADDRH", [&] { return ivzk_PUSHLADDRH(&x, 0); }, INST_PUSHL, {Sy(x, 0, 3)}},
      {"PUSHLADDRU", [&] { return ivzk_PUSHLADDRU(&x, 0); }, INST_PUSHL, {Sy(x, 0, 21)}},
      {"TBLRD", [] { return ivzk_TBLRD(); }, INST_TBLRD, {}},
      {"TBLRDPOSTINC", [] { return ivzk_TBLRDPOSTINC(); }, INST_TBLRDPOSTINC, {}},
      {"TBLRDPOSTDEC", [] { return ivzk_TBLRDPOSTDEC(); }, INST_TBLRDPOSTDEC, {}},
      {"TBLRDPREINC", [] { return ivzk_TBLRDPREINC(); }, INST_TBLRDPREINC, {}},
      {"TBLWT", [] { return ivzk_TBLWT(); }, INST_TBLWT, {}},
      {"TBLWTPOSTINC", [] { return ivzk_TBLWTPOSTINC(); }, INST_TBLWTPOSTINC, {}},
      {"TBLWTPOSTDEC", [] { return ivzk_TBLWTPOSTDEC(); }, INST_TBLWTPOSTDEC, {}},
      {"TBLWTPREINC", [] { return ivzk_TBLWTPREINC(); }, INST_TBLWTPREINC, {}},
  };
  for (const Case &c : cases) {
    inst_t *ins = c.make();
    EXPECT_EQ(ins->opcode, c.opcode) << c.name;
    EXPECT_EQ(ins->inline_asm, 0) << c.name;
    expect_operands(ins, c.ops, c.name);
    // The record must not be touched after this, since inst_create may hand it out again.
    inst_free(ins);
  }
}

// Frame slots: low byte of k, access 0. Without the extended instructions such an operand would
// be an access-bank address (the math registers), so every indexed form fails the check there.
TEST(InstConstructors, FrameSlotForms) {
  // In BCF_idx(0x104, 7) the slot becomes 0x104 & 0xFF = 4, the bit number 7 passes through and
  // access is 0. In opWF_idx(INST_ADDWF, 0x105, 0x101) both numbers are cut, to 5 and 1. A
  // negative slot wraps the same way, so MOVWF_idx(-1) gives 255.
  const std::vector<Case> cases = {
      {"opWF_idx", [] { return ivzk_opWF_idx(INST_ADDWF, 0x105, 0x101); }, INST_ADDWF, {L(5), L(1), L(0)}},
      {"CLRF_idx", [] { return ivzk_CLRF_idx(0x1FF); }, INST_CLRF, {L(255), L(0)}},
      {"SETF_idx", [] { return ivzk_SETF_idx(4); }, INST_SETF, {L(4), L(0)}},
      {"NEGF_idx", [] { return ivzk_NEGF_idx(4); }, INST_NEGF, {L(4), L(0)}},
      {"MOVWF_idx", [] { return ivzk_MOVWF_idx(-1); }, INST_MOVWF, {L(255), L(0)}},
      {"MULWF_idx", [] { return ivzk_MULWF_idx(4); }, INST_MULWF, {L(4), L(0)}},
      {"TSTFSZ_idx", [] { return ivzk_TSTFSZ_idx(4); }, INST_TSTFSZ, {L(4), L(0)}},
      {"CPFSEQ_idx", [] { return ivzk_CPFSEQ_idx(4); }, INST_CPFSEQ, {L(4), L(0)}},
      {"CPFSGT_idx", [] { return ivzk_CPFSGT_idx(4); }, INST_CPFSGT, {L(4), L(0)}},
      {"CPFSLT_idx", [] { return ivzk_CPFSLT_idx(4); }, INST_CPFSLT, {L(4), L(0)}},
      {"BCF_idx", [] { return ivzk_BCF_idx(0x104, 7); }, INST_BCF, {L(4), L(7), L(0)}},
      {"BSF_idx", [] { return ivzk_BSF_idx(4, 7); }, INST_BSF, {L(4), L(7), L(0)}},
      {"BTG_idx", [] { return ivzk_BTG_idx(4, 7); }, INST_BTG, {L(4), L(7), L(0)}},
      {"BTFSC_idx", [] { return ivzk_BTFSC_idx(4, 7); }, INST_BTFSC, {L(4), L(7), L(0)}},
      {"BTFSS_idx", [] { return ivzk_BTFSS_idx(4, 7); }, INST_BTFSS, {L(4), L(7), L(0)}},
  };
  for (const Case &c : cases) {
    // Outside extended mode the call must abort. EXPECT_DEATH runs it in a child process, so this
    // process has no record to compare or free and moves on to the next case.
    if (!vrc_extended_mode) {
      EXPECT_DEATH(c.make(), "Internal compiler error") << c.name;
      continue;
    }
    inst_t *ins = c.make();
    EXPECT_EQ(ins->opcode, c.opcode) << c.name;
    expect_operands(ins, c.ops, c.name);
    inst_free(ins);
  }
  // These four are checked for the abort alone. In extended mode the test does not call them, so
  // it says nothing about their output there.
  if (!vrc_extended_mode) {
    EXPECT_DEATH(ocodeBTFBSLiteral_idx(4, 7, 2, 1, "t.c"), "Internal compiler error");
    EXPECT_DEATH(ocodeBTFBSSymbol_idx(4, 7, nullptr, 1, "t.c"), "Internal compiler error");
    EXPECT_DEATH(ocodeBTFBCLiteral_idx(4, 7, 2, 1, "t.c"), "Internal compiler error");
    EXPECT_DEATH(ocodeBTFBCSymbol_idx(4, 7, nullptr, 1, "t.c"), "Internal compiler error");
  }
}

// The access bit follows the symbol's range: near gives 0, far or no type gives 1.
TEST(InstConstructors, AccessBitFollowsTheSymbolsRange) {
  // The makers for BTFSC and BTFSS omit the optional access argument, since passing it would
  // override the bit derived from the symbol.
  const std::vector<std::pair<const char *, std::function<inst_t *(sym_t *)>>> makers = {
      {"opWF", [](sym_t *s) { return ivzk_opWF(INST_IORWF, s, 0, 1); }},
      {"MOVWF", [](sym_t *s) { return ivzk_MOVWF(s, 0); }},
      {"MULWF", [](sym_t *s) { return ivzk_MULWF(s, 0); }},
      {"TSTFSZ", [](sym_t *s) { return ivzk_TSTFSZ(s, 0); }},
      {"CPFSEQ", [](sym_t *s) { return ivzk_CPFSEQ(s, 0); }},
      {"CPFSGT", [](sym_t *s) { return ivzk_CPFSGT(s, 0); }},
      {"CPFSLT", [](sym_t *s) { return ivzk_CPFSLT(s, 0); }},
      {"BTFSC", [](sym_t *s) { return ivzk_BTFSC(s, 0, 1); }},
      {"BTFSS", [](sym_t *s) { return ivzk_BTFSS(s, 0, 1); }},
      {"CLRF", [](sym_t *s) { return ivzk_CLRF(s, 0); }},
      {"SETF", [](sym_t *s) { return ivzk_SETF(s, 0); }},
      {"NEGF", [](sym_t *s) { return ivzk_NEGF(s, 0); }},
      {"BCF", [](sym_t *s) { return ivzk_BCF(s, 0, 1); }},
      {"BSF", [](sym_t *s) { return ivzk_BSF(s, 0, 1); }},
      {"BTG", [](sym_t *s) { return ivzk_BTG(s, 0, 1); }},
  };
  // untyped has a null type pointer, so a constructor has to cope with that before it reads a
  // range.
  const std::pair<sym_t *, int> symbols[] = {{&S.near_sym, 0}, {&S.far_sym, 1}, {&S.untyped, 1}};
  for (const auto &m : makers) {
    for (const auto &s : symbols) {
      inst_t *ins = m.second(s.first);
      // Finds the last filled slot, because the access bit comes last but its index varies: 1 for
      // MOVWF, 2 for BTFSC and opWF. The bound is tested before the slot is read, so a record with
      // all slots filled does not lead past the array.
      int last = 0;
      while (last + 1 < kInstOperands && ins->operand[last + 1].type != NO_OPERAND) ++last;
      EXPECT_EQ(ins->operand[last].type, LITERAL_OP) << m.first;
      EXPECT_EQ(ins->operand[last].data.literal, s.second) << m.first << " " << s.first->name;
      inst_free(ins);
    }
  }
}

// x is an ordinary data symbol, so each form has to abort instead of building a section relocation
// against it. The same eight constructors succeed with S.section in the first table.
TEST(InstConstructors, SectionFormsRequireASectionSymbol) {
  sym_t *x = &S.far_sym;
  EXPECT_DEATH(ivzk_LSCNSIZEL(x, 0), kDeath);
  EXPECT_DEATH(ivzk_LSCNSIZEH(x, 0), kDeath);
  EXPECT_DEATH(ivzk_LSCNSIZEU(x, 0), kDeath);
  EXPECT_DEATH(ivzk_LSCNENDL(x, 0), kDeath);
  EXPECT_DEATH(ivzk_LSCNENDH(x, 0), kDeath);
  EXPECT_DEATH(ivzk_LSCNENDU(x, 0), kDeath);
  EXPECT_DEATH(ivzk_LFSRSCNEND(x, 0, 0), kDeath);
  EXPECT_DEATH(ivzk_LFSRSCNEND2(x, 0), kDeath);
}

// Follows records through creation, copying, release and reuse. The record in empty stays
// allocated until the last loop, so it is not one of those that can be reused there.
TEST(InstRecords, CreateIsZeroAndCopySharesSymbols) {
  inst_t *empty = inst_create();
  EXPECT_EQ(empty->opcode, 0);
  EXPECT_EQ(empty->inline_asm, 0);
  for (const auto &op : empty->operand) EXPECT_EQ(op.type, NO_OPERAND);

  inst_t *ins = ivzk_BTFSC(&S.far_sym, 3, 5);
  // Constructors leave this flag at 0, so setting it shows that the copy takes it from the source
  // and not from a default.
  ins->inline_asm = 1;
  inst_t *copy = inst_copy(ins);
  // Both records are freed separately below; if they were the same one, it would be given back
  // twice.
  ASSERT_NE(copy, ins);
  EXPECT_EQ(copy->opcode, INST_BTFSC);
  EXPECT_EQ(copy->inline_asm, 1);
  // The symbol is compared by address, so the copy must point at the same sym_t and not at a
  // duplicate of it.
  expect_operands(copy, {Sy(S.far_sym, 3, 10), L(5), L(1)}, "copy");
  inst_free(ins);
  inst_free(copy);
  // Records given back come again as zeroed as fresh ones.
  const inst_t zero{};
  // The list is built before the body runs, so both inst_create calls happen before either result
  // is freed, which lets the two records released above come back together. The record in empty is
  // checked last, unchanged since its creation.
  for (inst_t *again : {inst_create(), inst_create(), empty}) {
    // Compares whole records byte by byte, so a stale value left from earlier use fails even in a
    // slot whose type says NO_OPERAND.
    EXPECT_EQ(std::memcmp(again, &zero, sizeof zero), 0);
    inst_free(again);
  }
}

// Builds a record slot by slot, for shapes such as a filled slot after an empty one. The list may
// hold at most kInstOperands entries; slots it does not reach stay NO_OPERAND, as inst_create left
// them. The caller frees the result.
inst_t *manual(int opcode, std::vector<inst_operand_t> ops) {
  inst_t *ins = inst_create();
  ins->opcode = opcode;
  EXPECT_LE(ops.size(), static_cast<size_t>(kInstOperands));
  for (size_t i = 0; i < ops.size(); ++i) ins->operand[i] = ops[i];
  return ins;
}
// The braces leave offset and relocation at 0, so the operand is a plain number to the printer.
inst_operand_t mlit(int v) {
  inst_operand_t op{};
  op.type = LITERAL_OP;
  op.data.literal = v;
  return op;
}
// The symbol may be null, which the NullSymbol test relies on. The operand keeps just the pointer,
// so a real symbol has to live until the record is printed.
inst_operand_t msym(sym_t *s, int off, uint16_t reloc) {
  inst_operand_t op{};
  op.type = SYMBOL_OP;
  op.data.symbol.sym = s;
  op.offset = off;
  op.reloc_type = reloc;
  return op;
}

TEST(InstPrint, ListingTexts) {
  sym_t *x = &S.far_sym, *y = &S.dst;
  // The separator depends on the slot index, not on what was printed before: slot 0 follows a
  // space and later slots follow a comma, so two empty slots and a 5 read "nop, 5". An offset of 0
  // is left out, while -1 appears as "+ -1". Literals print as stored: ADDLW(-1) shows -1, but
  // MOVLW(-1) shows 255 because its constructor already cut it to a byte. The CALL literal 0x91A
  // is 2330, doubled to 4660.
  const std::vector<std::pair<inst_t *, const char *>> cases = {
      {ivzk_LADDRH(x, 2), "movlw high( x + 2 )"},
      {ivzk_LADDRU(x, 0), "movlw upper( x )"},
      {ivzk_LADDRL(x, -1), "movlw x + -1"},
      {ivzk_BANKSEL(x, 0), "movlb high( x )"},
      {ivzk_CALL(x, 0, 0), "call x, 0"},
      {ivzk_LFSR(x, 0, 0), "lfsr 0, x"},
      {ivzk_ADDLW(-1), "addlw -1"},
      {ivzk_MOVLW(-1), "movlw 255"},
      {ivzk_opWF(INST_ADDWF, x, 1, 0), "addwf x + 1, 0, 1"},
      {ivzk_MOVFF2(x, 0, y, 1), "word2 y + 1"},
      {ivzk_TBLRDPOSTINC(), "tblrdpostinc"},
      {ivzk_CALLW(), "callw"},
      // CALL and GOTO literals are word addresses, printed as byte addresses.
      {manual(INST_CALL, {mlit(0x91A), mlit(0)}), "call 4660, 0"},
      {manual(INST_GOTO, {mlit(0x10)}), "goto 32"},
      {manual(INST_WORD2, {mlit(9)}), "word2 9"},
      // The parentheses go with the operand carrying the relocation, at any position.
      {manual(INST_LFSR, {mlit(1), msym(x, 0, REL_HIGH)}), "lfsr 1, high( x )"},
      {manual(INST_LFSR, {mlit(1), msym(x, 4, REL_UPPER)}), "lfsr 1, upper( x + 4 )"},
      // Empty slots print nothing and the next slot is still examined.
      {manual(INST_NOP, {inst_operand_t{}, inst_operand_t{}, mlit(5)}), "nop, 5"},
      {manual(INST_NOP, {inst_operand_t{}, msym(y, 0, REL_LOW), mlit(-1)}), "nop, y, -1"},
      {manual(INST_NOP, {mlit(3), inst_operand_t{}, msym(y, 2, REL_NONE)}), "nop 3, y + 2"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(inst_print(c.first), c.second);
    inst_free(c.first);
  }
  // Kept out of the table above because that table is built in both modes and these constructors
  // abort outside extended mode. make_pair turns the two literals of different length into const
  // char pointers, which gives the list a single element type.
  if (vrc_extended_mode) {
    for (const auto &c : {std::make_pair(ivzk_MOVWF_idx(5), "movwf 5, 0"),
                          std::make_pair(ivzk_BTFSS_idx(3, 7), "btfss 3, 7, 0")}) {
      EXPECT_STREQ(inst_print(c.first), c.second);
      inst_free(c.first);
    }
  }
}

// A symbolic operand without its symbol: the non-extended text says so, the extended one
// leaves the name out.
TEST(InstPrint, NullSymbol) {
  const bool ext = vrc_extended_mode;
  // The name part alone changes with the mode; commas, offset and parentheses stay. In the
  // extended text the empty name leaves two spaces in "high(  + 2 )", one from the parenthesis and
  // one from the plus sign.
  const std::vector<std::pair<inst_t *, const char *>> cases = {
      {manual(INST_MOVWF, {msym(nullptr, 0, REL_FILE), mlit(0)}), ext ? "movwf , 0" : "movwf (--null--), 0"},
      {manual(INST_MOVLW, {msym(nullptr, 2, REL_HIGH)}), ext ? "movlw high(  + 2 )" : "movlw high( (--null--) + 2 )"},
      {manual(INST_CALL, {msym(nullptr, 0, REL_CALL), mlit(1)}), ext ? "call , 1" : "call (--null--), 1"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(inst_print(c.first), c.second);
    inst_free(c.first);
  }
}

// Symbol names come from the source and have no length limit.
TEST(InstPrint, LongSymbolNamesAreNotCut) {
  // Has to stay alive and unchanged until the print below, since s.name points into its buffer.
  std::string name(5000, 'v');
  sym_t s{};
  s.name = const_cast<char *>(name.c_str());
  inst_t *ins = ivzk_LADDRU(&s, 70000);
  // The text has 13 characters before the name, 5000 of name and 10 after it, 5023 in all, so a
  // fixed buffer of 4096 bytes could not hold it. The offset 70000 does not fit in 16 bits and
  // must come out whole.
  EXPECT_EQ(std::string(inst_print(ins)), "movlw upper( " + name + " + 70000 )");
  inst_free(ins);
}

}  // namespace
