/*
 * Builds instruction records for a PIC18 program and turns them back into listing text. The public
 * constructors are thin: they choose an opcode, a relocation type and operand values, and a few
 * local helpers fill the record in the order the listing prints it, file operand first, then bit
 * or destination, then access bit. Records come from inst_create and belong to the caller until
 * inst_free. Nothing here links them, so the caller keeps the order, above all for a first word
 * and its second. inst_print works in one shared buffer, so its text must be used or copied before
 * it runs again.
 */
#include "codegen/inst.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "frontend/symtbl.h"
#include "object/coffutil.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/pool.h"
#include "target/kqinst.h"

namespace {

// The listing text; a std::string so that long symbol names cannot overrun it.
std::string buf;

// 0 (access bank) for a near symbol, else 1 (bank selected by BSR).
int s_access(const sym_t *sym) {
  // A symbol without a type counts as banked, so BSR must already hold its bank when the
  // instruction runs; ivzk_BANKSEL builds the MOVLB for that. The symbol itself must not be null.
  const type_t *type = sym->data.var.type;
  return (type != nullptr && type->range == NEAR_RANGE) ? 0 : 1;
}

// Sets the opcode alone. The zeroed record supplies the rest: operands not filled later stay
// NO_OPERAND, which inst_print skips.
inst_t *s_new(int opcode) {
  inst_t *ins = inst_create();
  ins->opcode = opcode;
  return ins;
}

// Keeps the pointer, not a copy, so the symbol must outlive the instruction and its copies.
void s_sym(inst_t *ins, int i, sym_t *sym, int off, uint16_t reloc) {
  inst_operand_t &op = ins->operand[i];
  op.type = SYMBOL_OP;
  op.data.symbol.sym = sym;
  op.offset = off;
  op.reloc_type = reloc;
}

// Takes the value unchecked; a caller that needs a byte masks it first. The operand's offset and
// relocation type stay zero.
void s_lit(inst_t *ins, int i, int value) {
  inst_operand_t &op = ins->operand[i];
  op.type = LITERAL_OP;
  op.data.literal = value;
}

// sym+off with the access bit a.
inst_t *s_file(int opcode, sym_t *sym, int off, uint16_t reloc, int a) {
  inst_t *ins = s_new(opcode);
  s_sym(ins, 0, sym, off, reloc);
  s_lit(ins, 1, a);
  return ins;
}

// sym+off, the bit or destination b, the access bit a.
inst_t *s_file_bit(int opcode, sym_t *sym, int off, uint16_t reloc, int b, int a) {
  // For example, ivzk_BCF on a near symbol flags with offset 1 and bit 3 prints its operands as
  // "flags + 1, 3, 0".
  inst_t *ins = s_new(opcode);
  s_sym(ins, 0, sym, off, reloc);
  s_lit(ins, 1, b);
  s_lit(ins, 2, a);
  return ins;
}

// Without extended instructions an indexed operand is a plain access-bank address: it would
// silently read the math registers.
inst_t *s_idx(int opcode, int k) {
  // The mask only cuts k to a byte, so 300 would become 44. It does not check the bound of 96
  // below which access 0 means FSR2 + k; the caller keeps k in that range.
  VRC_ASSERT(vrc_extended_mode);
  inst_t *ins = s_new(opcode);
  s_lit(ins, 0, k & 255);
  s_lit(ins, 1, 0);
  return ins;
}

// As s_idx, with b between the address and the access bit. b is the bit number or, for
// ivzk_opWF_idx, the destination.
inst_t *s_idx_bit(int opcode, int k, int b) {
  VRC_ASSERT(vrc_extended_mode);
  inst_t *ins = s_new(opcode);
  s_lit(ins, 0, k & 255);
  s_lit(ins, 1, b);
  s_lit(ins, 2, 0);
  return ins;
}

inst_t *s_one_lit(int opcode, int k) {
  inst_t *ins = s_new(opcode);
  s_lit(ins, 0, k);
  return ins;
}

inst_t *s_one_sym(int opcode, sym_t *sym, int off, uint16_t reloc) {
  inst_t *ins = s_new(opcode);
  s_sym(ins, 0, sym, off, reloc);
  return ins;
}

// The linker resolves section sizes and ends by the section's name.
void s_check_section(const sym_t *sym) { VRC_ASSERT(sym->name != nullptr && sym->name[0] == '.'); }

// Checks the name before a record is made.
inst_t *s_section_sym(int opcode, sym_t *sym, int off, uint16_t reloc) {
  s_check_section(sym);
  return s_one_sym(opcode, sym, off, reloc);
}

// The FSR number n, then the address.
inst_t *s_lfsr(int n, sym_t *sym, int off, uint16_t reloc) {
  // Unlike the file forms, the symbol is operand 1 here, so code that looks for an instruction's
  // symbol cannot look at operand 0 alone.
  inst_t *ins = s_one_lit(INST_LFSR, n);
  s_sym(ins, 1, sym, off, reloc);
  return ins;
}

// The FSR number n and the literal k, both a byte.
inst_t *s_fsr_lit(int opcode, int n, int k) {
  inst_t *ins = s_one_lit(opcode, n & 255);
  s_lit(ins, 1, k & 255);
  return ins;
}

// 32 bytes are enough for the formats used here: the longest adds 3 characters to at most 20 for a
// 64-bit long, and the terminator makes 24.
void s_append_number(std::string &out, const char *format, long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// Only REL_HIGH and REL_UPPER are marked in the text. Low bytes and the section size and end
// relocations print as the bare symbol, so different records can give the same listing.
void s_append_symbol(std::string &out, const inst_operand_t &op) {
  if (op.reloc_type == REL_HIGH) out += "high( ";
  if (op.reloc_type == REL_UPPER) out += "upper( ";
  const sym_t *sym = op.data.symbol.sym;
  // A missing symbol shows the placeholder in non-extended mode only; a symbol that merely lacks a
  // name adds nothing in either mode.
  if (sym != nullptr && sym->name != nullptr)
    out += sym->name;
  else if (!vrc_extended_mode && sym == nullptr)
    out += "(--null--)";
  // The offset goes inside the parentheses, as in "high( table + 2 )". A negative one keeps the
  // plus sign: " + -2".
  if (op.offset != 0) s_append_number(out, " + %ld", op.offset);
  if (op.reloc_type == REL_HIGH || op.reloc_type == REL_UPPER) out += " )";
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's heap keeps a freed instruction poisoned in its quarantine, where the pool would
// hand it out again at once; and a stray free() of one is reported as a mismatch with new.
inst_t *inst_create() { return new inst_t(); }

void inst_free(inst_t *ins) { delete ins; }
#else
namespace {
// A long statement makes over a million instructions: from a pool they cost no heap header and
// no allocator call each.
record_pool_t s_insts = record_pool_of<inst_t, alignof(inst_t)>();
}  // namespace

// s_new counts on a record with all fields zero, one that was used before included.
inst_t *inst_create() { return static_cast<inst_t *>(pool_take(s_insts)); }

void inst_free(inst_t *ins) { pool_give(s_insts, ins); }
#endif

// The copy carries the inline_asm flag and shares the symbols the operands point to. It is a
// record of its own and is freed separately.
inst_t *inst_copy(const inst_t *ins) {
  inst_t *copy = inst_create();
  *copy = *ins;
  return copy;
}

const char *inst_print(const inst_t *ins) {
  buf.clear();
  // The cast to unsigned char keeps tolower defined where char is signed.
  for (const char *c = getInstName(static_cast<unsigned>(ins->opcode)); *c; ++c)
    buf += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));

  const inst_operand_t &first = ins->operand[0];
  // The first operand is handled apart from the loop below: a space precedes it instead of a
  // comma, and it alone may be a word address.
  if (first.type == SYMBOL_OP) {
    buf += ' ';
    s_append_symbol(buf, first);
  } else if (first.type == LITERAL_OP) {
    // CALL and GOTO hold a word address; the text shows the byte address.
    long value = first.data.literal;
    // A literal 16 prints as 32. Records from ivzk_CALL and ivzk_GOTO hold a symbol instead and
    // print its offset unchanged.
    if (ins->opcode == INST_CALL || ins->opcode == INST_GOTO) value *= 2;
    s_append_number(buf, " %ld", value);
  }
  // No doubling here: the second operand of a CALL is its fast bit, not an address.
  for (int i = 1; i < kInstOperands; ++i) {
    const inst_operand_t &op = ins->operand[i];
    if (op.type == SYMBOL_OP) {
      buf += ", ";
      s_append_symbol(buf, op);
    } else if (op.type == LITERAL_OP) {
      s_append_number(buf, ", %ld", op.data.literal);
    }
  }
  return buf.c_str();
}

// ---- Byte-oriented instructions on a symbol ----------------------------------------------------

inst_t *ivzk_opWF(int t, sym_t *sym, int off, int d, int) {
  // t is the opcode; d chooses where the result goes, 0 for WREG and 1 for the file register.
  return s_file_bit(t, sym, off, REL_FILE, d, s_access(sym));
}
inst_t *ivzk_MOVWF(sym_t *sym, int off, int) { return s_file(INST_MOVWF, sym, off, REL_FILE, s_access(sym)); }
inst_t *ivzk_MULWF(sym_t *sym, int off) { return s_file(INST_MULWF, sym, off, REL_FILE, s_access(sym)); }
inst_t *ivzk_TSTFSZ(sym_t *sym, int off) { return s_file(INST_TSTFSZ, sym, off, REL_FILE, s_access(sym)); }
inst_t *ivzk_CPFSEQ(sym_t *sym, int off) { return s_file(INST_CPFSEQ, sym, off, REL_FILE, s_access(sym)); }
inst_t *ivzk_CPFSGT(sym_t *sym, int off) { return s_file(INST_CPFSGT, sym, off, REL_FILE, s_access(sym)); }
inst_t *ivzk_CPFSLT(sym_t *sym, int off) { return s_file(INST_CPFSLT, sym, off, REL_FILE, s_access(sym)); }
inst_t *ivzk_BTFSC(sym_t *sym, int off, int b) {
  return s_file_bit(INST_BTFSC, sym, off, REL_FILE, b, s_access(sym));
}
inst_t *ivzk_BTFSS(sym_t *sym, int off, int b) {
  return s_file_bit(INST_BTFSS, sym, off, REL_FILE, b, s_access(sym));
}
// Takes a as given, so a bit test can be rebuilt with the access bit it already had, whatever the
// symbol's range says.
inst_t *ivzk_BTFSC(sym_t *sym, int off, int b, int a) { return s_file_bit(INST_BTFSC, sym, off, REL_FILE, b, a); }
inst_t *ivzk_BTFSS(sym_t *sym, int off, int b, int a) { return s_file_bit(INST_BTFSS, sym, off, REL_FILE, b, a); }
// From here to ivzk_BTG the relocation is REL_LOW, where the instructions above use REL_FILE. The
// type is stored in the record, so anything that compares or matches relocations must expect both.
inst_t *ivzk_CLRF(sym_t *sym, int off, int) { return s_file(INST_CLRF, sym, off, REL_LOW, s_access(sym)); }
inst_t *ivzk_SETF(sym_t *sym, int off, int) { return s_file(INST_SETF, sym, off, REL_LOW, s_access(sym)); }
inst_t *ivzk_NEGF(sym_t *sym, int off) { return s_file(INST_NEGF, sym, off, REL_LOW, s_access(sym)); }
inst_t *ivzk_BCF(sym_t *sym, int off, int b) { return s_file_bit(INST_BCF, sym, off, REL_LOW, b, s_access(sym)); }
inst_t *ivzk_BSF(sym_t *sym, int off, int b) { return s_file_bit(INST_BSF, sym, off, REL_LOW, b, s_access(sym)); }
inst_t *ivzk_BTG(sym_t *sym, int off, int b) { return s_file_bit(INST_BTG, sym, off, REL_LOW, b, s_access(sym)); }

// ---- Frame-slot forms --------------------------------------------------------------------------

inst_t *ivzk_opWF_idx(int t, int k, int d) { return s_idx_bit(t, k, d & 255); }
inst_t *ivzk_CLRF_idx(int k) { return s_idx(INST_CLRF, k); }
inst_t *ivzk_SETF_idx(int k) { return s_idx(INST_SETF, k); }
inst_t *ivzk_NEGF_idx(int k) { return s_idx(INST_NEGF, k); }
inst_t *ivzk_MOVWF_idx(int k) { return s_idx(INST_MOVWF, k); }
inst_t *ivzk_MULWF_idx(int k) { return s_idx(INST_MULWF, k); }
inst_t *ivzk_TSTFSZ_idx(int k) { return s_idx(INST_TSTFSZ, k); }
inst_t *ivzk_CPFSEQ_idx(int k) { return s_idx(INST_CPFSEQ, k); }
inst_t *ivzk_CPFSGT_idx(int k) { return s_idx(INST_CPFSGT, k); }
inst_t *ivzk_CPFSLT_idx(int k) { return s_idx(INST_CPFSLT, k); }
// The bit number is stored unmasked and must be 0 to 7.
inst_t *ivzk_BCF_idx(int k, int b) { return s_idx_bit(INST_BCF, k, b); }
inst_t *ivzk_BSF_idx(int k, int b) { return s_idx_bit(INST_BSF, k, b); }
inst_t *ivzk_BTG_idx(int k, int b) { return s_idx_bit(INST_BTG, k, b); }
inst_t *ivzk_BTFSC_idx(int k, int b) { return s_idx_bit(INST_BTFSC, k, b); }
inst_t *ivzk_BTFSS_idx(int k, int b) { return s_idx_bit(INST_BTFSS, k, b); }

// ---- Literal instructions ----------------------------------------------------------------------

inst_t *ivzk_opLW(int t, int k) { return s_one_lit(t, k); }
// The mask lets a caller pass a wider or negative value for its low byte: -1 gives 255, and 0x1234
// gives 0x34.
inst_t *ivzk_MOVLW(int k) { return s_one_lit(INST_MOVLW, k & 255); }
inst_t *ivzk_ADDLW(int k) { return s_one_lit(INST_ADDLW, k); }
// SUBLW computes k - WREG, not WREG - k. The same holds for ivzk_SUBADDRL.
inst_t *ivzk_SUBLW(int k) { return s_one_lit(INST_SUBLW, k); }
inst_t *ivzk_ANDLW(int k) { return s_one_lit(INST_ANDLW, k); }
inst_t *ivzk_IORLW(int k) { return s_one_lit(INST_IORLW, k); }
inst_t *ivzk_XORLW(int k) { return s_one_lit(INST_XORLW, k); }
inst_t *ivzk_MULLW(int k) { return s_one_lit(INST_MULLW, k); }
inst_t *ivzk_RETLW(int k) { return s_one_lit(INST_RETLW, k); }
inst_t *ivzk_MOVLB(int k) { return s_one_lit(INST_MOVLB, k); }

// ---- Address bytes as literals -----------------------------------------------------------------

inst_t *ivzk_LADDRL(sym_t *sym, int off) { return s_one_sym(INST_MOVLW, sym, off, REL_LOW); }
// The L, H and U forms each load one byte of the same address, so a full address takes all three
// with the same sym and off.
inst_t *ivzk_LADDRH(sym_t *sym, int off) { return s_one_sym(INST_MOVLW, sym, off, REL_HIGH); }
inst_t *ivzk_LADDRU(sym_t *sym, int off) { return s_one_sym(INST_MOVLW, sym, off, REL_UPPER); }
inst_t *ivzk_ADDLWADDRL(sym_t *sym, int off) { return s_one_sym(INST_ADDLW, sym, off, REL_LOW); }
inst_t *ivzk_ANDLWADDRL(sym_t *sym, int off) { return s_one_sym(INST_ANDLW, sym, off, REL_LOW); }
inst_t *ivzk_IORLWADDRL(sym_t *sym, int off) { return s_one_sym(INST_IORLW, sym, off, REL_LOW); }
inst_t *ivzk_XORLWADDRL(sym_t *sym, int off) { return s_one_sym(INST_XORLW, sym, off, REL_LOW); }
inst_t *ivzk_SUBADDRL(sym_t *sym, int off) { return s_one_sym(INST_SUBLW, sym, off, REL_LOW); }
// ADDLW does not add the carry in. A carry out of the low byte has to be brought into WREG
// separately before the high or upper byte is added.
inst_t *ivzk_ADDLWADDRH(sym_t *sym, int off) { return s_one_sym(INST_ADDLW, sym, off, REL_HIGH); }
inst_t *ivzk_ADDLWADDRU(sym_t *sym, int off) { return s_one_sym(INST_ADDLW, sym, off, REL_UPPER); }
// The bank number is the high byte of the address.
inst_t *ivzk_BANKSEL(sym_t *sym, int off) { return s_one_sym(INST_MOVLB, sym, off, REL_HIGH); }

inst_t *ivzk_LSCNSIZEL(sym_t *sym, int off) { return s_section_sym(INST_MOVLW, sym, off, REL_SCNSIZE_LOW); }
inst_t *ivzk_LSCNSIZEH(sym_t *sym, int off) { return s_section_sym(INST_MOVLW, sym, off, REL_SCNSIZE_HIGH); }
inst_t *ivzk_LSCNSIZEU(sym_t *sym, int off) { return s_section_sym(INST_MOVLW, sym, off, REL_SCNSIZE_UPPER); }
inst_t *ivzk_LSCNENDL(sym_t *sym, int off) { return s_section_sym(INST_MOVLW, sym, off, REL_SCNEND_LOW); }
inst_t *ivzk_LSCNENDH(sym_t *sym, int off) { return s_section_sym(INST_MOVLW, sym, off, REL_SCNEND_HIGH); }
inst_t *ivzk_LSCNENDU(sym_t *sym, int off) { return s_section_sym(INST_MOVLW, sym, off, REL_SCNEND_UPPER); }

// ---- Two-word instructions ---------------------------------------------------------------------

inst_t *ivzk_CALL(sym_t *sym, int off, int s) {
  // s is the fast bit: with 1 the call copies WREG, STATUS and BSR to the shadow registers, and
  // the matching return needs 1 to restore them.
  inst_t *ins = s_one_sym(INST_CALL, sym, off, REL_CALL);
  s_lit(ins, 1, s);
  return ins;
}
// Must get the same sym and off as the first word, since each record is relocated on its own and
// the target address is split between them.
inst_t *ivzk_CALL2(sym_t *sym, int off) { return s_one_sym(INST_WORD2, sym, off, REL_WORD2); }
inst_t *ivzk_GOTO(sym_t *sym, int off) { return s_one_sym(INST_GOTO, sym, off, REL_GOTO); }
inst_t *ivzk_GOTO2(sym_t *sym, int off) { return s_one_sym(INST_WORD2, sym, off, REL_WORD2); }

// The FSR number stands in the first word only; the second word carries just the rest of the
// address.
inst_t *ivzk_LFSR(sym_t *sym, int off, int n) { return s_lfsr(n, sym, off, REL_LFSR1); }
inst_t *ivzk_LFSR2(sym_t *sym, int off) { return s_one_sym(INST_WORD2, sym, off, REL_LFSR2); }
inst_t *ivzk_LFSRSCNEND(sym_t *sym, int off, int n) {
  // s_lfsr serves ordinary symbols as well and does not check the name, so the check is made here.
  s_check_section(sym);
  return s_lfsr(n, sym, off, REL_SCNEND_LFSR1);
}
inst_t *ivzk_LFSRSCNEND2(sym_t *sym, int off) {
  return s_section_sym(INST_WORD2, sym, off, REL_SCNEND_LFSR2);
}

// Holds the source alone; the destination is in the second word. There is no access bit because
// MOVFF carries full 12-bit addresses and does not depend on BSR.
inst_t *ivzk_MOVFF(sym_t *src, int src_off) { return s_one_sym(INST_MOVFF, src, src_off, REL_MOVFF1); }
// The source arguments are ignored.
inst_t *ivzk_MOVFF2(sym_t *, int, sym_t *dst, int dst_off) {
  return s_one_sym(INST_WORD2, dst, dst_off, REL_MOVFF2);
}
// zs and zd are offsets from FSR2. These instructions belong to the extended set, but the mode is
// not tested here as it is in the frame-slot forms, so the caller must know it.
inst_t *ivzk_MOVSS(int zs) { return s_one_lit(INST_MOVSS, zs & 255); }
inst_t *ivzk_MOVSS2(int, int zd) { return s_one_lit(INST_WORD2, zd & 255); }
inst_t *ivzk_MOVSF(int zs) { return s_one_lit(INST_MOVSF, zs & 255); }
// The second word has the form of MOVFF's, a full destination address, and so shares its
// relocation type.
inst_t *ivzk_MOVSF2(int, sym_t *dst, int dst_off) { return s_one_sym(INST_WORD2, dst, dst_off, REL_MOVFF2); }

// ---- Control and the rest ----------------------------------------------------------------------

inst_t *ivzk_RETURN(int s) { return s_one_lit(INST_RETURN, s); }
inst_t *ivzk_RETFIE(int s) { return s_one_lit(INST_RETFIE, s); }
// Branch distances are stored as given, negative ones included, and inst_print shows them without
// the doubling that CALL and GOTO get.
inst_t *ivzk_BRA(int n) { return s_one_lit(INST_BRA, n); }
inst_t *ivzk_BZ(int n) { return s_one_lit(INST_BZ, n); }
inst_t *ivzk_BNZ(int n) { return s_one_lit(INST_BNZ, n); }
inst_t *ivzk_BC(int n) { return s_one_lit(INST_BC, n); }
inst_t *ivzk_BNC(int n) { return s_one_lit(INST_BNC, n); }
inst_t *ivzk_BOV(int n) { return s_one_lit(INST_BOV, n); }
inst_t *ivzk_BNOV(int n) { return s_one_lit(INST_BNOV, n); }
inst_t *ivzk_BN(int n) { return s_one_lit(INST_BN, n); }
inst_t *ivzk_BNN(int n) { return s_one_lit(INST_BNN, n); }
inst_t *ivzk_RCALLliteral(int n) { return s_one_lit(INST_RCALL, n); }
// Has no operand: the target comes from WREG together with PCLATH and PCLATU, which must be set
// beforehand.
inst_t *ivzk_CALLW() { return s_new(INST_CALLW); }
inst_t *ivzk_NOP() { return s_new(INST_NOP); }

inst_t *ivzk_ADDFSR(int n, int k) { return s_fsr_lit(INST_ADDFSR, n, k); }
inst_t *ivzk_SUBFSR(int n, int k) { return s_fsr_lit(INST_SUBFSR, n, k); }
// ADDULNK and SUBULNK change FSR2 and then return, so they end a function and need no RETURN after
// them.
inst_t *ivzk_ADDULNK(int k) { return s_one_lit(INST_ADDULNK, k & 255); }
inst_t *ivzk_SUBULNK(int k) { return s_one_lit(INST_SUBULNK, k & 255); }
// PUSHL stores the byte at FSR2 and then decrements FSR2. Frame-slot offsets therefore shift with
// each push: what was at k is at k + 1 afterwards.
inst_t *ivzk_PUSHL(int k) { return s_one_lit(INST_PUSHL, k & 255); }
inst_t *ivzk_PUSHLADDRL(sym_t *sym, int off) { return s_one_sym(INST_PUSHL, sym, off, REL_LOW); }
inst_t *ivzk_PUSHLADDRH(sym_t *sym, int off) { return s_one_sym(INST_PUSHL, sym, off, REL_HIGH); }
inst_t *ivzk_PUSHLADDRU(sym_t *sym, int off) { return s_one_sym(INST_PUSHL, sym, off, REL_UPPER); }

// The table instructions take no operands, as they work on TBLPTR and TABLAT; the pointer step is
// part of the opcode.
inst_t *ivzk_TBLRD() { return s_new(INST_TBLRD); }
inst_t *ivzk_TBLRDPOSTINC() { return s_new(INST_TBLRDPOSTINC); }
inst_t *ivzk_TBLRDPOSTDEC() { return s_new(INST_TBLRDPOSTDEC); }
inst_t *ivzk_TBLRDPREINC() { return s_new(INST_TBLRDPREINC); }
// A table write fills the holding registers; program memory changes only when a write sequence is
// started separately.
inst_t *ivzk_TBLWT() { return s_new(INST_TBLWT); }
inst_t *ivzk_TBLWTPOSTINC() { return s_new(INST_TBLWTPOSTINC); }
inst_t *ivzk_TBLWTPOSTDEC() { return s_new(INST_TBLWTPOSTDEC); }
inst_t *ivzk_TBLWTPREINC() { return s_new(INST_TBLWTPREINC); }
