#include "selector/preorder.h"

#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/olayer.h"
#include "frontend/symtbl.h"
#include "selector/attrib.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

sym_t *s_fresh_label(const pcodell_t *p) { return sym_temp_label(p->line, p->file); }

void s_copy_dest(attrib_t &to, const attrib_t &from) {
  to.sym = from.sym;
  to.offset = from.offset;
}

void s_temp(attrib_t &a, long n) {
  sAllocTempStorage(&a, static_cast<int>(n));
  a.size = static_cast<int32_t>(n);
}

void s_set_logic(attrib_t &a, sym_t *true_lbl, sym_t *false_lbl, unsigned sense) {
  a.LOGIC.true_lbl = true_lbl;
  a.LOGIC.false_lbl = false_lbl;
  a.sense = sense;
}

}  // namespace

// ---- Pre-order --------------------------------------------------------------------------------

void pre_dest_to_kid0(pcodell_t *) { s_copy_dest(kid_attrib(0), own_attrib()); }

void pre_dest_size_to_kid0(pcodell_t *) {
  s_copy_dest(kid_attrib(0), own_attrib());
  kid_attrib(0).size = own_attrib().size;
}

// A frame slot is addressed by its offset alone.
void pre_slot_to_kid0(pcodell_t *) { kid_attrib(0).offset = own_attrib().offset; }

// The temporary keeps its full width even when the value is narrower in use.
template <int N>
void pre_temp_to_kid0(pcodell_t *) {
  sAllocTempStorage(&kid_attrib(0), N);
}
template void pre_temp_to_kid0<1>(pcodell_t *);
template void pre_temp_to_kid0<2>(pcodell_t *);
template void pre_temp_to_kid0<3>(pcodell_t *);
template void pre_temp_to_kid0<4>(pcodell_t *);

void pre_ret_temp_to_kid0(pcodell_t *p) { s_temp(kid_attrib(0), p->data.jmp.size); }

void pre_fsr0_to_kid0(pcodell_t *) {
  kid_attrib(0).sym = FSR0Lsym;
  kid_attrib(0).offset = 0;
}

void pre_tblptr_to_kid0(pcodell_t *) {
  kid_attrib(0).sym = TBLPTRLsym;
  kid_attrib(0).offset = 0;
}

// A negation has no code of its own: the operand branches to the other target.
void pre_logic_not(pcodell_t *) {
  const attrib_t &own = own_attrib();
  if (own.LOGIC.true_lbl == nullptr) _assert("LOGIC.true_lbl", "genvzk-branch", __LINE__);
  if (own.LOGIC.false_lbl == nullptr) _assert("LOGIC.false_lbl", "genvzk-branch", __LINE__);
  s_set_logic(kid_attrib(0), own.LOGIC.false_lbl, own.LOGIC.true_lbl, !own.sense);
}

// The value's post-order action places both labels; the true label is made first.
void pre_logic_value(pcodell_t *p) {
  sym_t *true_lbl = s_fresh_label(p);
  s_set_logic(kid_attrib(0), true_lbl, s_fresh_label(p), 0);
}

void pre_logic_if(pcodell_t *p) { s_set_logic(kid_attrib(0), p->data.jmp.lbl, s_fresh_label(p), 0); }

void pre_logic_pass(pcodell_t *) {
  const attrib_t &own = own_attrib();
  s_set_logic(kid_attrib(0), own.LOGIC.true_lbl, own.LOGIC.false_lbl, own.sense);
}

// The left operand of && falls through into the right one when it holds.
void pre_logic_and(pcodell_t *p) {
  sym_t *false_lbl = own_attrib().LOGIC.false_lbl;
  s_set_logic(kid_attrib(0), s_fresh_label(p), false_lbl, 1);
}

// The left operand of || falls through into the right one when it fails.
void pre_logic_or(pcodell_t *p) { s_set_logic(kid_attrib(0), own_attrib().LOGIC.true_lbl, s_fresh_label(p), 0); }

// An interrupt function has temporaries of its own, which no call can overwrite.
void pre_call(pcodell_t *p) { own_attrib().ilist = tmp_in_int() ? nullptr : objPushTemps(p->line, p->file); }

// ---- In-order ---------------------------------------------------------------------------------

void in_store_to_kid1(pcodell_t *) { s_copy_dest(kid_attrib(1), kid_attrib(0)); }

void in_store_slot_to_kid1(pcodell_t *) { kid_attrib(1).offset = kid_attrib(0).offset; }

void in_store_aggregate_to_kid1(pcodell_t *p) {
  s_copy_dest(kid_attrib(1), kid_attrib(0));
  kid_attrib(1).size = static_cast<int32_t>(LEFT_CHILD(p)->value_size);
}

void in_ind_temp_to_kid1(pcodell_t *p) { s_temp(kid_attrib(1), LEFT_CHILD(p)->value_size); }

void in_kid0_size_temp_to_kid1(pcodell_t *) { s_temp(kid_attrib(1), kid_attrib(0).size); }

void in_arg_temp_to_kid1(pcodell_t *p) { s_temp(kid_attrib(1), p->value_size); }

void in_dest_to_kid1(pcodell_t *) { s_copy_dest(kid_attrib(1), own_attrib()); }

void in_dest_size_to_kid1(pcodell_t *) {
  s_copy_dest(kid_attrib(1), own_attrib());
  kid_attrib(1).size = own_attrib().size;
}

// After the constant operand is reduced, so that the records of its own derivation, which take
// this slot meanwhile, cannot overwrite the destination.
void in_slot_to_kid1(pcodell_t *) { kid_attrib(1).offset = own_attrib().offset; }

// Kid 1 of these rules is the label leaf, which pushes nothing above its record.
void in_dest_to_kid2(pcodell_t *) { s_copy_dest(kid_attrib(2), own_attrib()); }

void in_dest_size_to_kid2(pcodell_t *) {
  s_copy_dest(kid_attrib(2), own_attrib());
  kid_attrib(2).size = own_attrib().size;
}

namespace {

void s_second_operand(pcodell_t *p, sym_t *between) {
  attrib_t &own = own_attrib();
  own.ilist = objAppend(kid_attrib(0).ilist, objLabel(between, p->line, p->file));
  s_set_logic(kid_attrib(1), own.LOGIC.true_lbl, own.LOGIC.false_lbl, own.sense);
}

}  // namespace

void in_logic_and(pcodell_t *p) { s_second_operand(p, kid_attrib(0).LOGIC.true_lbl); }

void in_logic_or(pcodell_t *p) { s_second_operand(p, kid_attrib(0).LOGIC.false_lbl); }
