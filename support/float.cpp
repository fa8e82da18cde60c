#include "support/float.h"

// A constant's value word already holds the single-precision pattern.
uint32_t get_float_representation(uint32_t value) { return value; }
