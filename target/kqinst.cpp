// Instruction types, the target family's encoder, decoder and operand metadata,
// and the dispatchers over the four families.
#include "target/kqinst.h"

#include <bitset>
#include <cstdio>
#include <vector>

#include "object/coffutil.h"
#include "support/assert.h"
#include "target/kqinst_families.h"
#include "target/kqproc.h"

// ---------------------------------------------------------------------------
// Names

namespace {

// Indexed by instruction type, so a name's position must equal its enumerator in the header. Slot
// 0 is null because INST_NONE has no name.
const char *const kInstNames[INST_LAST + 1] = {
    nullptr,      "ADDFSR",       "ADDLW",        "ADDULNK",     "ADDWF",    "ADDWFC",
    "ANDLW",      "ANDWF",        "BC",           "BCF",         "BN",       "BNC",
    "BNN",        "BNOV",         "BNZ",          "BOV",         "BRA",      "BSF",
    "BTFSC",      "BTFSS",        "BTG",          "BZ",          "CALL",     "CALLW",
    "CLRF",       "CLRW",         "CLRWDT",       "COMF",        "CPFSEQ",   "CPFSGT",
    "CPFSLT",     "DAW",          "DCFSNZ",       "DECF",        "DECFSZ",   "GOTO",
    "HALT",       "INCF",         "INCFSZ",       "INFSNZ",      "IORLW",    "IORWF",
    "LCALL",      "LFSR",         "LOG",          "MOVF",        "MOVFF",    "MOVFP",
    "MOVLB",      "MOVLR",        "MOVLW",        "MOVPF",       "MOVSF",    "MOVSS",
    "MOVWF",      "MULLW",        "MULWF",        "NEGF",        "NEGW",     "NOP",
    "OPTION",     "PAUSE",        "POP",          "PUSH",        "PUSHL",    "RCALL",
    "RESET",      "RETFIE",       "RETLW",        "RETURN",      "RLCF",     "RLF",
    "RLNCF",      "RRCF",         "RRF",          "RRNCF",       "SETF",     "SLEEP",
    "STOP",       "SUBFSR",       "SUBFWB",       "SUBLW",       "SUBULNK",  "SUBWF",
    "SUBWFB",     "SWAPF",        "TABLRD",       "TABLWT",      "TBLRD",    "TBLRDPOSTDEC",
    "TBLRDPOSTINC", "TBLRDPREINC", "TBLWT",       "TBLWTPOSTDEC", "TBLWTPOSTINC",
    "TBLWTPREINC", "TLRD",        "TLWT",         "TRAP",        "TRET",     "TRIS",
    "TSTFSZ",     "WORD2",        "XORLW",        "XORWF",       "BANKSEL",  "PAGESEL",
};

// Anchors spread along the enumeration: a mnemonic inserted or dropped shifts the numbers after it
// and stops the build at the next anchor. The name table above has to be changed at the same
// position.
static_assert(INST_BNC == 11 && INST_BZ == 21 && INST_DAW == 31 && INST_IORWF == 41 &&
                  INST_MOVPF == 51 && INST_PAUSE == 61 && INST_RLF == 71 && INST_SUBLW == 81 &&
                  INST_TBLRDPREINC == 91 && INST_TSTFSZ == 101 && INST_WORD2 == 102 &&
                  INST_BANKSEL == 105,
              "instruction types are numbered alphabetically");

// Folds only A to Z, so the result does not depend on the locale. The loop stops at the shorter
// text's end, and the last comparison then tells "BC" from "BCF".
bool ascii_equal_nocase(const char *a, const char *b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

}  // namespace

// Both ends of the range are checked because 0 would yield the null entry and anything past
// INST_LAST would read beyond the table.
const char *getInstName(unsigned type) {
  VRC_ASSERT(type >= 1 && type <= INST_LAST);
  return kInstNames[type];
}

// ---------------------------------------------------------------------------
// Helpers shared by the families

namespace {

// The union of all operand fields. An operand that the pattern lacks has an empty mask and adds
// nothing.
uint16_t operand_bits(const kq_pattern &p) {
  return static_cast<uint16_t>(p.op[0].mask | p.op[1].mask | p.op[2].mask);
}

// Bits of a word that must equal the opcode for the word to be of this type.
uint16_t fixed_bits(const kq_family &fam, const kq_pattern &p) {
  // The family's width limits the result to bits that its program words have. For ADDLW, opcode
  // 0x0F00 with operand bits 0x00FF, the fixed bits are 0xFF00.
  return static_cast<uint16_t>(fam.width & ~(operand_bits(p) | p.free));
}

}  // namespace

// by_type maps a type to its index in patterns, negative where the family lacks the type. Such a
// type, or one beyond the map, ends in the assertion, so callers need not test the result for
// null.
const kq_pattern *kq_lookup(const kq_family &fam, unsigned type) {
  if (type < fam.by_type.size() && fam.by_type[type] >= 0) return &fam.patterns[fam.by_type[type]];
  _assert("type belongs to the instruction set", __FILE__, __LINE__);
}

// Where patterns overlap, the one with more fixed bits is the more specific type.
const kq_pattern *kq_match(const kq_family &fam, uint16_t word) {
  // Every pattern is tried, so their order in the table decides only between equally specific
  // matches, where the first one stays.
  const kq_pattern *best = nullptr;
  size_t best_fixed = 0;
  for (size_t i = 0; i < fam.count; ++i) {
    const kq_pattern &p = fam.patterns[i];
    const uint16_t fixed = fixed_bits(fam, p);
    // An opcode must have zeros wherever the pattern has operand or free bits; otherwise this
    // comparison could never succeed for it.
    if ((word & fixed) != p.opcode) continue;
    const size_t n = std::bitset<16>(fixed).count();
    // Example: 0xE8C5 fits ADDFSR (0xE800, 8 fixed bits) and also ADDULNK (0xE8C0, 10 fixed bits),
    // and the second wins. In other words, ADDFSR with a first operand of 3 is the encoding of
    // ADDULNK.
    if (!best || n > best_fixed) {
      best = &p;
      best_fixed = n;
    }
  }
  return best;
}

// For words that must be instructions: no match is an assertion failure here. Code that only asks
// whether a word is valid calls kq_match and tests for null.
const kq_pattern *kq_decode(const kq_family &fam, uint16_t word) {
  const kq_pattern *p = kq_match(fam, word);
  VRC_ASSERT(p != nullptr);
  return p;
}

// Replaces just the fixed bits of the new type; the bits under its operands keep their values, so
// 0x0F41 (ADDLW) set to MOVLW becomes 0x0E41. Start from a zero word if no old operand may show
// through.
void kq_set_type(const kq_family &fam, uint16_t *word, unsigned type) {
  const kq_pattern *p = kq_lookup(fam, type);
  *word = static_cast<uint16_t>((*word & ~fixed_bits(fam, *p)) | p->opcode);
}

// The field is found by decoding the word itself, so the type has to be set before any operand.
// From 0, setting ADDLW gives 0x0F00 and then operand one as 0x41 gives 0x0F41.
void kq_set_operand(const kq_family &fam, uint16_t *word, int index, unsigned value) {
  const kq_field &f = kq_decode(fam, *word)->op[index];
  // An operand without a field in this word is dropped silently. Otherwise the value is cut to the
  // field's width, which also lets a negative branch displacement through: -1 cast to unsigned
  // leaves 0x7FF in an 11-bit field.
  if (f.mask == 0) return;
  *word = static_cast<uint16_t>((*word & ~f.mask) | ((value << f.shift) & f.mask));
}

// An operand without a field reads as 0, so a caller may read all three before it knows which ones
// exist.
unsigned kq_get_operand(const kq_family &fam, uint16_t word, int index) {
  const kq_field &f = kq_decode(fam, word)->op[index];
  return static_cast<unsigned>(word & f.mask) >> f.shift;
}

// The types that exist only in extended mode. Mnemonic lookup and the validity test consult this;
// decoding does not, so a word can still decode to one of them when extended mode is off.
bool kq_extended_only(unsigned type) {
  switch (type) {
    case INST_ADDFSR:
    case INST_ADDULNK:
    case INST_CALLW:
    case INST_MOVSF:
    case INST_MOVSS:
    case INST_PUSHL:
    case INST_SUBFSR:
    case INST_SUBULNK:
      return true;
    default:
      return false;
  }
}

// Searches the family's own patterns rather than the full name table, so BANKSEL, PAGESEL and
// mnemonics of other families are not found. On failure it returns 0 and leaves type_out
// untouched.
int kq_mnemonic(const kq_family &fam, const char *name, unsigned *type_out, int extended) {
  for (size_t i = 0; i < fam.count; ++i) {
    const unsigned type = fam.patterns[i].type;
    if (!extended && kq_extended_only(type)) continue;
    if (ascii_equal_nocase(name, getInstName(type))) {
      *type_out = type;
      return 1;
    }
  }
  return 0;
}

// Pads to ten columns so that operands line up. A name of ten characters or more gets no space
// after it; those in the name table, such as TBLRDPOSTDEC, take no operands.
std::string kq_padded_name(unsigned type) {
  std::string s = getInstName(type);
  if (s.size() < 10) s.append(10 - s.size(), ' ');
  return s;
}

// Text that does not fit is cut, and the buffer still ends in a null character as long as size is
// not 0. The result is the caller's buffer, so it lives only as long as that does.
const char *kq_copy_text(char *buffer, size_t size, const std::string &text) {
  std::snprintf(buffer, size, "%s", text.c_str());
  return buffer;
}

// ---------------------------------------------------------------------------
// The target family

namespace {

// Each format stands for a layout of operand fields, a row of metadata and a way of printing.
// RF_LIT, RF_MOVLB and RF_PUSHL have the same fields but stay apart because their relocation types
// differ. The order must match the rows of kRastelMeta.
enum rastel_format : uint8_t {
  RF_BYTE_D,    // f, d, a
  RF_BYTE,      // f, a
  RF_BIT,       // f, b, a
  RF_LIT,       // k
  RF_MOVLB,     // k
  RF_PUSHL,     // k
  RF_CONDBRA,   // n (8 bits)
  RF_LONGBRA,   // n (11 bits)
  RF_CALL,      // k low byte, s
  RF_GOTO,      // k low byte
  RF_LFSR,      // f, k bits 11-8
  RF_MOVFF,     // source
  RF_MOVSF,     // source offset
  RF_MOVSS,     // source offset
  RF_WORD2,     // 12-bit value
  RF_FSR,       // f, k
  RF_ULNK,      // k
  RF_RETURN,    // s
  RF_NONE,
  RF_COUNT
};

// Builds a table row from type, opcode and format, so the bit positions of a format are written in
// one place. As it is constexpr, the whole table can be made at compile time.
constexpr kq_pattern R(unsigned type, uint16_t opcode, rastel_format fmt) {
  kq_pattern p{type, opcode, {kq_nofield, kq_nofield, kq_nofield}, 0, fmt};
  switch (fmt) {
    // Operands are numbered in the order of the assembly text, f, d, a, not by bit position: d is
    // bit 9 and a is bit 8.
    case RF_BYTE_D: p.op[0] = kq_bits(7, 0); p.op[1] = kq_bits(9, 9); p.op[2] = kq_bits(8, 8); break;
    case RF_BYTE: p.op[0] = kq_bits(7, 0); p.op[1] = kq_bits(8, 8); break;
    case RF_BIT: p.op[0] = kq_bits(7, 0); p.op[1] = kq_bits(11, 9); p.op[2] = kq_bits(8, 8); break;
    case RF_LIT:
    case RF_MOVLB:
    case RF_PUSHL:
    case RF_CONDBRA:
    case RF_GOTO: p.op[0] = kq_bits(7, 0); break;
    case RF_LONGBRA: p.op[0] = kq_bits(10, 0); break;
    // Only the low byte of the target fits in the first word; the upper bits go into the WORD2
    // that follows. GOTO works the same way but has no s.
    case RF_CALL: p.op[0] = kq_bits(7, 0); p.op[1] = kq_bits(8, 8); break;
    case RF_LFSR: p.op[0] = kq_bits(5, 4); p.op[1] = kq_bits(3, 0); break;
    case RF_MOVFF:
    case RF_WORD2: p.op[0] = kq_bits(11, 0); break;
    case RF_MOVSF:
    // Bit 7 stays out of the field because it is what tells MOVSS (0xEB80) from MOVSF (0xEB00).
    case RF_MOVSS: p.op[0] = kq_bits(6, 0); break;
    case RF_FSR: p.op[0] = kq_bits(7, 6); p.op[1] = kq_bits(5, 0); break;
    case RF_ULNK: p.op[0] = kq_bits(5, 0); break;
    case RF_RETURN: p.op[0] = kq_bits(0, 0); break;
    // RF_NONE keeps three empty fields, so the whole word is fixed and must equal the opcode.
    default: break;
  }
  return p;
}

// The opcodes leave all operand bits at zero, as kq_match requires. A new row also needs the count
// below it raised.
constexpr kq_pattern kRastelPatterns[] = {
    // byte operations with destination
    R(INST_ADDWF, 0x2400, RF_BYTE_D), R(INST_ADDWFC, 0x2000, RF_BYTE_D),
    R(INST_ANDWF, 0x1400, RF_BYTE_D), R(INST_COMF, 0x1C00, RF_BYTE_D),
    R(INST_DCFSNZ, 0x4C00, RF_BYTE_D), R(INST_DECF, 0x0400, RF_BYTE_D),
    R(INST_DECFSZ, 0x2C00, RF_BYTE_D), R(INST_INCF, 0x2800, RF_BYTE_D),
    R(INST_INCFSZ, 0x3C00, RF_BYTE_D), R(INST_INFSNZ, 0x4800, RF_BYTE_D),
    R(INST_IORWF, 0x1000, RF_BYTE_D), R(INST_MOVF, 0x5000, RF_BYTE_D),
    R(INST_RLCF, 0x3400, RF_BYTE_D), R(INST_RLNCF, 0x4400, RF_BYTE_D),
    R(INST_RRCF, 0x3000, RF_BYTE_D), R(INST_RRNCF, 0x4000, RF_BYTE_D),
    R(INST_SUBFWB, 0x5400, RF_BYTE_D), R(INST_SUBWF, 0x5C00, RF_BYTE_D),
    R(INST_SUBWFB, 0x5800, RF_BYTE_D), R(INST_SWAPF, 0x3800, RF_BYTE_D),
    R(INST_XORWF, 0x1800, RF_BYTE_D),
    // byte operations without destination
    R(INST_CLRF, 0x6A00, RF_BYTE), R(INST_CPFSEQ, 0x6200, RF_BYTE), R(INST_CPFSGT, 0x6400, RF_BYTE),
    R(INST_CPFSLT, 0x6000, RF_BYTE), R(INST_MOVWF, 0x6E00, RF_BYTE), R(INST_MULWF, 0x0200, RF_BYTE),
    R(INST_NEGF, 0x6C00, RF_BYTE), R(INST_SETF, 0x6800, RF_BYTE), R(INST_TSTFSZ, 0x6600, RF_BYTE),
    // bit operations
    R(INST_BCF, 0x9000, RF_BIT), R(INST_BSF, 0x8000, RF_BIT), R(INST_BTFSC, 0xB000, RF_BIT),
    R(INST_BTFSS, 0xA000, RF_BIT), R(INST_BTG, 0x7000, RF_BIT),
    // literals
    R(INST_ADDLW, 0x0F00, RF_LIT), R(INST_ANDLW, 0x0B00, RF_LIT), R(INST_IORLW, 0x0900, RF_LIT),
    R(INST_MOVLB, 0x0100, RF_MOVLB), R(INST_MOVLW, 0x0E00, RF_LIT), R(INST_MULLW, 0x0D00, RF_LIT),
    R(INST_PUSHL, 0xEA00, RF_PUSHL), R(INST_RETLW, 0x0C00, RF_LIT), R(INST_SUBLW, 0x0800, RF_LIT),
    R(INST_XORLW, 0x0A00, RF_LIT),
    // conditional branches
    R(INST_BC, 0xE200, RF_CONDBRA), R(INST_BN, 0xE600, RF_CONDBRA), R(INST_BNC, 0xE300, RF_CONDBRA),
    R(INST_BNN, 0xE700, RF_CONDBRA), R(INST_BNOV, 0xE500, RF_CONDBRA),
    R(INST_BNZ, 0xE100, RF_CONDBRA), R(INST_BOV, 0xE400, RF_CONDBRA), R(INST_BZ, 0xE000, RF_CONDBRA),
    // long relative branches
    R(INST_BRA, 0xD000, RF_LONGBRA), R(INST_RCALL, 0xD800, RF_LONGBRA),
    // two-word instructions
    R(INST_CALL, 0xEC00, RF_CALL), R(INST_GOTO, 0xEF00, RF_GOTO), R(INST_LFSR, 0xEE00, RF_LFSR),
    R(INST_MOVFF, 0xC000, RF_MOVFF), R(INST_MOVSF, 0xEB00, RF_MOVSF),
    R(INST_MOVSS, 0xEB80, RF_MOVSS), R(INST_WORD2, 0xF000, RF_WORD2),
    // FSR arithmetic
    R(INST_ADDFSR, 0xE800, RF_FSR), R(INST_SUBFSR, 0xE900, RF_FSR),
    R(INST_ADDULNK, 0xE8C0, RF_ULNK), R(INST_SUBULNK, 0xE9C0, RF_ULNK),
    // returns
    R(INST_RETFIE, 0x0010, RF_RETURN), R(INST_RETURN, 0x0012, RF_RETURN),
    // no operands
    R(INST_CALLW, 0x0014, RF_NONE), R(INST_CLRWDT, 0x0004, RF_NONE), R(INST_DAW, 0x0007, RF_NONE),
    R(INST_HALT, 0x0001, RF_NONE), R(INST_LOG, 0x0021, RF_NONE), R(INST_NOP, 0x0000, RF_NONE),
    R(INST_PAUSE, 0x0022, RF_NONE), R(INST_POP, 0x0006, RF_NONE), R(INST_PUSH, 0x0005, RF_NONE),
    R(INST_RESET, 0x00FF, RF_NONE), R(INST_SLEEP, 0x0003, RF_NONE), R(INST_STOP, 0x0020, RF_NONE),
    R(INST_TBLRD, 0x0008, RF_NONE), R(INST_TBLRDPOSTDEC, 0x000A, RF_NONE),
    R(INST_TBLRDPOSTINC, 0x0009, RF_NONE), R(INST_TBLRDPREINC, 0x000B, RF_NONE),
    R(INST_TBLWT, 0x000C, RF_NONE), R(INST_TBLWTPOSTDEC, 0x000E, RF_NONE),
    R(INST_TBLWTPOSTINC, 0x000D, RF_NONE), R(INST_TBLWTPREINC, 0x000F, RF_NONE),
    R(INST_TRAP, 0x00E0, RF_NONE), R(INST_TRET, 0x00E1, RF_NONE),
};
static_assert(sizeof kRastelPatterns / sizeof kRastelPatterns[0] == 90, "Rastel has 90 types");

// The mask says that all sixteen bits of a program word take part in matching.
constexpr kq_family kRastel = kq_make_family(kRastelPatterns, 0xFFFF);

// Operand metadata by format: which operands exist (bit 0 = one), the second
// word, and the relocation types of a symbolic operand.
struct rastel_meta {
  // Counts the operands of the assembly statement, including one that is held in the second word.
  // MOVFF therefore has 3 (two operands) although its first word has a single field.
  uint8_t operands;
  uint8_t word2;
  // One relocation type for each operand's part in the first word; the part in the second word has
  // its own in word2_reloc.
  uint16_t reloc[3];
  uint16_t word2_reloc;
  // Which operand, counted from one, the second word carries: 1 for the target of CALL, 2 for the
  // destination of MOVFF, -1 if there is no second word.
  int word2_arg;
};

constexpr uint16_t NO = REL_NONE;
// Rows are found by position, and the names in the comments are not checked, so a format added to
// the enumeration needs its row at the same place. LFSR shows a split operand: its second operand
// takes REL_LFSR1 in the first word and REL_LFSR2 in the second.
constexpr rastel_meta kRastelMeta[RF_COUNT] = {
    /* RF_BYTE_D  */ {7, 0, {REL_FILE, NO, NO}, NO, -1},
    /* RF_BYTE    */ {3, 0, {REL_FILE, NO, NO}, NO, -1},
    /* RF_BIT     */ {7, 0, {REL_FILE, NO, NO}, NO, -1},
    /* RF_LIT     */ {1, 0, {REL_FILE, NO, NO}, NO, -1},
    /* RF_MOVLB   */ {1, 0, {REL_MOVLB, NO, NO}, NO, -1},
    /* RF_PUSHL   */ {1, 0, {REL_LOW, NO, NO}, NO, -1},
    /* RF_CONDBRA */ {1, 0, {REL_CONDBRA, NO, NO}, NO, -1},
    /* RF_LONGBRA */ {1, 0, {REL_RELATIVE, NO, NO}, NO, -1},
    /* RF_CALL    */ {3, 1, {REL_CALL, NO, NO}, REL_WORD2, 1},
    /* RF_GOTO    */ {1, 1, {REL_GOTO, NO, NO}, REL_WORD2, 1},
    /* RF_LFSR    */ {3, 1, {NO, REL_LFSR1, NO}, REL_LFSR2, 2},
    /* RF_MOVFF   */ {3, 1, {REL_MOVFF1, NO, NO}, REL_MOVFF2, 2},
    /* RF_MOVSF   */ {3, 1, {NO, NO, NO}, REL_MOVFF2, 2},
    /* RF_MOVSS   */ {3, 1, {NO, NO, NO}, NO, 2},
    /* RF_WORD2   */ {1, 0, {NO, NO, NO}, NO, -1},
    /* RF_FSR     */ {3, 0, {NO, NO, NO}, NO, -1},
    /* RF_ULNK    */ {1, 0, {NO, NO, NO}, NO, -1},
    /* RF_RETURN  */ {1, 0, {NO, NO, NO}, NO, -1},
    /* RF_NONE    */ {0, 0, {NO, NO, NO}, NO, -1},
};

// Goes from type to pattern to format to row. A type outside the family fails the assertion in
// kq_lookup, so the metadata queries below never answer "no" for it.
const rastel_meta &meta_of(uint16_t type) { return kRastelMeta[kq_lookup(kRastel, type)->format]; }

// fmt must contain exactly one conversion, for an unsigned long. The longest format used here,
// ",[0x%lx]", needs 22 bytes with a 64-bit value.
void put(std::string &s, const char *fmt, unsigned long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  s += buf;
}

// Target of a relative branch: address of the next word plus the displacement in words,
// in 32-bit arithmetic so that targets below 0 wrap.
uint32_t branch_target(uint32_t address, unsigned field, unsigned bits) {
  // Flipping the sign bit and subtracting it extends the sign. An 8-bit field of 0xFF gives 0x7F -
  // 0x80 = -1, so the branch at 0x100 targets 0x100 itself; a field of 5 gives 0x100 + 2 + 10 =
  // 0x10C.
  const unsigned sign = 1u << (bits - 1);
  const uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(field ^ sign) - static_cast<int32_t>(sign));
  return address + 2u + 2u * n;
}

}  // namespace

