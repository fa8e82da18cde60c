// The obj layer: what rule actions and emit routines call to build output-code lists.
// Each obj constructor is the ocode constructor of the same name and arguments.
#pragma once
#include "codegen/inst.h"
#include "codegen/ocode.h"

struct hinst_t;  // frontend/asm.h

inline ocode_t *objNop() { return ocodeNop(); }
inline ocode_t *objLabel(sym_t *sym, long line, const char *file) { return ocodeLabel(sym, line, file); }
inline ocode_t *objBeginFunct(sym_t *sym, long line, const char *file) { return ocodeBFunct(sym, line, file); }
inline ocode_t *objEndFunct(sym_t *sym, long line, const char *file) { return ocodeEFunct(sym, line, file); }
inline ocode_t *objInst(inst_t *ins, long line, const char *file) { return ocodeInst(ins, line, file); }

inline ocode_t *objBranchLiteral(long n, long line, const char *file) { return ocodeBranchLiteral(n, line, file); }
inline ocode_t *objBranchSymbol(sym_t *sym, long line, const char *file) {
  return ocodeBranchSymbol(sym, line, file);
}
inline ocode_t *objBZLiteral(long n, long line, const char *file) { return ocodeBZLiteral(n, line, file); }
inline ocode_t *objBZSymbol(sym_t *sym, long line, const char *file) { return ocodeBZSymbol(sym, line, file); }
inline ocode_t *objBNZLiteral(long n, long line, const char *file) { return ocodeBNZLiteral(n, line, file); }
inline ocode_t *objBNZSymbol(sym_t *sym, long line, const char *file) { return ocodeBNZSymbol(sym, line, file); }
inline ocode_t *objBCLiteral(long n, long line, const char *file) { return ocodeBCLiteral(n, line, file); }
inline ocode_t *objBCSymbol(sym_t *sym, long line, const char *file) { return ocodeBCSymbol(sym, line, file); }
inline ocode_t *objBNCLiteral(long n, long line, const char *file) { return ocodeBNCLiteral(n, line, file); }
inline ocode_t *objBNCSymbol(sym_t *sym, long line, const char *file) { return ocodeBNCSymbol(sym, line, file); }
inline ocode_t *objBNLiteral(long n, long line, const char *file) { return ocodeBNLiteral(n, line, file); }
inline ocode_t *objBNSymbol(sym_t *sym, long line, const char *file) { return ocodeBNSymbol(sym, line, file); }
inline ocode_t *objBNNLiteral(long n, long line, const char *file) { return ocodeBNNLiteral(n, line, file); }
inline ocode_t *objBVLiteral(long n, long line, const char *file) { return ocodeBVLiteral(n, line, file); }
inline ocode_t *objBNVLiteral(long n, long line, const char *file) { return ocodeBNVLiteral(n, line, file); }

inline ocode_t *objBTFBSLiteral(sym_t *sym, int off, int a, int b, long n, long line, const char *file) {
  return ocodeBTFBSLiteral(sym, off, a, b, n, line, file);
}
inline ocode_t *objBTFBSSymbol(sym_t *sym, int off, int a, int b, sym_t *target, long line,
                               const char *file) {
  return ocodeBTFBSSymbol(sym, off, a, b, target, line, file);
}
inline ocode_t *objBTFBSLiteral_idx(int k, int b, long n, long line, const char *file) {
  return ocodeBTFBSLiteral_idx(k, b, n, line, file);
}
inline ocode_t *objBTFBSSymbol_idx(int k, int b, sym_t *target, long line, const char *file) {
  return ocodeBTFBSSymbol_idx(k, b, target, line, file);
}
inline ocode_t *objBTFBCLiteral(sym_t *sym, int off, int a, int b, long n, long line, const char *file) {
  return ocodeBTFBCLiteral(sym, off, a, b, n, line, file);
}
inline ocode_t *objBTFBCSymbol(sym_t *sym, int off, int a, int b, sym_t *target, long line,
                               const char *file) {
  return ocodeBTFBCSymbol(sym, off, a, b, target, line, file);
}
inline ocode_t *objBTFBCLiteral_idx(int k, int b, long n, long line, const char *file) {
  return ocodeBTFBCLiteral_idx(k, b, n, line, file);
}
inline ocode_t *objBTFBCSymbol_idx(int k, int b, sym_t *target, long line, const char *file) {
  return ocodeBTFBCSymbol_idx(k, b, target, line, file);
}

inline ocode_t *objPushTemps(long line, const char *file) { return ocodePushTemps(line, file); }
inline ocode_t *objPopTemps(long line, const char *file) { return ocodePopTemps(line, file); }

// Joins the list `tail` after the last record of `list` (links, never copies); returns the head.
ocode_t *objAppend(ocode_t *list, ocode_t *tail);
// Links a new unnamed label, charged to next's line and file, right before `next`; made in
// `spare`, a record taken out of its list, when one is given.
ocode_t *objInsertLabel(ocode_t *next, ocode_t *spare = nullptr);
void objFree(ocode_t *list);

// The records of one in-line assembly block, in item order; errors 1250 to 1252.
ocode_t *objInlineAssembly(hinst_t *items);

// Translation builds no I_PRAGMA statement, so this is never reached.
[[noreturn]] void obj_pragma();
