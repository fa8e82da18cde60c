#include "selector/stmt_actions.h"

#include "codegen/genvzk.h"
#include "codegen/olayer.h"
#include "selector/attrib.h"
#include "support/mode.h"
#include "translate/pcodell.h"

void post_function_begin(pcodell_t *p) {
  own_attrib().ilist = objBeginFunct(p->data.funct.sym, p->line, p->file);
}

void post_function_end(pcodell_t *p) { own_attrib().ilist = objEndFunct(p->data.funct.sym, p->line, p->file); }

void post_inline_assembly(pcodell_t *p) { own_attrib().ilist = objInlineAssembly(p->data.inline_asm.items); }

void post_pragma(pcodell_t *) { obj_pragma(); }

// Without indexed operands the bytes go through INDF2/PLUSW2, or FSR0 for several.
void post_initialize_frame_block(pcodell_t *p) {
  const attrib_t &slot = kid_attrib(0);
  auto *initialize = vrc_extended_mode ? ovzk_initialize_stack_block_idx : ovzk_initialize_stack_block;
  // The slot's own list goes first, with the initializing code appended after it.
  own_attrib().ilist = objAppend(slot.ilist, initialize(slot.offset, p->data.initx.idata, p->line, p->file));
}

void post_empty(pcodell_t *) { own_attrib().ilist = nullptr; }

void post_label(pcodell_t *p) { own_attrib().ilist = objLabel(p->data.label.sym, p->line, p->file); }

// The whole record is taken over, not just the instruction list, so location fields set by the
// operand remain available to the parent.
void post_copy_kid0(pcodell_t *) { own_attrib() = kid_attrib(0); }
