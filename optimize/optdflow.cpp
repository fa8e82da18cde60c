#include "optimize/optdflow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/pool.h"
#include "support/mode.h"
#include "target/kqinst.h"

// ---- Bit sets ----------------------------------------------------------------------------------

namespace {

// A set that gains one word at a time would otherwise copy its array for every word.
void s_grow(bitset_t *set, unsigned words) {
  if (set->count >= words) return;
  if (set->capacity < words) {
    const unsigned capacity = std::max(words, 2 * set->capacity);
    set->bits = static_cast<uint32_t *>(checked_realloc(set->bits, capacity * sizeof(uint32_t)));
    set->capacity = capacity;
  }
  for (unsigned w = set->count; w < words; ++w) set->bits[w] = 0;
  set->count = words;
}

void s_make_empty(bitset_t *set) {
  std::free(set->bits);
  set->bits = nullptr;
  set->count = 0;
  set->capacity = 0;
}

}  // namespace

bitset_t *alloc_bitset() {
  return checked_new<bitset_t>();
}

void free_bitset(bitset_t *set) {
  if (set == nullptr) return;
  std::free(set->bits);
  std::free(set);
}

bitset_t *copy_bitset(const bitset_t *set) {
  bitset_t *copy = alloc_bitset();
  if (set != nullptr && set->count != 0) {
    s_grow(copy, set->count);
    for (unsigned w = 0; w < set->count; ++w) copy->bits[w] = set->bits[w];
  }
  return copy;
}

void set_bit(bitset_t *set, unsigned i) {
  if (i / 32 >= set->count) s_grow(set, i / 32 + 1);
  set->bits[i / 32] |= 1u << (i % 32);
}

int test_bit(const bitset_t *set, unsigned i) {
  return set != nullptr && i / 32 < set->count && ((set->bits[i / 32] >> (i % 32)) & 1u) != 0;
}

void union_bitsets(bitset_t *a, const bitset_t *b) {
  if (b == nullptr || b->count == 0) return;
  s_grow(a, b->count);
  for (unsigned w = 0; w < b->count; ++w) a->bits[w] |= b->bits[w];
}

void intersect_bitsets(bitset_t *a, const bitset_t *b) {
  if (b == nullptr || b->count == 0) {
    s_make_empty(a);
    return;
  }
  if (a->count == 0) return;
  s_grow(a, b->count);
  for (unsigned w = 0; w < a->count; ++w) a->bits[w] = w < b->count ? a->bits[w] & b->bits[w] : 0;
}

void intersect_not_bitsets(bitset_t *a, const bitset_t *b) {
  if (b == nullptr) return;
  for (unsigned w = 0; w < a->count && w < b->count; ++w) a->bits[w] &= ~b->bits[w];
}

void complement_bitset(bitset_t *a, unsigned n) {
  if (a == nullptr) return;
  s_grow(a, n / 32 + 1);
  for (unsigned w = 0; w < a->count; ++w) {
    uint32_t below = 0;  // the members of word w that lie below n
    if (n >= (w + 1) * 32)
      below = ~0u;
    else if (n > w * 32)
      below = (1u << (n - w * 32)) - 1;
    a->bits[w] = ~a->bits[w] & below;
  }
}

void print_bitset(const bitset_t *set, unsigned width) {
  unsigned printed = 0;
  for (; set != nullptr && printed < set->count; ++printed) {
    for (unsigned b = 0; b < 32; ++b) std::putchar((set->bits[printed] >> b) & 1u ? '1' : '0');
    std::putchar(' ');
  }
  for (; printed < width; ++printed) std::printf("%0*d ", 32, 0);
  std::putchar('\n');
}

// ---- Location tree -----------------------------------------------------------------------------

int symrefkeycmp(const symref_btree *node, const sym_t *sym, int offset) {
  if (node->sym != sym) return node->sym < sym ? -1 : 1;
  if (node->offset != offset) return node->offset < offset ? -1 : 1;
  return 0;
}

bitset_t *symref_btree_find(symref_btree *tree, const sym_t *sym, int offset) {
  while (tree != nullptr) {
    const int c = symrefkeycmp(tree, sym, offset);
    if (c == 0) return tree->set;
    tree = c > 0 ? tree->left : tree->right;
  }
  return nullptr;
}

symref_btree *symref_btree_add(symref_btree *tree, sym_t *sym, int offset, bitset_t *set) {
  auto *node = checked_new<symref_btree>();
  node->sym = sym;
  node->offset = offset;
  node->set = set;
  if (tree == nullptr) return node;
  symref_btree *at = tree;
  for (;;) {
    symref_btree *&child = symrefkeycmp(at, sym, offset) > 0 ? at->left : at->right;
    if (child == nullptr) {
      child = node;
      return tree;
    }
    at = child;
  }
}

void symref_btree_free(symref_btree *tree) {
  if (tree == nullptr) return;
  symref_btree_free(tree->left);
  symref_btree_free(tree->right);
  std::free(tree);
}

// ---- Tables ------------------------------------------------------------------------------------

