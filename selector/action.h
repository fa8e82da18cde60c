// What every post-order action is written with: the records it sees and a builder that joins
// operand lists and appends the rule's own instructions, each charged to the node's line and
// file. A family function reads like the instruction sequence it emits:
//
//   act_t a(p);
//   a.join(a.x());                        // operand lists, in the order the class demands
//   a.inst(ivzk_MOVWF(r.sym, r.offset));   // one instruction
//   a.emit(ovzkBanksel(...));             // or a list from an emit routine (give it a.line, a.file)
//   a.done();                             // the result record's ilist
#pragma once
#include "codegen/genvzk-8.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "codegen/olayer.h"
#include "selector/attrib.h"
#include "selector/main_actions.h"  // ACC_RAM8 .. ACC_TBLPTR
#include "support/assert.h"
#include "target/kqinst.h"
#include "translate/pcodell.h"

// Failed checks carry the expression as the selector's own sources wrote it.
#define ACT_ASSERT(e, text) ((e) ? (void)0 : _assert(text, __FILE__, __LINE__))

// A byte location: sym+off, or with no symbol the frame slot [off].
using loc_t = ovzk_f_t;
inline loc_t mem(const attrib_t &a) { return {a.sym, a.offset}; }
inline loc_t slot(const attrib_t &a) { return {nullptr, a.offset}; }
// Frame slot byte i of a record: the indexed forms take the offset within one byte.
inline loc_t slot_byte(const attrib_t &a, int i) { return {nullptr, (a.offset + i) & 0xFF}; }
inline loc_t reg(sym_t *sym) { return {sym, 0}; }
// A record naming a register, for the moves that take a record.
inline attrib_t register_record(sym_t *sym) {
  attrib_t r{};
  r.sym = sym;
  return r;
}

struct act_t {
  pcodell_t *p;
  long line;
  const char *file;
  ocode_t *list = nullptr;

  explicit act_t(pcodell_t *node) : p(node), line(node->line), file(node->file) {}

  // The result record and operand records 1 to 3 (left to right in the rule text).
  attrib_t &r() const { return own_attrib(); }
  attrib_t &x() const { return kid_attrib(0); }
  attrib_t &y() const { return kid_attrib(1); }
  attrib_t &z() const { return kid_attrib(2); }

  act_t &join(const attrib_t &operand) { return emit(operand.ilist); }
  act_t &emit(ocode_t *tail) {
    if (tail != nullptr) list = objAppend(list, tail);
    return *this;
  }
  act_t &inst(inst_t *i) { return emit(objInst(i, line, file)); }

  // Stores the list built into the result record; the other words are the family's business.
  void done() { own_attrib().ilist = list; }

