// Instruction records and their constructors (`ivzk_` followed by the mnemonic).
// Each constructor fixes the instruction type, the operand kinds and the relocation
// type of every symbolic operand, so the object writer can encode without knowing
// who built the record.
#pragma once
#include <cstdint>

struct sym_t;  // frontend/symtbl.h

// inst_operand_t::type.
enum : int {
  NO_OPERAND = 0,
  SYMBOL_OP = 1,
  LITERAL_OP = 2,
};

// Laid out without padding: every output instruction holds three.
struct inst_operand_t {
  union {
    int literal;
    struct {
      sym_t *sym;
    } symbol;
  } data;
  int offset;           // added to the symbol's address
  uint16_t reloc_type;  // of a symbolic operand; REL_NONE writes no relocation
  uint16_t type;        // NO_OPERAND, SYMBOL_OP, LITERAL_OP
};

// One instruction word; a two-word instruction is followed by a record of type INST_WORD2.
// No instruction of the set takes more than three operands (file, destination, access).
constexpr int kInstOperands = 3;

struct inst_t {
  int opcode;                // INST_* of target/kqinst.h; 0 none
  unsigned char inline_asm;  // written by the user in an _asm block
  inst_operand_t operand[kInstOperands];
};

// A zeroed instruction; every one goes back through inst_free, never free().
inst_t *inst_create();
inst_t *inst_copy(const inst_t *ins);
// Null is ignored.
void inst_free(inst_t *ins);
// Assembly text of the instruction; valid until the next call.
const char *inst_print(const inst_t *ins);

// Byte-oriented instructions on a symbol: the access bit follows the symbol's range.
// A trailing argument some callers pass has no effect.
inst_t *ivzk_opWF(int t, sym_t *sym, int off, int d, int ignored = 0);
inst_t *ivzk_MOVWF(sym_t *sym, int off, int ignored = 0);
inst_t *ivzk_MULWF(sym_t *sym, int off);
inst_t *ivzk_TSTFSZ(sym_t *sym, int off);
inst_t *ivzk_CPFSEQ(sym_t *sym, int off);
inst_t *ivzk_CPFSGT(sym_t *sym, int off);
inst_t *ivzk_CPFSLT(sym_t *sym, int off);
inst_t *ivzk_BTFSC(sym_t *sym, int off, int b);
inst_t *ivzk_BTFSS(sym_t *sym, int off, int b);
// Branch resolution carries the bit test's own access bit instead of deriving it.
inst_t *ivzk_BTFSC(sym_t *sym, int off, int b, int a);
inst_t *ivzk_BTFSS(sym_t *sym, int off, int b, int a);
inst_t *ivzk_CLRF(sym_t *sym, int off, int ignored = 0);
inst_t *ivzk_SETF(sym_t *sym, int off, int ignored = 0);
inst_t *ivzk_NEGF(sym_t *sym, int off);
inst_t *ivzk_BCF(sym_t *sym, int off, int b);
inst_t *ivzk_BSF(sym_t *sym, int off, int b);
inst_t *ivzk_BTG(sym_t *sym, int off, int b);

// Frame-slot forms: access 0 and a file address below 96 reach FSR2 + k. The non-extended
// program has no indexed addressing: there they fail the consistency check.
inst_t *ivzk_opWF_idx(int t, int k, int d);
inst_t *ivzk_CLRF_idx(int k);
inst_t *ivzk_SETF_idx(int k);
inst_t *ivzk_NEGF_idx(int k);
inst_t *ivzk_MOVWF_idx(int k);
inst_t *ivzk_MULWF_idx(int k);
inst_t *ivzk_TSTFSZ_idx(int k);
inst_t *ivzk_CPFSEQ_idx(int k);
inst_t *ivzk_CPFSGT_idx(int k);
inst_t *ivzk_CPFSLT_idx(int k);
inst_t *ivzk_BCF_idx(int k, int b);
inst_t *ivzk_BSF_idx(int k, int b);
inst_t *ivzk_BTG_idx(int k, int b);
inst_t *ivzk_BTFSC_idx(int k, int b);
inst_t *ivzk_BTFSS_idx(int k, int b);