namespace {

// How reaching an indirect-address register acts on its pointer.
enum : int {
  PTR_PLAIN,  // INDFn: reads the pointer
  PTR_STEP,   // POSTINCn, POSTDECn, PREINCn: reads and changes it
  PTR_PLUSW,  // PLUSWn: reads it and WREG
};

struct pointer_reg_row_t {
  sym_t **reg;
  int fsr;
  int mode;
};

const pointer_reg_row_t kPointerRegs[] = {
    {&INDF0sym, 0, PTR_PLAIN}, {&POSTINC0sym, 0, PTR_STEP}, {&POSTDEC0sym, 0, PTR_STEP},
    {&PREINC0sym, 0, PTR_STEP}, {&PLUSW0sym, 0, PTR_PLUSW}, {&INDF1sym, 1, PTR_PLAIN},
    {&POSTINC1sym, 1, PTR_STEP}, {&POSTDEC1sym, 1, PTR_STEP}, {&PREINC1sym, 1, PTR_STEP},
    {&PLUSW1sym, 1, PTR_PLUSW}, {&INDF2sym, 2, PTR_PLAIN}, {&POSTINC2sym, 2, PTR_STEP},
    {&POSTDEC2sym, 2, PTR_STEP}, {&PREINC2sym, 2, PTR_STEP}, {&PLUSW2sym, 2, PTR_PLUSW},
};

// The rows by register address; every table sorts them again, as the register symbols belong
// to the compilation.
constexpr size_t kNumPointerRegs = sizeof kPointerRegs / sizeof kPointerRegs[0];
std::pair<const sym_t *, const pointer_reg_row_t *> s_pointer_regs_sorted[kNumPointerRegs];

void s_sort_pointer_regs() {
  for (size_t i = 0; i < kNumPointerRegs; ++i) s_pointer_regs_sorted[i] = {*kPointerRegs[i].reg, &kPointerRegs[i]};
  std::sort(std::begin(s_pointer_regs_sorted), std::end(s_pointer_regs_sorted));
}

const pointer_reg_row_t *s_pointer_reg(const sym_t *sym) {
  if (sym == nullptr) return nullptr;
  auto *end = std::end(s_pointer_regs_sorted);
  auto *it = std::lower_bound(std::begin(s_pointer_regs_sorted), end, sym,
                              [](const auto &a, const sym_t *s) { return a.first < s; });
  return it != end && it->first == sym ? it->second : nullptr;
}

sym_t *s_fsr_low(int fsr) {
  sym_t *const low[] = {FSR0Lsym, FSR1Lsym, FSR2Lsym};
  VRC_ASSERT(fsr >= 0 && fsr <= 2);
  return low[fsr];
}

// What one instruction type defines and uses, step by step; each list ends at S_END.
enum step_t : unsigned char {
  S_END,
  // Definitions.
  D_DEST,       // d = 1: write f; d = 0: read effects of f, then WREG
  D_MOVF,       // read effects of f (an indexed slot with d = 1: a pointer definition); WREG when d = 0
  D_WRITE_F,    // write f
  D_BIT_F,      // a STATUS flag by the bit operand, else write f
  D_WRITE_W2,   // write of the second word's operand
  D_MOVFF_SRC,  // read effects of the source
  D_FLAGS,      // Z, C, DC, OV, N
  D_ZN,
  D_Z,
  D_C,
  D_WREG,
  D_PROD,       // PRODL + 0, + 1
  D_BSR,
  D_POINTER,
  D_CALL,
  D_FSR_OP0,    // the pointer operand 0 selects: its two bytes, then a pointer definition
  D_FSR_BYTES,  // the two bytes of the pointer operand 0 selects
  D_FSR2,       // FSR2 bytes, then a pointer definition
  D_TOS,        // TOS + 0, + 1, + 2, then STKPTR
  D_TABLAT,
  D_TBLPTR,     // TBLPTRL + 0, + 1, + 2
  D_INVALID,    // never in optimized code
  // Uses.
  U_READ_F,
  U_READ_F_NOT_WREG,
  U_READ_F_NOT_WREG0,  // read f unless it is WREG + 0
  U_BIT_F,      // a STATUS flag by the bit operand, else read f
  U_WRITE_F,    // the pointer a write through f reads
  U_BSR,        // when the access bit selects the bank
  U_WREG,
  U_C,
  U_DC,
  U_READ_SRC,   // MOVFF's source
  U_WRITE_W2,   // the pointer a write through the second word's operand reads
  U_MOVSS,      // FSR1 and FSR2 bytes, a pointer use
  U_FSR_OP0,    // the two bytes of the pointer operand 0 selects
  U_FSR2,
  U_CALL,
  U_TABLAT,
  U_TBLPTR,
};

// One instruction type: the operand that holds its access bit (0: none), whether a second word
// follows, its definitions and its uses.
struct inst_row_t {
  unsigned opcode;
  unsigned char access;
  bool word2;
  step_t defs[4];
  step_t uses[4];
};

// The non-extended program: the extended-only instructions define and use nothing, LFSR makes
// no pointer definition, and the carry forms skip only WREG + 0 as their file operand.
constexpr step_t X(step_t step) { return vrc_extended_mode ? step : S_END; }
constexpr step_t kLfsrDef = vrc_extended_mode ? D_FSR_OP0 : D_FSR_BYTES;
constexpr step_t kCarryRead = vrc_extended_mode ? U_READ_F_NOT_WREG : U_READ_F_NOT_WREG0;

const inst_row_t kInstRows[] = {
    // f, d, a arithmetic and logic
    {INST_ADDWF, 2, false, {D_DEST, D_FLAGS}, {U_WREG, U_READ_F_NOT_WREG, U_BSR}},
    {INST_SUBWF, 2, false, {D_DEST, D_FLAGS}, {U_WREG, U_READ_F_NOT_WREG, U_BSR}},
    {INST_ANDWF, 2, false, {D_DEST, D_ZN}, {U_WREG, U_READ_F_NOT_WREG, U_BSR}},
    {INST_IORWF, 2, false, {D_DEST, D_ZN}, {U_WREG, U_READ_F_NOT_WREG, U_BSR}},
    {INST_XORWF, 2, false, {D_DEST, D_ZN}, {U_WREG, U_READ_F_NOT_WREG, U_BSR}},
    {INST_ADDWFC, 2, false, {D_DEST, D_FLAGS}, {kCarryRead, U_WREG, U_C, U_BSR}},
    {INST_SUBFWB, 2, false, {D_DEST, D_FLAGS}, {kCarryRead, U_WREG, U_C, U_BSR}},
    {INST_SUBWFB, 2, false, {D_DEST, D_FLAGS}, {kCarryRead, U_WREG, U_C, U_BSR}},
    {INST_DECF, 2, false, {D_DEST, D_FLAGS}, {U_READ_F, U_BSR}},
    {INST_INCF, 2, false, {D_DEST, D_FLAGS}, {U_READ_F, U_BSR}},
    {INST_COMF, 2, false, {D_DEST, D_ZN}, {U_READ_F, U_BSR}},
    {INST_RLCF, 2, false, {D_C, D_DEST, D_ZN}, {U_READ_F, U_C, U_BSR}},
    {INST_RRCF, 2, false, {D_C, D_DEST, D_ZN}, {U_READ_F, U_C, U_BSR}},
    {INST_RLNCF, 2, false, {D_DEST, D_ZN}, {U_READ_F, U_BSR}},
    {INST_RRNCF, 2, false, {D_DEST, D_ZN}, {U_READ_F, U_BSR}},
    {INST_SWAPF, 2, false, {D_DEST}, {U_READ_F, U_BSR}},
    {INST_DCFSNZ, 2, false, {D_DEST}, {U_READ_F, U_BSR}},
    {INST_DECFSZ, 2, false, {D_DEST}, {U_READ_F, U_BSR}},
    {INST_INCFSZ, 2, false, {D_DEST}, {U_READ_F, U_BSR}},
    {INST_INFSNZ, 2, false, {D_DEST}, {U_READ_F, U_BSR}},
    {INST_MOVF, 2, false, {D_MOVF, D_ZN}, {U_READ_F, U_BSR}},
    // f, a
    {INST_NEGF, 1, false, {D_WRITE_F, D_FLAGS}, {U_READ_F, U_BSR}},
    {INST_CLRF, 1, false, {D_WRITE_F, D_Z}, {U_WRITE_F, U_BSR}},
    {INST_SETF, 1, false, {D_WRITE_F}, {U_WRITE_F, U_BSR}},
    {INST_MOVWF, 1, false, {D_WRITE_F}, {U_WRITE_F, U_WREG, U_BSR}},
    {INST_MULWF, 1, false, {D_PROD}, {U_READ_F_NOT_WREG, U_WREG, U_BSR}},
    {INST_TSTFSZ, 1, false, {}, {U_READ_F, U_BSR}},
    {INST_CPFSEQ, 1, false, {}, {U_READ_F, U_WREG, U_BSR}},
    {INST_CPFSGT, 1, false, {}, {U_READ_F, U_WREG, U_BSR}},
    {INST_CPFSLT, 1, false, {}, {U_READ_F, U_WREG, U_BSR}},
    // f, b, a
    {INST_BCF, 2, false, {D_BIT_F}, {U_READ_F, U_BSR}},
    {INST_BSF, 2, false, {D_BIT_F}, {U_READ_F, U_BSR}},
    {INST_BTG, 2, false, {D_BIT_F}, {U_READ_F, U_BSR}},
    {INST_BTFSC, 2, false, {}, {U_BIT_F}},
    {INST_BTFSS, 2, false, {}, {U_BIT_F}},
    // literals
    {INST_ADDLW, 0, false, {D_WREG, D_FLAGS}, {U_WREG}},
    {INST_SUBLW, 0, false, {D_WREG, D_FLAGS}, {U_WREG}},
    {INST_ANDLW, 0, false, {D_WREG, D_ZN}, {U_WREG}},
    {INST_IORLW, 0, false, {D_WREG, D_ZN}, {U_WREG}},
    {INST_XORLW, 0, false, {D_WREG, D_ZN}, {U_WREG}},
    {INST_MOVLW, 0, false, {D_WREG}, {}},
    {INST_RETLW, 0, false, {D_WREG}, {}},
    {INST_DAW, 0, false, {D_WREG, D_C}, {U_WREG, U_C, U_DC}},
    {INST_MULLW, 0, false, {D_PROD}, {U_WREG}},
    {INST_MOVLB, 0, false, {D_BSR}, {}},
    // moves between memory locations
    {INST_MOVFF, 0, true, {D_WRITE_W2, D_MOVFF_SRC}, {U_READ_SRC, U_WRITE_W2}},
    {INST_MOVSF, 0, true, {X(D_WRITE_W2)}, {X(U_WRITE_W2), X(U_MOVSS)}},
    {INST_MOVSS, 0, true, {X(D_POINTER)}, {X(U_MOVSS)}},
    // pointers and the stack
    {INST_ADDFSR, 0, false, {X(D_FSR_OP0)}, {X(U_FSR_OP0)}},
    {INST_SUBFSR, 0, false, {X(D_FSR_OP0)}, {X(U_FSR_OP0)}},
    {INST_LFSR, 0, true, {kLfsrDef}, {}},
    {INST_ADDULNK, 0, false, {X(D_FSR2)}, {X(U_FSR2)}},
    {INST_SUBULNK, 0, false, {X(D_FSR2)}, {X(U_FSR2)}},
    {INST_PUSHL, 0, false, {X(D_FSR2)}, {X(U_FSR2)}},
    {INST_POP, 0, false, {D_TOS}, {}},
    {INST_PUSH, 0, false, {D_TOS}, {}},
    // control
    {INST_CALL, 0, true, {D_CALL}, {U_CALL}},
    {INST_RCALL, 0, false, {D_CALL}, {U_CALL}},
    {INST_CALLW, 0, false, {X(D_CALL)}, {X(U_WREG), X(U_CALL)}},
    {INST_GOTO, 0, true, {}, {}},
    {INST_CLRWDT, 0, false, {D_INVALID}, {}},
    // program memory
    {INST_TBLRD, 0, false, {D_TABLAT}, {U_TBLPTR}},
    {INST_TBLRDPOSTINC, 0, false, {D_TBLPTR, D_TABLAT}, {U_TBLPTR}},
    {INST_TBLRDPOSTDEC, 0, false, {D_TBLPTR, D_TABLAT}, {U_TBLPTR}},
    {INST_TBLRDPREINC, 0, false, {D_TBLPTR, D_TABLAT}, {U_TBLPTR}},
    {INST_TBLWT, 0, false, {}, {U_TABLAT, U_TBLPTR}},
    {INST_TBLWTPOSTINC, 0, false, {D_TBLPTR}, {U_TABLAT, U_TBLPTR}},
    {INST_TBLWTPOSTDEC, 0, false, {D_TBLPTR}, {U_TABLAT, U_TBLPTR}},
    {INST_TBLWTPREINC, 0, false, {D_TBLPTR}, {U_TABLAT, U_TBLPTR}},
};

const inst_row_t *s_inst_row(int opcode) {
  static const std::vector<const inst_row_t *> by_opcode = [] {
    std::vector<const inst_row_t *> table(INST_LAST + 1, nullptr);
    for (const inst_row_t &row : kInstRows)
      if (table[row.opcode] == nullptr) table[row.opcode] = &row;
    return table;
  }();
  return opcode >= 0 && opcode <= static_cast<int>(INST_LAST) ? by_opcode[static_cast<size_t>(opcode)] : nullptr;
}

// The flag a conditional branch record tests.
struct branch_flag_row_t {
  int kind;
  int flag;
};
const branch_flag_row_t kBranchFlags[] = {
    {OC_BZ, FLAG_Z},   {OC_BNZ, FLAG_Z},   {OC_BC, FLAG_C}, {OC_BNC, FLAG_C},
    {OC_BOV, FLAG_OV}, {OC_BNOV, FLAG_OV}, {OC_BN, FLAG_N}, {OC_BNN, FLAG_N},
};

// The order in which a write of STATUS defines, or a read of it uses, the flags.
const int kStatusFlags[] = {FLAG_Z, FLAG_C, FLAG_DC, FLAG_OV, FLAG_N};

// Locations whose definitions no pointer reaches; the first row is the temporaries area.
struct immutable_row_t {
  sym_t *(*sym)();
  int bytes;
};
const immutable_row_t kImmutable[] = {
    {tmp_get_sym, 256},           {[] { return BSRsym; }, 1},     {[] { return WREGsym; }, 1},
    {[] { return PRODLsym; }, 2}, {[] { return FSR0Lsym; }, 2},   {[] { return FSR1Lsym; }, 2},
    {[] { return FSR2Lsym; }, 2}, {[] { return TBLPTRLsym; }, 3}, {[] { return PCLATHsym; }, 1},
    {[] { return PCLATUsym; }, 1}, {[] { return PCLsym; }, 1},
};

inline ocode_t *s_next_in_block(const block_t *block, const ocode_t *oc) {
  return oc == block->eblock ? nullptr : oc->next;
}

}  // namespace

