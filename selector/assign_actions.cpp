#include "selector/assign_actions.h"

#include "codegen/genvzk.h"
#include "selector/address_actions.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

constexpr int W = DEST_W;

// Byte i of an n-byte value behind FSR0. A word is read up and back, so that FSR0 ends where
// it began; a wider value leaves FSR0 on its last byte.
loc_t s_fsr0_byte(int i, int n) {
  if (i < n - 1) return reg(POSTINC0sym);
  return reg(n == 2 ? POSTDEC0sym : INDF0sym);
}

// The table read of byte i of an n-byte value in program memory, by the same plan as FSR0.
void s_table_read(act_t &a, int i, int n) {
  if (i < n - 1)
    a.tblrd_postinc();
  else if (n == 2)
    a.tblrd_postdec();
  else
    a.tblrd();
}

// The table write after byte i of an n-byte store: a word up and back, so that TBLPTR ends
// where it began; a wider value leaves it past its last byte.
void s_table_write(act_t &a, int i, int n) {
  if (n == 1)
    a.tblwt();
  else if (n == 2 && i == 1)
    a.tblwt_postdec();
  else
    a.tblwt_postinc();
}

// Where byte i of an n-byte store goes. Through FSR0 a word goes up and back; a wider value
// leaves FSR0 past its last byte. Program memory is written through TABLAT.
loc_t s_store_byte(int dst, loc_t r, int i, int n) {
  switch (dst) {
    case ACC_FSR0:
      if (n == 1) return reg(INDF0sym);
      return reg(n == 2 && i == 1 ? POSTDEC0sym : POSTINC0sym);
    case ACC_TBLPTR: return reg(TABLATsym);
  }
  return r + i;
}