// Literal instructions: MOVLW keeps the low byte, the others the value as given.
inst_t *ivzk_opLW(int t, int k);
inst_t *ivzk_MOVLW(int k);
inst_t *ivzk_ADDLW(int k);
inst_t *ivzk_SUBLW(int k);
inst_t *ivzk_ANDLW(int k);
inst_t *ivzk_IORLW(int k);
inst_t *ivzk_XORLW(int k);
inst_t *ivzk_MULLW(int k);
inst_t *ivzk_RETLW(int k);
inst_t *ivzk_MOVLB(int k);

// Bytes of an address as literals, filled in by the linker.
inst_t *ivzk_LADDRL(sym_t *sym, int off);
inst_t *ivzk_LADDRH(sym_t *sym, int off);
inst_t *ivzk_LADDRU(sym_t *sym, int off);
inst_t *ivzk_ADDLWADDRL(sym_t *sym, int off);
inst_t *ivzk_ANDLWADDRL(sym_t *sym, int off);
inst_t *ivzk_IORLWADDRL(sym_t *sym, int off);
inst_t *ivzk_XORLWADDRL(sym_t *sym, int off);
inst_t *ivzk_SUBADDRL(sym_t *sym, int off);
inst_t *ivzk_ADDLWADDRH(sym_t *sym, int off);
inst_t *ivzk_ADDLWADDRU(sym_t *sym, int off);
inst_t *ivzk_BANKSEL(sym_t *sym, int off);
// Size and end of the section named by a section symbol (its name begins with ".").
inst_t *ivzk_LSCNSIZEL(sym_t *sym, int off);
inst_t *ivzk_LSCNSIZEH(sym_t *sym, int off);
inst_t *ivzk_LSCNSIZEU(sym_t *sym, int off);
inst_t *ivzk_LSCNENDL(sym_t *sym, int off);
inst_t *ivzk_LSCNENDH(sym_t *sym, int off);
inst_t *ivzk_LSCNENDU(sym_t *sym, int off);

// Two-word instructions: the second-word constructor always follows the first.
inst_t *ivzk_CALL(sym_t *sym, int off, int s);
inst_t *ivzk_CALL2(sym_t *sym, int off);
inst_t *ivzk_GOTO(sym_t *sym, int off);
inst_t *ivzk_GOTO2(sym_t *sym, int off);
inst_t *ivzk_LFSR(sym_t *sym, int off, int n);
inst_t *ivzk_LFSR2(sym_t *sym, int off);
inst_t *ivzk_LFSRSCNEND(sym_t *sym, int off, int n);
inst_t *ivzk_LFSRSCNEND2(sym_t *sym, int off);
inst_t *ivzk_MOVFF(sym_t *src, int src_off);
inst_t *ivzk_MOVFF2(sym_t *src, int src_off, sym_t *dst, int dst_off);
inst_t *ivzk_MOVSS(int zs);
inst_t *ivzk_MOVSS2(int zs, int zd);
inst_t *ivzk_MOVSF(int zs);
inst_t *ivzk_MOVSF2(int zs, sym_t *dst, int dst_off);

// Control and the rest.
inst_t *ivzk_RETURN(int s);
inst_t *ivzk_RETFIE(int s);
inst_t *ivzk_BRA(int n);
inst_t *ivzk_BZ(int n);
inst_t *ivzk_BNZ(int n);
inst_t *ivzk_BC(int n);
inst_t *ivzk_BNC(int n);
inst_t *ivzk_BOV(int n);
inst_t *ivzk_BNOV(int n);
inst_t *ivzk_BN(int n);
inst_t *ivzk_BNN(int n);
inst_t *ivzk_RCALLliteral(int n);
inst_t *ivzk_CALLW();
inst_t *ivzk_NOP();
inst_t *ivzk_ADDFSR(int n, int k);
inst_t *ivzk_SUBFSR(int n, int k);
inst_t *ivzk_ADDULNK(int k);
inst_t *ivzk_SUBULNK(int k);
inst_t *ivzk_PUSHL(int k);
inst_t *ivzk_PUSHLADDRL(sym_t *sym, int off);
inst_t *ivzk_PUSHLADDRH(sym_t *sym, int off);
inst_t *ivzk_PUSHLADDRU(sym_t *sym, int off);
inst_t *ivzk_TBLRD();
inst_t *ivzk_TBLRDPOSTINC();
inst_t *ivzk_TBLRDPOSTDEC();
inst_t *ivzk_TBLRDPREINC();
inst_t *ivzk_TBLWT();
inst_t *ivzk_TBLWTPOSTINC();
inst_t *ivzk_TBLWTPOSTDEC();
inst_t *ivzk_TBLWTPREINC();
