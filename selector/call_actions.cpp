#include "selector/call_actions.h"

#include <algorithm>

#include "codegen/genvzk-8.h"
#include "codegen/genvzk-call.h"
#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "selector/action.h"
#include "support/assert.h"
#include "support/state.h"
#include "target/kqinst.h"

namespace {

// The rule's own instructions, charged to the node.
ovzk_asm_t s_code(const act_t &a) { return ovzk_asm_t(a.line, a.file); }

// Copies n bytes of an operand to dst+doff, stepping the destination by dstep per byte
// (0 for POSTINC1). With `last_in_place` the last byte read through FSR0 or TBLPTR leaves the
// pointer on it.
void s_copy_bytes(ovzk_asm_t &c, int src, const attrib_t &x, int n, sym_t *dst, int doff, int dstep,
                  bool last_in_place) {
  for (int i = 0; i < n; ++i) {
    const int d = doff + i * dstep;
    const bool last = last_in_place && i == n - 1;
    switch (src) {
      case ARG_RAM:
        c.movff(ovzk_at(x.sym, x.offset + i), ovzk_at(dst, d));
        break;
      case ARG_SLOT:
        c.movsf((x.offset + i) & 0xFF, dst, d);
        break;
      case ARG_STKW: {
        const int32_t k = x.offset + i;
        if (k != 0) c.movlw(k & 0xFF);
        c.movff(ovzk_at(k == 0 ? INDF2sym : PLUSW2sym, 0), ovzk_at(dst, d));
        break;
      }
      case ARG_STK0:
        // FSR2 walks up and back, then steps home over the bytes between.
        c.movff(ovzk_at(n == 1 ? INDF2sym : i < n - 1 ? POSTINC2sym : POSTDEC2sym, 0), ovzk_at(dst, d));
        if (i == n - 1)
          for (int j = 2; j < n; ++j) c.movf(ovzk_at(POSTDEC2sym, 0), DEST_F);
        break;
      case ARG_FSR0:
        c.movff(ovzk_at(last ? INDF0sym : POSTINC0sym, 0), ovzk_at(dst, d));
        break;
      case ARG_TBLPTR:
        if (last)
          c.tblrd();
        else
          c.tblrd_postinc();
        c.movff(ovzk_at(TABLATsym, 0), ovzk_at(dst, d));
        break;
      case ARG_WREG:
        VRC_ASSERT(n == 1);
        c.movwf(ovzk_at(dst, d));
        break;
      default:
        VRC_ASSERT(0);
    }
  }
}

// Bytes 0 to w-1 of a general constant into dst+doff (stepping by dstep). An address has three
// bytes; a fourth is zero.
void s_constant_bytes(ovzk_asm_t &c, const attrib_t &g, int w, sym_t *dst, int doff, int dstep) {
  for (int i = 0; i < w; ++i) {
    if (g.GCNST.type == RELOC_CONST && i == 3)
      c.clrf(ovzk_at(dst, doff + i * dstep));
    else
      c.add(ovzkStoreLiteralF(dst, doff + i * dstep, 0, g.GCNST.type, ovzk_gconst_value(g.GCNST),
                              g.GCNST.offset, i, c.line, c.file));
  }
}

// Byte i of a plain number into dst+i: CLRF, SETF, or through W.
void s_number_bytes(ovzk_asm_t &c, uint32_t value, int w, sym_t *dst) {
  for (int i = 0; i < w; ++i)
    c.add(ovzkStoreLiteralF(dst, i, 0, INT_CONST, static_cast<int32_t>(value), 0, i, c.line, c.file));
}

// Where a 3- or 4-byte value is returned: the return area, or in the non-extended program the
// math accumulator, which lies in access RAM.
sym_t *s_wide_place(int w) {
#if VRC_NONEXTENDED
  return w == 3 ? AARGB2sym : AARGB3sym;
#else
  (void)w;
  return RETVALsym;
#endif
}

ocode_t *s_pop_temps(const act_t &a) { return tmp_in_int() ? nullptr : objPopTemps(a.line, a.file); }

// The transfer to the callee (kid 0's location), followed by the drop of n bytes.
ocode_t *s_transfer(int callee, const attrib_t &f, int n, const act_t &a) {
  if ((callee & CALLEE_PTR) == 0) return ovzk_call_direct(f.sym, f.offset, n, a.line, a.file);
  return ovzk_call_indirect(f.sym, f.offset, (callee & CALLEE_BANKED) ? 1 : 0, n, (callee & CALLEE_FAR) ? 1 : 0,
                            a.line, a.file);
}

// The call sequence: the callee's code, the save marker the pre-order action left, the room for
// an aggregate result of s bytes beyond the args argument bytes, the arguments, the transfer, the
// copy of s result bytes into dst+doff (when dst is given), the drop of the call block and the
// restore marker.
void s_call(act_t &a, int callee, int args, int s, sym_t *dst, int doff) {
  const int block = std::max(args, s);
  ocode_t *marker = a.r().ilist;
  a.join(a.x());
  a.emit(marker);
  if (s > args) a.emit(ovzkStackAlloc(s - args, a.line, a.file));
  a.join(a.y());
  if (dst == nullptr) {
    a.emit(s_transfer(callee, a.x(), block, a));
  } else {
    // Once the block is dropped an interrupt's context save may overwrite the result, so it is
    // copied out first; the restore marker leaves alone the temporaries written here.
    a.emit(s_transfer(callee, a.x(), 0, a));
    ovzk_asm_t c = s_code(a);
    for (int i = 0; i < s; ++i) c.movff(ovzk_at(POSTINC0sym, 0), ovzk_at(dst, doff + i));
    a.emit(c.head);
    a.emit(s_call_pop_argframe(block, a.line, a.file));
  }
  a.emit(s_pop_temps(a));
}

int s_arg_bytes(const pcodell_t *call) { return static_cast<int>(call->data.call.arg_size); }

sym_t *s_return_label(const pcodell_t *p) { return p->data.jmp.lbl; }

void s_branch_to_return(act_t &a) { a.emit(objBranchSymbol(s_return_label(a.p), a.line, a.file)); }

}  // namespace