// The literal rules are offered for their own value only.
void s_check_literal(const pcodell_t *p, int n, int value) {
  const const_value_t &k = p->right->data.expr.cnst.value;
  if (n == 1) {
    const int v = static_cast<uint8_t>(k.int8);
    if (value == 0)
      ACT_ASSERT(v == 0, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 0");
    else
      ACT_ASSERT(v == 0xff, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 0xff");
    return;
  }
  const int v = static_cast<uint16_t>(k.int16);
  switch (value) {
    case 0: ACT_ASSERT(v == 0, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 == 0"); break;
    case 0x00ff:
      ACT_ASSERT(v == 0x00ff,
                 "(RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 & (unsigned short)0xffff) == 0x00ff");
      break;
    case 0xff00:
      ACT_ASSERT(v == 0xff00,
                 "(RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 & (unsigned short)0xffff) == 0xff00");
      break;
    case 0xffff:
      ACT_ASSERT(v == 0xffff,
                 "(RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 & (unsigned short)0xffff) == 0xffff");
      break;
    default: VRC_ASSERT(0);
  }
}


// Frame slots reached without indexed operands.
bool s_direct_slot(int acc) { return acc == ACC_STK0 || acc == ACC_STKW; }

// A value that already lies in its target: the value at FSR2 onto itself, a slot onto itself.
bool s_onto_itself(int src, const attrib_t &y, int dst, const attrib_t &x) {
  return src == dst && is_frame_slot(src) && (src == ACC_STK0 || y.offset == x.offset);
}

// n bytes of the value (kind src) into a target of kind dst, then zero bytes up to width, where
// either is a frame slot without indexed operands.
void s_assign_direct(act_t &a, int n, int width, int src, const attrib_t &y, int dst, const attrib_t &x) {
  if (src == ACC_IN_PLACE || s_onto_itself(src, y, dst, x)) return;
  const int given = src == ACC_W_ZE ? 1 : n;
  const int from = src == ACC_W_ZE ? ACC_W : src;
  for (int k = 0; k < width; ++k) {
    if (k < given) {
      a.move(from, y, dst, x, k, width, given);
      continue;
    }
    a.clrf(a.at(dst, x, k, width, false));
    a.written(dst, k, width);
  }
}

// Byte i of an n-byte constant into a frame slot without indexed operands: 0 and 0xFF without
// W, another byte through W (a slot at an offset then takes it from PRODL).
void s_const_into_slot(act_t &a, int kind, int dst, const attrib_t &x, int i, int n, int byte) {
  switch (kind) {
    case CST_W:
      a.emit(load_gconst_byte(a.y(), 0, a));
      a.move(ACC_W, x, dst, x, i, n);
      return;
    case CST_BYTES:
      store_gconst_byte(a, dst, x, a.y(), i, n);
      return;
    case CST_LITERAL_ZE:
      if (i > 0) break;
      a.movlw(byte);
      a.move(ACC_W, x, dst, x, i, n);
      return;
    case CST_LITERAL_ANY:
      if (byte == 0 || byte == 0xFF) break;
      a.movlw(byte);
      dst == ACC_STKW ? a.movwf_stk(x.offset + i, reg(PRODLsym)) : a.movwf(a.at(dst, x, i, n, false));
      a.written(dst, i, n);
      return;
  }
  const loc_t b = a.at(dst, x, i, n, false);
  byte == 0xFF ? a.setf(b) : a.clrf(b);
  a.written(dst, i, n);
}

}  // namespace

void act_assign(pcodell_t *p, int n, int width, int src, int dst, int at) {
  VRC_ASSERT(dst == ACC_RAM8 || dst == ACC_RAM16 || is_frame_slot(dst));
  const bool to_slot = dst == ACC_STK;
  // Zero bytes into a banked variable would need its bank; no rule widens into one.
  VRC_ASSERT(width == n || is_frame_slot(dst));
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t &y = a.y();
  a.join(x).join(y);
  const loc_t r = is_frame_slot(dst) ? slot(x) : mem(x);
  const loc_t v = is_frame_slot(src) ? slot(y) : mem(y);
  const bool direct = s_direct_slot(src) || s_direct_slot(dst);
  if (direct) s_assign_direct(a, n, width, src, y, dst, x);
  switch (direct ? ACC_IN_PLACE : src) {
    case ACC_IN_PLACE:
      break;
    case ACC_W:
    case ACC_W_ZE:
      if (dst == ACC_RAM16) a.banksel(r);  // serves both bytes
      a.movwf(r);
      if (src == ACC_W_ZE) a.clrf(r + 1);
      break;
    case ACC_RAM8:
    case ACC_RAM16:
      if (to_slot) {
        if (src == ACC_RAM16) a.banksel(v);
        for (int i = 0; i < n; ++i) a.movf(v + i, W).movwf(r + i);
      } else {
        a.emit(ovzkMovFFX(n, v.sym, v.off, r.sym, r.off, a.line, a.file));
      }
      break;
    case ACC_STK:
      if (!to_slot) {
        for (int i = 0; i < n; ++i) a.movsf(v + i, r + i);
      } else if (v.off != r.off) {  // x = x on a local: already there
        for (int i = 0; i < n; ++i) a.movss(v + i, r + i);
      }
      break;
    case ACC_FSR0:
      for (int i = 0; i < n; ++i) {
        const loc_t b = s_fsr0_byte(i, n);
        to_slot ? a.movf(b, W).movwf(r + i) : a.movff(b, r + i);
      }
      break;
    case ACC_TBLPTR:
      for (int i = 0; i < n; ++i) {
        s_table_read(a, i, n);
        to_slot ? a.movf(reg(TABLATsym), W).movwf(r + i) : a.movff(reg(TABLATsym), r + i);
      }
      break;
    default:
      VRC_ASSERT(0);
  }
  for (int i = n; i < width && !direct; ++i) a.clrf(r + i);
  a.done();

  if (at == AT_NONE) return;
  VRC_ASSERT(at == AT_TARGET || (src != ACC_W && src != ACC_W_ZE && src != ACC_IN_PLACE));
  const bool value = at == AT_VALUE;
  const loc_t where = value ? v : r;
  attrib_t &res = a.r();
  if (where.sym != nullptr) res.sym = where.sym;  // a frame slot is named by its offset alone
  res.offset = where.off;
}

void act_store_const(pcodell_t *p, int n, int kind, int dst, int value) {
  const bool literal = kind >= CST_LITERAL;
  const int word = literal ? static_cast<uint16_t>(p->right->data.expr.cnst.value.int16) : 0;
  if (kind == CST_LITERAL) s_check_literal(p, n, value);
  if (kind == CST_LITERAL_ZE)
    ACT_ASSERT((word & 0xff00) == 0,
               "(RIGHT_CHILD(p)->data.expr.cnst.value.value.int16 & (unsigned short)0xff00) == 0");
  VRC_ASSERT(kind != CST_W || n == 1);
  act_t a(p);
  const attrib_t &x = a.x();
  if (!literal) a.join(a.y());
  a.join(x);
  const loc_t r = is_frame_slot(dst) ? slot(x) : mem(x);
  const int banked = dst == ACC_RAM16;
  if (banked && kind != CST_W) a.banksel(r);  // serves every byte
  for (int i = 0; i < n; ++i) {
    const int byte = (kind == CST_LITERAL ? value : word) >> (8 * i) & 0xFF;
    if (s_direct_slot(dst)) {
      s_const_into_slot(a, kind, dst, x, i, n, byte);
      continue;
    }
    const loc_t b = s_store_byte(dst, r, i, n);
    switch (kind) {
      case CST_W:
        a.emit(load_gconst_byte(a.y(), 0, a));
        if (banked) a.banksel(r);
        a.movwf(b);
        break;
      case CST_BYTES: {
        const attrib_t &k = a.y();
        if (dst == ACC_STK)
          store_gconst_slot_byte(a, b, k, i);
        else
          a.emit(ovzkStoreLiteralF(b.sym, b.off, banked, k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, i,
                                   a.line, a.file));
        break;
      }
      case CST_BYTES_VIA_W: a.emit(load_gconst_byte(a.y(), i, a)).movwf(b); break;
      case CST_LITERAL: byte == 0 ? a.clrf(b) : a.setf(b); break;
      case CST_LITERAL_ZE: i == 0 ? a.movlw(byte).movwf(b) : a.clrf(b); break;
      case CST_LITERAL_ANY:
        if (byte == 0)
          a.clrf(b);
        else if (byte == 0xFF)
          a.setf(b);
        else
          a.movlw(byte).movwf(b);
        break;
      default: VRC_ASSERT(0);
    }
    if (dst == ACC_TBLPTR) s_table_write(a, i, n);
  }
  a.done();

  attrib_t &res = a.r();
  if (kind == CST_LITERAL) res.ivalue = value;
  if (kind == CST_LITERAL_ANY) res.offset = r.off;
  if (kind == CST_BYTES || kind == CST_BYTES_VIA_W) res.GCNST = a.y().GCNST;
}

void act_assign_aggregate(pcodell_t *p, int src, int dst, int at) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t &y = a.y();
  const bool through = dst == ACC_FSR0 || dst == ACC_TBLPTR;
  const int n = src == ACC_IN_PLACE ? static_cast<int>(LEFT_CHILD(p)->value_size) : y.size;
  if (through)
    a.join(y).join(x);
  else
    a.join(x).join(y);
  const bool to_slot = dst == ACC_STK;
  // Through a pointer every byte goes to the same register.
  const loc_t r = is_frame_slot(dst) ? slot(x) : through ? reg(dst == ACC_FSR0 ? POSTINC0sym : TABLATsym) : mem(x);
  const loc_t v = is_frame_slot(src) ? slot(y) : mem(y);
  if (to_slot && src == ACC_RAM16) a.banksel(v);  // before the loop, whatever n is
  // In place, or a local copied onto itself: already there.
  const bool there = src == ACC_IN_PLACE || s_onto_itself(src, y, dst, x);
  const bool direct = s_direct_slot(src) || s_direct_slot(dst);
  // From program memory TBLPTR walks forward over every size.
  for (int i = 0; i < n && !there && direct; ++i)
    src == ACC_TBLPTR && dst == ACC_STKW ? a.rom_into_stkw(x, i) : a.move(src, y, dst, x, i, n);
  for (int i = 0; i < n && !there && !direct; ++i) {
    const loc_t d = through ? r : r + i;
    switch (src) {
      case ACC_RAM8:
      case ACC_RAM16:
        to_slot ? a.movf(v + i, W).movwf(d) : a.movff(v + i, d);
        break;
      case ACC_STK: to_slot ? a.movss(v + i, d) : a.movsf(v + i, d); break;
      case ACC_FSR0: a.movf(reg(POSTINC0sym), W).movwf(d); break;
      case ACC_TBLPTR: a.tblrd_postinc().movf(reg(TABLATsym), W).movwf(d); break;
      default: VRC_ASSERT(0);
    }
    if (dst == ACC_TBLPTR) a.tblwt_postinc();
  }
  a.done();

  attrib_t &res = a.r();
  res.size = n;
  if (src == ACC_IN_PLACE) {
    res.sym = x.sym;
    res.offset = x.offset;
  } else if (at == AT_TARGET) {
    res.offset = r.off;
  } else {
    if (v.sym != nullptr) res.sym = v.sym;  // a frame slot is named by its offset alone
    res.offset = v.off;
  }
}

void act_store_rom(pcodell_t *p, int n, int src, int at) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t &y = a.y();
  if (src == ACC_TABLAT_NEAR || src == ACC_TABLAT_FAR) {
    VRC_ASSERT(n == 1 && at == AT_NONE);
    // Through W, which leaves the byte in TABLAT alone.
    a.join(x).join(y);
    a.inst(ivzk_LADDRL(x.sym, x.offset)).movwf(reg(TBLPTRLsym));
    a.inst(ivzk_LADDRH(x.sym, x.offset)).movwf(reg(TBLPTRLsym) + 1);
    if (src == ACC_TABLAT_FAR) a.inst(ivzk_LADDRU(x.sym, x.offset)).movwf(reg(TBLPTRLsym) + 2);
    a.tblwt().done();
    return;
  }
  a.join(y).join(x);  // the target's code loads TBLPTR
  const bool from_slot = src == ACC_STK;
  const loc_t v = is_frame_slot(src) ? slot(y) : mem(y);
  const loc_t t = reg(TABLATsym);
  if (s_direct_slot(src)) a.move(n, src, y, ACC_TBLPTR, x);
  for (int i = 0; i < n && !s_direct_slot(src); ++i) {
    from_slot ? a.movsf(v + i, t) : a.movff(v + i, t);
    // From a slot, a wider value's last byte leaves TBLPTR on it.
    if (from_slot && n > 2 && i == n - 1)
      a.tblwt();
    else
      s_table_write(a, i, n);
  }
  a.done();
  if (at == AT_NONE) return;
  attrib_t &res = a.r();
  if (v.sym != nullptr) res.sym = v.sym;  // a frame slot is named by its offset alone
  res.offset = v.off;
}

