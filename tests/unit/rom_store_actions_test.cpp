// Computed values stored into program memory: each rule's action run on hand-filled records and
// compared as listing text, and the words its result record names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "action_util.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

class RomStoreActions : public VariablesTest {
 protected:
  // The rule run on a target (code "x") and a value (code "y").
  attrib_t run(int rule, attrib_t target, attrib_t value) {
    target.ilist = marker("x");
    value.ilist = marker("y");
    return run_rule(rule, node, stale(), {target, value});
  }
};

// Behind TBLPTR the value's code comes first and the target's, which loads TBLPTR, last.
TEST_F(RomStoreActions, ValuesBehindTblptr) {
  const std::string ram2 = "movff v + 2\nword2 TABLAT\n", ram3 = "movff v + 3\nword2 TABLAT\n";
  const std::string ram4 = "movff v + 4\nword2 TABLAT\n", ram5 = "movff v + 5\nword2 TABLAT\n";
  const std::string slot6 = "movsf 6\nword2 TABLAT\n", slot7 = "movsf 7\nword2 TABLAT\n";
  const std::string slot8 = "movsf 8\nword2 TABLAT\n", slot9 = "movsf 9\nword2 TABLAT\n";
  const std::string inc = "tblwtpostinc\n", dec = "tblwtpostdec\n", stay = "tblwt\n";
  struct {
    int rule;
    attrib_t value;
    std::string code;
  } cases[] = {
      {220, at(v, 2), ram2 + stay},
      {221, at(a, 1), "movff a + 1\nword2 TABLAT\n" + stay},
      {222, at(v, 2), ram2 + stay},
      {223, in_slot(6), slot6 + stay},
      {224, in_slot(6), slot6 + stay},
      // A word goes up and back: TBLPTR points at it again.
      {290, at(v, 2), ram2 + inc + ram3 + dec},
      {292, at(v, 2), ram2 + inc + ram3 + dec},
      {293, in_slot(6), slot6 + inc + slot7 + dec},
      {294, in_slot(6), slot6 + inc + slot7 + dec},
      // Wider: from data every byte advances TBLPTR, from a slot all but the last.
      {322, at(a, 0), "movff a\nword2 TABLAT\n" + inc + "movff a + 1\nword2 TABLAT\n" + inc +
                          "movff a + 2\nword2 TABLAT\n" + inc},
      {323, at(v, 2), ram2 + inc + ram3 + inc + ram4 + inc},
      {324, in_slot(6), slot6 + inc + slot7 + inc + slot8 + stay},
      {355, at(v, 2), ram2 + inc + ram3 + inc + ram4 + inc + ram5 + inc},
      {356, in_slot(6), slot6 + inc + slot7 + inc + slot8 + inc + slot9 + stay},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run(c.rule, code(nullptr), c.value);
    EXPECT_EQ(listing(r.ilist), "OC_LABEL: y\nOC_LABEL: x\n" + c.code);
    free_list(r.ilist);
  }
}

// The byte is in TABLAT already; the address goes through W, low byte first, and a near object
// leaves TBLPTRU alone.
TEST_F(RomStoreActions, TablatIntoNamedObject) {
  const std::string low_high =
      "OC_LABEL: x\nOC_LABEL: y\nmovlw v + 3\nmovwf TBLPTRL, 0\nmovlw high( v + 3 )\nmovwf TBLPTRL + 1, 0\n";
  const attrib_t near = run(225, at(v, 3), code(nullptr));
  EXPECT_EQ(listing(near.ilist), low_high + "tblwt\n");
  free_list(near.ilist);
  const attrib_t far = run(226, at(v, 3), code(nullptr));
  EXPECT_EQ(listing(far.ilist), low_high + "movlw upper( v + 3 )\nmovwf TBLPTRL + 2, 0\ntblwt\n");
  free_list(far.ilist);
}

TEST_F(RomStoreActions, ResultNamesTheValueOrNothing) {
  const attrib_t old = stale();
  struct {
    int rule;
    attrib_t value;
    bool named;
    sym_t *sym;
    int offset;
  } cases[] = {
      {221, at(a, 1), true, a, 1},      {222, at(v, 2), true, v, 2},      {224, in_slot(6), true, nullptr, 6},
      {294, in_slot(6), true, nullptr, 6}, {323, at(v, 2), true, v, 2}, {356, in_slot(6), true, nullptr, 6},
      {220, at(v, 2), false, nullptr, 0}, {223, in_slot(6), false, nullptr, 0},
      {290, at(v, 2), false, nullptr, 0}, {293, in_slot(6), false, nullptr, 0},
      {225, code(nullptr), false, nullptr, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run(c.rule, c.rule == 225 ? at(v, 0) : code(nullptr), c.value);
    EXPECT_EQ(r.sym, c.sym != nullptr ? c.sym : old.sym);
    EXPECT_EQ(r.offset, c.named ? c.offset : old.offset);
    EXPECT_EQ(r.size, old.size);
    free_list(r.ilist);
  }
}

}  // namespace