// ---- Arguments --------------------------------------------------------------------------------

void post_args_end(pcodell_t *) { own_attrib() = attrib_t{}; }

void post_args_join(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y()).done();
}

template <int Src, int N, int W>
void post_arg(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  ovzk_asm_t c = s_code(a);
  s_copy_bytes(c, Src, a.y(), N, POSTINC1sym, 0, 0, true);
  for (int i = N; i < W; ++i) c.clrf(ovzk_at(POSTINC1sym, 0));
  a.emit(c.head).done();
}

void post_arg_const_leaf(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  const int byte = RIGHT_CHILD(p)->data.expr.cnst.value.word & 0xFF;
  a.emit(ovzkStoreLiteralF(POSTINC1sym, 0, 0, INT_CONST, byte, 0, 0, a.line, a.file)).done();
}

template <int W>
void post_arg_gcnst(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  ovzk_asm_t c = s_code(a);
  s_constant_bytes(c, a.y(), W, POSTINC1sym, 0, 0);
  a.emit(c.head).done();
}

// The high byte takes the carry of the low one whatever the stack's extent.
void post_arg_slot_address(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  const int32_t k = a.y().offset;
  ovzk_asm_t c = s_code(a);
  if (k == 0) {
    c.movff(ovzk_at(FSR2Lsym, 0), ovzk_at(POSTINC1sym, 0));
    c.movff(ovzk_at(FSR2Lsym, 1), ovzk_at(POSTINC1sym, 0));
  } else {
    c.movf(ovzk_at(FSR2Lsym, 0), DEST_W);
    c.addlw(k & 0xFF);
    c.movwf(ovzk_at(POSTINC1sym, 0));
    c.movlw((k >> 8) & 0xFF);
    c.addwfc(ovzk_at(FSR2Lsym, 1), DEST_W);
    c.movwf(ovzk_at(POSTINC1sym, 0));
  }
  a.emit(c.head).done();
}

void post_arg_block_ram(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  ovzk_asm_t c = s_code(a);
  s_copy_bytes(c, ARG_RAM, a.y(), a.y().size, POSTINC1sym, 0, 0, false);
  a.emit(c.head).done();
}

void post_arg_block_fsr0(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  ovzk_asm_t c = s_code(a);
  s_copy_bytes(c, ARG_FSR0, a.y(), static_cast<int>(p->value_size), POSTINC1sym, 0, 0, false);
  a.emit(c.head).done();
}

// A byte counter in W runs each loop over at most 256 bytes (a count of 0 runs 256 times), so a
// larger aggregate takes one loop per 256 bytes and pushes every byte the call drops.
void post_arg_block_tblptr(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).join(a.y());
  ovzk_asm_t c = s_code(a);
  for (long left = static_cast<uint32_t>(a.y().size); left > 0; left -= 256) {
    c.movlw(static_cast<int>(std::min(left, 256L) & 0xFF));
    c.tblrd_postinc();
    c.movff(ovzk_at(TABLATsym, 0), ovzk_at(POSTINC1sym, 0));
    c.decf(ovzk_at(WREGsym, 0), DEST_W);
    c.bnz(-4);
  }
  a.emit(c.head).done();
}

// ---- Calls ------------------------------------------------------------------------------------

