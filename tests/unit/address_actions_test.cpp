// Address leaves and indirection: each action on hand-set records, and small trees labelled and
// reduced with the real actions. The extended grammar's rules only.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"

namespace {

using namespace action_test;

// ---- Pointer loads stood in for -----------------------------------------------------------------
// Above a pointer node stand chain rules of other constructs; every rule but the address and
// indirection rules leaves its operands' code and, at a marked node, one marker and the
// destination it was given.

std::map<const pcodell_t *, sym_t *> g_marks;  // node -> the marker its code shows
std::map<const pcodell_t *, sym_t *> g_dest;   // node -> the destination its outermost rule saw

// The rules whose real actions are under test: 2369 to 2389 are address leaves, sums with a
// constant, conversions to a constant and widenings; 2411 to 2455 are the indirections. The
// numbers are bound to the extended grammar, so they must move with it.
bool s_ours(int rule) { return (rule >= 2369 && rule <= 2389) || (rule >= 2411 && rule <= 2455); }

void stub(pcodell_t *p) {
  // The rule's operand nonterminals, a list ended by 0; entry k goes with operand record k. The
  // list itself may be null.
  const short *nts = _nts[sActionRule()];
  attrib_t &own = own_attrib();
  ocode_t *list = nullptr;
  for (int k = 0; nts != nullptr && nts[k] != 0; ++k) list = objAppend(list, kid_attrib(k).ilist);
  auto m = g_marks.find(p);
  if (m != g_marks.end()) {
    // Several chain rules can run on one node. Only the first finds no g_dest entry and adds the
    // marker, so the listing shows the load once.
    if (g_dest.count(p) == 0) list = objAppend(list, objLabel(m->second, p->line, p->file));
    // Written again by each further rule on the node. Post-order actions run from the innermost
    // rule outwards, so the value that stays is the one the outermost rule was given.
    g_dest[p] = own.sym;
  }
  own.ilist = list;
}

using Table = std::array<brg_action_t, BRG_RULE_COUNT + 1>;
// A full action table, indexed by rule number from 0 to BRG_RULE_COUNT inclusive. Entry 0 belongs
// to no stubbed rule and is taken over unchanged.
Table stub_table() {
  Table t{};
  for (int r = 0; r <= BRG_RULE_COUNT; ++r) t[r] = (r == 0 || s_ours(r)) ? _action_2_tbl[r] : stub;
  return t;
}

// ---- Fixture -------------------------------------------------------------------------------------

class AddressActions : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // Both maps outlive a test and are keyed by node address. The trees are freed in TearDown, so
    // a later node could get an old address and find a stale entry.
    g_marks.clear();
    g_dest.clear();
  }

  // A local at a frame offset.
  sym_t *local(const char *name, int frame_offset) {
    sym_t *s = variable(name);
    s->data.var.offset = frame_offset;
    return s;
  }
  // Gives a node its object size in both size fields and returns it, so that the call can be
  // nested in a tree expression.
  static pcodell_t *sized(pcodell_t *p, long size) {
    p->data.expr.size = size;
    p->value_size = size;
    return p;
  }
  // A 16-bit binary node; the operator lies in the node's data and not in its op, which is why a
  // test can pass B_OR to reach the same action with a wrong operator.
  static pcodell_t *plus(pcodell_t *l, pcodell_t *r, int cop = B_ADD) {
    pcodell_t *p = N(I_cop16, l, r);
    p->data.expr.cop = cop;
    return p;
  }
  // A record whose every word shows that no action wrote it.
  static attrib_t stale() {
    // Hides the base class's stale(), which nulls the code list. Here the list holds the pattern
    // too, so a null list in a result proves that the action cleared it. The pointers in it must
    // not be followed.
    attrib_t a;
    std::memset(&a, 0x5a, sizeof a);
    return a;
  }
  // The operand record of an integer constant: the value goes into ivalue, unlike gconst(), which
  // fills GCNST.
  static attrib_t constant(int32_t v, ocode_t *list = nullptr) {
    attrib_t a = code(list);
    a.ivalue = v;
    return a;
  }
  // Compares member by member, since a byte comparison would take in any padding. Lists and labels
  // are compared as pointers: the same list must be passed on, not an equal one.
  static bool same(const attrib_t &a, const attrib_t &b) {
    return a.sym == b.sym && a.offset == b.offset && a.size == b.size && a.bit_pos == b.bit_pos &&
           a.bit_width == b.bit_width && a.bit_signed == b.bit_signed && a.ivalue == b.ivalue &&
           a.GCNST.type == b.GCNST.type && a.GCNST.sym == b.GCNST.sym && a.GCNST.offset == b.GCNST.offset &&
           a.ilist == b.ilist && a.LOGIC.true_lbl == b.LOGIC.true_lbl && a.LOGIC.false_lbl == b.LOGIC.false_lbl &&
           a.sense == b.sense;
  }
};