// The functions ending in _Rastel bind the shared routines to this family. KQ_DISPATCH forms their
// names by pasting the suffix, so name and argument order must agree with the other families.
void setInstType_Rastel(uint16_t *word, unsigned type) { kq_set_type(kRastel, word, type); }
void setOperandOne_Rastel(uint16_t *word, unsigned value) { kq_set_operand(kRastel, word, 0, value); }
void setOperandTwo_Rastel(uint16_t *word, unsigned value) { kq_set_operand(kRastel, word, 1, value); }
void setOperandThree_Rastel(uint16_t *word, unsigned value) { kq_set_operand(kRastel, word, 2, value); }
// Takes no account of extended mode: 0xEA41 is PUSHL whether or not that mode is on.
unsigned getInstType_Rastel(uint16_t word) { return kq_decode(kRastel, word)->type; }

int mnemonic2type_Rastel(const char *name, unsigned *type_out, int extended) {
  return kq_mnemonic(kRastel, name, type_out, extended);
}

int hasOperandOne_Rastel(uint16_t type) { return meta_of(type).operands & 1; }
// True for MOVFF too, although setOperandTwo_Rastel has no field to write in its first word. The
// caller has to put that operand into a separate WORD2.
int hasOperandTwo_Rastel(uint16_t type) { return (meta_of(type).operands >> 1) & 1; }
int hasOperandThree_Rastel(uint16_t type) { return (meta_of(type).operands >> 2) & 1; }
int hasWord2_Rastel(uint16_t type) { return meta_of(type).word2; }
uint16_t getOperandOneReloct_Rastel(uint16_t type) { return meta_of(type).reloc[0]; }
// LFSR is the one format whose second operand can be a symbol in the first word.
uint16_t getOperandTwoReloct_Rastel(uint16_t type) { return meta_of(type).reloc[1]; }
uint16_t getOperandThreeReloct_Rastel(uint16_t type) { return meta_of(type).reloc[2]; }
uint16_t getWord2Reloct_Rastel(uint16_t type) { return meta_of(type).word2_reloc; }
int getWord2Arg_Rastel(uint16_t type) { return meta_of(type).word2_arg; }

