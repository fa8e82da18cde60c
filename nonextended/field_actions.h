// Post-order actions of bit-field assignments that only the non-extended grammar has. Each
// family is bound to its rules by one row in nonextended/bindings.h.
#pragma once

struct pcodell_t;

// f /= y and f %= y of a field (kid 0) in the byte behind FSR0 (Dst ACC_FSR0) or TBLPTR
// (ACC_TBLPTR) by a byte variable (kid 1: ACC_RAM8 or ACC_RAM16) through the library's byte
// division. The field is extracted and extended as its own signedness says, whatever the
// operator's; a signed remainder takes the sign of the dividend. W ends with the new value,
// extended the same way. The math registers hold the new value meanwhile: the quotient's
// AARGB0 and the byte above it, or the remainder's REMB0 and the byte above that.
void act_field_divmod(pcodell_t *p, int dst, bool is_signed, bool mod, int src);
template <int Dst, bool Signed, bool Mod, int Src>
void post_field_divmod(pcodell_t *p) { act_field_divmod(p, Dst, Signed, Mod, Src); }