namespace {

constexpr size_t kLinkBlock = 1 << 15;
constexpr size_t kRefBlock = 1 << 12;
// Never destroyed: freeing large arrays at exit makes the heap sort every small record freed
// before, for nothing. They stay reachable, so no leak checker counts them.
spare_arrays_t<defuse_chain_t> &s_spare_links = *new spare_arrays_t<defuse_chain_t>;
spare_arrays_t<defuse_ref_t> &s_spare_refs = *new spare_arrays_t<defuse_ref_t>;
spare_arrays_t<uint32_t> &s_spare_words = *new spare_arrays_t<uint32_t>;

// Each table gives back two vectors of sets and takes two.
spare_vectors_t<numset_t> &s_spare_sets = *new spare_vectors_t<numset_t>;

// A table's sets, given back whole, and n empty ones in their place; the members' arrays stay.
void s_renew_sets(std::vector<numset_t> &sets, size_t n) {
  s_spare_sets.give(sets);
  s_spare_sets.take(sets, n);
  for (numset_t &set : sets) {
    set.items.clear();
    set.wide_bits.clear();
    set.wide_at = 0;
    set.base = nullptr;
    set.wide_from = set.wide_to = 0;
  }
}

}  // namespace

// What a table owns besides its sets: its records, the links of its chains, an index of its
// locations and, for the definitions table, the function's blocks, the classes of the pointer
// and call uses and the reaching sets of the records that have such uses.
struct defuse_store_t {
  array_pool_t<defuse_ref_t> refs{s_spare_refs, kRefBlock};
  array_pool_t<defuse_chain_t> links{s_spare_links, kLinkBlock};
  struct loc_key_hash {
    size_t operator()(const std::pair<const sym_t *, int> &k) const {
      return std::hash<const void *>()(k.first) * 31u + static_cast<size_t>(k.second);
    }
  };
  std::unordered_map<std::pair<const sym_t *, int>, int, loc_key_hash> symbol_locs;
  // By location number (the first NUM_FLAGS are the flags): one past the highest record number
  // filed there, and, in the definitions table, the set of those numbers. The sets are made once
  // the table is complete, each sized to its last member, all in loc_words.
  std::vector<unsigned> loc_end;
  std::vector<bitset_t> loc_sets;
  spare_arrays_t<uint32_t>::array_t loc_words;
  block_t *blocks = nullptr;
  std::vector<numset_t> block_sets;  // gen, kill, in and out of each block
  bitset_t *reachable = nullptr;  // what a pointer use may read: all but the immutable locations'
  bitset_t *all = nullptr;        // what a call may read
  std::vector<numset_t> reaching;
  std::vector<unsigned> wide_defs;  // the pointer and call definitions' numbers
  std::vector<unsigned> wide_order;  // by definition number: its place among them
  std::vector<defuse_chain_t *> chains;  // by use number, in the definitions table

  ~defuse_store_t() {
    s_spare_words.give(std::move(loc_words));
    s_spare_sets.give(block_sets);
    s_spare_sets.give(reaching);
    free_bitset(reachable);
    free_bitset(all);
  }
};

namespace {

defuse_map_t *s_new_map() {
  s_sort_pointer_regs();
  auto *map = checked_new<defuse_map_t>();
  map->store = new defuse_store_t;
  map->store->loc_end.assign(NUM_FLAGS, 0);
  return map;
}

// The location number of a symbol byte in a table; -1 when the table has no record of it.
int s_symbol_loc(const defuse_map_t *map, const sym_t *sym, int offset) {
  const auto &locs = map->store->symbol_locs;
  auto it = locs.find({sym, offset});
  return it == locs.end() ? -1 : it->second;
}

// Appends a record to the table and files it under its location; pointer and call records have
// none.
void s_add_to_map(defuse_map_t *map, defuse_ref_t *ref) {
  if (map->count == map->capacity) {
    map->capacity = std::max(128u, 2 * map->capacity);
    map->ref = static_cast<defuse_ref_t **>(checked_realloc(map->ref, map->capacity * sizeof(defuse_ref_t *)));
  }
  const unsigned number = map->count++;
  map->ref[number] = ref;
  ref->number = number;
  defuse_store_t &store = *map->store;
  ref->loc = -1;
  switch (ref->kind) {
    case SYMBOL_REF: {
      // try_emplace makes no node for a location already there.
      auto inserted = store.symbol_locs.try_emplace(std::make_pair(static_cast<const sym_t *>(ref->sym), ref->offset),
                                                    static_cast<int>(store.loc_end.size()));
      if (inserted.second) store.loc_end.push_back(0);
      ref->loc = inserted.first->second;
      break;
    }
    case CC_REF:
      VRC_ASSERT(ref->flag >= 0 && ref->flag < NUM_FLAGS);
      ref->loc = ref->flag;
      break;
    case POINTER_REF:
    case CALL_REF:
      break;
    default:
      _assert("reference kind", __FILE__, __LINE__);
  }
  if (ref->loc >= 0) store.loc_end[static_cast<size_t>(ref->loc)] = number + 1;
}

// A complete table's index gives back the room its last doubling left unused: the tables of a
// long function are the optimizer's peak.
void s_fit_refs(defuse_map_t *map) {
  if (map->capacity - map->count < 4096) return;
  map->ref = static_cast<defuse_ref_t **>(checked_realloc(map->ref, map->count * sizeof(defuse_ref_t *)));
  map->capacity = map->count;
}

// The set of each location of a complete table, as adding the numbers one by one would have
// grown it: its word count covers its highest member.
void s_make_location_sets(defuse_map_t *map) {
  defuse_store_t &store = *map->store;
  const size_t nlocs = store.loc_end.size();
  std::vector<size_t> first_word(nlocs + 1, 0);
  for (size_t loc = 0; loc < nlocs; ++loc)
    first_word[loc + 1] = first_word[loc] + (store.loc_end[loc] + 31) / 32;
  s_spare_words.give(std::move(store.loc_words));
  store.loc_words = s_spare_words.take(first_word[nlocs]);
  uint32_t *words = store.loc_words.data.get();
  std::fill(words, words + first_word[nlocs], 0u);
  store.loc_sets.assign(nlocs, bitset_t{0, nullptr, 0});
  for (size_t loc = 0; loc < nlocs; ++loc) {
    bitset_t &set = store.loc_sets[loc];
    set.count = set.capacity = static_cast<unsigned>(first_word[loc + 1] - first_word[loc]);
    if (set.count != 0) set.bits = words + first_word[loc];
  }
  for (unsigned i = 0; i < map->count; ++i) {
    const int loc = map->ref[i]->loc;
    if (loc >= 0) store.loc_sets[static_cast<size_t>(loc)].bits[i / 32] |= 1u << (i % 32);
  }
}

// Collects the definitions or the uses of one record.
struct builder_t {
  defuse_map_t *map;
  block_t *block;
  ocode_t *record;
  bool uses;

  void add(int kind, sym_t *sym = nullptr, int offset = 0, int flag = 0) {
    defuse_ref_t *ref = map->store->refs.take();
    *ref = defuse_ref_t{};
    ref->kind = kind;
    ref->block = block;
    ref->record = record;
    ref->sym = sym;
    ref->offset = offset;
    ref->flag = flag;
    s_add_to_map(map, ref);
    if (uses) {
      ref->next_use = record->uses;
      record->uses = ref;
    }
  }
  void symbol(sym_t *sym, int offset) { add(SYMBOL_REF, sym, offset); }
  void flag(int f) { add(CC_REF, nullptr, 0, f); }
  void pointer() { add(POINTER_REF); }
  void call() { add(CALL_REF); }
  void bytes(sym_t *sym, int n) {
    for (int k = 0; k < n; ++k) symbol(sym, k);
  }
  void fsr(int n) { bytes(s_fsr_low(n), 2); }
  void status(int offset) {
    VRC_ASSERT(offset == 0);
    for (int f : kStatusFlags) flag(f);
  }
  void status_bit(int bit) {
    VRC_ASSERT(bit >= 0 && bit < NUM_FLAGS);
    flag(bit);
  }