void act_store_fsr0(pcodell_t *p, int n, int src, int at) {
  act_t a(p);
  const attrib_t &y = a.y();
  a.join(y).join(a.x());
  const bool from_slot = src == ACC_STK;
  const loc_t v = from_slot ? slot(y) : mem(y);
  if (s_direct_slot(src)) a.move(n, src, y, ACC_FSR0, a.x());
  for (int i = 0; i < n && !s_direct_slot(src); ++i) {
    // From a slot the last byte goes through INDF0, so FSR0 ends on it.
    if (from_slot)
      a.movsf(v + i, s_fsr0_byte(i, n));
    else
      a.movff(v + i, s_store_byte(ACC_FSR0, v, i, n));
  }
  a.done();
  if (at == AT_NONE) return;
  attrib_t &res = a.r();
  if (!is_frame_slot(src)) res.sym = y.sym;
  res.offset = y.offset;
}

void act_store_w_fsr0(pcodell_t *p, int src, bool held) {
  act_t a(p);
  const attrib_t &x = a.x();
  if (held) {
    a.join(x).join(a.y());
    a.emit(ovzkMovFFX(2, x.sym, x.offset, FSR0Lsym, 0, a.line, a.file));
  } else {
    // The pointer's code may use W: the value waits on the software stack.
    a.join(a.y()).push_w().join(x).pop_w();
  }
  if (src == ACC_W_ZE)
    a.movwf(reg(POSTINC0sym)).clrf(reg(POSTDEC0sym));
  else
    a.movwf(reg(INDF0sym));
  a.done();
}