// ---- Each action ---------------------------------------------------------------------------------

TEST_F(AddressActions, AddressLeaves) {
  sym_t *v = variable("v");
  struct {
    int rule, op;
  } cases[] = {{2369, I_IDRAM8}, {2373, I_IDRAM16}, {2380, I_IDROM16}, {2384, I_IDROM24}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    attrib_t r = run_rule(c.rule, tree(id(c.op, v)), stale());
    EXPECT_EQ(r.sym, v);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.ilist, nullptr);
  }
}

// The frame is reached through a window of 96 bytes: offset 95 stays 95, 96 becomes slot 0 and 100
// becomes slot 4. The record names no symbol, only the slot.
TEST_F(AddressActions, FrameLeafSlots) {
  struct {
    int frame_offset, slot;
  } cases[] = {{0, 0}, {95, 95}, {96, 0}, {100, 4}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.frame_offset);
    attrib_t r = run_rule(2377, tree(id(I_IDSTK, local("l", c.frame_offset))), stale());
    EXPECT_EQ(r.offset, c.slot);
    EXPECT_EQ(r.sym, nullptr);
    EXPECT_EQ(r.ilist, nullptr);
  }
  // A negative frame offset has no slot and must stop the program. The death test runs the action
  // in a child process, so this process's state is untouched.
  pcodell_t *below = tree(id(I_IDSTK, local("l", -1)));
  EXPECT_DEATH(run_rule(2377, below, stale()), kDeath);
}

// Rules come in pairs, address on the left and address on the right. Variable addresses are plain
// sums with no check against the variable's 8 bytes (0 + 300 = 300). Frame sums wrap at 96: 90 + 6
// gives 0 and 90 + 10 gives 4, while 2 - 5 stays -3.
TEST_F(AddressActions, AddressPlusConstant) {
  sym_t *v = variable("v", 8);
  struct {
    int rule;
    bool constant_left, frame;
    int offset, k, expected;
  } cases[] = {
      {2371, false, false, 2, 3, 5},  {2372, true, false, 2, 3, 5},  {2375, false, false, 0, 300, 300},
      {2376, true, false, 1, -1, 0},  {2382, false, false, 4, 4, 8}, {2383, true, false, 4, 4, 8},
      {2386, false, false, 7, 1, 8},  {2387, true, false, 7, 1, 8},
      // Frame addresses wrap at the window; a sum below 0 keeps its sign.
      {2378, false, true, 90, 6, 0},  {2379, true, true, 90, 10, 4}, {2378, false, true, 2, -5, -3},
      {2379, true, true, 10, 20, 30},
  };
  // The operands are mere placeholders: the actions take address and constant from the records,
  // and from the node its operator.
  pcodell_t *p = tree(plus(N(I_NOP), N(I_NOP)));
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rule << ": " << c.offset << " + " << c.k);
    attrib_t addr = at(v, c.offset, marker("address")), k = constant(c.k, marker("constant"));
    // Records follow the operand order of the tree, so the constant comes first when it stands on
    // the left.
    attrib_t r = c.constant_left ? run_rule(c.rule, p, stale(), {k, addr}) : run_rule(c.rule, p, stale(), {addr, k});
    EXPECT_EQ(r.offset, c.expected);
    // The constant's code first, whichever side it stands on.
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: constant\nOC_LABEL: address\n");
    if (!c.frame) {
      EXPECT_EQ(r.sym, v);
    }
    // With no code on either side the result list must be null, not the pattern left by stale().
    EXPECT_EQ(run_rule(c.rule, p, stale(), {at(v, 0), constant(0)}).ilist, nullptr);
  }
  pcodell_t *other = tree(plus(N(I_NOP), N(I_NOP), B_OR));
  // Any operator but addition is refused; B_OR is tried on one variable rule and one frame rule.
  EXPECT_DEATH(run_rule(2371, other, {}, {at(v, 0), constant(1)}), kDeath);
  EXPECT_DEATH(run_rule(2379, other, {}, {constant(1), at(nullptr, 0)}), kDeath);
}