  // Definitions of a written location.
  void write(sym_t *sym, int offset) {
    if (sym == STATUSsym) return status(offset);
    if (const pointer_reg_row_t *reg = s_pointer_reg(sym)) {
      if (reg->mode == PTR_STEP) fsr(reg->fsr);
      return pointer();
    }
    symbol(sym, offset);
  }
  // A read through a stepping register changes its pointer.
  void read_effects(const sym_t *sym, int offset, bool check_offset) {
    const pointer_reg_row_t *reg = s_pointer_reg(sym);
    if (reg == nullptr || reg->mode != PTR_STEP) return;
    if (check_offset) VRC_ASSERT(offset == 0);
    fsr(reg->fsr);
  }
  // The pointer registers a reach through register reg reads; FSR2 frames also use FSR1.
  void pointer_regs(const pointer_reg_row_t *reg) {
    if (reg->fsr == 2) fsr(1);
    fsr(reg->fsr);
    if (reg->mode == PTR_PLUSW) symbol(WREGsym, 0);
  }
  // Uses of a read location.
  void read(sym_t *sym, int offset) {
    if (sym == STATUSsym) return status(offset);
    if (const pointer_reg_row_t *reg = s_pointer_reg(sym)) {
      pointer_regs(reg);
      return pointer();
    }
    symbol(sym, offset);
  }
  // Uses of a written location: only the pointer it is written through.
  void write_use(const sym_t *sym) {
    if (const pointer_reg_row_t *reg = s_pointer_reg(sym)) pointer_regs(reg);
  }
  void slot() {
    fsr(2);
    pointer();
  }
};

// File operand of one instruction: a symbol, or (access 0 and a literal address) a frame slot.
struct file_operand_t {
  sym_t *sym;  // null for a frame slot
  int offset;
  bool banked;
};

file_operand_t s_file_operand(const inst_t *ins, const inst_row_t &row) {
  const inst_operand_t &f = ins->operand[0];
  const inst_operand_t &a = ins->operand[row.access];
  VRC_ASSERT(row.access != 0 && a.type == LITERAL_OP);
  if (f.type == SYMBOL_OP) return {f.data.symbol.sym, f.offset, a.data.literal == 1};
  // Only the extended program reaches frame slots by a literal address.
  VRC_ASSERT(vrc_extended_mode && f.type == LITERAL_OP && a.data.literal == 0);
  return {nullptr, 0, false};
}

int s_literal(const inst_operand_t &op) {
  VRC_ASSERT(op.type == LITERAL_OP);
  return op.data.literal;
}

// Operand 0 of the second word, which follows the instruction.
const inst_operand_t &s_word2_operand(const ocode_t *oc) {
  const ocode_t *w2 = oc->next;
  VRC_ASSERT(w2 != nullptr && w2->type == OC_INST && w2->data.inst.ins->opcode == INST_WORD2);
  const inst_operand_t &op = w2->data.inst.ins->operand[0];
  VRC_ASSERT(op.type == SYMBOL_OP);
  return op;
}

void s_add_defs(builder_t &b, const inst_t *ins, const inst_row_t &row) {
  for (step_t step : row.defs) {
    switch (step) {
      case S_END: return;
      case D_DEST:
      case D_MOVF: {
        const file_operand_t f = s_file_operand(ins, row);
        const int d = s_literal(ins->operand[1]);
        if (d == 1 && step == D_DEST) {
          if (f.sym != nullptr) b.write(f.sym, f.offset);
          else b.pointer();
          break;
        }
        if (f.sym != nullptr) b.read_effects(f.sym, f.offset, true);
        else if (d == 1) b.pointer();
        if (d == 0) b.symbol(WREGsym, 0);
        break;
      }
      case D_WRITE_F: {
        const file_operand_t f = s_file_operand(ins, row);
        if (f.sym != nullptr) b.write(f.sym, f.offset);
        else b.pointer();
        break;
      }
      case D_BIT_F: {
        const file_operand_t f = s_file_operand(ins, row);
        if (f.sym == STATUSsym) b.status_bit(s_literal(ins->operand[1]));
        else if (f.sym != nullptr) b.write(f.sym, f.offset);
        else b.pointer();
        break;
      }
      case D_WRITE_W2: {
        const inst_operand_t &dst = s_word2_operand(b.record);
        b.write(dst.data.symbol.sym, dst.offset);
        break;
      }
      case D_MOVFF_SRC: {
        const inst_operand_t &src = ins->operand[0];
        VRC_ASSERT(src.type == SYMBOL_OP);
        b.read_effects(src.data.symbol.sym, src.offset, false);
        break;
      }
      case D_FLAGS: b.status(0); break;
      case D_ZN: b.flag(FLAG_Z); b.flag(FLAG_N); break;
      case D_Z: b.flag(FLAG_Z); break;
      case D_C: b.flag(FLAG_C); break;
      case D_WREG: b.symbol(WREGsym, 0); break;
      case D_PROD: b.bytes(PRODLsym, 2); break;
      case D_BSR: b.symbol(BSRsym, 0); break;
      case D_POINTER: b.pointer(); break;
      case D_CALL: b.call(); break;
      case D_FSR_OP0: b.fsr(s_literal(ins->operand[0])); b.pointer(); break;
      case D_FSR_BYTES: b.fsr(s_literal(ins->operand[0])); break;
      case D_FSR2: b.fsr(2); b.pointer(); break;
      case D_TOS: b.bytes(TOSsym, 3); b.symbol(STKPTRsym, 0); break;
      case D_TABLAT: b.symbol(TABLATsym, 0); break;
      case D_TBLPTR: b.bytes(TBLPTRLsym, 3); break;
      default: _assert("instruction in optimized code", __FILE__, __LINE__);
    }
  }
}

void s_add_uses(builder_t &b, const inst_t *ins, const inst_row_t &row) {
  for (step_t step : row.uses) {
    switch (step) {
      case S_END: return;
      case U_READ_F:
      case U_READ_F_NOT_WREG:
      case U_READ_F_NOT_WREG0:
      case U_BIT_F:
      case U_WRITE_F:
      case U_BSR: {
        const file_operand_t f = s_file_operand(ins, row);
        if (step == U_BSR) {
          if (f.banked) b.symbol(BSRsym, 0);
        } else if (f.sym == nullptr) {
          b.slot();
        } else if (step == U_WRITE_F) {
          b.write_use(f.sym);
        } else if (step == U_BIT_F && f.sym == STATUSsym && f.offset == 0) {
          b.status_bit(s_literal(ins->operand[1]));
        } else if (!(step == U_READ_F_NOT_WREG && f.sym == WREGsym) &&
                   !(step == U_READ_F_NOT_WREG0 && f.sym == WREGsym && f.offset == 0)) {
          b.read(f.sym, f.offset);
          if (step == U_BIT_F && f.banked) b.symbol(BSRsym, 0);
        }
        break;
      }
      case U_WREG: b.symbol(WREGsym, 0); break;
      case U_C: b.flag(FLAG_C); break;
      case U_DC: b.flag(FLAG_DC); break;
      case U_READ_SRC: {
        const inst_operand_t &src = ins->operand[0];
        VRC_ASSERT(src.type == SYMBOL_OP);
        b.read(src.data.symbol.sym, src.offset);
        break;
      }
      case U_WRITE_W2: b.write_use(s_word2_operand(b.record).data.symbol.sym); break;
      case U_MOVSS: b.fsr(1); b.slot(); break;
      case U_FSR_OP0: b.fsr(s_literal(ins->operand[0])); break;
      case U_FSR2: b.fsr(2); break;
      case U_CALL: b.call(); break;
      case U_TABLAT: b.symbol(TABLATsym, 0); break;
      case U_TBLPTR: b.bytes(TBLPTRLsym, 3); break;
      default: _assert("use step", __FILE__, __LINE__);
    }
  }
}

// Uses of a branch record: the flag it tests, or the bit-test operand.
void s_add_branch_uses(builder_t &b, const ocode_t *oc) {
  for (const branch_flag_row_t &row : kBranchFlags)
    if (row.kind == oc->type) return b.flag(row.flag);
  if (oc->type != OC_BTFBS && oc->type != OC_BTFBC) return;
  const auto &t = oc->data.branch.data;
  if (ocode_bit_test_on_slot(oc)) return b.slot();
  VRC_ASSERT(!vrc_extended_mode || t.src_type == SRC_SYMBOL);
  if (t.src == STATUSsym && t.src_offset == 0) return b.status_bit(t.bit);
  b.read(t.src, t.src_offset);
  if (t.access == 1) b.symbol(BSRsym, 0);
}

// Walks every record of every block; an instruction's second word goes with it.
template <typename F>
void s_for_each_record(block_t *blocks, F visit) {
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = s_next_in_block(block, oc)) {
      ocode_fetch_ahead(oc);
      const inst_row_t *row = nullptr;
      if (oc->type == OC_INST) row = s_inst_row(oc->data.inst.ins->opcode);
      visit(block, oc, row);
      if (row != nullptr && row->word2 && oc != block->eblock && oc->next != nullptr &&
          oc->next->type == OC_INST && oc->next->data.inst.ins->opcode == INST_WORD2)
        oc = oc->next;
    }
  }
}

