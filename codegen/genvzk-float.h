// Floating-point constant stores.
#pragma once
#include <cstdint>

#include "codegen/genvzk-8.h"

// The single-precision pattern of the float whose value word is `bits` into the four bytes at
// sym+off, least significant first, without bank selection: the caller selects the bank.
ocode_t *ovzkMovLiteralFloat(sym_t *dsym, int doff, int dbanked, uint32_t bits, long line, const char *file);

// The float in program memory at TBLPTR += or -= 1.0 through the math library (non-extended
// program), TBLPTR left where it was: the pre forms leave the new value in A (AARGB2), the post
// forms also copy the old value, byte after byte as it is read, into the destination.
ocode_t *ovzkPreIncROMFloat(long line, const char *file);
ocode_t *ovzkPreDecROMFloat(long line, const char *file);
ocode_t *ovzkPstIncROMFloat(sym_t *dsym, int doff, long line, const char *file);
ocode_t *ovzkPstDecROMFloat(sym_t *dsym, int doff, long line, const char *file);
