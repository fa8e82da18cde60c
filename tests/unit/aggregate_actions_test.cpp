// Copies of structures and unions: each rule's action run on hand-filled records of 1, 5 and
// 300 bytes and compared as listing text, and the words its result record names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "action_util.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

class AggregateActions : public VariablesTest {
 protected:
  sym_t *big = nullptr;  // room for 300 bytes

  void SetUp() override {
    VariablesTest::SetUp();
    if (skipped) return;
    big = variable("s", 300);
  }

  // The copy node, its target node of n bytes.
  pcodell_t *copy_node(int n) {
    pcodell_t *p = tree(N(I_MOVX, N(I_NOP), N(I_NOP)));
    p->left->value_size = n;
    return p;
  }

  // The rule run on a target (code "x") and a value of n bytes (code "y").
  attrib_t run(int rule, int n, attrib_t target, attrib_t value) {
    target.ilist = marker("x");
    value.ilist = marker("y");
    value.size = n;
    return run_rule(rule, copy_node(n), stale(), {target, value});
  }

  // The value's code before the target's through a pointer, the target's first elsewhere.
  static std::string joined(int rule) {
    return rule >= 373 ? "OC_LABEL: y\nOC_LABEL: x\n" : "OC_LABEL: x\nOC_LABEL: y\n";
  }

  // The listing of `byte(i)` for i = 0 to n-1.
  static std::string bytes(int n, const std::function<std::string(int)> &byte) {
    std::string s;
    for (int i = 0; i < n; ++i) s += byte(i);
    return s;
  }
  static std::string plus(const char *sym, int i) {
    return i == 0 ? sym : std::string(sym) + " + " + std::to_string(i);
  }
};

TEST_F(AggregateActions, EveryFormCopiesEachByteInRisingOrder) {
  using B = std::function<std::string(int)>;
  const B ram_to_ram = [&](int i) { return "movff " + plus("s", i) + "\nword2 " + plus("v", i) + "\n"; };
  const B slot_to_ram = [&](int i) { return "movsf " + std::to_string(2 + i) + "\nword2 " + plus("a", i) + "\n"; };
  const B ram_to_slot = [&](int i) {
    return "movf " + plus("s", i) + ", 0, 1\nmovwf " + std::to_string(3 + i) + ", 0\n";
  };
  const B access_to_slot = [&](int i) {
    return "movf " + plus("a", i) + ", 0, 0\nmovwf " + std::to_string(3 + i) + ", 0\n";
  };
  const B slot_to_slot = [&](int i) {
    return "movss " + std::to_string(9 + i) + "\nword2 " + std::to_string(3 + i) + "\n";
  };
  const B fsr0_to_slot = [&](int i) { return "movf POSTINC0, 0, 0\nmovwf " + std::to_string(3 + i) + ", 0\n"; };
  const B rom_to_slot = [&](int i) {
    return "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf " + std::to_string(3 + i) + ", 0\n";
  };
  const B ram_to_fsr0 = [&](int i) { return "movff " + plus("s", i) + "\nword2 POSTINC0\n"; };
  const B slot_to_fsr0 = [&](int i) { return "movsf " + std::to_string(2 + i) + "\nword2 POSTINC0\n"; };
  const B ram_to_rom = [&](int i) { return "movff " + plus("s", i) + "\nword2 TABLAT\ntblwtpostinc\n"; };
  const B slot_to_rom = [&](int i) { return "movsf " + std::to_string(2 + i) + "\nword2 TABLAT\ntblwtpostinc\n"; };
  const std::string bank = "movlb high( s )\n";
  struct {
    int rule;
    attrib_t target, value;
    std::string before;  // ahead of the loop
    B byte;
    bool slots;  // frame offsets: 1 and 5 bytes only
  } cases[] = {
      {358, at(v, 0), at(big, 0), "", ram_to_ram, false},
      {359, at(v, 0), at(big, 0), "", ram_to_ram, false},
      {362, at(v, 0), at(big, 0), "", ram_to_ram, false},
      {363, at(v, 0), at(big, 0), "", ram_to_ram, false},
      {360, at(a, 0), in_slot(2), "", slot_to_ram, true},
      {364, at(a, 0), in_slot(2), "", slot_to_ram, true},
      {366, in_slot(3), at(big, 0), bank, ram_to_slot, true},
      {367, in_slot(3), at(a, 0), "", access_to_slot, true},
      {368, in_slot(3), at(big, 0), bank, ram_to_slot, true},
      {369, in_slot(3), at(big, 0), bank, ram_to_slot, true},
      {370, in_slot(3), in_slot(9), "", slot_to_slot, true},
      {371, in_slot(3), code(nullptr), "", fsr0_to_slot, true},
      {372, in_slot(3), code(nullptr), "", rom_to_slot, true},
      {373, code(nullptr), at(big, 0), "", ram_to_fsr0, false},
      {374, code(nullptr), at(big, 0), "", ram_to_fsr0, false},
      {375, code(nullptr), at(big, 0), "", ram_to_fsr0, false},
      {376, code(nullptr), in_slot(2), "", slot_to_fsr0, true},
      {377, code(nullptr), at(big, 0), "", ram_to_rom, false},
      {378, code(nullptr), at(big, 0), "", ram_to_rom, false},
      {379, code(nullptr), at(big, 0), "", ram_to_rom, false},
      {380, code(nullptr), in_slot(2), "", slot_to_rom, true},
  };
  for (auto &c : cases)
    for (int n : {0, 1, 5, 300}) {
      if (c.slots && n > 5) continue;
      SCOPED_TRACE("rule " + std::to_string(c.rule) + ", " + std::to_string(n) + " bytes");
      const attrib_t r = run(c.rule, n, c.target, c.value);
      EXPECT_EQ(listing(r.ilist), joined(c.rule) + c.before + bytes(n, c.byte));
      EXPECT_EQ(r.size, n);
      free_list(r.ilist);
    }
}

