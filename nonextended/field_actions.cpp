/*
 * Extracts the field into W, divides it as a whole byte through the library, then places the
 * result back among its neighbouring bits and leaves it extended in W.
 */
#include "nonextended/field_actions.h"

#include "codegen/genvzk.h"
#include "selector/action.h"
#include "selector/compound_bits_actions.h"

void act_field_divmod(pcodell_t *p, int dst, bool is_signed, bool mod, int src) {
  act_t a(p);
  const attrib_t &x = a.x(), &y = a.y();
  const bitfield_t f = bitfield_of(x);
  const loc_t d = act_t::byte_of(dst, x), r = reg(mod ? REMB0sym : AARGB0sym);
  a.join(y).join(x);  // the pointer last
  if (dst == ACC_TBLPTR) a.tblrd();
  bitfield_extract(a, d, f);
  a.movwf(reg(AARGB0sym)).movff(mem(y), reg(BARGB0sym));
  a.emit(ovzkCallKorlixvzk(is_signed ? FXD0808Ssym : FXD0808Usym, a.line, a.file));
  if (mod && is_signed) {
    // The remainder takes the dividend's sign: negated back when the divisor is negative.
    const bool banked = src == ACC_RAM16;
    // The bank is selected only now because the call does not keep BSR; the MOVFF that loaded the
    // divisor needed none.
    if (banked) a.banksel(mem(y));
    a.btfbc_ahead(mem(y), 7, banked, 2).negf(r);
  }
  a.movf(r, DEST_W);
  bitfield_place_at(a, d, f, r, true, false);
  if (dst == ACC_TBLPTR) a.tblwt();
  a.movf(r + 1, DEST_W);
  bitfield_sign_extend(a, f);
  a.done();
}
