// Four-byte emit routines beside the n-byte ones of codegen/genvzk-24.h: the complement into a
// destination and the store of a 32-bit literal.
#pragma once
#include "codegen/genvzk-24.h"

// destination = the complement of the 4-byte source.
ocode_t *ovzkCom32(sym_t *dsym, int doff, int dbanked, sym_t *ssym, int soff, int sbanked, long line,
                   const char *file);
// A number or a float into the four bytes at sym+off, without bank selection: the caller selects
// the bank. Any other constant type (an address) fails the consistency check.
ocode_t *ovzkLoadLiteral32(sym_t *dsym, int doff, int dbanked, int type, ovzk_cvalue_t value, int unused,
                           long line, const char *file);
