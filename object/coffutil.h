// Relocation types of the object format (r_type of a relocation entry).
// Instruction records and the instruction-set tables carry the same numbers.
#pragma once
#include <cstdint>

constexpr uint16_t REL_CALL = 1;
constexpr uint16_t REL_GOTO = 2;
constexpr uint16_t REL_HIGH = 3;
constexpr uint16_t REL_LOW = 4;
constexpr uint16_t REL_FILE = 10;
constexpr uint16_t REL_MOVLB = 13;
constexpr uint16_t REL_WORD2 = 14;
constexpr uint16_t REL_MOVFF1 = 15;
constexpr uint16_t REL_MOVFF2 = 16;
constexpr uint16_t REL_LFSR1 = 17;
constexpr uint16_t REL_LFSR2 = 18;
constexpr uint16_t REL_RELATIVE = 19;
constexpr uint16_t REL_CONDBRA = 20;
constexpr uint16_t REL_UPPER = 21;
constexpr uint16_t REL_SCNSIZE_LOW = 25;
constexpr uint16_t REL_SCNSIZE_HIGH = 26;
constexpr uint16_t REL_SCNSIZE_UPPER = 27;
constexpr uint16_t REL_SCNEND_LOW = 28;
constexpr uint16_t REL_SCNEND_HIGH = 29;
constexpr uint16_t REL_SCNEND_UPPER = 30;
constexpr uint16_t REL_SCNEND_LFSR1 = 31;
constexpr uint16_t REL_SCNEND_LFSR2 = 32;

// No relocation: the -1 of the instruction-set tables, stored as 0xffff in a
// 16-bit relocation field.
constexpr uint16_t REL_NONE = 0xffff;
