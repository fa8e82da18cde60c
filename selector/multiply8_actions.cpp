#include "selector/multiply8_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "support/assert.h"
#include "translate/pcodell.h"

namespace {

// A mask that clears the bits the rotations of W would carry round, then up to three rotations
// (INST_RLNCF, INST_RRNCF or INST_SWAPF, 0 ending the row); row k shifts by k bits.
struct mask_rotate_t {
  int mask;
  int rot[3];
};

// Left by k: a product by 2^k.
constexpr mask_rotate_t kShiftLeft[8] = {
    {0xFF, {}},
    {0x7F, {INST_RLNCF}},
    {0x3F, {INST_RLNCF, INST_RLNCF}},
    {0x1F, {INST_RLNCF, INST_RLNCF, INST_RLNCF}},
    {0x0F, {INST_SWAPF}},
    {0x07, {INST_SWAPF, INST_RLNCF}},
    {0x03, {INST_RRNCF, INST_RRNCF}},
    {0x01, {INST_RRNCF}},
};

// Right by k, zeros coming in at the top: an unsigned quotient by 2^k.
constexpr mask_rotate_t kShiftRight[8] = {
    {0xFF, {}},
    {0xFE, {INST_RRNCF}},
    {0xFC, {INST_RRNCF, INST_RRNCF}},
    {0xF8, {INST_RRNCF, INST_RRNCF, INST_RRNCF}},
    {0xF0, {INST_SWAPF}},
    {0xE0, {INST_SWAPF, INST_RRNCF}},
    {0xC0, {INST_RLNCF, INST_RLNCF}},
    {0x80, {INST_RLNCF}},
};

void s_mask_rotate(act_t &a, const mask_rotate_t &row) {
  const loc_t w = reg(WREGsym);
  a.andlw(row.mask);
  for (int t : row.rot)
    if (t != 0) a.op(t, w, DEST_F);
}

}  // namespace

void act_mul8_product(pcodell_t *p, int m, bool w_first) {
  act_t a(p);
  attrib_t mo = w_first ? a.y() : a.x();
  a.join_then_w(m, mo, w_first ? a.x() : a.y());
  if (m == ACC_ICNST)
    a.mullw(static_cast<uint8_t>(mo.ivalue));
  else
    a.fetch(m, mo).mulwf(act_t::byte_of(m, mo));
  a.done();
}

void act_mul8_identity(pcodell_t *p, unsigned words) {
  act_t a(p);
  const attrib_t &x = a.x();
  attrib_t &r = a.r();
  if (words & WORD_SYM) r.sym = x.sym;
  if (words & WORD_OFFSET) r.offset = x.offset;
  a.join(x).done();
}

// With r = x (s = s * -1) the copy moves a byte onto itself, which changes nothing.
void act_mul8_negate(pcodell_t *p, int dst) {
  act_t a(p);
  const loc_t r = mem(a.r());
  a.join(a.x()).movff(mem(a.x()), r);
  if (dst == ACC_RAM16) a.banksel(r);
  a.negf(r).done();
}

void act_mul8_pow2(pcodell_t *p, int k, bool negated) {
  act_t a(p);
  a.join(a.x());
  s_mask_rotate(a, kShiftLeft[k]);
  if (negated) a.negf(reg(WREGsym));
  a.done();
}

void act_mul8_add(pcodell_t *p, int c, bool right) {
  static const char *const kCheck[2][3] = {
      {"LEFT_CHILD(p)->data.expr.cnst.value.value.int8 == 0", "LEFT_CHILD(p)->data.expr.cnst.value.value.int8 == 2",
       "LEFT_CHILD(p)->data.expr.cnst.value.value.int8 == 4"},
      {"RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 0", "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 2",
       "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 4"},
  };
  const int v = static_cast<uint8_t>((right ? p->right : p->left)->data.expr.cnst.value.int8);
  ACT_ASSERT(v == c, kCheck[right][c / 2]);
  act_t a(p);
  const loc_t w = reg(WREGsym);
  a.join(a.x());
  if (c == 0) a.clrf(w);
  for (int i = 0; i < c / 2; ++i) a.op(INST_ADDWF, w, DEST_W);
  a.done();
}

void post_div8_negate(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).negf(reg(WREGsym)).done();
}

void act_div8_pow2(pcodell_t *p, int k) {
  act_t a(p);
  a.join(a.x());
  s_mask_rotate(a, kShiftRight[k]);
  a.done();
}

void post_mod8_zero(pcodell_t *p) {
  act_t a(p);
  a.r().ivalue = 0;
  a.join(a.x()).done();
}

int mod8_pow2_mask(int c) { return 0xFF >> (8 - log2(static_cast<uint32_t>(static_cast<uint8_t>(c)))); }

void post_mod8_pow2(pcodell_t *p) {
  act_t a(p);
  a.join(a.x()).andlw(mod8_pow2_mask(p->right->data.expr.cnst.value.int8)).done();
}