// Instructions whose symbol operand stands for the symbol's address.
struct address_load_row_t {
  unsigned opcode;
  int operand;
};
const address_load_row_t kAddressLoads[] = {
    {INST_MOVLW, 0}, {INST_ADDLW, 0}, {INST_SUBLW, 0}, {INST_ANDLW, 0}, {INST_IORLW, 0},
    {INST_XORLW, 0}, {INST_MULLW, 0}, {INST_RETLW, 0}, {INST_PUSHL, 0}, {INST_LFSR, 1},
};

// Whether any instruction loads the address of a byte of sym (into WREG, a pointer or the
// stack); each of them defines something, so the definitions table holds them all.
bool s_takes_address_of(const defuse_map_t *defs, const sym_t *sym) {
  if (sym == nullptr) return false;
  static const std::vector<const address_load_row_t *> by_opcode = [] {
    std::vector<const address_load_row_t *> table(INST_LAST + 1, nullptr);
    for (const address_load_row_t &row : kAddressLoads)
      if (table[row.opcode] == nullptr) table[row.opcode] = &row;
    return table;
  }();
  const ocode_t *last = nullptr;  // a record's definitions are numbered together
  for (unsigned i = 0; i < defs->count; ++i) {
    const ocode_t *oc = defs->ref[i]->record;
    if (oc == last || oc->type != OC_INST) continue;
    last = oc;
    const inst_t *ins = oc->data.inst.ins;
    if (ins->opcode < 0 || ins->opcode > static_cast<int>(INST_LAST)) continue;
    const address_load_row_t *row = by_opcode[static_cast<size_t>(ins->opcode)];
    if (row == nullptr) continue;
    const inst_operand_t &op = ins->operand[row->operand];
    if (op.type == SYMBOL_OP && op.data.symbol.sym == sym) return true;
  }
  return false;
}

}  // namespace

namespace {

// Visits every record from each block's first record to the list's end once: the union of
// those tails is one tail, and each walk stops where an earlier one went.
template <typename F>
void s_for_each_tail_record(block_t *blocks, bool last_first, F visit) {
  bool cut = true;  // each block's records end the list they lie in, as the blocks leave them
  for (const block_t *block = blocks; block != nullptr && cut; block = block->next)
    cut = block->bblock == nullptr || (block->eblock != nullptr && block->eblock->next == nullptr);
  if (cut) {
    for (block_t *block = blocks; block != nullptr; block = block->next) {
      int n = 0;
      for (ocode_t *oc = block->bblock; oc != nullptr; oc = oc->next) visit(oc, n++);
    }
    return;
  }
  std::vector<block_t *> order;
  for (block_t *block = blocks; block != nullptr; block = block->next)
    if (block->bblock != nullptr) order.push_back(block);
  if (last_first) std::reverse(order.begin(), order.end());
  std::unordered_set<const ocode_t *> starts, passed;
  for (const block_t *block : order) starts.insert(block->bblock);
  const ocode_t *head = nullptr;  // first record of the tail visited so far
  for (block_t *block : order) {
    if (passed.count(block->bblock) != 0) continue;
    int n = 0;
    for (ocode_t *oc = block->bblock; oc != nullptr && oc != head; oc = oc->next) {
      ocode_fetch_ahead(oc);
      if (starts.count(oc) != 0) passed.insert(oc);
      visit(oc, n++);
    }
    head = block->bblock;
  }
}

}  // namespace

defuse_map_t *opt_build_defs(block_t *blocks) {
  defuse_map_t *defs = s_new_map();
  // Each record is numbered from the last block start before it, as enumerating every block's
  // tail in turn would leave it.
  s_for_each_tail_record(blocks, true, [](ocode_t *oc, int n) { oc->index = n; });
  s_for_each_record(blocks, [&](block_t *block, ocode_t *oc, const inst_row_t *row) {
    if (row == nullptr) return;
    builder_t b{defs, block, oc, false};
    s_add_defs(b, oc->data.inst.ins, *row);
  });
  s_fit_refs(defs);
  s_make_location_sets(defs);
  return defs;
}

namespace {

// Walks a block's records, keeping for each location the block defines the last defining
// record's definitions (first .. end).
struct block_walk_t {
  const defuse_map_t *defs;
  std::vector<unsigned> seen;   // by location: the walk that last met it
  std::vector<unsigned> first;  // by location: the last defining record's definitions
  std::vector<unsigned> end;
  unsigned walk = 0;
  unsigned next_def = 0;  // definitions are numbered in record order

  explicit block_walk_t(const defuse_map_t *d)
      : defs(d), seen(d->store->loc_end.size(), 0), first(seen.size()), end(seen.size()) {}

  // visit(record, first definition, end of definitions) runs before the record's effect.
  template <typename Visit>
  void run(block_t *block, Visit visit) {
    ++walk;
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = s_next_in_block(block, oc)) {
      ocode_fetch_ahead(oc);
      const unsigned from = next_def;
      while (next_def < defs->count && defs->ref[next_def]->record == oc) ++next_def;
      visit(oc, from, next_def);
      for (unsigned i = from; i < next_def; ++i) {
        const int loc = defs->ref[i]->loc;
        if (loc < 0) continue;
        seen[loc] = walk;
        first[loc] = from;
        end[loc] = next_def;
      }
    }
  }

  // Starts the walks of a table at the first definition of `block`.
  void start_at(const block_t *block) {
    next_def = 0;
    while (next_def < defs->count && defs->ref[next_def]->block != block) ++next_def;
  }
};

void s_add_wide(std::vector<uint32_t> &wide, unsigned i) {
  if (wide.size() <= i / 32) wide.resize(i / 32 + 1, 0);
  wide[i / 32] |= 1u << (i % 32);
}

// What reaches a point of a block, carried past a record: the record's definitions replace
// every definition of the locations they define.
struct running_set_t {
  const defuse_map_t *defs;
  std::vector<unsigned> items, merged;
  std::vector<unsigned> defined;  // by location: the step that last defined it
  unsigned step = 0;
  bool wide_too = true;

  explicit running_set_t(const defuse_map_t *d) : defs(d), defined(d->store->loc_end.size(), 0) {}

  std::vector<uint32_t> wide;

  void assign(const numset_t *set) {
    items = set->items;
    wide.resize(set->wide_words());
    for (size_t w = 0; w < wide.size(); ++w) wide[w] = set->wide_word(w);
  }
  // The pointer and call definitions are left out, now and as the walk goes on: a walk that
  // wants only items keeps them apart.
  void assign_items(const numset_t *set) {
    items = set->items;
    wide.clear();
    wide_too = false;
  }
  void apply(unsigned from, unsigned to) {
    if (from == to) return;
    ++step;
    for (unsigned i = from; i < to; ++i) {
      const int loc = defs->ref[i]->loc;
      if (loc >= 0) defined[static_cast<size_t>(loc)] = step;
      else if (wide_too) s_add_wide(wide, defs->store->wide_order[i]);
    }
    merged.clear();
    unsigned next = from;
    auto add_own = [&](unsigned end) {
      for (; next < to && next < end; ++next)
        if (defs->ref[next]->loc >= 0) merged.push_back(next);
    };
    for (unsigned n : items) {
      if (defined[static_cast<size_t>(defs->ref[n]->loc)] == step) continue;
      add_own(n);
      merged.push_back(n);
    }
    add_own(to);
    items.swap(merged);
  }
};

// Sets a block set's pointer and call definitions to word(w) for the words below end, of which
// those below full are known to be full; says whether they changed.
template <typename Word>
bool s_set_wide(numset_t *set, size_t full, size_t end, Word word, std::vector<uint32_t> &scratch) {
  while (full < end && word(full) == ~0u) ++full;
  scratch.clear();
  for (size_t w = full; w < end; ++w) scratch.push_back(word(w));
  while (!scratch.empty() && scratch.back() == 0) scratch.pop_back();
  if (set->wide_at == full && set->wide_bits == scratch) return false;
  set->wide_at = static_cast<unsigned>(full);
  set->wide_bits.swap(scratch);
  return true;
}

void s_union_into(std::vector<unsigned> &a, const std::vector<unsigned> &b, std::vector<unsigned> &scratch) {
  if (b.empty()) return;
  scratch.clear();
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(scratch));
  a.swap(scratch);
}

}  // namespace

