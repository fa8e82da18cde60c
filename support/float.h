// Floating-point constants in the target's format.
#pragma once
#include <cstdint>

// The target uses IEEE 754 single precision, the same as a constant's value word.
uint32_t get_float_representation(uint32_t value);