unsigned getOperandOne_Rastel(uint16_t word) { return kq_get_operand(kRastel, word, 0); }
unsigned getOperandTwo_Rastel(uint16_t word) { return kq_get_operand(kRastel, word, 1); }
unsigned getOperandThree_Rastel(uint16_t word) { return kq_get_operand(kRastel, word, 2); }

// Uses kq_match so that an arbitrary data word gives 0 instead of an assertion failure. A word of
// the form 0xFnnn counts as valid, being a WORD2.
int isOpcodeValid_Rastel(uint16_t word, int extended) {
  const kq_pattern *p = kq_match(kRastel, word);
  if (!p) return 0;
  return (extended || !kq_extended_only(p->type)) ? 1 : 0;
}

// The word must decode to a type, or kq_decode fails; test doubtful words with isOpcodeValid
// first. The extended flag changes how file operands are printed but does not reject extended-only
// instructions.
const char *disasm_Rastel(uint32_t address, uint16_t word, uint16_t next_word, uint8_t *words_used,
                          int extended) {
  static char buffer[80];
  const kq_pattern *p = kq_decode(kRastel, word);
  const unsigned one = kq_get_operand(kRastel, word, 0);
  const unsigned two = kq_get_operand(kRastel, word, 1);
  const unsigned three = kq_get_operand(kRastel, word, 2);
  // The validity test has to come first: next_word may be any data, and getInstType_Rastel asserts
  // on a word that matches nothing.
  const bool second =
      isOpcodeValid_Rastel(next_word, extended) && getInstType_Rastel(next_word) == INST_WORD2;
  const unsigned long v12 = next_word & 0xFFFu;
  uint8_t used = 1;

  std::string text = kq_padded_name(p->type);
  switch (p->format) {
    case RF_BYTE_D:
    case RF_BIT:
      // In extended mode, a clear third operand with a file address below 0x60 is printed as an
      // offset in brackets, and the third operand is left out. 0x2405 (ADDWF) reads [0x5],0x0 in
      // that mode and 0x5,0x0,0x0 otherwise.
      if (extended && three == 0 && one < 0x60) {
        put(text, "[0x%lx]", one);
        put(text, ",0x%lx", two);
      } else {
        put(text, "0x%lx", one);
        put(text, ",0x%lx", two);
        put(text, ",0x%lx", three);
      }
      break;
    case RF_BYTE:
      // The same rule, but without a destination the access operand is the second one.
      if (extended && two == 0 && one < 0x60) {
        put(text, "[0x%lx]", one);
      } else {
        put(text, "0x%lx", one);
        put(text, ",0x%lx", two);
      }
      break;
    case RF_LIT:
    case RF_MOVLB:
    case RF_PUSHL:
    case RF_ULNK:
    case RF_RETURN:
    case RF_WORD2:
      put(text, "0x%lx", one);
      break;
    case RF_FSR:
      put(text, "0x%lx", one);
      put(text, ",0x%lx", two);
      break;
    case RF_CONDBRA:
      put(text, "0x%lx", branch_target(address, one, 8));
      break;
    case RF_LONGBRA:
      put(text, "0x%lx", branch_target(address, one, 11));
      break;
    case RF_CALL:
    case RF_GOTO:
      if (second) {
        // The two words hold a word address, doubled here to a byte address. 0xEC10 followed by
        // 0xF001 gives (1 * 256 + 0x10) * 2 = 0x220.
        put(text, "0x%lx", (v12 * 256 + (word & 0xFFu)) * 2);
        used = 2;
      } else {
        // Without a proper second word the target is unknown. used stays 1, so the caller can go
        // on with the next word as an instruction of its own.
        text += "???";
      }
      if (p->format == RF_CALL) put(text, ",0x%lx", two);
      break;
    case RF_LFSR:
      put(text, "0x%lx", one);
      if (second) {
        // The first word has bits 11 to 8 and the second the low byte: 0xEE12 followed by 0xF034
        // prints 0x1,0x234.
        put(text, ",0x%lx", (word & 0xFu) * 256ul + (next_word & 0xFFu));
        used = 2;
      } else {
        text += ",???";
      }
      break;
    case RF_MOVFF:
    case RF_MOVSF:
    case RF_MOVSS:
      put(text, p->format == RF_MOVFF ? "0x%lx" : "[0x%lx]", one);
      // For MOVSS the destination is an offset of seven bits as well, hence brackets and the
      // narrower mask; the other two print the full twelve bits.
      if (!second)
        text += ",???";
      else if (p->format == RF_MOVSS)
        put(text, ",[0x%lx]", next_word & 0x7Fu);
      else
        put(text, ",0x%lx", v12);
      if (second) used = 2;
      break;
    default:
      break;
  }
  // The pointer may be null when the caller does not need to know how far to advance.
  if (words_used) *words_used = used;
  return kq_copy_text(buffer, sizeof buffer, text);
}