void act_member_fsr0(pcodell_t *p, int kind, int ptr) {
  if (kind == MBR_ZERO) s_check_literal(p, 2, 0);
  const pcodell_t *member = kind == MBR_LOAD_W ? p->left : p->left->left;
  const long m = member->data.expr.member.offset & 0xFFFF;
  const int n = kind == MBR_ZERO || kind == MBR_WORD ? 2 : 1;
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  if (kind == MBR_WORD || kind == MBR_BYTE) a.join(a.y());
  if (ptr == ACC_STK) {
    a.movsf(slot(x), reg(FSR0Lsym)).movsf(slot(x) + 1, reg(FSR0Hsym));
  } else if (s_direct_slot(ptr)) {
    a.move(2, ptr, x, ACC_RAM8, register_record(FSR0Lsym));
  } else {
    a.emit(ovzkMovFFX(2, x.sym, x.offset, FSR0Lsym, 0, a.line, a.file));
  }
  // PLUSW0 adds W as a signed byte: a member reaching past offset 127 is stepped to by
  // moving FSR0 itself, which no later code expects unchanged.
  long off = m;
  if (m + n - 1 > 127) {
    a.movlw(m & 0xFF).op(INST_ADDWF, reg(FSR0Lsym), DEST_F);
    a.movlw(m >> 8 & 0xFF).addwfc(reg(FSR0Hsym), DEST_F);
    off = 0;
  }
  const loc_t v = kind == MBR_WORD || kind == MBR_BYTE ? mem(a.y()) : loc_t{};
  for (int i = 0; i < n; ++i) {
    loc_t b = s_store_byte(ACC_FSR0, v, i, n);
    if (off != 0) {
      a.movlw(off + i);
      b = reg(PLUSW0sym);
    }
    switch (kind) {
      case MBR_ZERO: a.clrf(b); break;
      case MBR_WORD:
      case MBR_BYTE: a.movff(v + i, b); break;
      case MBR_LOAD_W: a.movf(b, W); break;
      default: VRC_ASSERT(0);
    }
  }
  a.done();
}

void act_load_tblptr(pcodell_t *p, int n, bool banked) { act_load_through(p, n, ACC_TBLPTR, banked); }
