// Optimizer tests: a compilation set up as far as the optimizer needs it (symbol table with its
// default sections, register symbols), hand-built functions, and a compact text of output-code
// lists. Everything the tests build or the optimizer leaves behind is freed at the end.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "codegen/olayer.h"
#include "driver/main.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "optimize/optvzk.h"
#include "support/cerror.h"
#include "support/list.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"

namespace opt_test {

inline const char *const kDeath = "Internal compiler error";
inline const char *const kFile = "t.c";

class OptTest : public ::testing::Test {
 protected:
  std::filesystem::path old_cwd, dir;
  std::vector<inst_t *> instructions;  // every instruction a test made
  std::vector<ocode_t *> anchors;      // records that no pass frees: begin and end records

  struct register_row_t {
    sym_t **ref;
    const char *name;
  };
  static std::vector<register_row_t> registers() {
    return {{&FSR0sym, "FSR0"},         {&FSR0Lsym, "FSR0L"},       {&FSR0Hsym, "FSR0H"},
            {&INDF0sym, "INDF0"},       {&POSTINC0sym, "POSTINC0"}, {&POSTDEC0sym, "POSTDEC0"},
            {&FSR1sym, "FSR1"},         {&FSR1Lsym, "FSR1L"},       {&FSR1Hsym, "FSR1H"},
            {&FSR2sym, "FSR2"},         {&FSR2Lsym, "FSR2L"},       {&FSR2Hsym, "FSR2H"},
            {&PRODsym, "PROD"},         {&PRODLsym, "PRODL"},       {&PRODHsym, "PRODH"},
            {&TBLPTRLsym, "TBLPTRL"},   {&TBLPTRHsym, "TBLPTRH"},   {&TBLPTRUsym, "TBLPTRU"},
            {&WREGsym, "WREG"},         {&PREINC0sym, "PREINC0"},
            // The non-extended math library's registers.
            {&AEXPsym, "AEXP"},         {&BEXPsym, "BEXP"},         {&AARGB0sym, "AARGB0"},
            {&AARGB1sym, "AARGB1"},     {&AARGB2sym, "AARGB2"},     {&AARGB3sym, "AARGB3"},
            {&AARGB4sym, "AARGB4"},     {&AARGB5sym, "AARGB5"},     {&AARGB6sym, "AARGB6"},
            {&AARGB7sym, "AARGB7"},     {&BARGB0sym, "BARGB0"},     {&BARGB1sym, "BARGB1"},
            {&BARGB2sym, "BARGB2"},     {&BARGB3sym, "BARGB3"},     {&REMB0sym, "REMB0"},
            {&REMB1sym, "REMB1"},       {&REMB2sym, "REMB2"},       {&REMB3sym, "REMB3"}};
  }
  static constexpr int kFlags = 14;
  int saved_flags[kFlags] = {};
  static int *const *flag_refs() {
    static int *const f[kFlags] = {&global_optimize_flag, &do_branch_optimizations, &do_code_straightening,
                                   &do_tail_merging, &do_unreachable_code_removal, &do_banking_optimizations,
                                   &do_wreg_tracking, &do_copy_propagation, &do_redundant_store_elimination,
                                   &do_dead_code_removal, &do_procedural_abstraction,
                                   &procedural_abstraction_count, &dump_assembly_level_basic_blocks,
                                   &dump_procedural_abstraction};
    return f;
  }

  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    char tmpl[] = "/tmp/vrc-opt-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream(dir / "prog.c") << "";
    std::filesystem::current_path(dir);
    cerror_reset();
    ASSERT_EQ(_initialize_compiler("prog.c", nullptr, "prog.o", vrc_extended_mode ? 233 : 179), 0);
    sym_begin_module();
    for (int i = 0; i < kFlags; ++i) saved_flags[i] = *flag_refs()[i];
    for (const register_row_t &r : registers()) *r.ref = global(r.name);
  }

  // The records of the list that holds oc, whole.
  static void gather(std::set<ocode_t *> &records, ocode_t *oc) {
    if (oc == nullptr) return;
    while (oc->prev != nullptr) oc = oc->prev;
    for (; oc != nullptr; oc = oc->next) records.insert(oc);
  }
  static std::set<ocode_t *> section_records() {
    std::set<ocode_t *> records;
    for (void *e = list_first(section_set); e != nullptr; e = list_next(e))
      gather(records, static_cast<section_t *>(e)->code);
    return records;
  }

  // The optimizer stage lays a section's records out again in list order, among the places they
  // hold: an anchor in a section's list would then name a place, which may hold another record,
  // or one the stage frees. Those anchors go; the section's list holds every record it keeps.
  void optimize() {
    const std::set<ocode_t *> held = section_records();
    anchors.erase(std::remove_if(anchors.begin(), anchors.end(), [&](ocode_t *a) { return held.count(a) != 0; }),
                  anchors.end());
    optimize_assembly();
  }

  void TearDown() override {
    std::set<ocode_t *> records = section_records();
    for (ocode_t *a : anchors) gather(records, a);
    std::set<inst_t *> owned(instructions.begin(), instructions.end());
    for (ocode_t *oc : records) {
      if (oc->type == OC_INST) owned.insert(oc->data.inst.ins);
      ocode_free_record(oc);
    }
    for (inst_t *ins : owned) inst_free(ins);
    for (const register_row_t &r : registers()) *r.ref = nullptr;
    for (int i = 0; i < kFlags; ++i) *flag_refs()[i] = saved_flags[i];
    opt_varlocate_reset();
    sym_reset();
    _uninitialize_compiler();
    cerror_reset();
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }

  // A file-level symbol entered in the symbol table.
  sym_t *global(const char *name, type_t *type = nullptr) {
    sym_t *sym = sym_create_symbol(name, type, EXTERNAL_LINKAGE, EXTERN);
    sym_declare_symbol(sym, 1, 1, kFile);
    return sym;
  }

  // A function returning char, placed in the default code section unless told otherwise.
  sym_t *function(const char *name, const char *section = ".code_prog.o") {
    type_t *ret = type_create();
    ret->type = BASIC_TYPE;
    ret->data.basic.base = BT_CHAR;
    type_t *ft = type_create();
    ft->type = FUNCTION_TYPE;
    ft->next = ret;
    sym_t *sym = global(name, ft);
    if (section != nullptr) {
      sym->data.var.locate |= SYM_LOCATE_SECTION;
      sym->data.var.section_name = strdup(section);
    }
    return sym;
  }

  ocode_t *I(inst_t *ins, long line = 1) {
    instructions.push_back(ins);
    return ocodeInst(ins, line, kFile);
  }
  // A two-word instruction: both records.
  std::vector<ocode_t *> I2(inst_t *first, inst_t *second) { return {I(first), I(second)}; }
  ocode_t *nop() { return I(ivzk_NOP()); }
  std::vector<ocode_t *> nops(int n) {
    std::vector<ocode_t *> v;
    for (int i = 0; i < n; ++i) v.push_back(nop());
    return v;
  }
  ocode_t *label(sym_t *sym = nullptr) { return ocodeLabel(sym, 1, kFile); }

  // Links the records (nested vectors flattened) into one list and returns its head.
  static ocode_t *link(const std::vector<ocode_t *> &records) {
    ocode_t *head = nullptr, *tail = nullptr;
    for (ocode_t *oc : records) {
      if (tail != nullptr) tail->next = oc;
      oc->prev = tail;
      oc->next = nullptr;
      if (head == nullptr) head = oc;
      tail = oc;
    }
    return head;
  }

  // The records of one function: begin record, body, end record.
  std::vector<ocode_t *> fn(sym_t *f, const std::vector<std::vector<ocode_t *>> &body) {
    ocode_t *b = ocodeBFunct(f, 1, kFile), *e = ocodeEFunct(f, 9, kFile);
    anchors.push_back(b);
    anchors.push_back(e);
    std::vector<ocode_t *> v{b};
    for (const auto &part : body) v.insert(v.end(), part.begin(), part.end());
    v.push_back(e);
    return v;
  }

  static std::vector<ocode_t *> cat(const std::vector<std::vector<ocode_t *>> &parts) {
    std::vector<ocode_t *> v;
    for (const auto &part : parts) v.insert(v.end(), part.begin(), part.end());
    return v;
  }

  static section_t *code_section() { return sym_get_default_code_section(); }
};

inline const char *kind_name(int type) {
  static const char *const names[] = {"NOP",  "label", "bfunct", "efunct", "inst", "BRANCH", "BZ",
                                      "BNZ",  "BC",    "BNC",    "BOV",    "BNOV", "BN",     "BNN",
                                      "BTFBS", "BTFBC", "function", "push", "pop"};
  return names[type];
}

// One word per record: "{f" and "}f" for a function's ends, "L" or "L(name)" for a label (with
// "*" when used by a relocation), the listing text of an instruction, "BZ->L" and the like for
// a pseudo-record. Runs of one text are shown once with "*n".
inline std::string text(const ocode_t *oc) {
  std::vector<std::string> words;
  for (; oc != nullptr; oc = oc->next) {
    std::string w;
    switch (oc->type) {
      case OC_BFUNCT: w = std::string("{") + oc->data.funct.sym->name; break;
      case OC_EFUNCT: w = std::string("}") + oc->data.funct.sym->name; break;
      case OC_LABEL:
        w = "L";
        if (oc->data.label.sym != nullptr) w += std::string("(") + oc->data.label.sym->name + ")";
        if (oc->data.label.used_in_relocation) w += "*";
        break;
      case OC_INST: w = inst_print(oc->data.inst.ins); break;
      default:
        w = kind_name(oc->type);
        if (oc->type >= OC_BRANCH && oc->type <= OC_BTFBC) {
          const auto &br = oc->data.branch;
          if (br.type == LITERAL_BRANCH) w += "->" + std::to_string(br.data.literal);
          if (br.type == SYMBOL_BRANCH) w += std::string("->") + br.data.sym->name;
          if (br.type == LABEL_BRANCH) w += "->L";
          if (br.type == BLOCK_BRANCH) w += "->#" + std::to_string(br.data.block->number);
        }
        break;
    }
    words.push_back(w);
  }
  std::string out;
  for (size_t i = 0; i < words.size();) {
    size_t j = i;
    while (j < words.size() && words[j] == words[i]) ++j;
    if (!out.empty()) out += "; ";
    out += words[i];
    if (j - i > 1) out += "*" + std::to_string(j - i);
    i = j;
  }
  return out;
}

// The list's label records, in list order.
inline std::vector<ocode_t *> labels_of(ocode_t *head) {
  std::vector<ocode_t *> found;
  for (ocode_t *oc = head; oc != nullptr; oc = oc->next)
    if (oc->type == OC_LABEL) found.push_back(oc);
  return found;
}

}  // namespace opt_test