// ---------------------------------------------------------------------------
// Dispatchers

#define KQ_DISPATCH(set, fn, ...)                             \
  switch (set) {                                              \
    case INSTSET_PEVRIN: return fn##_Pevrin(__VA_ARGS__);     \
    case INSTSET_QUORIN: return fn##_Quorin(__VA_ARGS__);     \
    case INSTSET_OSTREL: return fn##_Ostrel(__VA_ARGS__);     \
    case INSTSET_RASTEL: return fn##_Rastel(__VA_ARGS__);     \
    default: _assert("set >= 1 && set <= 4", __FILE__, __LINE__); \
  }

// Written out instead of using KQ_DISPATCH because only the Rastel function takes the extended
// flag; for the other sets the flag has no effect.
int mnemonic2type(const char *name, unsigned *type_out, int set, int extended) {
  switch (set) {
    case INSTSET_PEVRIN: return mnemonic2type_Pevrin(name, type_out);
    case INSTSET_QUORIN: return mnemonic2type_Quorin(name, type_out);
    case INSTSET_OSTREL: return mnemonic2type_Ostrel(name, type_out);
    case INSTSET_RASTEL: return mnemonic2type_Rastel(name, type_out, extended);
    default: _assert("set >= 1 && set <= 4", __FILE__, __LINE__);
  }
}

