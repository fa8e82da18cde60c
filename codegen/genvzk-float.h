// Floating-point constant stores.
#pragma once
#include <cstdint>

#include "codegen/genvzk-8.h"

// The single-precision pattern of the float whose value word is `bits` into the four bytes at
// sym+off, least significant first, without bank selection: the caller selects the bank.
ocode_t *ovzkMovLiteralFloat(sym_t *dsym, int doff, int dbanked, uint32_t bits, long line, const char *file);