  // ---- Instructions, written as in the assembly they produce ----------------------------------
  // A location is a loc_t: mem(record) for the symbol and offset a record names, slot(record)
  // for its frame slot, reg(sym) for a register; loc + i is the i-th byte after it. Byte
  // instructions on a slot take the indexed-literal form relative to FSR2.
  act_t &op(int t, loc_t f, int d) {
    return inst(f.sym != nullptr ? ivzk_opWF(t, f.sym, f.off, d) : ivzk_opWF_idx(t, f.off, d));
  }
  // The single-byte operand forms: one instruction on the byte of an operand of access kind acc
  // (ACC_RAM8, ACC_RAM16, ACC_STK, ACC_FSR0 or ACC_TBLPTR). A banked byte has its bank selected
  // first; a byte in program memory is fetched with TBLRD*, which leaves TBLPTR where it was.
  // A frame slot without indexed operands (ACC_STK0, ACC_STKW) is INDF2, or PLUSW2 after the
  // MOVLW of its offset, which overwrites W.
  static loc_t byte_of(int acc, const attrib_t &x) {
    switch (acc) {
      case ACC_STK: return slot(x);
      case ACC_STK0: return reg(INDF2sym);
      case ACC_STKW: return reg(x.offset == 0 ? INDF2sym : PLUSW2sym);
      case ACC_FSR0: return reg(INDF0sym);
      case ACC_TBLPTR: return reg(TABLATsym);
    }
    return mem(x);
  }
  act_t &fetch(int acc, const attrib_t &x) {
    if (acc == ACC_RAM16) banksel(mem(x));
    if (acc == ACC_TBLPTR) tblrd();
    if (acc == ACC_STKW && x.offset != 0) movlw(x.offset & 0xFF);
    return *this;
  }
  act_t &op(int t, int acc, const attrib_t &x, int d) { return fetch(acc, x).op(t, byte_of(acc, x), d); }
  act_t &movf(loc_t f, int d) { return op(INST_MOVF, f, d); }
  act_t &rlcf(loc_t f, int d) { return op(INST_RLCF, f, d); }
  act_t &movwf(loc_t f) { return inst(f.sym != nullptr ? ivzk_MOVWF(f.sym, f.off) : ivzk_MOVWF_idx(f.off)); }
  act_t &clrf(loc_t f) { return inst(f.sym != nullptr ? ivzk_CLRF(f.sym, f.off) : ivzk_CLRF_idx(f.off)); }
  act_t &setf(loc_t f) { return inst(f.sym != nullptr ? ivzk_SETF(f.sym, f.off) : ivzk_SETF_idx(f.off)); }
  act_t &movlw(int k) { return inst(ivzk_MOVLW(k)); }
  act_t &andlw(int k) { return inst(ivzk_ANDLW(k)); }
  act_t &addlw(int k) { return inst(ivzk_ADDLW(k)); }
  act_t &addwfc(loc_t f, int d) { return op(INST_ADDWFC, f, d); }
  act_t &banksel(loc_t f) { return emit(ovzkBanksel(f.sym, f.off, line, file)); }
  // Two-word moves: data to data, frame slot to data, frame slot to frame slot.
  act_t &movff(loc_t src, loc_t dst) { return emit(ovzkMovFFX(1, src.sym, src.off, dst.sym, dst.off, line, file)); }
  act_t &movsf(loc_t src, loc_t dst) { return emit(ovzkMovSF(src.off, dst.sym, dst.off, line, file)); }
  act_t &movss(loc_t src, loc_t dst) { return emit(ovzkMovSS(src.off, dst.off, line, file)); }
  act_t &tblrd() { return inst(ivzk_TBLRD()); }
  act_t &tblrd_postinc() { return inst(ivzk_TBLRDPOSTINC()); }
  act_t &tblrd_postdec() { return inst(ivzk_TBLRDPOSTDEC()); }
  act_t &tblwt() { return inst(ivzk_TBLWT()); }
  act_t &tblwt_postinc() { return inst(ivzk_TBLWTPOSTINC()); }
  act_t &tblwt_postdec() { return inst(ivzk_TBLWTPOSTDEC()); }
  // ---- The hardware multiplier and negation ----
  act_t &mulwf(loc_t f) { return inst(f.sym != nullptr ? ivzk_MULWF(f.sym, f.off) : ivzk_MULWF_idx(f.off)); }
  act_t &mullw(int k) { return inst(ivzk_MULLW(k)); }
  // ---- Sub-operators and flags (8-bit arithmetic) --------------------------------------------
  // Sub-operator c (B_ADD .. B_XOR) on the byte of an operand of access kind acc, or with a literal.
  act_t &cop(int c, int acc, const attrib_t &x, int d) {
    const loc_t f = fetch(acc, x).byte_of(acc, x);
    return emit(f.sym != nullptr ? ovzkcopWF(c, f.sym, f.off, d, acc == ACC_RAM16, line, file)
                                 : ovzkcopWF_idx(c, f.off, d, line, file));
  }
  act_t &coplw(int c, int k) { return emit(ovzkcopLW(c, k, line, file)); }
  act_t &bsf(loc_t f, int b) { return inst(f.sym != nullptr ? ivzk_BSF(f.sym, f.off, b) : ivzk_BSF_idx(f.off, b)); }
  act_t &negf(loc_t f) { return inst(f.sym != nullptr ? ivzk_NEGF(f.sym, f.off) : ivzk_NEGF_idx(f.off)); }
  // Branches to a label symbol, resolved by distance later.
  act_t &bra(sym_t *to) { return emit(objBranchSymbol(to, line, file)); }
  act_t &bc(sym_t *to) { return emit(objBCSymbol(to, line, file)); }
  act_t &bnc(sym_t *to) { return emit(objBNCSymbol(to, line, file)); }
  act_t &bz(sym_t *to) { return emit(objBZSymbol(to, line, file)); }
  act_t &bnz(sym_t *to) { return emit(objBNZSymbol(to, line, file)); }
  // Literal branches to the n-th instruction word counted from the branch itself (n = 2 skips one).
  act_t &bz_ahead(long n) { return emit(objBZLiteral(n, line, file)); }
  // Taken when bit b of f is clear; `banked` is the access flag of a symbol's operand.
  act_t &btfbc_ahead(loc_t f, int b, bool banked, long n) {
    return emit(f.sym != nullptr ? objBTFBCLiteral(f.sym, f.off, banked ? 1 : 0, b, n, line, file)
                                 : objBTFBCLiteral_idx(f.off, b, n, line, file));
  }

