// Data-flow tests: a function cut into blocks with its tables and chains built, the register
// symbols the tables name, and a text of each record's definitions, uses and chains.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "codegen/genvzktmp.h"
#include "opt_util.h"
#include "tmp_util.h"
#include "optimize/optblock.h"
#include "optimize/optdflow.h"
#include "translate/trnlayer.h"

namespace opt_test {

class DataFlowTest : public OptTest {
 protected:
  sym_t *f = nullptr, *x = nullptr, *y = nullptr, *g = nullptr;
  block_t *blocks = nullptr;
  ocode_t *head = nullptr;  // the function's begin record
  defuse_map_t *defs = nullptr, *uses = nullptr;
  int counter = 0;

  // Registers the base fixture leaves unset; all registers are near (access RAM).
  static std::vector<register_row_t> more_registers() {
    return {{&STATUSsym, "STATUS"},     {&BSRsym, "BSR"},           {&INDF1sym, "INDF1"},
            {&POSTINC1sym, "POSTINC1"}, {&POSTDEC1sym, "POSTDEC1"}, {&PREINC1sym, "PREINC1"},
            {&INDF2sym, "INDF2"},       {&POSTINC2sym, "POSTINC2"}, {&POSTDEC2sym, "POSTDEC2"},
            {&PREINC2sym, "PREINC2"},   {&PLUSW0sym, "PLUSW0"},     {&PLUSW1sym, "PLUSW1"},
            {&PLUSW2sym, "PLUSW2"},     {&TOSsym, "TOS"},           {&STKPTRsym, "STKPTR"},
            {&TABLATsym, "TABLAT"},     {&PCLsym, "PCL"},           {&PCLATHsym, "PCLATH"},
            {&PCLATUsym, "PCLATU"}};
  }
  static type_t *char_type_of(int range, bool is_volatile = false) {
    type_t *t = type_create();
    t->type = BASIC_TYPE;
    t->data.basic.base = BT_CHAR;
    t->location = RAM_LOC;
    t->range = range;
    t->is_volatile = is_volatile ? 1 : 0;
    return t;
  }

  void SetUp() override {
    OptTest::SetUp();
    for (const register_row_t &r : more_registers()) *r.ref = global(r.name);
    for (const auto &rows : {registers(), more_registers()})
      for (const register_row_t &r : rows) (*r.ref)->data.var.type = char_type_of(NEAR_RANGE);
    f = function("f");
    x = global("x", char_type_of(FAR_RANGE));
    y = global("y", char_type_of(FAR_RANGE));
    g = function("g");
    // The temporaries area, a char array like any other.
    type_t *saved = char_type;
    char_type = char_type_of(FAR_RANGE);
    tmp_enter_main();
    sym_declare_symbol(tmp_get_sym(), 1, 1, kFile);
    type_free(char_type);
    char_type = saved;
  }
  void TearDown() override {
    release();
    for (const register_row_t &r : more_registers()) *r.ref = nullptr;
    tmp_reset();
    OptTest::TearDown();
  }

  // The function's blocks with both tables and the chains, as the driver builds them.
  void analyse(const std::vector<std::vector<ocode_t *>> &body) {
    release();
    head = link(fn(f, body));
    blocks = opt_calculate_basic_blocks(head, &counter);
    defs = opt_build_defs(blocks);
    opt_reaching_defs(blocks, defs);
    uses = opt_build_uses(blocks);
    opt_build_chains(defs, uses);
  }
  // What the driver frees after dead code removal; the records join one list again.
  void release() {
    if (blocks == nullptr) return;
    opt_free_dataflow_sets(blocks);
    free_bitset_map(defs);
    free_bitset_map(uses);
    defs = uses = nullptr;
    opt_convert_block_branches(blocks);
    opt_free_basic_blocks(blocks);
    blocks = nullptr;
  }

  static std::string ref_text(const defuse_ref_t *r) {
    static const char *const flags[] = {"C", "DC", "Z", "OV", "N"};
    switch (r->kind) {
      case SYMBOL_REF: return r->sym->name + (r->offset ? "+" + std::to_string(r->offset) : std::string());
      case CC_REF: return flags[r->flag];
      case POINTER_REF: return "*";
      default: return "call";
    }
  }
  // The records of a table that one output-code record made, in number order.
  static std::string refs_of(const defuse_map_t *map, const ocode_t *oc) {
    std::string out;
    for (unsigned i = 0; i < map->count; ++i) {
      if (map->ref[i]->record != oc) continue;
      if (!out.empty()) out += " ";
      out += ref_text(map->ref[i]);
    }
    return out;
  }
  // Each use of a record with the records (by listing text) its chain links it to.
  std::string chains_of(const ocode_t *oc) const {
    std::string out;
    for (unsigned i = 0; i < uses->count; ++i) {
      const defuse_ref_t *use = uses->ref[i];
      if (use->record != oc) continue;
      if (!out.empty()) out += " | ";
      out += ref_text(use) + ":";
      opt_for_each_reaching_def(defs, use, nullptr, nullptr, [&](const defuse_ref_t *def) {
        out += " ";
        out += def->record->type == OC_INST ? inst_print(def->record->data.inst.ins) : "?";
      });
    }
    return out;
  }
};

}  // namespace opt_test