void opt_reaching_defs(block_t *blocks, defuse_map_t *defs) {
  defuse_store_t &store = *defs->store;
  for (unsigned i = 0; i < defs->count; ++i) {
    const defuse_ref_t *def = defs->ref[i];
    if (def->kind < SYMBOL_REF || def->kind > CALL_REF) _assert("definition kind", __FILE__, __LINE__);
  }

  unsigned nblocks = 0;
  for (block_t *block = blocks; block != nullptr; block = block->next) ++nblocks;
  s_renew_sets(store.block_sets, 4 * static_cast<size_t>(nblocks));

  store.wide_defs.clear();
  store.wide_order.assign(defs->count, 0);
  for (unsigned i = 0; i < defs->count; ++i)
    if (defs->ref[i]->loc < 0) {
      store.wide_order[i] = static_cast<unsigned>(store.wide_defs.size());
      store.wide_defs.push_back(i);
    }
  defs->wide_defs = store.wide_defs.data();
  defs->wide_order = store.wide_order.data();

  // Block gen sets, and the locations each block defines (its kill set is their definitions).
  // A block's gen holds, of each location, what its last defining record made.
  const size_t nlocs = store.loc_end.size();
  std::vector<unsigned> stamp(nlocs, 0);
  std::vector<const ocode_t *> last_record(nlocs, nullptr);
  unsigned next_def = 0, k = 0;
  for (block_t *block = blocks; block != nullptr; block = block->next, k += 4) {
    block->gen = &store.block_sets[k];
    block->kill = &store.block_sets[k + 1];
    block->in = &store.block_sets[k + 2];
    block->out = &store.block_sets[k + 3];
    const unsigned from = next_def;
    while (next_def < defs->count && defs->ref[next_def]->block == block) ++next_def;
    std::vector<unsigned> &gen = block->gen->items;
    std::vector<unsigned> &kill = block->kill->items;
    for (unsigned i = next_def; i-- > from;) {
      const defuse_ref_t *def = defs->ref[i];
      if (def->loc < 0) {
        // The block's own are consecutive by their order.
        if (block->gen->wide_to == 0) block->gen->wide_to = store.wide_order[i] + 1;
        block->gen->wide_from = store.wide_order[i];
        continue;
      }
      {
        const size_t loc = static_cast<size_t>(def->loc);
        if (stamp[loc] != k + 1) {
          stamp[loc] = k + 1;
          last_record[loc] = def->record;
          kill.push_back(static_cast<unsigned>(loc));
        } else if (last_record[loc] != def->record) {
          continue;
        }
      }
      gen.push_back(i);
    }
    std::reverse(gen.begin(), gen.end());
    std::sort(kill.begin(), kill.end());
  }
  VRC_ASSERT(next_def == defs->count);

  // The least fixed point, found block by block: a block is visited again only when the out
  // set of a predecessor changed. The sets only grow, so the fixed point is the one that
  // recomputing every block until nothing changes reaches.
  std::vector<block_t *> order;
  order.reserve(nblocks);
  std::vector<std::pair<const block_t *, unsigned>> position;  // by block address
  position.reserve(nblocks);
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    position.emplace_back(block, static_cast<unsigned>(order.size()));
    order.push_back(block);
  }
  std::sort(position.begin(), position.end());
  // Predecessors and successors of each block by position: b's are pred[pred_start[b] ..).
  const unsigned nb = static_cast<unsigned>(order.size());
  std::vector<unsigned> pred_start(nb + 1, 0), pred, succ_start(nb + 1, 0), succ;
  auto for_each_pred_position = [&](unsigned b, auto f) {
    for (blockset_t *p = order[b]->pred; p != nullptr; p = p->next) {
      auto it = std::lower_bound(position.begin(), position.end(), std::make_pair(static_cast<const block_t *>(p->node), 0u));
      if (it != position.end() && it->first == p->node) f(it->second);
    }
  };
  for (unsigned b = 0; b < nb; ++b) {
    for_each_pred_position(b, [&](unsigned p) { pred.push_back(p); ++succ_start[p + 1]; });
    pred_start[b + 1] = static_cast<unsigned>(pred.size());
  }
  // A block of labels and jumps alone that leads to one other block passes on what reaches it
  // and uses nothing: it needs no sets, its predecessors stand in for it. In a chain of such
  // blocks, each collecting one more predecessor, the sets would grow with the square of its
  // length.
  std::vector<char> passed(nb, 0);
  for (unsigned b = 0; b < nb; ++b) {
    const block_t *block = order[b];
    if (succ_start[b + 1] != 1 || !block->gen->items.empty() || block->gen->wide_words() != 0 || !block->kill->items.empty()) continue;
    bool jumps = true;
    for (const ocode_t *oc = block->bblock; oc != nullptr && jumps; oc = s_next_in_block(block, oc))
      jumps = oc->type == OC_LABEL || oc->type == OC_NOP || oc->type == OC_BRANCH;
    passed[b] = jumps;
  }
  for (unsigned b = 0; b < nb; ++b)
    for (unsigned i = pred_start[b]; i < pred_start[b + 1]; ++i)
      if (pred[i] == b) passed[b] = 0;
  // What each kept block's in set is the union of: its predecessors, through the passed ones.
  std::vector<unsigned> from_start(nb + 1, 0), from, stack;
  for (unsigned b = 0; b < nb; ++b) {
    if (!passed[b]) {
      for (unsigned i = pred_start[b + 1]; i-- > pred_start[b];) stack.push_back(pred[i]);
      while (!stack.empty()) {
        const unsigned p = stack.back();
        stack.pop_back();
        if (!passed[p]) {
          from.push_back(p);
          continue;
        }
        for (unsigned i = pred_start[p + 1]; i-- > pred_start[p];) stack.push_back(pred[i]);
      }
    }
    from_start[b + 1] = static_cast<unsigned>(from.size());
  }
  std::fill(succ_start.begin(), succ_start.end(), 0u);
  for (unsigned p : from) ++succ_start[p + 1];
  for (unsigned b = 0; b < nb; ++b) succ_start[b + 1] += succ_start[b];
  succ.resize(succ_start.back());
  {
    std::vector<unsigned> fill(succ_start.begin(), succ_start.end() - 1);
    for (unsigned b = 0; b < nb; ++b)
      for (unsigned i = from_start[b]; i < from_start[b + 1]; ++i) succ[fill[from[i]]++] = b;
  }
  std::vector<char> dirty(passed.begin(), passed.end());
  for (char &d : dirty) d = !d;
  std::vector<unsigned> in, out, kept, scratch;
  std::vector<uint32_t> wide_scratch;
  std::fill(stamp.begin(), stamp.end(), 0u);
  // What a definition reaches along a path is in place after as many sweeps as the path goes back
  // in list order, at most once per block: the sweeps end within the number of blocks and one.
  size_t sweeps_left = order.size() + 1;
  for (bool again = true; again;) {
    VRC_ASSERT(sweeps_left-- > 0);
    again = false;
    for (unsigned b = 0; b < order.size(); ++b) {
      if (!dirty[b]) continue;
      dirty[b] = 0;
      block_t *block = order[b];
      in.clear();
      size_t full = 0, end = 0;
      // Merged one at a time, the sets of n predecessors would copy the growing set n times:
      // more than two are joined and sorted at once.
      const bool many = from_start[b + 1] - from_start[b] > 2;
      for (unsigned i = from_start[b]; i < from_start[b + 1]; ++i) {
        const numset_t *pred_out = order[from[i]]->out;
        if (many) in.insert(in.end(), pred_out->items.begin(), pred_out->items.end());
        else s_union_into(in, pred_out->items, scratch);
        full = std::max<size_t>(full, pred_out->wide_at);
        end = std::max(end, pred_out->wide_words());
      }
      if (many) {
        std::sort(in.begin(), in.end());
        in.erase(std::unique(in.begin(), in.end()), in.end());
      }
      if (in != block->in->items) block->in->items = in;
      s_set_wide(block->in, full, end, [&](size_t w) {
        uint32_t bits = 0;
        for (unsigned i = from_start[b]; i < from_start[b + 1]; ++i) bits |= order[from[i]]->out->wide_word(w);
        return bits;
      }, wide_scratch);
      for (unsigned loc : block->kill->items) stamp[loc] = b + 1;
      kept.clear();
      for (unsigned n : in) {
        const int loc = defs->ref[n]->loc;
        if (stamp[static_cast<size_t>(loc)] != b + 1) kept.push_back(n);
      }
      const std::vector<unsigned> &gen = block->gen->items;
      out.clear();
      std::set_union(gen.begin(), gen.end(), kept.begin(), kept.end(), std::back_inserter(out));
      const numset_t *gen_set = block->gen, *in_set = block->in;
      const bool wide_changed =
          s_set_wide(block->out, in_set->wide_at, std::max(in_set->wide_words(), gen_set->wide_words()),
                     [gen_set, in_set](size_t w) { return gen_set->wide_word(w) | in_set->wide_word(w); }, wide_scratch);
      if (out == block->out->items && !wide_changed) continue;
      block->out->items = out;
      for (unsigned i = succ_start[b]; i < succ_start[b + 1]; ++i) {
        dirty[succ[i]] = 1;
        if (succ[i] <= b) again = true;
      }
    }
  }
  // The records' own sets wait for the chains: only pointer and call uses need a whole one.
  store.blocks = blocks;
}

bitset_t *opt_reaching_set(const defuse_map_t *defs, block_t *block, const ocode_t *record) {
  running_set_t running(defs);
  running.assign(block->in);
  bitset_t *found = nullptr;
  block_walk_t walk(defs);
  walk.start_at(block);
  walk.run(block, [&](ocode_t *oc, unsigned from, unsigned to) {
    if (oc == record) {
      found = alloc_bitset();
      for (unsigned n : running.items) set_bit(found, n);
      for (size_t i = 0; i < running.wide.size() * 32; ++i)
        if ((running.wide[i / 32] >> (i % 32)) & 1u) set_bit(found, defs->wide_defs[i]);
    }
    running.apply(from, to);
  });
  return found;
}

bitset_t *opt_kill_set(const defuse_map_t *defs, const block_t *block) {
  bitset_t *kill = alloc_bitset();
  for (unsigned loc : block->kill->items) union_bitsets(kill, &defs->store->loc_sets[loc]);
  return kill;
}

defuse_map_t *opt_build_uses(block_t *blocks) {
  defuse_map_t *uses = s_new_map();
  s_for_each_record(blocks, [&](block_t *block, ocode_t *oc, const inst_row_t *row) {
    oc->uses = nullptr;
    builder_t b{uses, block, oc, true};
    if (row != nullptr) s_add_uses(b, oc->data.inst.ins, *row);
    else s_add_branch_uses(b, oc);
  });
  s_fit_refs(uses);
  return uses;
}