  // ---- Word operators -----------------------------------------------------------------------
  // The sub-operator cop (B_ADD .. B_XOR) on byte i of a word: ADDWF, ANDWF, IORWF or XORWF on
  // the low byte, ADDWFC for B_ADD on the high byte.
  act_t &cop(int cop, int i, loc_t f, int d) {
    if (f.sym == nullptr)
      return emit(i == 0 ? ovzkcopWF_idx(cop, f.off, d, line, file) : ovzkcopWFNext_idx(cop, f.off, d, line, file));
    return emit(i == 0 ? ovzkcopWF(cop, f.sym, f.off, d, 0, line, file)
                       : ovzkcopWFNext(cop, f.sym, f.off, d, 0, line, file));
  }

  // ---- Skip on a set bit --------------------------------------------------------------------
  // Taken when bit b of f is set; as btfbc_ahead otherwise.
  act_t &btfbs_ahead(loc_t f, int b, bool banked, long n) {
    return emit(f.sym != nullptr ? objBTFBSLiteral(f.sym, f.off, banked ? 1 : 0, b, n, line, file)
                                 : objBTFBSLiteral_idx(f.off, b, n, line, file));
  }

  // ---- Steps and skips ------------------------------------------------------------------------
  act_t &incf(loc_t f, int d) { return op(INST_INCF, f, d); }
  act_t &subfsr(int fsr, int k) { return inst(ivzk_SUBFSR(fsr, k)); }
  act_t &bnc_ahead(long n) { return emit(objBNCLiteral(n, line, file)); }

  // ---- Bit clear; one byte between two data locations -----------------------------------------
  act_t &bcf(loc_t f, int b) { return inst(f.sym != nullptr ? ivzk_BCF(f.sym, f.off, b) : ivzk_BCF_idx(f.off, b)); }
  // Slots and file registers in any pairing; a file register reaches a slot only through W.
  act_t &move(loc_t src, loc_t dst) {
    if (src.sym == nullptr) return dst.sym == nullptr ? movss(src, dst) : movsf(src, dst);
    return dst.sym == nullptr ? movf(src, DEST_W).movwf(dst) : movff(src, dst);
  }

  // ---- Frame slots without indexed operands (the non-extended program) -----------------------
  // Byte k of the slot at offset o is INDF2 when the whole o+k is 0, else PLUSW2 after MOVLW of
  // the low 8 bits of o+k, which overwrites W. stkw emits that MOVLW and names the operand: give
  // it to the very next instruction, as one of its operands only.
  loc_t stkw(long o) {
    if (o == 0) return reg(INDF2sym);
    movlw(o & 0xFF);
    return reg(PLUSW2sym);
  }
  // Byte k of an n-byte value at FSR2 itself: INDF2 for one byte; several are walked, POSTINC2
  // for bytes 0 to n-2 and POSTDEC2 for the last, and stk0_home(n) then steps FSR2 back over the
  // n-2 bytes still to go. W is left alone.
  static loc_t stk0(int k, int n) {
    if (n == 1) return reg(INDF2sym);
    return reg(k < n - 1 ? POSTINC2sym : POSTDEC2sym);
  }
  act_t &stk0_home(int n) {
    for (int i = 2; i < n; ++i) movf(reg(POSTDEC2sym), DEST_F);
    return *this;
  }
  // INDF1 is the free byte at the software-stack top: it holds a byte while W carries a slot
  // offset. FSR1 does not move (an interrupt pushes above it), so it is taken back at once.
  static loc_t scratch() { return reg(INDF1sym); }
  // Where other code runs before the byte is used, it is pushed through POSTINC1 and popped.
  act_t &push_w() { return movwf(reg(POSTINC1sym)); }
  act_t &pop_w() { return movf(reg(POSTDEC1sym), DEST_F).movf(reg(INDF1sym), DEST_W); }
  // The code of a byte operand m of kind acc, then W's code w. A slot at an offset, whose MOVLW
  // would overwrite W, is pushed before W's code and taken back after it: the byte is then
  // INDF1, and acc and m are changed to name it.
  act_t &join_then_w(int &acc, attrib_t &m, const attrib_t &w) {
    join(m);
    if (acc != ACC_STKW) return join(w);
    movff(stkw(m.offset), reg(POSTINC1sym));
    join(w);
    movf(reg(POSTDEC1sym), DEST_F);
    acc = ACC_RAM8;
    m = attrib_t{};
    m.sym = INDF1sym;
    return *this;
  }
  // W into the slot byte at the whole offset o: MOVWF INDF2 at 0, else W parked in `park`
  // (INDF1, or PRODL where W has just computed the byte) while W carries o.
  act_t &movwf_stk(long o, loc_t park = scratch()) {
    if (o == 0) return movwf(reg(INDF2sym));
    return movwf(park).movlw(o & 0xFF).movff(park, reg(PLUSW2sym));
  }

