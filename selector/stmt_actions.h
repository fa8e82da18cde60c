// Post-order actions of the statement rules: function brackets, in-line assembly, pragmas, the
// initialization of a local aggregate, the empty statement and labels.
#pragma once

struct pcodell_t;

void post_function_begin(pcodell_t *p);
void post_function_end(pcodell_t *p);
void post_inline_assembly(pcodell_t *p);
void post_pragma(pcodell_t *p);
void post_initialize_frame_block(pcodell_t *p);  // kid 0: the object's frame slot
void post_empty(pcodell_t *p);
void post_label(pcodell_t *p);
void post_copy_kid0(pcodell_t *p);  // the operand's record stands for the node
