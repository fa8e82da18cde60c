#include "nonextended/store_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "selector/assign_actions.h"
#include "support/state.h"
#include "translate/trnvzk.h"

void act_initialize_ram_block(pcodell_t *p, bool banked) {
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x);
  if (banked) a.banksel(mem(x));
  int k = 0;
  for (const idata_t *item = p->data.initx.idata; item != nullptr; item = item->next, ++k) {
    if (item->type == VALUE_INITIALIZER) {
      a.emit(ovzkStoreLiteralF(x.sym, x.offset + k, banked, INT_CONST, item->data.value, 0, 0, a.line, a.file));
    } else if (item->type == ADDRESS_INITIALIZER) {
      // The address of the symbol plus the item's offset, as the frame initialiser stores it.
      a.emit(ovzkStoreLiteralF(x.sym, x.offset + k, banked, RELOC_CONST, item->data.address.sym,
                               item->data.address.offset, item->data.address.byte, a.line, a.file));
    } else {
      _assert("0", "genvzk-main", __LINE__);
    }
  }
  a.done();
}

void post_store_gconst_word_fsr0(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t &k = a.y();
  a.join(k).join(x);
  const int d = x.offset;
  const loc_t fsr0l = reg(FSR0Lsym), fsr2l = reg(FSR2Lsym);
  a.movf(fsr2l, DEST_W).addlw(d & 0xFF).movwf(fsr0l).movff(fsr2l + 1, fsr0l + 1);
  if (stack_multi_bank_flag) a.movlw(d >> 8 & 0xFF).addwfc(fsr0l + 1, DEST_F);
  for (int i = 0; i < 2; ++i)
    a.emit(ovzkStoreLiteralF(i == 0 ? POSTINC0sym : POSTDEC0sym, 0, 0, k.GCNST.type, ovzk_gconst_value(k.GCNST),
                             k.GCNST.offset, i, a.line, a.file));
  a.done();
  a.r().GCNST = k.GCNST;
}

void post_word_into_slot(pcodell_t *p) {
  if (kid_attrib(0).offset != 1) return post_assign<2, ACC_RAM8, ACC_STKW, AT_TARGET>(p);
  act_t a(p);
  const attrib_t &x = a.x();
  a.join(x).join(a.y());
  a.movf(reg(POSTINC2sym), DEST_F).move(2, ACC_RAM8, a.y(), ACC_STK0, x).movf(reg(POSTDEC2sym), DEST_F);
  a.done();
  a.r().offset = x.offset;
}

void post_copy_fsr0_into_frame(pcodell_t *p) {
  act_t a(p);
  const attrib_t &x = a.x();
  const attrib_t &y = a.y();
  const int n = y.size;
  a.join(y).join(x);
  if (stack_multi_bank_flag) {
    // FSR2L moved onto the slot could carry into FSR2H; the copy leaves FSR2 alone.
    a.move(n, ACC_FSR0, y, ACC_STKW, x);
  } else if (n > 0) {
    // The last byte through INDF2: a slot ending at the top of a bank must not carry FSR2L's
    // step into FSR2H.
    const loc_t fsr2l = reg(FSR2Lsym);
    a.movlw(x.offset & 0xFF).op(INST_ADDWF, fsr2l, DEST_F);
    for (int i = 0; i < n; ++i) a.movff(reg(POSTINC0sym), reg(i < n - 1 ? POSTINC2sym : INDF2sym));
    a.movlw((x.offset + n - 1) & 0xFF).op(INST_SUBWF, fsr2l, DEST_F);
  }
  a.done();
  a.r().offset = x.offset;
  a.r().size = n;
}
