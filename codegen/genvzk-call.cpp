#include "codegen/genvzk-call.h"

#include "codegen/inst.h"
#include "codegen/olayer.h"

ocode_t *s_call_pop_argframe(int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.subfsr(1, n);
  return a.head;
}

ocode_t *ovzk_call_direct(sym_t *f, int off, int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.add(ivzk_CALL(f, off, 0));
  a.add(ivzk_CALL2(f, off));
  a.add(s_call_pop_argframe(n, line, file));
  return a.head;
}

ocode_t *ovzk_call_indirect(sym_t *p, int off, int banked, int n, int far_pointer, long line, const char *file) {
  ovzk_code_t a(line, file);
  if (far_pointer) a.movff(p, off + 2, PCLATUsym, 0);
  a.movff(p, off + 1, PCLATHsym, 0);
  if (banked) a.banksel(p, off);
  a.movf(p, off, DEST_W);
  a.add(ivzk_CALLW());  // calls PCLATU:PCLATH:W
  a.add(s_call_pop_argframe(n, line, file));
  return a.head;
}

ocode_t *ovzkStackAlloc(int n, long line, const char *file) {
  ovzk_code_t a(line, file);
  a.addfsr(1, n);
  return a.head;
}