// The symbol and offset of an address move into the GCNST fields as a relocatable constant, and
// the address's code is kept.
TEST_F(AddressActions, AddressesAsConstants) {
  sym_t *v = variable("v", 8);
  for (int rule : {2370, 2374, 2381, 2385}) {
    SCOPED_TRACE(rule);
    attrib_t r = run_rule(rule, tree(N(I_NOP)), stale(), {at(v, 6, marker("address"))});
    EXPECT_EQ(r.GCNST.type, RELOC_CONST);
    EXPECT_EQ(r.GCNST.sym, v);
    EXPECT_EQ(r.GCNST.offset, 6);
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: address\n");
  }
}

// Widening and indirection through a known address: the whole record, the aggregates' size.
TEST_F(AddressActions, IndirectionThroughKnownAddresses) {
  sym_t *v = variable("v", 8);
  attrib_t kid = at(v, 3);
  // 77 differs from the node's 12, so the result's size tells whether it came from the operand or
  // from the node.
  kid.size = 77;
  kid.GCNST.offset = 1234;
  pcodell_t *p = tree(sized(N(I_NOP), 12));
  for (int rule : {2388, 2389, 2412, 2417, 2422, 2427, 2414, 2419, 2424, 2429, 2415, 2420, 2425, 2430, 2437, 2441,
                   2445, 2449, 2439, 2443, 2447, 2451}) {
    SCOPED_TRACE(rule);
    EXPECT_TRUE(same(run_rule(rule, p, stale(), {kid}), kid));
  }
  for (int rule : {2432, 2434, 2435, 2453, 2455}) {
    SCOPED_TRACE(rule);
    attrib_t r = run_rule(rule, p, stale(), {kid});
    EXPECT_EQ(r.size, 12);
    // The size has been checked; putting the operand's back lets same() show that nothing else
    // changed.
    r.size = kid.size;
    EXPECT_TRUE(same(r, kid));
  }
}

TEST_F(AddressActions, IndirectionThroughPointerRegisters) {
  pcodell_t *p = tree(sized(N(I_NOP), 12));
  for (int rule : {2411, 2413, 2416, 2418, 2421, 2423, 2426, 2428, 2436, 2438, 2440, 2442, 2444, 2446, 2448, 2450}) {
    SCOPED_TRACE(rule);
    attrib_t r = run_rule(rule, p, stale(), {at(FSR0Lsym, 0, marker("pointer"))});
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: pointer\n");
    // Still the pattern value, so neither the node's 12 nor the operand's size was written.
    EXPECT_EQ(r.size, stale().size);  // the scalar forms leave it alone
  }
  for (int rule : {2431, 2433, 2452, 2454}) {
    SCOPED_TRACE(rule);
    attrib_t r = run_rule(rule, p, stale(), {at(FSR0Lsym, 0, marker("pointer"))});
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: pointer\n");
    EXPECT_EQ(r.size, 12);
  }
}

// ---- Trees ---------------------------------------------------------------------------------------