template <int Callee, int Result>
void post_call(pcodell_t *p) {
  act_t a(p);
  const int args = s_arg_bytes(p);
  switch (Result) {
    case CALL_IN_PLACE:
      s_call(a, Callee, args, 0, nullptr, 0);
      break;
    case CALL_AGGREGATE:
      s_call(a, Callee, args, static_cast<int>(p->value_size), nullptr, 0);
      break;
    case CALL_INTO_DEST:
      s_call(a, Callee, args, a.r().size, a.r().sym, a.r().offset);
      break;
  }
  a.done();
}

// The node is the member; its kid is the call, whose sizes count.
template <int Callee>
void post_call_member(pcodell_t *p) {
  act_t a(p);
  const pcodell_t *call = LEFT_CHILD(p);
  const int s = static_cast<int>(call->value_size);
  attrib_t &r = a.r();
  sAllocTempStorage(&r, s);
  s_call(a, Callee, s_arg_bytes(call), s, r.sym, r.offset);
  r.offset += static_cast<int32_t>(p->data.expr.member.offset);
  a.done();
}

// ---- Results ----------------------------------------------------------------------------------

template <sym_t **Place>
void post_result_location(pcodell_t *) {
  attrib_t &r = own_attrib();
  r = kid_attrib(0);
  r.sym = *Place;
  r.offset = 0;
}

void post_result_member(pcodell_t *p) {
  attrib_t &r = own_attrib();
  r = kid_attrib(0);
  r.offset += static_cast<int32_t>(p->data.expr.member.offset);
}

template <sym_t **Place, int W>
void post_result_to_dest(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  a.emit(ovzkMovFFX(W, *Place, 0, a.r().sym, a.r().offset, a.line, a.file)).done();
}

template <int Src, int W>
void post_to_retval(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  ovzk_asm_t c = s_code(a);
  s_copy_bytes(c, Src, a.x(), W, RETVALsym, 0, 1, false);
  a.emit(c.head).done();
}

template <int W>
void post_gcnst_to_retval(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  ovzk_asm_t c = s_code(a);
  c.banksel(ovzk_at(RETVALsym, 0));
  s_constant_bytes(c, a.x(), W, RETVALsym, 0, 1);
  a.emit(c.head).done();
}

// ---- Returns ----------------------------------------------------------------------------------

void post_return(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  s_branch_to_return(a);
  a.done();
}

void post_return_prodl(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  a.inst(ivzk_opWF(INST_MOVF, PRODLsym, 0, DEST_W));
  s_branch_to_return(a);
  a.done();
}

void post_return_icnst(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  a.inst(ivzk_MOVLW(a.x().ivalue));
  s_branch_to_return(a);
  a.done();
}

template <int W>
void post_return_const(pcodell_t *p) {
  act_t a(p);
  const uint32_t value = LEFT_CHILD(p)->data.expr.cnst.value.word;
  ovzk_asm_t c = s_code(a);
  if (W == 2) {
    s_number_bytes(c, value & 0xFFFF, 2, PRODLsym);
  } else {
    if (!VRC_NONEXTENDED) c.banksel(ovzk_at(RETVALsym, 0));
    s_number_bytes(c, value, W, s_wide_place(W));
  }
  a.emit(c.head);
  s_branch_to_return(a);
  a.done();
}

template <int Src, int W>
void post_return_copy(pcodell_t *p) {
  act_t a(p);
  a.join(a.x());
  ovzk_asm_t c = s_code(a);
  s_copy_bytes(c, Src, a.x(), W, s_wide_place(W), 0, 1, false);
  a.emit(c.head);
  s_branch_to_return(a);
  a.done();
}

// The result goes into the call block, its last byte first, from the byte below the saved frame
// pointer (or FSR2 + S - 1 when the parameters are larger) down to the block's lowest byte; FSR0
// is left on that byte for the caller. Without indexed operands the block's top byte lies two
// bytes below FSR2, three where the saved frame pointer has its high byte too (a stack over
// several banks).
void post_return_aggregate(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  const int s = x.size;
  if (s != p->data.jmp.size) _assert("L_SIZE == p->data.jmp.size", "genvzk-call", __LINE__);
  a.join(x);
  ovzk_asm_t c = s_code(a);
  c.movff(ovzk_at(FSR2Lsym, 0), ovzk_at(FSR0Lsym, 0));
  c.movff(ovzk_at(FSR2Lsym, 1), ovzk_at(FSR0Lsym, 1));
#if VRC_NONEXTENDED
  for (int i = 0; i < (stack_multi_bank_flag ? 3 : 2); ++i) c.movf(ovzk_at(POSTDEC0sym, 0), DEST_W);
#else
  const int n = std::min(s, static_cast<int>(p->data.jmp.frame)) - 1;
  if (n < 0)
    c.subfsr(0, 1);
  else
    c.addfsr(0, n);
#endif
  for (int i = s - 1; i >= 1; --i) c.movff(ovzk_at(x.sym, x.offset + i), ovzk_at(POSTDEC0sym, 0));
  c.movff(ovzk_at(x.sym, x.offset), ovzk_at(INDF0sym, 0));
  a.emit(c.head);
  s_branch_to_return(a);
  a.done();
}