  // Byte k of an n-byte operand of access kind acc read or written by the next instruction:
  // a frame slot as above (ACC_STKW emits its MOVLW), through FSR0 INDF0 for one byte, a word
  // up and back (POSTINC0, POSTDEC0), a wider value forward (POSTINC0, FSR0 ending n bytes on);
  // in program memory TABLAT, read here by TBLRD* (one byte), TBLRD*+ then TBLRD*- (a word) or
  // TBLRD*+ (wider) when `read`; otherwise the byte of the location the record names.
  loc_t at(int acc, const attrib_t &x, int k, int n, bool read = true) {
    switch (acc) {
      case ACC_STK0: return stk0(k, n);
      case ACC_STKW: return stkw(x.offset + k);
      case ACC_FSR0:
        if (n == 1) return reg(INDF0sym);
        return reg(n == 2 && k == 1 ? POSTDEC0sym : POSTINC0sym);
      case ACC_TBLPTR:
        if (!read) return reg(TABLATsym);
        if (n == 1) tblrd();
        else if (n == 2 && k == 1) tblrd_postdec();
        else tblrd_postinc();
        return reg(TABLATsym);
      case ACC_TABLAT: return reg(TABLATsym);
    }
    return mem(x) + k;
  }
  // After byte k of an n-byte value of kind acc was written: the table write into program
  // memory (TBLWT* for one byte, a word up and back, wider forward), FSR2 home after a walk.
  act_t &written(int acc, int k, int n) {
    if (acc == ACC_TBLPTR) {
      if (n == 1) tblwt();
      else if (n == 2 && k == 1) tblwt_postdec();
      else tblwt_postinc();
    }
    return read_done(acc, k, n);
  }
  act_t &read_done(int acc, int k, int n) { return acc == ACC_STK0 && k == n - 1 ? stk0_home(n) : *this; }

  // Byte k of an n-byte move from an operand of kind sacc (ACC_W for W) to one of kind dacc,
  // either of them a frame slot, a location, or behind FSR0 or TBLPTR; sn, when given, is the
  // width of a narrower source. Between two offset slots the byte waits in INDF1; from an
  // offset slot into the value at FSR2 the MOVLW of the first byte serves all, as the walk
  // moves both. n-byte moves run k from 0 up.
  act_t &move(int sacc, const attrib_t &s, int dacc, const attrib_t &d, int k, int n, int sn = 0) {
    if (sn == 0) sn = n;
    // A walk would move the other slot's base.
    VRC_ASSERT(sn == 1 || sacc != ACC_STK0 || (dacc != ACC_STKW && dacc != ACC_STK0));
    if (sacc == ACC_W) {
      dacc == ACC_STKW ? movwf_stk(d.offset + k) : movwf(at(dacc, d, k, n, false));
      return written(dacc, k, n);
    }
    if (sacc == ACC_TBLPTR && dacc == ACC_STKW && sn > 2) return rom_into_stkw(d, k);
    if (sacc == ACC_STKW && dacc == ACC_STKW) {
      movff(stkw(s.offset + k), scratch());
      movff(scratch(), stkw(d.offset + k));
      return *this;
    }
    loc_t from;
    if (sacc == ACC_STKW && dacc == ACC_STK0 && k > 0)
      from = reg(s.offset == 0 ? INDF2sym : PLUSW2sym);  // W still holds the offset
    else
      from = at(sacc, s, k, sn);
    movff(from, at(dacc, d, k, n, false));
    read_done(sacc, k, sn);
    return written(dacc, k, n);
  }
  // Byte k of a value in program memory into the slot at an offset, TBLPTR walking forward:
  // the slot's offset into W first, then the read.
  act_t &rom_into_stkw(const attrib_t &d, int k) {
    const loc_t to = stkw(d.offset + k);
    return tblrd_postinc().movff(reg(TABLATsym), to);
  }
  act_t &move(int n, int sacc, const attrib_t &s, int dacc, const attrib_t &d) {
    for (int k = 0; k < n; ++k) move(sacc, s, dacc, d, k, n);
    return *this;
  }