// The macro supplies the whole body: a switch that returns from each case. Returning the call is
// valid even here, where both functions return void.
void setInstType(uint16_t *word, unsigned type, int set) { KQ_DISPATCH(set, setInstType, word, type) }
void setOperandOne(uint16_t *word, unsigned value, int set) { KQ_DISPATCH(set, setOperandOne, word, value) }
void setOperandTwo(uint16_t *word, unsigned value, int set) { KQ_DISPATCH(set, setOperandTwo, word, value) }
void setOperandThree(uint16_t *word, unsigned value, int set) {
  KQ_DISPATCH(set, setOperandThree, word, value)
}
unsigned getInstType(uint16_t word, int set) { KQ_DISPATCH(set, getInstType, word) }

int hasOperandOne(uint16_t type, int set) { KQ_DISPATCH(set, hasOperandOne, type) }
int hasOperandTwo(uint16_t type, int set) { KQ_DISPATCH(set, hasOperandTwo, type) }
int hasOperandThree(uint16_t type, int set) { KQ_DISPATCH(set, hasOperandThree, type) }
int hasWord2(uint16_t type, int set) { KQ_DISPATCH(set, hasWord2, type) }
uint16_t getOperandOneReloct(uint16_t type, int set) { KQ_DISPATCH(set, getOperandOneReloct, type) }
uint16_t getOperandTwoReloct(uint16_t type, int set) { KQ_DISPATCH(set, getOperandTwoReloct, type) }
uint16_t getOperandThreeReloct(uint16_t type, int set) { KQ_DISPATCH(set, getOperandThreeReloct, type) }
uint16_t getWord2Reloct(uint16_t type, int set) { KQ_DISPATCH(set, getWord2Reloct, type) }
int getWord2Arg(uint16_t type, int set) { KQ_DISPATCH(set, getWord2Arg, type) }

