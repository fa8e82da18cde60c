// Post-order actions of stores that only the non-extended grammar has: frame slots reached
// through INDF2 and PLUSW2, and initialised data written at run time. Each family is bound to
// its rules by one row in nonextended/bindings.h.
#pragma once

struct pcodell_t;

// The bytes of the node's initializer list into the object kid 0 names in data memory, byte k
// from item k: a data byte, or a byte of a symbol's address plus the item's offset. Banked
// selects the object's bank once, first.
void act_initialize_ram_block(pcodell_t *p, bool banked);
template <bool Banked>
void post_initialize_ram_block(pcodell_t *p) { act_initialize_ram_block(p, Banked); }

// A two-byte general constant (kid 1) into the slot at an offset (kid 0): W carries the bytes,
// so FSR0 is pointed at the slot. The result record names the constant.
void post_store_gconst_word_fsr0(pcodell_t *p);

// A word of access RAM (kid 1) into the slot at an offset (kid 0). At offset 1 FSR2 steps onto
// the slot, walks its two bytes and steps back, W untouched; elsewhere each byte goes through
// PLUSW2. The result record names the slot.
void post_word_into_slot(pcodell_t *p);

// An aggregate behind FSR0 (kid 1) into the slot at an offset (kid 0). A stack in one bank
// moves FSR2L onto the slot and back; one that may span banks copies byte by byte through
// PLUSW2, FSR2 left where it is. The result record names the slot and the size.
void post_copy_fsr0_into_frame(pcodell_t *p);