TEST_F(AggregateActions, InPlaceAndSelfCopiesEmitNothing) {
  for (int rule : {361, 365, 370}) {
    SCOPED_TRACE(rule);
    const attrib_t r = run(rule, 5, rule == 370 ? in_slot(4) : at(v, 2), rule == 370 ? in_slot(4) : at(v, 2));
    EXPECT_EQ(listing(r.ilist), joined(rule));
    free_list(r.ilist);
  }
}

// The record names where the copy can be read again, and carries the size, so that a chained
// copy moves as many bytes.
TEST_F(AggregateActions, ResultNamesTheSourceOrTheSlotWithTheSize) {
  const attrib_t old = stale();
  struct {
    int rule;
    attrib_t target, value;
    sym_t *sym;  // null: left as it was
    int offset;
  } cases[] = {
      {358, at(a, 0), at(a, 3), a, 3},             // the source variable
      {368, in_slot(3), at(big, 6), big, 6},       // the temporary, not the slot
      {374, code(nullptr), at(big, 6), big, 6},    // the temporary, not behind FSR0
      {360, at(a, 0), in_slot(2), nullptr, 2},     // the source slot
      {370, in_slot(3), in_slot(9), nullptr, 9},
      {380, code(nullptr), in_slot(2), nullptr, 2},
      {366, in_slot(3), at(big, 0), nullptr, 3},   // the target slot
      {371, in_slot(3), code(nullptr), nullptr, 3},
      {372, in_slot(3), code(nullptr), nullptr, 3},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run(c.rule, 5, c.target, c.value);
    EXPECT_EQ(r.sym, c.sym != nullptr ? c.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_EQ(r.size, 5);
    free_list(r.ilist);
  }
  // In place: the target and its own size, whatever the value's record says.
  attrib_t value = at(v, 2);
  value.ilist = marker("y");
  const attrib_t r = run_rule(365, copy_node(7), old, {at(v, 2), value});
  EXPECT_EQ(r.sym, v);
  EXPECT_EQ(r.offset, 2);
  EXPECT_EQ(r.size, 7);
  free_list(r.ilist);
}

}  // namespace
