// The three older core families: encoding tables and their operations. The
// compiler never generates code for them; they complete the module for tools
// that read program memory.
#include <cstdio>
#include <string>

#include "object/coffutil.h"
#include "target/kqinst.h"
#include "target/kqinst_families.h"

namespace {

// A zero mask marks an absent operand: has_operand and disasm_plain test op[i].mask, so an unused
// slot must hold this value and not merely a zero shift.
constexpr kq_field N = kq_nofield;

// Builds one table row. The order of the fields is the operand order: slot 0 is what the
// OperandOne functions and the first printed operand use, whatever the field's place in the word.
// The trailing format is 0 in all three tables.
constexpr kq_pattern P(unsigned type, uint16_t opcode, kq_field one = N, kq_field two = N,
                       kq_field three = N, uint16_t free = 0) {
  return {type, opcode, {one, two, three}, free, 0};
}

// 14-bit words: f 7 bits, d bit 7, b bits 9-7.
constexpr kq_field PF = kq_bits(6, 0), PD = kq_bits(7, 7), PB = kq_bits(9, 7), PK = kq_bits(7, 0),
                   PA = kq_bits(10, 0);
// An encoded word is the opcode with each operand shifted into its field: ADDWF with f = 0x20 and
// d = 1 is 0x0700 | 0x20 | 0x80 = 0x07A0. PD and PB overlap, which is harmless because no row uses
// both. The last argument lists bits the decoder ignores: MOVLW has 0x0300 free, so 0x3105 still
// reads as MOVLW with operand 5, and NOP with 0x0060 free also covers 0x0020, 0x0040 and 0x0060.
constexpr kq_pattern kPevrinPatterns[] = {
    P(INST_ADDWF, 0x0700, PF, PD), P(INST_ANDWF, 0x0500, PF, PD), P(INST_COMF, 0x0900, PF, PD),
    P(INST_DECF, 0x0300, PF, PD), P(INST_DECFSZ, 0x0B00, PF, PD), P(INST_INCF, 0x0A00, PF, PD),
    P(INST_INCFSZ, 0x0F00, PF, PD), P(INST_IORWF, 0x0400, PF, PD), P(INST_MOVF, 0x0800, PF, PD),
    P(INST_RLF, 0x0D00, PF, PD), P(INST_RRF, 0x0C00, PF, PD), P(INST_SUBWF, 0x0200, PF, PD),
    P(INST_SWAPF, 0x0E00, PF, PD), P(INST_XORWF, 0x0600, PF, PD),
    P(INST_CLRF, 0x0180, PF), P(INST_MOVWF, 0x0080, PF),
    P(INST_BCF, 0x1000, PF, PB), P(INST_BSF, 0x1400, PF, PB), P(INST_BTFSC, 0x1800, PF, PB),
    P(INST_BTFSS, 0x1C00, PF, PB),
    P(INST_ADDLW, 0x3E00, PK, N, N, 0x0100), P(INST_ANDLW, 0x3900, PK), P(INST_IORLW, 0x3800, PK),
    P(INST_MOVLW, 0x3000, PK, N, N, 0x0300), P(INST_RETLW, 0x3400, PK, N, N, 0x0300),
    P(INST_SUBLW, 0x3C00, PK, N, N, 0x0100), P(INST_XORLW, 0x3A00, PK),
    P(INST_CALL, 0x2000, PA), P(INST_GOTO, 0x2800, PA),
    P(INST_TRIS, 0x0060, kq_bits(2, 0)),
    P(INST_CLRW, 0x0100, N, N, N, 0x007F), P(INST_CLRWDT, 0x0064), P(INST_NOP, 0x0000, N, N, N, 0x0060),
    P(INST_OPTION, 0x0062), P(INST_RETFIE, 0x0009), P(INST_RETURN, 0x0008), P(INST_SLEEP, 0x0063),
};
// Stops the build when a row is lost or added. It counts rows only, so a type entered twice in
// place of another would pass.
static_assert(sizeof kPevrinPatterns / sizeof kPevrinPatterns[0] == 37, "Pevrin has 37 types");

// 16-bit words of the older set: f 8 bits, p 5 bits, d or s bit 8, b bits 10-8.
constexpr kq_field QF = kq_bits(7, 0), QD = kq_bits(8, 8), QB = kq_bits(10, 8), QP = kq_bits(12, 8),
                   QA = kq_bits(12, 0), QT = kq_bits(9, 9);
// Literal instructions reuse QF because their literal fills the same bits 7-0. Slot order matters
// most for the move pair: MOVFP takes f first and p second, MOVPF the reverse, so operands 0x12,
// 0x03 give 0x6312 for MOVFP, while MOVPF needs 0x03, 0x12 to give 0x4312. TABLRD and TABLWT put
// bit 9 first, then bit 8, then f: 1, 0, 0x20 makes TABLRD 0xAA20. MOVLR's operand sits in bits
// 7-4, so 5 is stored as 0xBA50.
constexpr kq_pattern kQuorinPatterns[] = {
    P(INST_ADDWF, 0x0E00, QF, QD), P(INST_ADDWFC, 0x1000, QF, QD), P(INST_ANDWF, 0x0A00, QF, QD),
    P(INST_CLRF, 0x2800, QF, QD), P(INST_COMF, 0x1200, QF, QD), P(INST_DAW, 0x2E00, QF, QD),
    P(INST_DCFSNZ, 0x2600, QF, QD), P(INST_DECF, 0x0600, QF, QD), P(INST_DECFSZ, 0x1600, QF, QD),
    P(INST_INCF, 0x1400, QF, QD), P(INST_INCFSZ, 0x1E00, QF, QD), P(INST_INFSNZ, 0x2400, QF, QD),
    P(INST_IORWF, 0x0800, QF, QD), P(INST_NEGW, 0x2C00, QF, QD), P(INST_RLCF, 0x1A00, QF, QD),
    P(INST_RLNCF, 0x2200, QF, QD), P(INST_RRCF, 0x1800, QF, QD), P(INST_RRNCF, 0x2000, QF, QD),
    P(INST_SETF, 0x2A00, QF, QD), P(INST_SUBWF, 0x0400, QF, QD), P(INST_SUBWFB, 0x0200, QF, QD),
    P(INST_SWAPF, 0x1C00, QF, QD), P(INST_XORWF, 0x0C00, QF, QD),
    P(INST_CPFSEQ, 0x3100, QF), P(INST_CPFSGT, 0x3200, QF), P(INST_CPFSLT, 0x3000, QF),
    P(INST_MOVWF, 0x0100, QF), P(INST_MULWF, 0x3400, QF), P(INST_TSTFSZ, 0x3300, QF),
    P(INST_ADDLW, 0xB100, QF), P(INST_ANDLW, 0xB500, QF), P(INST_IORLW, 0xB300, QF),
    P(INST_LCALL, 0xB700, QF), P(INST_MOVLW, 0xB000, QF), P(INST_MULLW, 0xBC00, QF),
    P(INST_RETLW, 0xB600, QF), P(INST_SUBLW, 0xB200, QF), P(INST_XORLW, 0xB400, QF),
    P(INST_BCF, 0x8800, QF, QB), P(INST_BSF, 0x8000, QF, QB), P(INST_BTFSC, 0x9800, QF, QB),
    P(INST_BTFSS, 0x9000, QF, QB), P(INST_BTG, 0x3800, QF, QB),
    P(INST_CALL, 0xE000, QA), P(INST_GOTO, 0xC000, QA),
    P(INST_MOVFP, 0x6000, QF, QP), P(INST_MOVPF, 0x4000, QP, QF),
    P(INST_MOVLB, 0xB800, kq_bits(3, 0), N, N, 0x00F0),
    P(INST_MOVLR, 0xBA00, kq_bits(7, 4), N, N, 0x010F),
    P(INST_TABLRD, 0xA800, QT, QD, QF), P(INST_TABLWT, 0xAC00, QT, QD, QF),
    P(INST_TLRD, 0xA000, QT, QF, N, 0x0100), P(INST_TLWT, 0xA400, QT, QF, N, 0x0100),
    P(INST_CLRWDT, 0x0004), P(INST_LOG, 0x0008), P(INST_NOP, 0x0000), P(INST_PAUSE, 0x000E),
    P(INST_RETFIE, 0x0005), P(INST_RETURN, 0x0002), P(INST_SLEEP, 0x0003), P(INST_STOP, 0x0001),
};
static_assert(sizeof kQuorinPatterns / sizeof kQuorinPatterns[0] == 61, "Quorin has 61 types");

// 12-bit words: f 5 bits, d bit 5, b bits 7-5.
constexpr kq_field OF = kq_bits(4, 0), OD = kq_bits(5, 5), OB = kq_bits(7, 5), OK = kq_bits(7, 0);
// GOTO carries nine address bits but CALL only eight, so GOTO owns 0x0A00-0x0BFF and CALL just
// 0x0900-0x09FF. Widening CALL's field to match would let its operand spill into bit 8, which is
// already set in its opcode.
constexpr kq_pattern kOstrelPatterns[] = {
    P(INST_ADDWF, 0x01C0, OF, OD), P(INST_ANDWF, 0x0140, OF, OD), P(INST_COMF, 0x0240, OF, OD),
    P(INST_DECF, 0x00C0, OF, OD), P(INST_DECFSZ, 0x02C0, OF, OD), P(INST_INCF, 0x0280, OF, OD),
    P(INST_INCFSZ, 0x03C0, OF, OD), P(INST_IORWF, 0x0100, OF, OD), P(INST_MOVF, 0x0200, OF, OD),
    P(INST_RLF, 0x0340, OF, OD), P(INST_RRF, 0x0300, OF, OD), P(INST_SUBWF, 0x0080, OF, OD),
    P(INST_SWAPF, 0x0380, OF, OD), P(INST_XORWF, 0x0180, OF, OD),
    P(INST_CLRF, 0x0060, OF), P(INST_MOVWF, 0x0020, OF),
    P(INST_BCF, 0x0400, OF, OB), P(INST_BSF, 0x0500, OF, OB), P(INST_BTFSC, 0x0600, OF, OB),
    P(INST_BTFSS, 0x0700, OF, OB),
    P(INST_ANDLW, 0x0E00, OK), P(INST_CALL, 0x0900, OK), P(INST_IORLW, 0x0D00, OK),
    P(INST_MOVLW, 0x0C00, OK), P(INST_RETLW, 0x0800, OK), P(INST_XORLW, 0x0F00, OK),
    P(INST_GOTO, 0x0A00, kq_bits(8, 0)),
    P(INST_TRIS, 0x0000, kq_bits(3, 0)),
    P(INST_CLRW, 0x0040), P(INST_CLRWDT, 0x0004), P(INST_NOP, 0x0000), P(INST_OPTION, 0x0002),
    P(INST_SLEEP, 0x0003),
};
static_assert(sizeof kOstrelPatterns / sizeof kOstrelPatterns[0] == 33, "Ostrel has 33 types");

// kq_make_family also builds the index from type to row at compile time: in kPevrin, INST_ADDWF
// maps to row 0 and INST_MOVLB, which has no row, to -1. The family keeps a pointer to the pattern
// array, not a copy, so the array must live as long as the family. The second argument masks the
// word bits in use: 14 here, then 16 and 12.
constexpr kq_family kPevrin = kq_make_family(kPevrinPatterns, 0x3FFF);
constexpr kq_family kQuorin = kq_make_family(kQuorinPatterns, 0xFFFF);
constexpr kq_family kOstrel = kq_make_family(kOstrelPatterns, 0x0FFF);

// The type must belong to the family, since kq_lookup fails otherwise. The index is not checked
// and has to be 0 to 2.
int has_operand(const kq_family &fam, uint16_t type, int index) {
  return kq_lookup(fam, type)->op[index].mask != 0 ? 1 : 0;
}

// None of these families has a relocatable operand, except Quorin's ADDLW.
uint16_t no_reloc(const kq_family &fam, uint16_t type, int index) {
  // Called only for its failure on a type outside the family; without it a foreign type would
  // quietly get REL_NONE.
  kq_lookup(fam, type);
  return REL_NONE;
}
uint16_t quorin_reloc(const kq_family &fam, uint16_t type, int index) {
  kq_lookup(fam, type);
  // The index test matters because the same function serves all three operand slots: ADDLW yields
  // REL_FILE for operand one and REL_NONE for the two slots it does not have.
  return (type == INST_ADDLW && index == 0) ? REL_FILE : REL_NONE;
}

// Every operand the type has, as its raw field value; always one word.
const char *disasm_plain(const kq_family &fam, char *buffer, size_t size, uint16_t word,
                         uint8_t *words_used) {
  // Decoding fails when no pattern matches, so a caller with arbitrary program memory should ask
  // isOpcodeValid first.
  const kq_pattern *p = kq_decode(fam, word);
  std::string text = kq_padded_name(p->type);
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    // Absent slots are skipped, and the flag first, not the index, decides about the comma.
    // Pevrin's 0x07A0 thus appends "0x20,0x1" to the padded name, and a word without operands
    // appends nothing.
    if (p->op[i].mask == 0) continue;
    // Large enough for the comma, "0x", the 16 hex digits of a 64-bit long and the terminator: 20
    // characters.
    char buf[32];
    std::snprintf(buf, sizeof buf, first ? "0x%lx" : ",0x%lx",
                  static_cast<unsigned long>(kq_get_operand(fam, word, i)));
    text += buf;
    first = false;
  }
  // The caller may pass null when it does not need the count.
  if (words_used) *words_used = 1;
  return kq_copy_text(buffer, size, text);
}

}  // namespace

