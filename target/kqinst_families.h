// Private to the instruction-set module: the encoding tables' shape, the helpers
// shared by the four families, and the family functions the dispatchers call.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "target/kqinst.h"

// One operand field of a word: the bits it occupies (0: no field).
struct kq_field {
  uint16_t mask;
  uint8_t shift;
};

constexpr kq_field kq_bits(int hi, int lo) {
  return {static_cast<uint16_t>(((1u << (hi - lo + 1)) - 1) << lo), static_cast<uint8_t>(lo)};
}
constexpr kq_field kq_nofield{0, 0};

// One instruction pattern: the opcode is the word with every operand field zero;
// free bits belong to no operand and are ignored by the decoder.
struct kq_pattern {
  unsigned type;
  uint16_t opcode;
  kq_field op[3];
  uint16_t free;
  uint8_t format;  // family-specific layout class
};

struct kq_family {
  const kq_pattern *patterns;
  size_t count;
  uint16_t width;  // bits of a program word the family uses
  std::array<int16_t, INST_LAST + 1> by_type;  // each type's first pattern; -1 outside the family
};

// A family with its table by type, made where the family is defined.
template <size_t N>
constexpr kq_family kq_make_family(const kq_pattern (&patterns)[N], uint16_t width) {
  kq_family fam{patterns, N, width, {}};
  for (auto &slot : fam.by_type) slot = -1;
  for (size_t i = N; i-- > 0;) fam.by_type[patterns[i].type] = static_cast<int16_t>(i);
  return fam;
}

// Shared helpers (kqinst.cpp).
const kq_pattern *kq_lookup(const kq_family &fam, unsigned type);  // fails outside the family
const kq_pattern *kq_match(const kq_family &fam, uint16_t word);   // nullptr when none
const kq_pattern *kq_decode(const kq_family &fam, uint16_t word);  // fails when none
void kq_set_type(const kq_family &fam, uint16_t *word, unsigned type);
void kq_set_operand(const kq_family &fam, uint16_t *word, int index, unsigned value);
unsigned kq_get_operand(const kq_family &fam, uint16_t word, int index);
int kq_mnemonic(const kq_family &fam, const char *name, unsigned *type_out, int extended);
bool kq_extended_only(unsigned type);
// "%-10s" mnemonic of the word's type; the operands follow it directly.
std::string kq_padded_name(unsigned type);
// Copies a disassembly text into a family's buffer (cut, never overflowing).
const char *kq_copy_text(char *buffer, size_t size, const std::string &text);

// The target family.
void setInstType_Rastel(uint16_t *word, unsigned type);
void setOperandOne_Rastel(uint16_t *word, unsigned value);
void setOperandTwo_Rastel(uint16_t *word, unsigned value);
void setOperandThree_Rastel(uint16_t *word, unsigned value);
unsigned getInstType_Rastel(uint16_t word);
int mnemonic2type_Rastel(const char *name, unsigned *type_out, int extended);
int hasOperandOne_Rastel(uint16_t type);
int hasOperandTwo_Rastel(uint16_t type);
int hasOperandThree_Rastel(uint16_t type);
int hasWord2_Rastel(uint16_t type);
uint16_t getOperandOneReloct_Rastel(uint16_t type);
uint16_t getOperandTwoReloct_Rastel(uint16_t type);
uint16_t getOperandThreeReloct_Rastel(uint16_t type);
uint16_t getWord2Reloct_Rastel(uint16_t type);
int getWord2Arg_Rastel(uint16_t type);
unsigned getOperandOne_Rastel(uint16_t word);
unsigned getOperandTwo_Rastel(uint16_t word);
unsigned getOperandThree_Rastel(uint16_t word);
int isOpcodeValid_Rastel(uint16_t word, int extended);
const char *disasm_Rastel(uint32_t address, uint16_t word, uint16_t next_word,
                          uint8_t *words_used, int extended);

// The three older families share one set of signatures.
#define KQ_DECLARE_FAMILY(F)                                                                \
  void setInstType_##F(uint16_t *word, unsigned type);                                      \
  void setOperandOne_##F(uint16_t *word, unsigned value);                                   \
  void setOperandTwo_##F(uint16_t *word, unsigned value);                                   \
  void setOperandThree_##F(uint16_t *word, unsigned value);                                 \
  unsigned getInstType_##F(uint16_t word);                                                  \
  int mnemonic2type_##F(const char *name, unsigned *type_out);                              \
  int hasOperandOne_##F(uint16_t type);                                                     \
  int hasOperandTwo_##F(uint16_t type);                                                     \
  int hasOperandThree_##F(uint16_t type);                                                   \
  int hasWord2_##F(uint16_t type);                                                          \
  uint16_t getOperandOneReloct_##F(uint16_t type);                                          \
  uint16_t getOperandTwoReloct_##F(uint16_t type);                                          \
  uint16_t getOperandThreeReloct_##F(uint16_t type);                                        \
  uint16_t getWord2Reloct_##F(uint16_t type);                                               \
  int getWord2Arg_##F(uint16_t type);                                                       \
  unsigned getOperandOne_##F(uint16_t word);                                                \
  unsigned getOperandTwo_##F(uint16_t word);                                                \
  unsigned getOperandThree_##F(uint16_t word);                                              \
  int isOpcodeValid_##F(uint16_t word);                                                     \
  const char *disasm_##F(uint32_t address, uint16_t word, uint16_t next_word,               \
                         uint8_t *words_used);

KQ_DECLARE_FAMILY(Pevrin)
KQ_DECLARE_FAMILY(Quorin)
KQ_DECLARE_FAMILY(Ostrel)
#undef KQ_DECLARE_FAMILY
