// Switch lowering: the chain of equality tests in case-list order, then the default branch.
#include <gtest/gtest.h>

#include "codegen/genvzk-switch.h"
#include "genvzk_width_util.h"
#include "translate/trnlayer_stmt.h"

namespace {

using namespace gen_test;

class GenSwitch : public FourByteTest {
 protected:
  sym_t *dflt = nullptr, *exit_lbl = nullptr;
  std::vector<std::unique_ptr<case_item_t>> items;
  switch_t sw{};

  void SetUp() override {
    FourByteTest::SetUp();
    dflt = variable("dflt");
    exit_lbl = variable("done");
    sw.exit_lbl = exit_lbl;
  }

  // Cases declared in this order; the list holds the newest first.
  void declare(std::initializer_list<std::pair<int32_t, const char *>> cases) {
    for (const auto &[value, name] : cases) {
      // The node takes the old head as its next link before the following line moves the head.
      // Nodes are held by pointer, so growth of the vector leaves the links valid.
      items.push_back(std::make_unique<case_item_t>(case_item_t{value, variable(name), sw.cases}));
      sw.cases = items.back().get();
    }
  }

  // The listing with its labels named, the list freed.
  static std::string labelled(ocode_t *list) {
    std::string text = gen_test::labelled(list);
    free_list(list);
    return text;
  }
};

TEST_F(GenSwitch, SixteenBitsInBankedMemory) {
  SKIP_UNLESS_EXTENDED();
  sw.default_lbl = dflt;
  // 1 is tested first; its high byte is zero, so a plain movf sets the zero flag and no xorwf is
  // needed.
  declare({{0x100, "case2"}, {1, "case1"}});
  EXPECT_EQ(labelled(ovzkSwitch16(x, 0, 1, &sw, kLine, kFile)),
            "movlw 1\nmovlb high( x )\nxorwf x, 0, 1\nOC_BNZ L1\nmovf x + 1, 0, 1\nOC_LABEL: L1\nOC_BZ case1\n"
            "movlb high( x )\nmovf x, 0, 1\nOC_BNZ L2\nmovlw 1\nxorwf x + 1, 0, 1\nOC_LABEL: L2\nOC_BZ case2\n"
            "OC_BRANCH dflt\n");
}

TEST_F(GenSwitch, NewestCaseFirst) {
  SKIP_UNLESS_EXTENDED();
  declare({{1, "c1"}, {2, "c2"}, {3, "c3"}});
  const std::string test = "movf a + 1, 0, 0\nOC_BNZ L@\nmovf a + 2, 0, 0\nOC_LABEL: L@\n";
  std::string expected;
  for (int k : {3, 2, 1}) {
    std::string t = "movlw " + std::to_string(k) + "\nxorwf a, 0, 0\nOC_BNZ L@\n" + test;
    // Labels are numbered in test order, so case 3 uses L1 and case 1 uses L3.
    for (size_t p; (p = t.find('@')) != std::string::npos;) t.replace(p, 1, std::to_string(4 - k));
    expected += t + "OC_BZ c" + std::to_string(k) + "\n";
  }
  EXPECT_EQ(labelled(ovzkSwitch24(a, 0, 0, &sw, kLine, kFile)), expected + "OC_BRANCH done\n");
}

TEST_F(GenSwitch, WithoutCases) {
  EXPECT_EQ(labelled(ovzkSwitch32(a, 0, 0, &sw, kLine, kFile)), "OC_BRANCH done\n");
  sw.default_lbl = dflt;
  EXPECT_EQ(labelled(ovzkSwitch16(a, 0, 0, &sw, kLine, kFile)), "OC_BRANCH dflt\n");
}

TEST_F(GenSwitch, OtherSelectorLocations) {
  SKIP_UNLESS_EXTENDED();
  declare({{0x10000, "c"}});
  // With a null symbol the offset alone is the address: 0x10000 has bytes 0, 0 and 1, tested at 4,
  // 5 and 6.
  EXPECT_EQ(labelled(ovzkSwitch24(nullptr, 4, 0, &sw, kLine, kFile)),
            "movf 4, 0, 0\nOC_BNZ L1\nmovf 5, 0, 0\nOC_BNZ L1\nmovlw 1\nxorwf 6, 0, 0\nOC_LABEL: L1\nOC_BZ c\n"
            "OC_BRANCH done\n");
  // Through FSR0 and TBLPTR every test leaves the pointer where it found it.
  declare({{0x100, "d"}});
  EXPECT_EQ(labelled(ovzkSwitch32(INDF0sym, 0, 0, &sw, kLine, kFile)),
            "movf INDF0, 0, 0\nOC_BNZ L1\nmovlw 1\nmovf PLUSW0, 0, 0\nxorlw 1\nOC_BNZ L1\nmovlw 2\n"
            "movf PLUSW0, 0, 0\nOC_BNZ L1\nmovlw 3\nmovf PLUSW0, 0, 0\nOC_LABEL: L1\nOC_BZ d\n"
            "movf INDF0, 0, 0\nOC_BNZ L2\nmovlw 1\nmovf PLUSW0, 0, 0\nOC_BNZ L2\nmovlw 2\nmovf PLUSW0, 0, 0\n"
            "xorlw 1\nOC_BNZ L2\nmovlw 3\nmovf PLUSW0, 0, 0\nOC_LABEL: L2\nOC_BZ c\nOC_BRANCH done\n");
  sw.cases = sw.cases->next;
  sw.cases->value = 0x500FF;
  // 0x500FF has bytes 255, 0 and 5. Differences are gathered in INDF1 instead of branching early,
  // so three post-decrements can undo the three post-increments before OC_BZ.
  EXPECT_EQ(labelled(ovzkSwitch24(&TBLPTRDEREFsym, 0, 0, &sw, kLine, kFile)),
            "tblrdpostinc\nmovf TABLAT, 0, 0\nxorlw 255\nmovwf INDF1, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\n"
            "iorwf INDF1, 1, 0\ntblrdpostinc\nmovf TABLAT, 0, 0\nxorlw 5\niorwf INDF1, 1, 0\ntblrdpostdec\n"
            "tblrdpostdec\ntblrdpostdec\nOC_BZ c\nOC_BRANCH done\n");
}

}  // namespace
