#include "selector/address_actions.h"

#include "frontend/symtbl.h"
#include "selector/action.h"
#include "support/assert.h"

namespace {

// Only an addition makes an address plus a constant.
void s_check_add(const pcodell_t *p) {
  if (p->data.expr.cop != B_ADD) _assert("p->data.expr.cop == B_ADD", "genvzk-pointers", __LINE__);
}

// A truncating remainder: a sum below 0 keeps its sign.
int32_t s_slot(int32_t offset) { return offset % FRAME_WINDOW; }

int32_t s_aggregate_size(const pcodell_t *p) { return static_cast<int32_t>(p->data.expr.size); }

}  // namespace

void post_address_leaf(pcodell_t *p) {
  attrib_t &r = own_attrib();
  r.sym = p->data.expr.var.sym;
  r.offset = 0;
  r.ilist = nullptr;
}

void post_frame_leaf(pcodell_t *p) {
  const sym_t *local = p->data.expr.var.sym;
  if (!(local->data.var.offset >= 0))
    _assert("p->data.expr.var.sym->data.var.offset >= 0", "genvzk-pointers", __LINE__);
  attrib_t &r = own_attrib();
  r.sym = nullptr;
  r.offset = s_slot(local->data.var.offset);
  r.ilist = nullptr;
}

// An address (frame: a frame slot) plus a constant. The constant's list comes first, whichever
// side of the operator it stands on; for a frame slot only the offset is set, within the window.
void s_plus_const(pcodell_t *p, int addr_kid, bool frame) {
  s_check_add(p);
  act_t a(p);
  const attrib_t &addr = kid_attrib(addr_kid), &k = kid_attrib(1 - addr_kid);
  a.join(k).join(addr);
  const int32_t offset = addr.offset + k.ivalue;
  if (frame) {
    a.r().offset = s_slot(offset);
  } else {
    a.r().sym = addr.sym;
    a.r().offset = offset;
  }
  a.done();
}

template <int AddrKid>
void post_address_plus_const(pcodell_t *p) {
  s_plus_const(p, AddrKid, false);
}

template <int AddrKid>
void post_frame_plus_const(pcodell_t *p) {
  s_plus_const(p, AddrKid, true);
}

void post_address_gcnst(pcodell_t *p) {
  act_t a(p);
  const attrib_t &addr = a.x();
  a.join(addr);
  a.r().GCNST.type = RELOC_CONST;
  a.r().GCNST.sym = addr.sym;
  a.r().GCNST.offset = addr.offset;
  a.done();
}

void post_ind_known_aggregate(pcodell_t *p) {
  own_attrib() = kid_attrib(0);
  own_attrib().size = s_aggregate_size(p);
}

void post_ind_pointer(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  a.done();
}

void post_ind_pointer_aggregate(pcodell_t *p) {
  post_ind_pointer(p);
  own_attrib().size = s_aggregate_size(p);
}

template void post_address_plus_const<0>(pcodell_t *);
template void post_address_plus_const<1>(pcodell_t *);
template void post_frame_plus_const<0>(pcodell_t *);
template void post_frame_plus_const<1>(pcodell_t *);
