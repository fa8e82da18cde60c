/*
 * Folds a member's offset into the kid's record where the place is known, or else emits code that
 * advances the pointer the kid loaded.
 */
#include "selector/member_actions.h"

#include "codegen/genvzk-16.h"
#include "codegen/genvzk-24.h"
#include "selector/action.h"

namespace {

// The member node is the rule's root, or the indirection's kid when the indirection is.
const pcodell_t *member_node(const pcodell_t *p) {
  // Relies on the member opcodes lying contiguously in this range; with another root, the member
  // node must be its left kid.
  return p->opcode >= I_MEMBERRAM8 && p->opcode <= I_MEMBERROM24 ? p : p->left;
}
int32_t member_offset(const pcodell_t *p) { return static_cast<int32_t>(member_node(p)->data.expr.member.offset); }

}  // namespace

void act_member_place(pcodell_t *p, bool aggregate) {
  attrib_t &r = own_attrib();
  r = kid_attrib(0);
  // Added after the copy, which overwrites the whole record: offset 4 and member offset 2 give 6.
  r.offset += member_offset(p);
  if (aggregate) r.size = static_cast<int32_t>(p->data.expr.size);
}

void act_member_pointer(pcodell_t *p, int ptr, int what) {
  act_t a(p);
  const int32_t k = member_offset(p);
  // The kid's code loads the pointer, so it must precede the bump.
  a.join(a.x());
  switch (ptr) {
    case ACC_FSR0: a.emit(ovzkBumpRamPointer(k, a.line, a.file)); break;
    case ACC_TBLPTR: a.emit(ovzkBumpNearRomPointer(k, a.line, a.file)); break;
    default: a.emit(ovzkBumpFarRomPointer(k, a.line, a.file)); break;
  }
  attrib_t &r = a.r();
  if (what == MEMBER_AGGREGATE) r.size = static_cast<int32_t>(p->data.expr.size);
  if (what == MEMBER_ADDRESS) {
    sym_t *low = ptr == ACC_FSR0 ? FSR0Lsym : TBLPTRLsym;
    // A destination that is the pointer itself already holds the advanced address; otherwise two
    // bytes are copied, three for a far one.
    if (r.sym != low)
      for (int i = 0; i < (ptr == ACC_TBLPTR_FAR ? 3 : 2); ++i) a.movff(reg(low) + i, mem(r) + i);
  }
  a.done();
}
