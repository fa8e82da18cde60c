#include "selector/compound_actions.h"

#include <cstdint>

#include "codegen/genvzk.h"
#include "selector/action.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

// The constants a form serves: 0xFF, 1, 0, one bit set, one bit clear.
enum : int { K_FF, K_1, K_0, K_BIT, K_HOLE };

struct form_t {
  int cop;   // B_ADD .. B_XOR, or -1 for subtraction
  int k;     // the constant the form serves
  int inst;  // the instruction on the byte, or -1 for none
};

// By form (CF_SET_BIT ..).
constexpr form_t kForms[] = {
    {B_OR, K_BIT, INST_BSF},   {B_OR, K_FF, INST_SETF},   {B_OR, K_0, -1},
    {B_ADD, K_1, INST_INCF},   {B_ADD, K_FF, INST_DECF},  {B_ADD, K_0, -1},
    {B_XOR, K_BIT, INST_BTG},  {B_XOR, K_FF, INST_COMF},  {B_XOR, K_0, -1},
    {B_AND, K_HOLE, INST_BCF}, {B_AND, K_0, INST_CLRF},   {B_AND, K_FF, -1},
    {-1, K_FF, INST_INCF},     {-1, K_1, INST_DECF},      {-1, K_0, -1},
};
static_assert(sizeof kForms / sizeof kForms[0] == CF_SUB_0 + 1, "one row per form");

// The operator first, then the constant (as a byte).
void check_form(const pcodell_t *p, const form_t &f, uint8_t c) {
  switch (f.cop) {
    case B_ADD: ACT_ASSERT(p->data.expr.cop == B_ADD, "p->data.expr.cop == B_ADD"); break;
    case B_AND: ACT_ASSERT(p->data.expr.cop == B_AND, "p->data.expr.cop == B_AND"); break;
    case B_OR: ACT_ASSERT(p->data.expr.cop == B_OR, "p->data.expr.cop == B_OR"); break;
    case B_XOR: ACT_ASSERT(p->data.expr.cop == B_XOR, "p->data.expr.cop == B_XOR"); break;
  }
  switch (f.k) {
    case K_FF: ACT_ASSERT(c == 0xff, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 0xff"); break;
    case K_1: ACT_ASSERT(c == 1, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 1"); break;
    case K_0: ACT_ASSERT(c == 0, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 0"); break;
    case K_BIT:
      ACT_ASSERT(log2(static_cast<uint32_t>(c)) >= 0,
                 "log2((unsigned char)RIGHT_CHILD(p)->data.expr.cnst.value.value.int8) >= 0");
      break;
    case K_HOLE:
      ACT_ASSERT(log2(static_cast<uint32_t>(static_cast<uint8_t>(~c))) >= 0,
                 "log2 ((unsigned char)~(unsigned char)RIGHT_CHILD(p)->data.expr.cnst.value.value.int8) >= 0");
      break;
  }
}

uint8_t constant(const pcodell_t *p) { return static_cast<uint8_t>(p->right->data.expr.cnst.value.int8); }

}  // namespace

void act_compound8(pcodell_t *p, int op, int dst, int src, int res) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  if (src == ACC_W)
    a.join(x).join(y);  // y's code leaves W for the combining instruction
  else
    a.join(y).join(x).load_w(src, y);  // x's code loads the pointer last
  const int d = res == CA_WREG_Z ? W : F;
  a.update(dst, x, [&](loc_t D) {
    if (op == CA_COP)
      a.cop(p->data.expr.cop, 0, D, d);
    else
      a.op(INST_SUBWF, D, d);
    if (res == CA_WREG_Z) a.movwf(D);
  });
  a.done();
  // The value at FSR2 itself needs no offset named.
  if ((res == CA_AT || res == CA_WREG_Z) && dst != ACC_STK0) name_in_place(a.r(), dst, x);
}

void act_compound8_const(pcodell_t *p, int form, int dst, int res) {
  const form_t &f = kForms[form];
  const uint8_t c = constant(p);
  check_form(p, f, c);
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  if (f.inst < 0) {
    // An identity: a byte wanted in TABLAT is still read there.
    if (res == CA_TABLAT) a.tblrd();
  } else {
    const bool whole = f.inst == INST_SETF || f.inst == INST_CLRF;
    a.update(dst, x, [&](loc_t D) {
      switch (f.inst) {
        case INST_BSF: a.bsf(D, log2(static_cast<uint32_t>(c))); break;
        case INST_BCF: a.bcf(D, log2(static_cast<uint32_t>(static_cast<uint8_t>(~c)))); break;
        case INST_BTG: a.btg(D, log2(static_cast<uint32_t>(c))); break;
        case INST_SETF: a.setf(D); break;
        case INST_CLRF: a.clrf(D); break;
        default: a.op(f.inst, D, F); break;
      }
    }, !whole);
  }
  a.done();
  if (res == CA_AT) name_in_place(a.r(), dst, x);
  if (res == CA_ICNST) a.r().ivalue = f.inst == INST_SETF ? 255 : 0;
}

void act_mask_slot(pcodell_t *p, int inst, int dst) {
  const uint8_t c = constant(p);
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  // Through PLUSW2 one MOVLW of the offset serves every bit.
  const loc_t d = dst == ACC_STKW ? a.stkw(x.offset) : slot(x);
  for (int i = 0; i < 8; ++i) {
    const bool set = (c >> i) & 1;
    if (inst == INST_BCF && !set) a.bcf(d, i);
    if (inst == INST_BSF && set) a.bsf(d, i);
  }
  a.done();
  a.r().offset = x.offset;
}