// index counts from 0, while getWord2Arg counts operands from 1, so its result has to be lowered
// by one before it is used here.
int hasOperand(uint16_t type, int set, int index) {
  switch (index) {
    case 0: return hasOperandOne(type, set);
    case 1: return hasOperandTwo(type, set);
    case 2: return hasOperandThree(type, set);
    default: _assert("index >= 0 && index <= 2", __FILE__, __LINE__);
  }
}

uint16_t getOperandReloct(uint16_t type, int set, int index) {
  switch (index) {
    case 0: return getOperandOneReloct(type, set);
    case 1: return getOperandTwoReloct(type, set);
    case 2: return getOperandThreeReloct(type, set);
    default: _assert("index >= 0 && index <= 2", __FILE__, __LINE__);
  }
}

unsigned getOperandOne(uint16_t word, int set) { KQ_DISPATCH(set, getOperandOne, word) }
unsigned getOperandTwo(uint16_t word, int set) { KQ_DISPATCH(set, getOperandTwo, word) }
unsigned getOperandThree(uint16_t word, int set) { KQ_DISPATCH(set, getOperandThree, word) }

// Reads the given word alone; an operand kept in a second word has to be read from that word, as
// operand one of its WORD2.
unsigned getOperand(uint16_t word, int set, int index) {
  switch (index) {
    case 0: return getOperandOne(word, set);
    case 1: return getOperandTwo(word, set);
    case 2: return getOperandThree(word, set);
    default: _assert("index >= 0 && index <= 2", __FILE__, __LINE__);
  }
}

// The flag matters for the Rastel set alone, so this switch is also written out by hand.
int isOpcodeValid(uint16_t word, int set, int extended) {
  switch (set) {
    case INSTSET_PEVRIN: return isOpcodeValid_Pevrin(word);
    case INSTSET_QUORIN: return isOpcodeValid_Quorin(word);
    case INSTSET_OSTREL: return isOpcodeValid_Ostrel(word);
    case INSTSET_RASTEL: return isOpcodeValid_Rastel(word, extended);
    default: _assert("set >= 1 && set <= 4", __FILE__, __LINE__);
  }
}

const char *disasm(uint32_t address, uint16_t word, uint16_t next_word, uint8_t *words_used,
                   int set, int extended) {
  switch (set) {
    case INSTSET_PEVRIN: return disasm_Pevrin(address, word, next_word, words_used);
    case INSTSET_QUORIN: return disasm_Quorin(address, word, next_word, words_used);
    case INSTSET_OSTREL: return disasm_Ostrel(address, word, next_word, words_used);
    case INSTSET_RASTEL: return disasm_Rastel(address, word, next_word, words_used, extended);
    default: _assert("set >= 1 && set <= 4", __FILE__, __LINE__);
  }
}