// ---- Instances bound in selector/bindings.h ---------------------------------------------------

template void post_arg<ARG_RAM, 1>(pcodell_t *);
template void post_arg<ARG_RAM, 2>(pcodell_t *);
template void post_arg<ARG_RAM, 3>(pcodell_t *);
template void post_arg<ARG_RAM, 4>(pcodell_t *);
template void post_arg<ARG_SLOT, 1>(pcodell_t *);
template void post_arg<ARG_SLOT, 2>(pcodell_t *);
template void post_arg<ARG_SLOT, 3>(pcodell_t *);
template void post_arg<ARG_SLOT, 1, 2>(pcodell_t *);
template void post_arg<ARG_FSR0, 1>(pcodell_t *);
template void post_arg<ARG_FSR0, 2>(pcodell_t *);
template void post_arg<ARG_FSR0, 3>(pcodell_t *);
template void post_arg<ARG_FSR0, 4>(pcodell_t *);
template void post_arg<ARG_TBLPTR, 1>(pcodell_t *);
template void post_arg<ARG_TBLPTR, 2>(pcodell_t *);
template void post_arg<ARG_TBLPTR, 3>(pcodell_t *);
template void post_arg<ARG_TBLPTR, 4>(pcodell_t *);
template void post_arg<ARG_WREG, 1>(pcodell_t *);
template void post_arg<ARG_WREG, 1, 2>(pcodell_t *);
template void post_arg<ARG_STKW, 1>(pcodell_t *);
template void post_arg<ARG_STKW, 2>(pcodell_t *);
template void post_arg<ARG_STKW, 3>(pcodell_t *);
template void post_arg<ARG_STKW, 1, 2>(pcodell_t *);
template void post_arg<ARG_STK0, 1>(pcodell_t *);
template void post_arg<ARG_STK0, 2>(pcodell_t *);
template void post_arg<ARG_STK0, 3>(pcodell_t *);
template void post_arg<ARG_STK0, 1, 2>(pcodell_t *);
template void post_arg_gcnst<1>(pcodell_t *);
template void post_arg_gcnst<2>(pcodell_t *);
template void post_arg_gcnst<3>(pcodell_t *);
template void post_arg_gcnst<4>(pcodell_t *);

#define VRC_CALL_INSTANCES(callee)                              \
  template void post_call<callee, CALL_IN_PLACE>(pcodell_t *);  \
  template void post_call<callee, CALL_AGGREGATE>(pcodell_t *); \
  template void post_call<callee, CALL_INTO_DEST>(pcodell_t *); \
  template void post_call_member<callee>(pcodell_t *);
VRC_CALL_INSTANCES(CALLEE_DIRECT)
VRC_CALL_INSTANCES(CALLEE_PTR16)
VRC_CALL_INSTANCES(CALLEE_PTR24)
VRC_CALL_INSTANCES(CALLEE_PTR16_BANKED)
VRC_CALL_INSTANCES(CALLEE_PTR24_BANKED)
#undef VRC_CALL_INSTANCES

template void post_result_location<&PRODLsym>(pcodell_t *);
template void post_result_location<&RETVALsym>(pcodell_t *);
template void post_result_location<&AARGB2sym>(pcodell_t *);
template void post_result_location<&AARGB3sym>(pcodell_t *);
template void post_return_copy<ARG_STK0, 4>(pcodell_t *);
template void post_result_to_dest<&PRODLsym, 2>(pcodell_t *);
template void post_result_to_dest<&RETVALsym, 3>(pcodell_t *);
template void post_result_to_dest<&RETVALsym, 4>(pcodell_t *);
template void post_to_retval<ARG_SLOT, 3>(pcodell_t *);
template void post_to_retval<ARG_SLOT, 4>(pcodell_t *);
template void post_to_retval<ARG_RAM, 3>(pcodell_t *);
template void post_to_retval<ARG_RAM, 4>(pcodell_t *);
template void post_to_retval<ARG_FSR0, 3>(pcodell_t *);
template void post_to_retval<ARG_FSR0, 4>(pcodell_t *);
template void post_to_retval<ARG_TBLPTR, 3>(pcodell_t *);
template void post_to_retval<ARG_TBLPTR, 4>(pcodell_t *);
template void post_gcnst_to_retval<3>(pcodell_t *);
template void post_gcnst_to_retval<4>(pcodell_t *);
template void post_return_const<2>(pcodell_t *);
template void post_return_const<3>(pcodell_t *);
template void post_return_const<4>(pcodell_t *);