const defuse_chain_t *opt_use_chain(const defuse_map_t *defs, const defuse_ref_t *use) {
  const std::vector<defuse_chain_t *> &chains = defs->store->chains;
  return use->number < chains.size() ? chains[use->number] : nullptr;
}

const bitset_t *opt_use_class(const defuse_map_t *defs, const defuse_ref_t *use) {
  switch (use->kind) {
    case POINTER_REF: return defs->store->reachable;
    case CALL_REF: return defs->store->all;
    default: return nullptr;
  }
}

namespace {

// The locations of a table that no pointer reaches. The temporaries join the others where the
// function loads the address of one.
std::vector<int> s_immutable_locs(const defuse_map_t *defs) {
  std::vector<int> locs;
  for (const immutable_row_t &row : kImmutable) {
    sym_t *sym = row.sym();
    if (sym == nullptr) continue;
    if (row.sym == tmp_get_sym && s_takes_address_of(defs, sym)) continue;
    for (int k = 0; k < row.bytes; ++k) {
      const int loc = s_symbol_loc(defs, sym, k);
      if (loc >= 0) locs.push_back(loc);
    }
  }
  return locs;
}

bool s_has_wide_use(const ocode_t *oc) {
  for (const defuse_ref_t *use = oc->uses; use != nullptr; use = use->next_use)
    if (use->kind == POINTER_REF || use->kind == CALL_REF) return true;
  return false;
}

}  // namespace

void opt_build_chains(defuse_map_t *defs, defuse_map_t *uses) {
  defuse_store_t &ds = *defs->store;
  // Pointers reach every location but the immutable ones.
  free_bitset(ds.reachable);
  free_bitset(ds.all);
  ds.reachable = alloc_bitset();
  for (int loc : s_immutable_locs(defs)) union_bitsets(ds.reachable, &ds.loc_sets[static_cast<size_t>(loc)]);
  complement_bitset(ds.reachable, defs->count);
  ds.all = alloc_bitset();
  complement_bitset(ds.all, defs->count);
  if (ds.blocks == nullptr) return;

  // Each location of the uses table by its number in the definitions table; -1 where nothing
  // defines it.
  std::vector<int> def_loc(uses->store->loc_end.size(), -1);
  for (int f = 0; f < NUM_FLAGS; ++f) def_loc[f] = f;
  for (const auto &entry : uses->store->symbol_locs) {
    auto it = ds.symbol_locs.find(entry.first);
    if (it != ds.symbol_locs.end()) def_loc[entry.second] = it->second;
  }

  // Records with a pointer or call use keep their whole reaching set; their uses are linked to
  // nothing, the set and the use's class say what reaches them.
  // Each block's last record with such a use: the running set is needed up to it.
  unsigned wide = 0;
  std::vector<const ocode_t *> last_wide_of;
  for (block_t *block = ds.blocks; block != nullptr; block = block->next) {
    const ocode_t *last_wide = nullptr;
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = s_next_in_block(block, oc))
      if (s_has_wide_use(oc)) {
        ++wide;
        last_wide = oc;
      }
    last_wide_of.push_back(last_wide);
  }
  s_renew_sets(ds.reaching, wide);
  ds.chains.assign(uses->count, nullptr);

  // A use of a location that a record of its block defined before it is reached by that
  // record's definitions of it alone; an earlier use is reached by what reaches the block. Uses
  // of one location between two definitions share one chain.
  block_walk_t walk(defs);
  const size_t locs = ds.loc_end.size();
  std::vector<unsigned> cached_walk(locs, 0), cached_key(locs, 0);
  std::vector<defuse_chain_t *> cached(locs, nullptr);
  defuse_store_t &us = *uses->store;
  auto link = [&](defuse_chain_t **&tail, unsigned def) {
    defuse_chain_t *l = us.links.take();
    l->def = defs->ref[def];
    *tail = l;
    tail = &l->next;
  };
  auto chain_of = [&](const block_t *block, int loc) -> defuse_chain_t * {
    const bool defined = walk.seen[loc] == walk.walk;
    const unsigned key = defined ? walk.first[loc] : ~0u;
    if (cached_walk[loc] == walk.walk && cached_key[loc] == key) return cached[loc];
    defuse_chain_t *head = nullptr, **tail = &head;
    if (defined) {
      for (unsigned j = walk.end[loc]; j-- > walk.first[loc];)
        if (defs->ref[j]->loc == loc) link(tail, j);
    } else {
      const std::vector<unsigned> &in = block->in->items;
      for (size_t i = in.size(); i-- > 0;)
        if (defs->ref[in[i]]->loc == loc) link(tail, in[i]);
    }
    *tail = nullptr;
    cached_walk[loc] = walk.walk;
    cached_key[loc] = key;
    cached[loc] = head;
    return head;
  };

  running_set_t running(defs);
  unsigned k = 0;
  size_t b = 0;
  for (block_t *block = ds.blocks; block != nullptr; block = block->next) {
    const ocode_t *last_wide = last_wide_of[b++];
    bool tracking = last_wide != nullptr;
    if (tracking) running.assign_items(block->in);
    // The block's own pointer and call definitions so far: a range by their order.
    const unsigned *wide_begin = ds.wide_defs.data(), *wide_end = wide_begin + ds.wide_defs.size();
    const unsigned block_wide = static_cast<unsigned>(std::lower_bound(wide_begin, wide_end, walk.next_def) - wide_begin);
    walk.run(block, [&](ocode_t *oc, unsigned from, unsigned to) {
      oc->reaching = nullptr;
      for (defuse_ref_t *use = oc->uses; use != nullptr; use = use->next_use) {
        if (use->kind == POINTER_REF || use->kind == CALL_REF) {
          if (oc->reaching != nullptr) continue;
          numset_t *r = &ds.reaching[k];
          r->items = running.items;
          r->base = block->in;
          r->wide_from = block_wide;
          r->wide_to = static_cast<unsigned>(std::lower_bound(wide_begin, wide_end, from) - wide_begin);
          oc->reaching = r;
          ++k;
        } else if (use->loc >= 0 && def_loc[use->loc] >= 0) {
          ds.chains[use->number] = chain_of(block, def_loc[use->loc]);
        }
      }
      if (oc == last_wide) tracking = false;
      if (tracking) running.apply(from, to);
    });
  }
  VRC_ASSERT(k == wide);
}

void free_bitset_map(defuse_map_t *table) {
  if (table == nullptr) return;
  delete table->store;
  std::free(table->ref);
  std::free(table);
}

void opt_free_dataflow_sets(block_t *blocks) {
  // The blocks' and the records' sets belong to the definitions table.
  for (block_t *block = blocks; block != nullptr; block = block->next)
    for (numset_t **set : {&block->gen, &block->kill, &block->in, &block->out}) *set = nullptr;
  s_for_each_tail_record(blocks, false, [](ocode_t *oc, int) {
    oc->reaching = nullptr;
    oc->uses = nullptr;
    oc->dce_marks = 0;
  });
}

// ---- Walking back from uses --------------------------------------------------------------------

struct reach_finder_t {
  const defuse_map_t *defs;
  std::vector<std::pair<const block_t *, unsigned>> position;  // by block address
  std::vector<unsigned> pred_start, pred;  // by block place: the predecessors' places
  std::vector<unsigned> first_def;         // by block place: its first definition; one more at the end
  // By block place, then a record's place in its block (its index): the record's first
  // definition, or the next record's.
  std::vector<unsigned> record_start, boundary;
  std::vector<unsigned> loc_start, loc_defs;  // by location: its definitions, rising
  std::vector<char> pointer_loc;              // by location: whether a pointer may read it
  std::vector<unsigned> wide;                 // the pointer and call definitions, rising
  std::vector<unsigned> block_loc_start, block_locs;  // by block place: the locations it defines
  std::vector<unsigned> loc_mark;                     // by location: scratch
  // Where the walks have been.
  struct walks_t {
    wide_done_t wide_found;
    std::vector<char> wide_walked;  // by block place: its pointer and call definitions are found
    // By location: a bit per block place, set once the walk back from the block's end is done;
    // made when the location is first walked. A bit is all a pair costs: a pointer or call use
    // walks every location back from its block's start.
    std::vector<std::vector<uint64_t>> walked;
    // By block place: every location of the class that the block does not define walked back
    // from the block's start (1: those a pointer reads, 2: all).
    std::vector<unsigned char> class_walked;

    walks_t(size_t nwide, size_t nblocks, size_t nlocs)
        : wide_found(nwide), wide_walked(nblocks, 0), walked(nlocs), class_walked(nblocks, 0) {}
  };
  std::unique_ptr<walks_t> walks;
  std::vector<std::pair<unsigned, unsigned>> stack;
  std::vector<unsigned> block_stack;

  explicit reach_finder_t(const defuse_map_t *d) : defs(d) {}
  void new_walks() { walks = std::make_unique<walks_t>(wide.size(), pred_start.size() - 1, loc_start.size() - 1); }

  unsigned place(const block_t *block) const {
    auto it = std::lower_bound(position.begin(), position.end(), std::make_pair(block, 0u));
    VRC_ASSERT(it != position.end() && it->first == block);
    return it->second;
  }

