#include "optimize/optcopy.h"

#include <cstdlib>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "optimize/optblock.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "target/kqinst.h"

// Both passes walk one block keeping a list of facts about byte locations: copy propagation
// only copies (dst holds the value of src), redundant store elimination also constants and
// address parts. The facts, their removal and the pointer-register effects are shared.

namespace {

enum : int {
  FACT_CONSTANT = 0,
  FACT_ADDRESS = 1,
  FACT_COPY = 2,
};

struct fact_t {
  sym_t *dst;
  int dst_off;
  int kind;
  int value;       // FACT_CONSTANT
  sym_t *sym;      // FACT_ADDRESS: the address operand; FACT_COPY: the source
  int off;
  int reloc;       // FACT_ADDRESS
  fact_t *next;
};

struct loc_t {
  sym_t *const *reg;
  int off;
};

// The indirect-address registers: which pointer they use and whether reaching memory
// through them steps the pointer.
struct indirect_row_t {
  sym_t *const *reg;
  int pointer;
  bool steps;
};
const indirect_row_t kIndirect[] = {
    {&INDF0sym, 0, false},    {&INDF1sym, 1, false},    {&INDF2sym, 2, false},
    {&POSTINC0sym, 0, true},  {&POSTINC1sym, 1, true},  {&POSTINC2sym, 2, true},
    {&POSTDEC0sym, 0, true},  {&POSTDEC1sym, 1, true},  {&POSTDEC2sym, 2, true},
    {&PREINC0sym, 0, true},   {&PREINC1sym, 1, true},   {&PREINC2sym, 2, true},
    {&PLUSW0sym, 0, false},   {&PLUSW1sym, 1, false},   {&PLUSW2sym, 2, false},
};

// Per pointer: its low and high register and its INDF register.
struct pointer_row_t {
  sym_t *const *low, *const *high, *const *indf;
};
const pointer_row_t kPointer[] = {
    {&FSR0Lsym, &FSR0Hsym, &INDF0sym},
    {&FSR1Lsym, &FSR1Hsym, &INDF1sym},
    {&FSR2Lsym, &FSR2Hsym, &INDF2sym},
};

// What an instruction does to the facts; the rows name a family and the locations it changes.
enum family_t : int {
  F_NONE,
  F_KILL,     // only the listed locations change
  F_MOVF,
  F_ARITH,    // f,d,a instructions writing WREG or f
  F_MOVWF,
  F_MOVFF,
  F_BIT,      // BCF, BSF, BTG
  F_CLEAR,    // CLRF, SETF, NEGF: the row's value is the constant left in f, -1 none
  F_LOADLIT,  // MOVLW, MOVLB: the row's first location is loaded
  F_MOVSF,
  F_SKIP2,    // GOTO, MOVSS
  F_FSR,      // ADDFSR, SUBFSR
  F_LFSR,
  F_CALL,
  F_WORD2,    // a second word met on its own
};

struct row_t {
  unsigned opcode;
  family_t family;
  int value;
  loc_t kills[7];
};

#define L(r, o) {&r##sym, o}
#define KSTATUS L(STATUS, 0)
#define KWREG L(WREG, 0)
#define KTBLPTR L(TBLPTRL, 0), L(TBLPTRH, 0), L(TBLPTRU, 0), L(TBLPTRL, 1), L(TBLPTRL, 2), L(TBLPTRH, 1)

const row_t kRows[] = {
    {INST_MOVF, F_MOVF, 0, {KSTATUS}},
    {INST_MOVFF, F_MOVFF, 0, {}},
    {INST_MOVWF, F_MOVWF, 0, {}},
    {INST_ADDWF, F_ARITH, 0, {KSTATUS}},
    {INST_ADDWFC, F_ARITH, 0, {KSTATUS}},
    {INST_ANDWF, F_ARITH, 0, {KSTATUS}},
    {INST_COMF, F_ARITH, 0, {KSTATUS}},
    {INST_DCFSNZ, F_ARITH, 0, {KSTATUS}},
    {INST_DECF, F_ARITH, 0, {KSTATUS}},
    {INST_DECFSZ, F_ARITH, 0, {KSTATUS}},
    {INST_INCF, F_ARITH, 0, {KSTATUS}},
    {INST_INCFSZ, F_ARITH, 0, {KSTATUS}},
    {INST_INFSNZ, F_ARITH, 0, {KSTATUS}},
    {INST_IORWF, F_ARITH, 0, {KSTATUS}},
    {INST_RLCF, F_ARITH, 0, {KSTATUS}},
    {INST_RLNCF, F_ARITH, 0, {KSTATUS}},
    {INST_RRCF, F_ARITH, 0, {KSTATUS}},
    {INST_RRNCF, F_ARITH, 0, {KSTATUS}},
    {INST_SUBFWB, F_ARITH, 0, {KSTATUS}},
    {INST_SUBWF, F_ARITH, 0, {KSTATUS}},
    {INST_SUBWFB, F_ARITH, 0, {KSTATUS}},
    {INST_SWAPF, F_ARITH, 0, {KSTATUS}},
    {INST_XORWF, F_ARITH, 0, {KSTATUS}},
    {INST_BCF, F_BIT, 0, {}},
    {INST_BSF, F_BIT, 0, {}},
    {INST_BTG, F_BIT, 0, {}},
    {INST_CLRF, F_CLEAR, 0, {KSTATUS}},
    {INST_SETF, F_CLEAR, 255, {KSTATUS}},
    {INST_NEGF, F_CLEAR, -1, {KSTATUS}},
    {INST_ADDLW, F_KILL, 0, {KSTATUS, KWREG}},
    {INST_ANDLW, F_KILL, 0, {KSTATUS, KWREG}},
    {INST_DAW, F_KILL, 0, {KSTATUS, KWREG}},
    {INST_IORLW, F_KILL, 0, {KSTATUS, KWREG}},
    {INST_SUBLW, F_KILL, 0, {KSTATUS, KWREG}},
    {INST_XORLW, F_KILL, 0, {KSTATUS, KWREG}},
    {INST_MOVLW, F_LOADLIT, 0, {KWREG}},
    {INST_MOVLB, F_LOADLIT, 0, {L(BSR, 0)}},
    {INST_MULLW, F_KILL, 0, {L(PRODL, 0), L(PRODL, 1)}},
    {INST_MULWF, F_KILL, 0, {L(PRODL, 0), L(PRODL, 1)}},
    {INST_MOVSF, F_MOVSF, 0, {}},
    {INST_GOTO, F_SKIP2, 0, {}},
    {INST_MOVSS, F_SKIP2, 0, {}},
    {INST_POP, F_KILL, 0, {L(TOS, 0), L(TOS, 1), L(TOS, 2), L(STKPTR, 0)}},
    {INST_PUSH, F_KILL, 0, {L(TOS, 0), L(TOS, 1), L(TOS, 2), L(STKPTR, 0)}},
    {INST_PUSHL, F_KILL, 0, {L(FSR2L, 0), L(FSR2H, 0), L(FSR2L, 1), L(INDF2, 0)}},
    {INST_ADDFSR, F_FSR, 0, {}},
    {INST_SUBFSR, F_FSR, 0, {}},
    {INST_LFSR, F_LFSR, 0, {}},
    {INST_CALL, F_CALL, 0, {}},
    {INST_CALLW, F_CALL, 0, {}},
    {INST_RCALL, F_CALL, 0, {}},
    {INST_TBLRD, F_KILL, 0, {L(TABLAT, 0)}},
    {INST_TBLRDPOSTINC, F_KILL, 0, {KTBLPTR, L(TABLAT, 0)}},
    {INST_TBLRDPOSTDEC, F_KILL, 0, {KTBLPTR, L(TABLAT, 0)}},
    {INST_TBLRDPREINC, F_KILL, 0, {KTBLPTR, L(TABLAT, 0)}},
    {INST_TBLWTPOSTINC, F_KILL, 0, {KTBLPTR}},
    {INST_TBLWTPOSTDEC, F_KILL, 0, {KTBLPTR}},
    {INST_TBLWTPREINC, F_KILL, 0, {KTBLPTR}},
    {INST_WORD2, F_WORD2, 0, {}},
    {INST_ADDULNK, F_NONE, 0, {}},
    {INST_SUBULNK, F_NONE, 0, {}},
    {INST_BTFSC, F_NONE, 0, {}},
    {INST_BTFSS, F_NONE, 0, {}},
    {INST_CPFSEQ, F_NONE, 0, {}},
    {INST_CPFSGT, F_NONE, 0, {}},
    {INST_CPFSLT, F_NONE, 0, {}},
    {INST_TSTFSZ, F_NONE, 0, {}},
    {INST_CLRWDT, F_NONE, 0, {}},
    {INST_NOP, F_NONE, 0, {}},
    {INST_RESET, F_NONE, 0, {}},
    {INST_RETFIE, F_NONE, 0, {}},
    {INST_RETLW, F_NONE, 0, {}},
    {INST_RETURN, F_NONE, 0, {}},
    {INST_SLEEP, F_NONE, 0, {}},
    {INST_TBLWT, F_NONE, 0, {}},
    {INST_BC, F_NONE, 0, {}},
    {INST_BN, F_NONE, 0, {}},
    {INST_BNC, F_NONE, 0, {}},
    {INST_BNN, F_NONE, 0, {}},
    {INST_BNOV, F_NONE, 0, {}},
    {INST_BNZ, F_NONE, 0, {}},
    {INST_BOV, F_NONE, 0, {}},
    {INST_BRA, F_NONE, 0, {}},
    {INST_BZ, F_NONE, 0, {}},
};
#undef L
#undef KSTATUS
#undef KWREG
#undef KTBLPTR

const row_t *s_row(unsigned opcode) {
  static const std::vector<const row_t *> by_opcode = [] {
    std::vector<const row_t *> table(INST_LAST + 1, nullptr);
    for (const row_t &r : kRows)
      if (table[r.opcode] == nullptr) table[r.opcode] = &r;
    return table;
  }();
  return opcode <= INST_LAST ? by_opcode[opcode] : nullptr;
}

const indirect_row_t *s_indirect(const sym_t *sym) {
  if (sym == nullptr) return nullptr;
  for (const indirect_row_t &r : kIndirect)
    if (*r.reg == sym) return &r;
  return nullptr;
}

bool s_volatile(const sym_t *sym) {
  const type_t *type = sym->data.var.type;
  return type != nullptr && type->is_volatile;
}

bool s_near(const sym_t *sym) {
  const type_t *type = sym->data.var.type;
  return type != nullptr && type->range == NEAR_RANGE;
}

struct pass_t {
  bool stores;  // redundant store elimination; else copy propagation
  fact_t *facts;
  bool changed;
};

// Facts dropped by one block serve the next; a pass frees them at its end.
fact_t *s_spare_facts = nullptr;

void s_release(fact_t *f) {
  f->next = s_spare_facts;
  s_spare_facts = f;
}

void s_clear(pass_t &p) {
  while (p.facts != nullptr) {
    fact_t *next = p.facts->next;
    s_release(p.facts);
    p.facts = next;
  }
}

// Drops what is known about the location and every copy taken from it. A change of WREG also
// ends what a PLUSW register was known to reach.
void s_kill(pass_t &p, sym_t *sym, int off) {
  if (sym == nullptr) return;
  for (fact_t **f = &p.facts; *f != nullptr;) {
    fact_t *e = *f;
    bool hit = (e->dst == sym && e->dst_off == off) || (e->kind == FACT_COPY && e->sym == sym && e->off == off);
    if (hit) {
      *f = e->next;
      s_release(e);
    } else {
      f = &e->next;
    }
  }
  if (sym == WREGsym && off == 0) {
    s_kill(p, PLUSW0sym, 0);
    s_kill(p, PLUSW1sym, 0);
    s_kill(p, PLUSW2sym, 0);
  }
}

void s_kill_pointer(pass_t &p, int n, bool with_indf) {
  const pointer_row_t &r = kPointer[n];
  s_kill(p, *r.low, 0);
  s_kill(p, *r.high, 0);
  s_kill(p, *r.low, 1);
  if (with_indf) s_kill(p, *r.indf, 0);
}

// Reading through a stepping register moves its pointer.
void s_read_effect(pass_t &p, sym_t *sym) {
  const indirect_row_t *r = s_indirect(sym);
  if (r != nullptr && r->steps) s_kill_pointer(p, r->pointer, false);
}

// Writing through pointer 0 may reach any location; pointers 1 and 2 keep to the stack and
// frame, which hold no tracked location, so only their stepping moves something.
void s_write_effect(pass_t &p, sym_t *sym) {
  const indirect_row_t *r = s_indirect(sym);
  if (r == nullptr) return;
  if (r->pointer == 0)
    s_clear(p);
  else if (r->steps)
    s_kill_pointer(p, r->pointer, false);
}

fact_t *s_push(pass_t &p, sym_t *dst, int dst_off, int kind) {
  fact_t *f = s_spare_facts;
  if (f != nullptr) {
    s_spare_facts = f->next;
    *f = fact_t{};
  } else {
    f = checked_new<fact_t>();
  }
  f->dst = dst;
  f->dst_off = dst_off;
  f->kind = kind;
  f->next = p.facts;
  p.facts = f;
  return f;
}

bool s_trackable(const sym_t *sym) { return !s_volatile(sym) && s_indirect(sym) == nullptr; }

// Records that dst holds the value of src. Copy propagation traces the value back to its
// origin; store elimination also hands dst whatever is known about src.
void s_record_copy(pass_t &p, sym_t *dst, int dst_off, sym_t *src, int src_off) {
  if ((dst == src && dst_off == src_off) || !s_trackable(dst) || !s_trackable(src)) return;
  fact_t *known = p.facts;
  if (!p.stores) {
    for (fact_t *e = known; e != nullptr; e = e->next)
      if (e->dst == src && e->dst_off == src_off) {
        src = e->sym;
        src_off = e->off;
        break;
      }
  }
  fact_t *f = s_push(p, dst, dst_off, FACT_COPY);
  f->sym = src;
  f->off = src_off;
  if (!p.stores) return;
  for (fact_t *e = known; e != nullptr; e = e->next)
    if (e->dst == src && e->dst_off == src_off) {
      fact_t *g = s_push(p, dst, dst_off, e->kind);
      g->value = e->value;
      g->sym = e->sym;
      g->off = e->off;
      g->reloc = e->reloc;
    }
}

void s_record_constant(pass_t &p, sym_t *dst, int dst_off, int value) {
  if (!s_trackable(dst)) return;
  s_push(p, dst, dst_off, FACT_CONSTANT)->value = value & 255;
}

void s_record_address(pass_t &p, sym_t *dst, int dst_off, const inst_operand_t &op, int off) {
  if (!s_trackable(dst)) return;
  fact_t *f = s_push(p, dst, dst_off, FACT_ADDRESS);
  f->sym = op.data.symbol.sym;
  f->off = off;
  f->reloc = op.reloc_type;
}

// Whether a fact of this shape is known; `value` is the constant or the offset of sym.
bool s_known(const pass_t &p, sym_t *dst, int dst_off, int kind, int value, const sym_t *sym, int reloc) {
  for (const fact_t *e = p.facts; e != nullptr; e = e->next) {
    if (e->dst != dst || e->dst_off != dst_off || e->kind != kind) continue;
    if (kind == FACT_CONSTANT && e->value == value) return true;
    if (kind == FACT_COPY && e->sym == sym && e->off == value) return true;
    if (kind == FACT_ADDRESS && e->sym == sym && e->off == value && e->reloc == reloc) return true;
  }
  return false;
}

// Copy propagation: a read of a copy's destination reads its source instead. Any source will
// do for MOVFF; other instructions reach only an access-RAM source without BSR.
void s_redirect(pass_t &p, ocode_t *oc, inst_operand_t &op, inst_operand_t *access) {
  if (p.stores || oc->locked || op.type != SYMBOL_OP) return;
  for (const fact_t *e = p.facts; e != nullptr; e = e->next) {
    if (e->kind != FACT_COPY || e->dst != op.data.symbol.sym || e->dst_off != op.offset) continue;
    VRC_ASSERT(!s_volatile(op.data.symbol.sym));
    if (access != nullptr && !s_near(e->sym)) return;
    op.data.symbol.sym = e->sym;
    op.offset = e->off;
    if (access != nullptr) {
      access->type = LITERAL_OP;
      access->data.literal = 0;
    }
    p.changed = true;
    return;
  }
}

int s_d(const inst_t *ins) {
  VRC_ASSERT(ins->operand[1].type == LITERAL_OP);
  return ins->operand[1].data.literal;
}

int s_pointer_number(const inst_t *ins) {
  const inst_operand_t &op = ins->operand[0];
  VRC_ASSERT(op.type == LITERAL_OP && op.data.literal >= 0 && op.data.literal <= 2);
  return op.data.literal;
}

// Store elimination drops an instruction (and its second word) that stores what is there.
// Returns the record to go on with.
ocode_t *s_drop(pass_t &p, block_t *block, ocode_t *oc, bool two_words) {
  ocode_t *next = two_words ? oc->next->next : oc->next;
  if (two_words) remove_instruction_from_block(block, oc->next);
  remove_instruction_from_block(block, oc);
  p.changed = true;
  return next;
}

// One instruction; returns the next record to look at.
ocode_t *s_step(pass_t &p, block_t *block, ocode_t *oc) {
  inst_t *ins = oc->data.inst.ins;
  const row_t *row = s_row(static_cast<unsigned>(ins->opcode));
  VRC_ASSERT(row != nullptr);  // other core families and pseudo-instructions
  inst_operand_t &f = ins->operand[0];
  sym_t *fs = f.type == SYMBOL_OP ? f.data.symbol.sym : nullptr;
  ocode_t *next = oc->next;
  switch (row->family) {
    case F_NONE:
      break;
    case F_WORD2:
      VRC_ASSERT(p.stores);
      break;
    case F_KILL:
      break;
    case F_MOVF: {
      int d = s_d(ins);
      if (d == 0) s_kill(p, WREGsym, 0);
      if (fs != nullptr) {
        s_redirect(p, oc, f, &ins->operand[2]);
        fs = f.data.symbol.sym;
        s_read_effect(p, fs);
        if (d == 0) s_record_copy(p, WREGsym, 0, fs, f.offset);
      }
      break;
    }
    case F_ARITH: {
      int d = s_d(ins);
      if (fs != nullptr) {
        s_read_effect(p, fs);
        if (d == 0) s_redirect(p, oc, f, &ins->operand[2]);
        if (d == 1) {
          s_write_effect(p, fs);
          s_kill(p, fs, f.offset);
        }
      }
      if (d == 0) s_kill(p, WREGsym, 0);
      break;
    }
    case F_MOVWF:
      if (fs == nullptr) break;
      if (p.stores && !oc->locked && s_known(p, fs, f.offset, FACT_COPY, 0, WREGsym, 0))
        return s_drop(p, block, oc, false);
      s_write_effect(p, fs);
      s_kill(p, fs, f.offset);
      s_record_copy(p, fs, f.offset, WREGsym, 0);
      break;
    case F_MOVFF: {
      VRC_ASSERT(next != nullptr && next->type == OC_INST);
      inst_operand_t &to = next->data.inst.ins->operand[0];
      next = next->next;
      if (f.type != SYMBOL_OP || to.type != SYMBOL_OP) break;
      s_redirect(p, oc, f, nullptr);
      sym_t *src = f.data.symbol.sym, *dst = to.data.symbol.sym;
      if (p.stores && !oc->locked && s_known(p, dst, to.offset, FACT_COPY, f.offset, src, 0))
        return s_drop(p, block, oc, true);
      s_kill(p, dst, to.offset);
      s_read_effect(p, src);
      s_write_effect(p, dst);
      s_record_copy(p, dst, to.offset, src, f.offset);
      break;
    }
    case F_BIT:
    case F_CLEAR:
      if (fs == nullptr) break;
      s_read_effect(p, fs);
      s_write_effect(p, fs);
      s_kill(p, fs, f.offset);
      if (p.stores && row->family == F_CLEAR && row->value >= 0) s_record_constant(p, fs, f.offset, row->value);
      break;
    case F_LOADLIT: {
      sym_t *dst = *row->kills[0].reg;
      if (!p.stores) {
        s_kill(p, dst, 0);
        return next;
      }
      bool known = false;
      if (f.type == LITERAL_OP)
        known = s_known(p, dst, 0, FACT_CONSTANT, f.data.literal & 255, nullptr, 0);
      else if (f.type == SYMBOL_OP)
        known = s_known(p, dst, 0, FACT_ADDRESS, f.offset, fs, f.reloc_type);
      else
        VRC_ASSERT(f.type == LITERAL_OP || f.type == SYMBOL_OP);
      if (known && !oc->locked) return s_drop(p, block, oc, false);
      s_kill(p, dst, 0);
      if (f.type == LITERAL_OP)
        s_record_constant(p, dst, 0, f.data.literal);
      else
        s_record_address(p, dst, 0, f, f.offset);
      return next;  // the row's location is handled
    }
    case F_MOVSF: {
      VRC_ASSERT(next != nullptr && next->type == OC_INST);
      inst_operand_t &to = next->data.inst.ins->operand[0];
      next = next->next;
      if (to.type == SYMBOL_OP) {
        s_kill(p, to.data.symbol.sym, to.offset);
        s_write_effect(p, to.data.symbol.sym);
      }
      break;
    }
    case F_SKIP2:
      VRC_ASSERT(next != nullptr);
      next = next->next;
      break;
    case F_FSR:
      s_kill_pointer(p, s_pointer_number(ins), true);
      break;
    case F_LFSR: {
      int n = s_pointer_number(ins);
      VRC_ASSERT(next != nullptr);
      next = next->next;
      const inst_operand_t &a = ins->operand[1];
      sym_t *low = *kPointer[n].low;
      if (p.stores && a.type == SYMBOL_OP && !oc->locked &&
          s_known(p, low, 0, FACT_ADDRESS, a.offset, a.data.symbol.sym, a.reloc_type) &&
          s_known(p, low, 1, FACT_ADDRESS, a.offset + 1, a.data.symbol.sym, a.reloc_type))
        return s_drop(p, block, oc, true);
      s_kill_pointer(p, n, true);
      if (p.stores && a.type == SYMBOL_OP) {
        s_record_address(p, low, 0, a, a.offset);
        s_record_address(p, low, 1, a, a.offset + 1);
      }
      break;
    }
    case F_CALL:
      s_clear(p);
      if (ins->opcode == INST_CALL) {
        VRC_ASSERT(next != nullptr);
        next = next->next;
      }
      break;
  }
  if (row->family != F_LOADLIT)
    for (const loc_t &k : row->kills)
      if (k.reg != nullptr) s_kill(p, *k.reg, k.off);
  return next;
}

int s_run(block_t *blocks, bool stores) {
  pass_t p{stores, nullptr, false};
  // A block's records end at its last one, so each walk stops by itself.
  for (block_t *block = blocks, *following; block != nullptr; block = following) {
    following = block->next;
    for (ocode_t *oc = block->bblock; oc != nullptr;)
      oc = oc->type == OC_INST ? s_step(p, block, oc) : oc->next;
    s_clear(p);
  }
  while (s_spare_facts != nullptr) {
    fact_t *next = s_spare_facts->next;
    std::free(s_spare_facts);
    s_spare_facts = next;
  }
  return p.changed ? 1 : 0;
}

}  // namespace

int opt_copy_propagation(block_t *blocks) { return s_run(blocks, false); }
int opt_redundant_store_elimination(block_t *blocks) { return s_run(blocks, true); }