TEST_F(AddressActions, KnownAddressesCostNoCode) {
  // The cases hold functions, so each tree is built only when its case runs; reduce() then
  // registers it to be freed in TearDown. In the last case a 16-bit ROM address stands under an
  // indirection through a 24-bit one, which brings in a widening rule.
  sym_t *x = variable("x", 8);
  struct {
    const char *what;
    std::function<pcodell_t *()> tree;
    int nt;
    sym_t *sym;
    int offset;
  } cases[] = {
      {"byte of a banked variable", [&] { return N(I_IND8RAM16, id(I_IDRAM16, x)); }, NT_v8ram16, x, 0},
      {"word in the access bank", [&] { return N(I_IND16RAM8, id(I_IDRAM8, x)); }, NT_v16ram8, x, 0},
      {"word in the frame", [&] { return N(I_IND16RAM16, id(I_IDSTK, local("l", 95))); }, NT_v16stk_i, nullptr, 95},
      {"far constant data", [&] { return N(I_IND32ROM24, id(I_IDROM16, x)); }, NT_v32rom24, x, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    attrib_t r = reduce(c.tree(), c.nt);
    EXPECT_EQ(r.ilist, nullptr);
    // A null symbol marks a frame case, where only the slot is checked.
    if (c.sym != nullptr) {
      EXPECT_EQ(r.sym, c.sym);
    }
    EXPECT_EQ(r.offset, c.offset);
  }
  attrib_t aggregate = reduce(sized(N(I_INDXRAM16, id(I_IDRAM16, x)), 8), NT_vXram16);
  EXPECT_EQ(aggregate.sym, x);
  EXPECT_EQ(aggregate.size, 8);
  attrib_t g = reduce(id(I_IDRAM16, x), NT_gcnst);
  EXPECT_EQ(g.GCNST.type, RELOC_CONST);
  EXPECT_EQ(g.GCNST.sym, x);
  EXPECT_EQ(g.ilist, nullptr);
}

TEST_F(AddressActions, AddressPlusConstantTrees) {
  // The sums again, now with the labeller choosing the rules. The frame case adds 10 to offset 90,
  // and 100 wraps to slot 4.
  sym_t *x = variable("x", 8);
  auto k = [](uint32_t v) { return K(I_CNST16, CONST_S16, v); };
  struct {
    const char *what;
    std::function<pcodell_t *()> tree;
    int nt;
    sym_t *sym;
    int offset;
  } cases[] = {
      {"banked byte at offset 3", [&] { return N(I_IND8RAM16, plus(id(I_IDRAM16, x), k(3))); }, NT_v8ram16, x, 3},
      {"constant on the left", [&] { return N(I_IND8RAM16, plus(k(3), id(I_IDRAM16, x))); }, NT_v8ram16, x, 3},
      {"frame slot past the window", [&] { return N(I_IND8RAM16, plus(k(10), id(I_IDSTK, local("l", 90)))); },
       NT_v8stk_i, nullptr, 4},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    attrib_t r = reduce(c.tree(), c.nt);
    if (c.sym != nullptr) {
      EXPECT_EQ(r.sym, c.sym);
    }
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_EQ(r.ilist, nullptr);
  }
}

// A pointer held in a variable is computed straight into the register that reaches the object,
// and that load is all the code the indirection has.
TEST_F(AddressActions, PointersGoIntoTheirRegisters) {
  static const Table table = stub_table();
  // Three bytes, enough for the 24-bit pointer that the last case loads.
  sym_t *ptr = variable("ptr", 3);
  struct {
    const char *what;
    int op, nt;
    sym_t *reg;
    int pointer_op;
    long size;
  } cases[] = {
      {"byte through FSR0", I_IND8RAM16, NT_rv8fsr0, FSR0Lsym, I_IND16RAM16, 1},
      {"word in the access bank through FSR0", I_IND16RAM8, NT_rv16fsr0, FSR0Lsym, I_IND16RAM16, 2},
      {"aggregate through FSR0", I_INDXRAM16, NT_rvXfsr0, FSR0Lsym, I_IND16RAM16, 6},
      {"near constant data through TBLPTR", I_IND8ROM16, NT_rv8tblptr, TBLPTRLsym, I_IND16RAM16, 1},
      {"far constant data through TBLPTR", I_IND32ROM24, NT_rv32tblptr, TBLPTRLsym, I_IND24RAM16, 4},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    g_marks.clear();
    g_dest.clear();
    pcodell_t *pointer = N(c.pointer_op, id(I_IDRAM16, ptr));
    // The node's own indirection may run its real action, which emits nothing for a known address;
    // the marker comes from the stubbed rules above it that load the pointer.
    g_marks[pointer] = named("load");
    pcodell_t *p = tree(sized(N(c.op, pointer), c.size));
    _label(p);
    // 0 means that no rule derives the goal, so the case stops before reducing. The tree is
    // already registered and is still freed.
    ASSERT_NE(chosen(p, c.nt), 0);
    // Only the post-order table is replaced. The destination that stub() records is handed down
    // before the operand is reduced, so the other tables must stay the real ones.
    gen_use_actions(nullptr, nullptr, table.data());
    sReduce(p, c.nt);
    gen_use_actions(nullptr, nullptr, nullptr);
    const attrib_t &r = s_attrib_stack[0];
    EXPECT_EQ(listed(r.ilist), "OC_LABEL: load\n");
    EXPECT_EQ(g_dest[pointer], c.reg);
    if (c.op == I_INDXRAM16) {
      EXPECT_EQ(r.size, c.size);
    }
  }
}

}  // namespace
