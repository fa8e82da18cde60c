// Instruction sets of the four core families under one numbering of instruction
// types: names, mnemonic lookup, encoding and decoding of program words, operand
// metadata with relocation types, and a one-line disassembler.
//
// Every operation taking `set` dispatches on the instruction-set code of
// target/kqproc.h (INSTSET_PEVRIN .. INSTSET_RASTEL); any other code, a type
// outside the family or a word that decodes to no type is an internal
// consistency failure.
#pragma once
#include <cstdint>

// Instruction types: the mnemonics of all four families in alphabetical order,
// then the two pseudo-instructions, which no family encodes.
enum : unsigned {
  INST_NONE = 0,
  INST_ADDFSR = 1,
  INST_ADDLW,
  INST_ADDULNK,
  INST_ADDWF,
  INST_ADDWFC,
  INST_ANDLW,
  INST_ANDWF,
  INST_BC,
  INST_BCF,
  INST_BN,
  INST_BNC,  // 11
  INST_BNN,
  INST_BNOV,
  INST_BNZ,
  INST_BOV,
  INST_BRA,
  INST_BSF,
  INST_BTFSC,
  INST_BTFSS,
  INST_BTG,
  INST_BZ,  // 21
  INST_CALL,
  INST_CALLW,
  INST_CLRF,
  INST_CLRW,
  INST_CLRWDT,
  INST_COMF,
  INST_CPFSEQ,
  INST_CPFSGT,
  INST_CPFSLT,
  INST_DAW,  // 31
  INST_DCFSNZ,
  INST_DECF,
  INST_DECFSZ,
  INST_GOTO,
  INST_HALT,
  INST_INCF,
  INST_INCFSZ,
  INST_INFSNZ,
  INST_IORLW,
  INST_IORWF,  // 41
  INST_LCALL,
  INST_LFSR,
  INST_LOG,
  INST_MOVF,
  INST_MOVFF,
  INST_MOVFP,
  INST_MOVLB,
  INST_MOVLR,
  INST_MOVLW,
  INST_MOVPF,  // 51
  INST_MOVSF,
  INST_MOVSS,
  INST_MOVWF,
  INST_MULLW,
  INST_MULWF,
  INST_NEGF,
  INST_NEGW,
  INST_NOP,
  INST_OPTION,
  INST_PAUSE,  // 61
  INST_POP,
  INST_PUSH,
  INST_PUSHL,
  INST_RCALL,
  INST_RESET,
  INST_RETFIE,
  INST_RETLW,
  INST_RETURN,
  INST_RLCF,
  INST_RLF,  // 71
  INST_RLNCF,
  INST_RRCF,
  INST_RRF,
  INST_RRNCF,
  INST_SETF,
  INST_SLEEP,
  INST_STOP,
  INST_SUBFSR,
  INST_SUBFWB,
  INST_SUBLW,  // 81
  INST_SUBULNK,
  INST_SUBWF,
  INST_SUBWFB,
  INST_SWAPF,
  INST_TABLRD,
  INST_TABLWT,
  INST_TBLRD,
  INST_TBLRDPOSTDEC,
  INST_TBLRDPOSTINC,
  INST_TBLRDPREINC,  // 91
  INST_TBLWT,
  INST_TBLWTPOSTDEC,
  INST_TBLWTPOSTINC,
  INST_TBLWTPREINC,
  INST_TLRD,
  INST_TLWT,
  INST_TRAP,
  INST_TRET,
  INST_TRIS,
  INST_TSTFSZ,  // 101
  INST_WORD2,
  INST_XORLW,
  INST_XORWF,
  INST_BANKSEL,
  INST_PAGESEL,  // 106
  INST_LAST = INST_PAGESEL
};

// Names, lookup, encoding and decoding.
const char *getInstName(unsigned type);
int mnemonic2type(const char *name, unsigned *type_out, int set, int extended);
void setInstType(uint16_t *word, unsigned type, int set);
void setOperandOne(uint16_t *word, unsigned value, int set);
void setOperandTwo(uint16_t *word, unsigned value, int set);
void setOperandThree(uint16_t *word, unsigned value, int set);
unsigned getInstType(uint16_t word, int set);

// Operand metadata. Relocation types are numbers of object/coffutil.h;
// REL_NONE (0xffff) means the operand cannot be a symbol.
int hasOperandOne(uint16_t type, int set);
int hasOperandTwo(uint16_t type, int set);
int hasOperandThree(uint16_t type, int set);
int hasOperand(uint16_t type, int set, int index);
int hasWord2(uint16_t type, int set);
uint16_t getOperandOneReloct(uint16_t type, int set);
uint16_t getOperandTwoReloct(uint16_t type, int set);
uint16_t getOperandThreeReloct(uint16_t type, int set);
uint16_t getOperandReloct(uint16_t type, int set, int index);
uint16_t getWord2Reloct(uint16_t type, int set);
int getWord2Arg(uint16_t type, int set);  // 1 or 2; -1 without a second word

// Reading program words back.
unsigned getOperandOne(uint16_t word, int set);
unsigned getOperandTwo(uint16_t word, int set);
unsigned getOperandThree(uint16_t word, int set);
unsigned getOperand(uint16_t word, int set, int index);
int isOpcodeValid(uint16_t word, int set, int extended);
// The text stays valid until the next call for the same family.
const char *disasm(uint32_t address, uint16_t word, uint16_t next_word, uint8_t *words_used,
                   int set, int extended);