  // ---- Comparisons: flags, literals and skips ------------------------------------------------
  act_t &sublw(int k) { return inst(ivzk_SUBLW(k)); }
  act_t &iorlw(int k) { return inst(ivzk_IORLW(k)); }
  act_t &bra_ahead(long n) { return emit(objBranchLiteral(n, line, file)); }
  act_t &bc_ahead(long n) { return emit(objBCLiteral(n, line, file)); }
  act_t &bn_ahead(long n) { return emit(objBNLiteral(n, line, file)); }
  act_t &bnn_ahead(long n) { return emit(objBNNLiteral(n, line, file)); }
  // ---- Literal branch on Z clear (long equality) ----------------------------------------------
  act_t &bnz_ahead(long n) { return emit(objBNZLiteral(n, line, file)); }
  // ---- Compound assignment to one byte -------------------------------------------------------
  // `body` writes its instructions on D, the byte of a destination of access kind acc: a banked
  // D has its bank selected first; a byte of program memory is read into TABLAT (unless `read`
  // is false: the body overwrites TABLAT whole) and written back after, TBLPTR staying on it.
  template <class Body>
  act_t &update(int acc, const attrib_t &d, Body body, bool read = true) {
    if (acc != ACC_TBLPTR || read) fetch(acc, d);
    body(byte_of(acc, d));
    return acc == ACC_TBLPTR ? tblwt() : *this;
  }
  // An operand byte of access kind acc into W.
  act_t &load_w(int acc, const attrib_t &y) { return op(INST_MOVF, acc, y, DEST_W); }
  act_t &btg(loc_t f, int b) { return inst(f.sym != nullptr ? ivzk_BTG(f.sym, f.off, b) : ivzk_BTG_idx(f.off, b)); }

  // ---- The table pointer stepped first -------------------------------------------------------
  act_t &tblrd_preinc() { return inst(ivzk_TBLRDPREINC()); }

  // ---- Switch chains and bit tests: XORLW, bit-test branches to a label ----------------------
  act_t &xorlw(int k) { return inst(ivzk_XORLW(k)); }
  act_t &btfbs(loc_t f, int b, bool banked, sym_t *to) {
    return emit(f.sym != nullptr ? objBTFBSSymbol(f.sym, f.off, banked ? 1 : 0, b, to, line, file)
                                 : objBTFBSSymbol_idx(f.off, b, to, line, file));
  }
  act_t &btfbc(loc_t f, int b, bool banked, sym_t *to) {
    return emit(f.sym != nullptr ? objBTFBCSymbol(f.sym, f.off, banked ? 1 : 0, b, to, line, file)
                                 : objBTFBCSymbol_idx(f.off, b, to, line, file));
  }
};

// The result record of a value left where it was changed (access kind acc, destination record
// x): a variable names its symbol and offset, a frame slot its offset alone. Through FSR0 or
// TBLPTR the register still points at the value and the record names nothing.
inline void name_in_place(attrib_t &r, int acc, const attrib_t &x) {
  if (acc == ACC_FSR0 || acc == ACC_TBLPTR) return;
  if (!is_frame_slot(acc)) r.sym = x.sym;
  r.offset = x.offset;
}

// ---- Constants and skips of the comparisons ----------------------------------------------------
// A general constant's byte 0 or 1 into W, or W minus its byte 0, by the literal loaders.
inline ocode_t *literal_w(const attrib_t &k, const act_t &a) {
  return ovzkLoadLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}
inline ocode_t *literal_high_w(const attrib_t &k, const act_t &a) {
  return ovzkLoadLiteralHighW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}
inline ocode_t *sub_literal_w(const attrib_t &k, const act_t &a) {
  return ovzkSubLiteralW(k.GCNST.type, ovzk_gconst_value(k.GCNST), k.GCNST.offset, a.line, a.file);
}
// A literal branch over what `body` emits: the target counts the words emitted.
template <typename Branch, typename Body>
void skip(act_t &a, Branch branch, Body body) {
  act_t b(a.p);
  body(b);
  (a.*branch)(ovzk_asm_t::ovzk_words(b.list) + 1);
  a.emit(b.list);
}