// Defines one family's external functions with the signatures that KQ_DECLARE_FAMILY declares; the
// two macros must change together. Operand setters get no type, so setInstType has to fill the
// word before them. No type here has a second word: hasWord2, getWord2Reloct and getWord2Arg use
// the comma operator to run kq_lookup for its check and then return a constant. Each disasm
// function returns its own static buffer, which its next call overwrites, so copy the text to keep
// it; address and next_word are unused.
#define KQ_DEFINE_FAMILY(F, FAM, RELOC)                                                       \
  void setInstType_##F(uint16_t *word, unsigned type) { kq_set_type(FAM, word, type); }     \
  void setOperandOne_##F(uint16_t *word, unsigned value) { kq_set_operand(FAM, word, 0, value); } \
  void setOperandTwo_##F(uint16_t *word, unsigned value) { kq_set_operand(FAM, word, 1, value); } \
  void setOperandThree_##F(uint16_t *word, unsigned value) { kq_set_operand(FAM, word, 2, value); } \
  unsigned getInstType_##F(uint16_t word) { return kq_decode(FAM, word)->type; }            \
  int mnemonic2type_##F(const char *name, unsigned *type_out) {                            \
    return kq_mnemonic(FAM, name, type_out, 1);                                            \
  }                                                                                         \
  int hasOperandOne_##F(uint16_t type) { return has_operand(FAM, type, 0); }                \
  int hasOperandTwo_##F(uint16_t type) { return has_operand(FAM, type, 1); }                \
  int hasOperandThree_##F(uint16_t type) { return has_operand(FAM, type, 2); }              \
  int hasWord2_##F(uint16_t type) { return (kq_lookup(FAM, type), 0); }                     \
  uint16_t getOperandOneReloct_##F(uint16_t type) { return RELOC(FAM, type, 0); }           \
  uint16_t getOperandTwoReloct_##F(uint16_t type) { return RELOC(FAM, type, 1); }           \
  uint16_t getOperandThreeReloct_##F(uint16_t type) { return RELOC(FAM, type, 2); }         \
  uint16_t getWord2Reloct_##F(uint16_t type) { return (kq_lookup(FAM, type), REL_NONE); }   \
  int getWord2Arg_##F(uint16_t type) { return (kq_lookup(FAM, type), -1); }                 \
  unsigned getOperandOne_##F(uint16_t word) { return kq_get_operand(FAM, word, 0); }        \
  unsigned getOperandTwo_##F(uint16_t word) { return kq_get_operand(FAM, word, 1); }        \
  unsigned getOperandThree_##F(uint16_t word) { return kq_get_operand(FAM, word, 2); }      \
  int isOpcodeValid_##F(uint16_t word) { return kq_match(FAM, word) ? 1 : 0; }              \
  const char *disasm_##F(uint32_t address, uint16_t word, uint16_t next_word,               \
                         uint8_t *words_used) {                                             \
    static char buffer[80];                                                                 \
    return disasm_plain(FAM, buffer, sizeof buffer, word, words_used);                      \
  }

// RELOC is a function name pasted into the three Reloct getters, which is how Quorin alone gets
// its ADDLW case. A further family needs a pattern table, a kq_family, a line here and one in the
// header.
KQ_DEFINE_FAMILY(Pevrin, kPevrin, no_reloc)
KQ_DEFINE_FAMILY(Quorin, kQuorin, quorin_reloc)
KQ_DEFINE_FAMILY(Ostrel, kOstrel, no_reloc)
