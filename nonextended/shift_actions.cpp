#include "nonextended/shift_actions.h"

#include <cstdint>

#include "codegen/genvzk-16.h"
#include "codegen/genvzk-8.h"
#include "codegen/genvzk.h"
#include "selector/action.h"
#include "selector/shift8_actions.h"

namespace {

constexpr int W = DEST_W;
constexpr int F = DEST_F;

loc_t w_reg() { return reg(WREGsym); }
loc_t prodl() { return reg(PRODLsym); }
act_t &clear_carry(act_t &a) { return a.bcf(reg(STATUSsym), 0); }

uint8_t constant(const pcodell_t *p) { return static_cast<uint8_t>(p->right->data.expr.cnst.value.int8); }

// A counted loop: what `body` emits (its counter step last), closed by a BNZ back to its first
// word.
template <typename Body>
void loop_back(act_t &a, Body body) {
  act_t b(a.p);
  body(b);
  const long words = ovzk_asm_t::ovzk_words(b.list);
  a.emit(b.list);
  a.bnz_ahead(-words);
}

// A loop counted down in `counter`, the bits shifted in `body`, skipped whole when the
// Z flag says the count is 0; `setup` runs once before the first pass.
template <typename Setup, typename Body>
void counted(act_t &a, loc_t counter, int d, Setup setup, Body body) {
  skip(a, &act_t::bz_ahead, [&](act_t &s) {
    setup(s);
    loop_back(s, [&](act_t &b) {
      body(b);
      b.op(INST_DECF, counter, d);
    });
  });
}
constexpr auto no_setup = [](act_t &) {};

}  // namespace

void act_shift8_w_by_slot(pcodell_t *p, int dir, int cnt) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  a.join(y).join(x);
  if (cnt == ACC_STK0) {
    // The count is tested in place and counted down in a copy; the value turns in W.
    const loc_t k = reg(INDF2sym);
    a.movf(k, F);
    counted(a, prodl(), F, [&](act_t &s) { s.movff(k, prodl()); },
            [&](act_t &b) {
              if (dir == SH_LEFT)
                b.op(INST_RLNCF, w_reg(), F).andlw(0xFE);
              else
                b.op(INST_RRCF, w_reg(), F).andlw(0x7F);
            });
  } else {
    // W carries the slot's offset and then the count: the value waits in PRODL.
    a.movwf(prodl());
    a.movf(a.stkw(y.offset), W);
    counted(a, w_reg(), F, no_setup, [&](act_t &b) {
      clear_carry(b).op(dir == SH_LEFT ? INST_RLCF : INST_RRCF, prodl(), F);
    });
    a.movf(prodl(), W);
  }
  a.done();
}

void act_shift8_slot_const(pcodell_t *p, int dir, int n) {
  const unsigned c = constant(p);
  if (n == 2) ACT_ASSERT(c == 2, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 2");
  if (n == 3) ACT_ASSERT(c == 3, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 3");
  if (n == 4) ACT_ASSERT(c == 4, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8 == 4");
  act_t a(p);
  const attrib_t &x = a.x();
  const int o = x.offset & 0xFF;
  const loc_t plusw2 = reg(PLUSW2sym);
  a.join(x).movlw(o);
  switch (n) {
    case 2:
      a.movf(plusw2, W).mullw(4).movlw(o).movff(prodl(), plusw2);
      break;
    case 3:
      // Rotated right by 3 in the slot, the bits come round at the top are cleared.
      a.op(INST_SWAPF, plusw2, F).op(INST_RLNCF, plusw2, F);
      for (int b = 7; b >= 5; --b) a.bcf(plusw2, b);
      break;
    case 4:
      a.op(INST_SWAPF, plusw2, W).andlw(0x0F).movwf(prodl()).movlw(o).movff(prodl(), plusw2);
      break;
    default:
      // The routine may use W: the byte is shifted in PRODL.
      a.movff(plusw2, prodl());
      a.emit((dir == SH_LEFT ? ovzkSHL8InPlaceByConst : ovzkSHR8InPlaceByConst)(PRODLsym, 0, 0, c, a.line, a.file));
      a.movlw(o).movff(prodl(), plusw2);
      break;
  }
  a.done();
  a.r().offset = x.offset;
}

void post_com8_slot(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).emit(ovzkComplementStack8(x.offset & 0xFF, a.line, a.file)).done();
}

template <int Dst>
void post_com16_slot(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t &r = a.r();
  a.join(x);
  if (Dst == ACC_RAM16) a.banksel(mem(r));
  a.emit(ovzkComplementStack16(x.offset & 0xFF, r.sym, r.offset, Dst == ACC_RAM16, a.line, a.file)).done();
}
template void post_com16_slot<ACC_RAM8>(pcodell_t *);
template void post_com16_slot<ACC_RAM16>(pcodell_t *);

void post_shl16_icnst_loop(pcodell_t *p) {
  act_t a(p);
  const attrib_t &k = a.y();
  const loc_t d = mem(a.r());
  // The kid has computed the value into the destination.
  a.join(a.x()).join(k);
  // A count of 0 would run the loop 256 times: the value stays as it is.
  const int n = static_cast<int>(k.ivalue) & 0xFF;
  if (n != 0) {
    a.movlw(n);
    loop_back(a, [&](act_t &b) { clear_carry(b).rlcf(d, F).rlcf(d + 1, F).op(INST_DECF, w_reg(), W); });
  }
  a.done();
}

template <int Cnt>
void post_shl16_slot0_loop(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  a.join(x).join(y);
  a.movf(Cnt == ACC_STKW ? a.stkw(y.offset) : mem(y), W);
  counted(a, w_reg(), F, no_setup, [&](act_t &b) {
    clear_carry(b).rlcf(reg(POSTINC2sym), F).rlcf(reg(POSTDEC2sym), F);
  });
  a.done();
  a.r().offset = x.offset;
}
template void post_shl16_slot0_loop<ACC_RAM8>(pcodell_t *);
template void post_shl16_slot0_loop<ACC_STKW>(pcodell_t *);

void post_shl32_slot0_into(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  const loc_t d = mem(a.r());
  a.join(x).join(y);
  for (int i = 0; i < 4; ++i) a.movff(reg(i < 3 ? POSTINC2sym : POSTDEC2sym), d + i);
  a.movf(reg(POSTDEC2sym), F).movf(reg(POSTDEC2sym), F);  // FSR2 back on the value
  a.movf(a.stkw(y.offset), W);
  counted(a, w_reg(), W, [&](act_t &s) { s.banksel(d); },
          [&](act_t &b) {
            clear_carry(b);
            for (int i = 0; i < 4; ++i) b.rlcf(d + i, F);
          });
  a.done();
}

void post_shl24_slot0_by8(pcodell_t *p) {
  ACT_ASSERT(constant(p) == 8, "RIGHT_CHILD(p)->data.expr.cnst.value.value.int8==8");
  act_t a(p);
  const loc_t indf2 = reg(INDF2sym), postinc2 = reg(POSTINC2sym), prodh = prodl() + 1;
  // Each byte moves up one; the middle one waits in PRODH.
  a.join(a.x()).movf(indf2, W).clrf(postinc2).movff(indf2, prodh).movwf(postinc2);
  a.movff(prodh, reg(POSTDEC2sym)).movf(reg(POSTDEC2sym), F);
  a.done();
}