  // The last record of block b before definition number `end` that defines loc: its
  // definitions of loc. False when there is none.
  bool last_before(unsigned b, unsigned loc, unsigned end, std::vector<const defuse_ref_t *> &found) const {
    const unsigned *lo = loc_defs.data() + loc_start[loc], *hi = loc_defs.data() + loc_start[loc + 1];
    const unsigned *it = std::lower_bound(lo, hi, end);
    if (it == lo || it[-1] < first_def[b]) return false;
    const ocode_t *record = defs->ref[it[-1]]->record;
    while (it != lo && defs->ref[it[-1]]->record == record) found.push_back(defs->ref[*--it]);
    return true;
  }

  // What reaches the start of block b of loc, and then of each predecessor not walked yet.
  void from_start(unsigned b, unsigned loc, std::vector<const defuse_ref_t *> &found) {
    std::vector<uint64_t> &bits = walks->walked[loc];
    if (bits.empty()) bits.assign((pred_start.size() + 62) / 64, 0);
    auto push_preds = [&](unsigned p) {
      for (unsigned i = pred_start[p]; i < pred_start[p + 1]; ++i) {
        uint64_t &word = bits[pred[i] / 64];
        const uint64_t bit = uint64_t{1} << (pred[i] % 64);
        if (word & bit) continue;
        word |= bit;
        stack.emplace_back(pred[i], loc);
      }
    };
    push_preds(b);
    while (!stack.empty()) {
      const unsigned p = stack.back().first;
      stack.pop_back();
      if (!last_before(p, loc, first_def[p + 1], found)) push_preds(p);
    }
  }

  void find(unsigned b, unsigned loc, unsigned end, std::vector<const defuse_ref_t *> &found) {
    if (!last_before(b, loc, end, found)) from_start(b, loc, found);
  }

  // What reaches a pointer (cls 1) or call (cls 2) use: of each location the class holds, and
  // of the pointer and call definitions. The locations the block does not define are walked
  // back from its start once per class.
  void find_class(unsigned b, unsigned cls, unsigned end, std::vector<const defuse_ref_t *> &found) {
    for (unsigned i = block_loc_start[b]; i < block_loc_start[b + 1]; ++i)
      if (cls == 2 || pointer_loc[block_locs[i]]) find(b, block_locs[i], end, found);
    if (walks->class_walked[b] < cls) {
      for (unsigned i = block_loc_start[b]; i < block_loc_start[b + 1]; ++i) loc_mark[block_locs[i]] = b + 1;
      for (unsigned loc = 0; loc + 1 < loc_start.size(); ++loc)
        if ((cls == 2 || pointer_loc[loc]) && loc_start[loc + 1] > loc_start[loc] && loc_mark[loc] != b + 1)
          from_start(b, loc, found);
      walks->class_walked[b] = static_cast<unsigned char>(cls);
    }
    wide_before(b, end, found);
    wide_from_start(b, found);
  }

  // The pointer and call definitions of block b before definition number `end` not found yet.
  void wide_before(unsigned b, unsigned end, std::vector<const defuse_ref_t *> &found) {
    const long lo = std::lower_bound(wide.begin(), wide.end(), first_def[b]) - wide.begin();
    const long hi = std::lower_bound(wide.begin(), wide.end(), end) - wide.begin();
    for (long i = walks->wide_found.last_not_done(hi - 1); i >= lo; i = walks->wide_found.last_not_done(i - 1)) {
      walks->wide_found.set(static_cast<unsigned>(i));
      found.push_back(defs->ref[wide[static_cast<size_t>(i)]]);
    }
  }

  // Those of every block that leads to block b: none is ever killed.
  void wide_from_start(unsigned b, std::vector<const defuse_ref_t *> &found) {
    block_stack.assign(1, b);
    while (!block_stack.empty()) {
      const unsigned p = block_stack.back();
      block_stack.pop_back();
      for (unsigned i = pred_start[p]; i < pred_start[p + 1]; ++i) {
        if (walks->wide_walked[pred[i]]) continue;
        walks->wide_walked[pred[i]] = 1;
        wide_before(pred[i], first_def[pred[i] + 1], found);
        block_stack.push_back(pred[i]);
      }
    }
  }
};

reach_finder_t *opt_new_reach_finder(block_t *blocks, const defuse_map_t *defs) {
  std::vector<unsigned> wide;
  for (unsigned i = 0; i < defs->count; ++i)
    if (defs->ref[i]->loc < 0) wide.push_back(i);
  auto *f = new reach_finder_t(defs);
  f->wide.swap(wide);
  std::vector<block_t *> order;
  for (block_t *block = blocks; block != nullptr; block = block->next) {
    f->position.emplace_back(block, static_cast<unsigned>(order.size()));
    order.push_back(block);
  }
  std::sort(f->position.begin(), f->position.end());
  const size_t nb = order.size();
  f->pred_start.assign(nb + 1, 0);
  f->first_def.assign(nb + 1, defs->count);
  f->record_start.assign(nb + 1, 0);
  unsigned next_def = 0;
  for (size_t b = 0; b < nb; ++b) {
    block_t *block = order[b];
    for (blockset_t *p = block->pred; p != nullptr; p = p->next) {
      auto it = std::lower_bound(f->position.begin(), f->position.end(),
                                 std::make_pair(static_cast<const block_t *>(p->node), 0u));
      if (it != f->position.end() && it->first == p->node) f->pred.push_back(it->second);
    }
    f->pred_start[b + 1] = static_cast<unsigned>(f->pred.size());
    f->first_def[b] = next_def;
    int n = 0;
    for (ocode_t *oc = block->bblock; oc != nullptr; oc = s_next_in_block(block, oc)) {
      ocode_fetch_ahead(oc);
      VRC_ASSERT(oc->index == n++);  // as the definitions table numbered them
      f->boundary.push_back(next_def);
      while (next_def < defs->count && defs->ref[next_def]->record == oc) ++next_def;
    }
    f->record_start[b + 1] = static_cast<unsigned>(f->boundary.size());
  }
  VRC_ASSERT(next_def == defs->count);
  const size_t nlocs = defs->store->loc_end.size();
  f->loc_start.assign(nlocs + 1, 0);
  for (unsigned i = 0; i < defs->count; ++i)
    if (defs->ref[i]->loc >= 0) ++f->loc_start[static_cast<size_t>(defs->ref[i]->loc) + 1];
  for (size_t loc = 0; loc < nlocs; ++loc) f->loc_start[loc + 1] += f->loc_start[loc];
  f->loc_defs.resize(f->loc_start[nlocs]);
  std::vector<unsigned> fill(f->loc_start.begin(), f->loc_start.end() - 1);
  for (unsigned i = 0; i < defs->count; ++i)
    if (defs->ref[i]->loc >= 0) f->loc_defs[fill[static_cast<size_t>(defs->ref[i]->loc)]++] = i;
  f->pointer_loc.assign(nlocs, 1);
  for (int loc : s_immutable_locs(defs)) f->pointer_loc[static_cast<size_t>(loc)] = 0;
  f->new_walks();
  f->loc_mark.assign(nlocs, 0);
  f->block_loc_start.assign(nb + 1, 0);
  std::vector<unsigned> stamp(nlocs, 0);
  for (size_t b = 0; b < nb; ++b) {
    for (unsigned i = f->first_def[b]; i < f->first_def[b + 1]; ++i) {
      const int loc = defs->ref[i]->loc;
      if (loc < 0 || stamp[static_cast<size_t>(loc)] == b + 1) continue;
      stamp[static_cast<size_t>(loc)] = static_cast<unsigned>(b + 1);
      f->block_locs.push_back(static_cast<unsigned>(loc));
    }
    f->block_loc_start[b + 1] = static_cast<unsigned>(f->block_locs.size());
  }
  return f;
}

void opt_free_reach_finder(reach_finder_t *finder) {
  delete finder;
}

void opt_find_reaching(reach_finder_t *f, const defuse_ref_t *use, std::vector<const defuse_ref_t *> &found) {
  const unsigned b = f->place(use->block);
  const unsigned r = f->record_start[b] + static_cast<unsigned>(use->record->index);
  VRC_ASSERT(r < f->record_start[b + 1]);
  const unsigned end = f->boundary[r];
  switch (use->kind) {
    case SYMBOL_REF: {
      const int loc = s_symbol_loc(f->defs, use->sym, use->offset);
      if (loc >= 0) f->find(b, static_cast<unsigned>(loc), end, found);
      return;
    }
    case CC_REF: {
      const unsigned loc = static_cast<unsigned>(use->flag);
      if (f->loc_start[loc + 1] > f->loc_start[loc]) f->find(b, loc, end, found);
      return;
    }
    default:
      break;
  }
  f->find_class(b, use->kind == CALL_REF ? 2 : 1, end, found);
}

void opt_find_reaching_start(reach_finder_t *f, const block_t *block, const std::function<bool(const defuse_ref_t *)> &want,
                             std::vector<const defuse_ref_t *> &found) {
  const unsigned b = f->place(block);
  std::unique_ptr<reach_finder_t::walks_t> kept = std::move(f->walks);
  f->new_walks();
  for (unsigned loc = 0; loc + 1 < f->loc_start.size(); ++loc)
    if (f->loc_start[loc + 1] > f->loc_start[loc] && want(f->defs->ref[f->loc_defs[f->loc_start[loc]]])) f->from_start(b, loc, found);
  f->wide_from_start(b, found);
  f->walks = std::move(kept);
}
