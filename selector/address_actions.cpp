#include "selector/address_actions.h"

#include "codegen/genvzk.h"
#include "frontend/symtbl.h"
#include "selector/action.h"
#include "selector/main_actions.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/state.h"

namespace {

// Only an addition makes an address plus a constant.
void s_check_add(const pcodell_t *p) {
  if (p->data.expr.cop != B_ADD) _assert("p->data.expr.cop == B_ADD", "genvzk-pointers", __LINE__);
}

// A truncating remainder: a sum below 0 keeps its sign. Without indexed operands a slot is
// any offset from FSR2, parameters below it.
int32_t s_slot(int32_t offset) { return vrc_extended_mode ? offset % FRAME_WINDOW : offset; }

int32_t s_aggregate_size(const pcodell_t *p) { return static_cast<int32_t>(p->data.expr.size); }

// Byte i of n read through the pointer register of kind src: the pointer moves on to the next
// byte, and stays on the last one.
loc_t s_read(act_t &a, int src, int i, int n) {
  const bool last = i == n - 1;
  if (src == ACC_FSR0) return reg(last ? INDF0sym : POSTINC0sym);
  last ? a.tblrd() : a.tblrd_postinc();
  return reg(TABLATsym);
}

}  // namespace

void post_address_leaf(pcodell_t *p) {
  attrib_t &r = own_attrib();
  r.sym = p->data.expr.var.sym;
  r.offset = 0;
  r.ilist = nullptr;
}

void post_frame_slot0(pcodell_t *) {
  attrib_t &r = own_attrib();
  r = kid_attrib(0);
  r.sym = nullptr;
  r.offset = s_slot(0);
}

void post_frame_leaf(pcodell_t *p) {
  const sym_t *local = p->data.expr.var.sym;
  if (vrc_extended_mode && !(local->data.var.offset >= 0))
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
  // A constant of a signed type steps back when negative, whichever way the program extended it.
  const pcodell_t *kn = addr_kid == 0 ? p->right : p->left;
  const bool is_signed = kn != nullptr && is_type_basic(kn->type) && kn->type->is_signed;
  const int32_t offset =
      addr.offset + (is_signed ? icnst_signed(k.ivalue, p->opcode == I_cop24 ? 24 : 16) : k.ivalue);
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

void act_pointer_value(pcodell_t *p, int n, bool banked) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  const loc_t d = mem(a.r());
  if (banked) a.banksel(d);
  a.inst(ivzk_LADDRL(x.sym, x.offset)).movwf(d);
  a.inst(ivzk_LADDRH(x.sym, x.offset)).movwf(d + 1);
  if (n == 3) a.inst(ivzk_LADDRU(x.sym, x.offset)).movwf(d + 2);
  a.done();
}

void act_frame_address(pcodell_t *p, bool banked) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  const loc_t d = mem(a.r());
  const int32_t k = x.offset;
  if (k >= 0 && k < 256) {
    a.emit(ovzkLoadStackSymAddress(k, d.sym, d.off, banked, a.line, a.file));
  } else {
    // A slot below the frame: the high byte of k is not 0, so the carry must reach FSR2H.
    const loc_t fsr2l = reg(FSR2Lsym);
    if (banked) a.banksel(d);
    a.movf(fsr2l, DEST_W).addlw(k & 0xFF).movwf(d);
    a.movlw((k >> 8) & 0xFF).addwfc(fsr2l + 1, DEST_W).movwf(d + 1);
  }
  a.done();
}

void act_load_through(pcodell_t *p, int n, int src, bool banked) {
  act_t a(p);
  a.join(a.x());
  const loc_t d = mem(a.r());
  const sym_t *pointer = src == ACC_FSR0 ? FSR0Lsym : TBLPTRLsym;
  const bool self = d.sym == pointer && d.off == 0 && (n == 2 || n == 3);
  if (n == 0) n = a.r().size;
  if (self) {
    // The low byte waits in W, a middle byte in the free byte above the software stack.
    if (banked) a.banksel(d);
    a.movf(s_read(a, src, 0, n), DEST_W);
    if (n == 3) a.movff(s_read(a, src, 1, n), reg(INDF1sym));
    a.movff(s_read(a, src, n - 1, n), d + (n - 1));
    if (n == 3) a.movff(reg(INDF1sym), d + 1);
    a.movwf(d);
  } else {
    for (int i = 0; i < n; ++i) a.movff(s_read(a, src, i, n), d + i);
  }
  a.done();
}

template void post_address_plus_const<0>(pcodell_t *);
template void post_address_plus_const<1>(pcodell_t *);
template void post_frame_plus_const<0>(pcodell_t *);
template void post_frame_plus_const<1>(pcodell_t *);
