// Byte shifts, bit-field shift-assignments and the byte complement: each family's rules on
// hand-filled records compared as listing text, the words their records name, and the checks
// of the rules that serve one count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

const std::string kX = "OC_LABEL: x\n";  // kid 0's code
const std::string kY = "OC_LABEL: y\n";  // kid 1's code
const std::string kXY = kX + kY, kYX = kY + kX;
const std::string kBankV = "movlb high( v + 3 )\n";
const char *const kDeath = "Internal compiler error";

// The loops, by the byte they count or shift.
std::string w_left_by(const std::string &n, const std::string &a = "0") {
  return "movf " + n + ", 1, " + a + "\nOC_BZ 5\nrlncf WREG, 1, 0\nandlw 254\ndecf " + n + ", 1, " + a +
         "\nOC_BNZ -3\n";
}
std::string w_right_by(const std::string &n, const std::string &a = "0") {
  return "movf " + n + ", 1, " + a + "\nOC_BZ 5\nrrncf WREG, 1, 0\nandlw 127\ndecf " + n + ", 1, " + a +
         "\nOC_BNZ -3\n";
}
std::string left_by_w(const std::string &b, const std::string &a = "0") {
  return "andlw 7\nOC_BZ 5\nrlncf " + b + ", 1, " + a + "\nbcf " + b + ", 0, " + a + "\ndecf WREG, 1, 0\nOC_BNZ -3\n";
}
std::string right_by_w(const std::string &b, const std::string &a = "0") {
  return "andlw 7\nOC_BZ 5\nrrncf " + b + ", 1, " + a + "\nbcf " + b + ", 7, " + a + "\ndecf WREG, 1, 0\nOC_BNZ -3\n";
}
std::string times(int n, const std::string &s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// Through a cleared carry, counted in PRODL.
const std::string kLeftCarry = "OC_BZ 5\nbcf STATUS, 0, 0\nrlcf WREG, 1, 0\ndecf PRODL, 1, 0\nOC_BNZ -3\n";
const std::string kRightCarry = "OC_BZ 5\nbcf STATUS, 0, 0\nrrcf WREG, 1, 0\ndecf PRODL, 1, 0\nOC_BNZ -3\n";

class Shift8Actions : public VariablesTest {
 protected:
  pcodell_t *shift_node(int op, uint32_t k = 0) { return tree(N(op, N(I_NOP), K(I_CNST8, CONST_U8, k))); }
  // Kid 0 (marker "x") and kid 1 (marker "y").
  RuleCase two(const std::string &what, int rule, attrib_t x, attrib_t y, const std::string &expected,
               int op = I_SHL8) {
    return {what, rule,
            [=] {
              attrib_t xx = x, yy = y;
              xx.ilist = marker("x");
              yy.ilist = marker("y");
              return run_rule(rule, shift_node(op), stale(), {xx, yy});
            },
            expected};
  }
  // Kid 0 alone (marker "x"), the constant right child k.
  RuleCase one(const std::string &what, int rule, uint32_t k, attrib_t x, const std::string &expected,
               int op = I_SHL8) {
    return {what, rule,
            [=] {
              attrib_t xx = x;
              xx.ilist = marker("x");
              return run_rule(rule, shift_node(op, k), stale(), {xx});
            },
            kX + expected};
  }
  static attrib_t field(attrib_t r, int pos, int width, bool is_signed) {
    r.bit_pos = pos;
    r.bit_width = width;
    r.bit_signed = is_signed ? 1 : 0;
    return r;
  }
};

TEST_F(Shift8Actions, EveryRuleHasItsAction) {
  for (int rule = 2875; rule <= 2981; ++rule) EXPECT_NE(_action_2_tbl[rule], &brg_post_not_built) << rule;
}

// W shifted by a count byte: a count that must stay is copied to INDF1 first; a scratch register
// or TABLAT is counted down itself. With the value in W its code runs last.
TEST_F(Shift8Actions, WByACountByte) {
  const std::string w_a = "movf a + 2, 0, 0\n", w_v = kBankV + "movf v + 3, 0, 1\n";
  const std::string copy_a = "movff a + 2\nword2 INDF1\n", copy_v = "movff v + 3\nword2 INDF1\n";
  const std::string copy_fsr0 = "movff INDF0\nword2 INDF1\n";
  check_rules({
      two("W by an access count", 2876, code(nullptr), at(a, 2), kYX + copy_a + w_left_by("INDF1")),
      two("W by a banked count", 2877, code(nullptr), at(v, 3), kYX + copy_v + w_left_by("INDF1")),
      two("W right by an access count", 2904, code(nullptr), at(a, 2), kYX + copy_a + w_right_by("INDF1")),
      two("W right by a banked count", 2905, code(nullptr), at(v, 3), kYX + copy_v + w_right_by("INDF1")),
      two("access by PRODL", 2880, at(a, 2), at(PRODLsym, 0), kXY + w_a + w_left_by("PRODL")),
      two("banked by PRODL", 2881, at(v, 3), at(PRODLsym, 0), kXY + w_v + w_left_by("PRODL")),
      two("access right by PRODL", 2907, at(a, 2), at(PRODLsym, 0), kXY + w_a + w_right_by("PRODL")),
      two("banked right by PRODL", 2908, at(v, 3), at(PRODLsym, 0), kXY + w_v + w_right_by("PRODL")),
      two("access by FSR0", 2882, at(a, 2), code(nullptr), kXY + w_a + copy_fsr0 + w_left_by("INDF1")),
      two("banked by FSR0", 2883, at(v, 3), code(nullptr), kXY + w_v + copy_fsr0 + w_left_by("INDF1")),
      two("access right by FSR0", 2909, at(a, 2), code(nullptr), kXY + w_a + copy_fsr0 + w_right_by("INDF1")),
      two("banked right by FSR0", 2910, at(v, 3), code(nullptr), kXY + w_v + copy_fsr0 + w_right_by("INDF1")),
      two("access by rom", 2884, at(a, 2), code(nullptr), kXY + w_a + "tblrd\n" + w_left_by("TABLAT")),
      two("banked by rom", 2885, at(v, 3), code(nullptr), kXY + w_v + "tblrd\n" + w_left_by("TABLAT")),
      two("access right by rom", 2911, at(a, 2), code(nullptr), kXY + w_a + "tblrd\n" + w_right_by("TABLAT")),
      two("banked right by rom", 2912, at(v, 3), code(nullptr), kXY + w_v + "tblrd\n" + w_right_by("TABLAT")),
  });
}

// Both in W: the count waits in a fresh temporary, whose bank is selected again after the
// value's code.
TEST_F(Shift8Actions, WByACountInW) {
  tmp_enter_main();
  tmp_alloc(2);  // the statement's temporaries so far
  const attrib_t r = run_rule(2875, shift_node(I_SHL8), stale(), {code(marker("x")), code(marker("y"))});
  EXPECT_EQ(r.sym, tmp_get_sym());
  EXPECT_EQ(r.offset, 2);
  const std::string t = std::string(tmp_get_sym()->name) + " + 2";
  const std::string bank = "movlb high( " + t + " )\n";
  EXPECT_EQ(listing(r.ilist), kY + bank + "movwf " + t + ", 1\n" + kX + bank + w_left_by(t, "1"));
  free_list(r.ilist);
  tmp_exit_main();
}

// A frame slot, counted in PRODL: the count's Z comes from MOVF, or with the count (2906).
TEST_F(Shift8Actions, FrameSlotThroughCarry) {
  check_rules({
      two("W by a slot", 2878, code(nullptr), in_slot(5), kYX + "movsf 5\nword2 PRODL\nmovf 5, 1, 0\n" + kLeftCarry),
      two("a slot by W", 2879, in_slot(5), code(nullptr),
          kXY + "movwf PRODL, 0\nmovf 5, 0, 0\nmovf PRODL, 1, 0\n" + kLeftCarry),
      two("a slot right by W with Z", 2906, in_slot(5), code(nullptr),
          kXY + "movwf PRODL, 0\nmovsf 5\nword2 WREG\n" + kRightCarry, I_SHR8),
      two("banked right by W, in INDF1", 2903, at(v, 3), code(nullptr),
          kXY + "movff v + 3\nword2 INDF1\n" + right_by_w("INDF1") + "movf INDF1, 0, 0\n", I_SHR8),
  });
}

// In place by the count in W, masked to 0..7 (which also sets Z for a count with no flag).
TEST_F(Shift8Actions, InPlaceByW) {
  const std::string load_a = "movf a + 2, 0, 0\n", load_v = kBankV + "movf v + 3, 0, 1\n", load_s = "movf 6, 0, 0\n";
  const std::string rd = "tblrd\n", wt = "tblwt\n";
  check_rules({
      two("access by W", 2940, at(a, 2), code(nullptr), kXY + left_by_w("a + 2")),
      two("banked by W", 2942, at(v, 3), code(nullptr), kXY + kBankV + left_by_w("v + 3", "1")),
      two("access right by W", 2957, at(a, 2), code(nullptr), kXY + right_by_w("a + 2")),
      two("banked right by W", 2959, at(v, 3), code(nullptr), kXY + kBankV + right_by_w("v + 3", "1")),
      two("FSR0 by access", 2945, code(nullptr), at(a, 2), kYX + load_a + left_by_w("INDF0")),
      two("FSR0 by banked", 2946, code(nullptr), at(v, 3), kYX + load_v + left_by_w("INDF0")),
      two("FSR0 by slot", 2947, code(nullptr), in_slot(6), kYX + load_s + left_by_w("INDF0")),
      two("FSR0 right by access", 2962, code(nullptr), at(a, 2), kYX + load_a + right_by_w("INDF0")),
      two("FSR0 right by banked", 2963, code(nullptr), at(v, 3), kYX + load_v + right_by_w("INDF0")),
      two("FSR0 right by slot", 2964, code(nullptr), in_slot(6), kYX + load_s + right_by_w("INDF0")),
      two("rom by access", 2953, code(nullptr), at(a, 2), kYX + load_a + rd + left_by_w("TABLAT") + wt),
      two("rom by banked", 2954, code(nullptr), at(v, 3), kYX + load_v + rd + left_by_w("TABLAT") + wt),
      two("rom by slot", 2955, code(nullptr), in_slot(6), kYX + load_s + rd + left_by_w("TABLAT") + wt),
      two("rom right by access", 2970, code(nullptr), at(a, 2), kYX + load_a + rd + right_by_w("TABLAT") + wt),
      two("rom right by banked", 2971, code(nullptr), at(v, 3), kYX + load_v + rd + right_by_w("TABLAT") + wt),
      two("rom right by slot", 2972, code(nullptr), in_slot(6), kYX + load_s + rd + right_by_w("TABLAT") + wt),
  });
}

// The shifted variable is the result of the forms on a variable or a slot; through FSR0 or
// TBLPTR nothing is named.
TEST_F(Shift8Actions, InPlaceResultRecord) {
  const attrib_t old = stale();
  struct {
    int rule;
    attrib_t x;
    bool sym, offset;
  } cases[] = {
      {2940, at(a, 2), true, true},    {2942, at(v, 3), true, true},     {2957, at(a, 2), true, true},
      {2959, at(v, 3), true, true},    {2939, at(a, 2), true, true},     {2941, at(v, 3), true, true},
      {2956, at(a, 2), true, true},    {2958, at(v, 3), true, true},     {2943, in_slot(7), false, true},
      {2960, in_slot(7), false, true}, {2945, at(v, 3), false, false},   {2944, at(v, 3), false, false},
      {2953, at(v, 3), false, false},  {2969, at(v, 3), false, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, shift_node(I_SHL8A, 1), old, {c.x, at(a, 5)});
    EXPECT_EQ(r.sym, c.sym ? c.x.sym : old.sym);
    EXPECT_EQ(r.offset, c.offset ? c.x.offset : old.offset);
    free_list(r.ilist);
  }
}

// In place by a constant: the landed routine on the byte, after its bank or TBLRD*. A count of
// 0 or of 8 and more emits nothing after the kid's code; for TABLAT the byte is still read.
TEST_F(Shift8Actions, InPlaceByAConstant) {
  check_rules({
      one("access << 1", 2939, 1, at(a, 2), "bcf a + 2, 7, 0\nrlncf a + 2, 1, 0\n", I_SHL8A),
      one("banked << 1", 2941, 1, at(v, 3), kBankV + "bcf v + 3, 7, 1\nrlncf v + 3, 1, 1\n", I_SHL8A),
      one("slot << 2", 2943, 2, in_slot(4), "movlw 4\nmulwf 4, 0\nmovf PRODL, 0, 0\nmovwf 4, 0\n", I_SHL8A),
      one("banked << 2", 2941, 2, at(v, 3), kBankV + "movlw 4\nmulwf v + 3, 1\nmovff PRODL\nword2 v + 3\n", I_SHL8A),
      one("FSR0 << 4", 2944, 4, code(nullptr), "swapf INDF0, 0, 0\nandlw 240\nmovwf INDF0, 0\n", I_SHL8A),
      one("rom << 7", 2952, 7, code(nullptr), "tblrd\nrrcf TABLAT, 1, 0\nclrf TABLAT, 0\nrrcf TABLAT, 1, 0\ntblwt\n",
          I_SHL8A),
      one("access >> 1", 2956, 1, at(a, 2), "bcf a + 2, 0, 0\nrrncf a + 2, 1, 0\n", I_SHR8A),
      one("banked >> 2", 2958, 2, at(v, 3),
          kBankV + "bcf STATUS, 0, 0\nrrcf v + 3, 1, 1\nbcf STATUS, 0, 0\nrrcf v + 3, 1, 1\n", I_SHR8A),
      one("slot >> 3", 2960, 3, in_slot(4), "swapf 4, 0, 0\nrlncf WREG, 1, 0\nandlw 31\nmovwf 4, 0\n", I_SHR8A),
      one("FSR0 >> 6", 2961, 6, code(nullptr), "rlncf INDF0, 0, 0\nrlncf WREG, 1, 0\nandlw 3\nmovwf INDF0, 0\n",
          I_SHR8A),
      one("rom >> 5", 2969, 5, code(nullptr),
          "tblrd\nswapf TABLAT, 0, 0\nrrncf WREG, 1, 0\nandlw 7\nmovwf TABLAT, 0\ntblwt\n", I_SHR8A),
      one("banked << 0", 2941, 0, at(v, 3), "", I_SHL8A),
      one("banked >> 8", 2958, 8, at(v, 3), "", I_SHR8A),
      one("slot << 9", 2943, 9, in_slot(4), "", I_SHL8A),
      one("FSR0 >> 0", 2961, 0, code(nullptr), "", I_SHR8A),
      one("rom << 8", 2952, 8, code(nullptr), "tblrd\n", I_SHL8A),
  });
}

// W << a count constant, in PRODL: MULLW for 1 to 7, PRODL cleared for 8, W copied otherwise.
TEST_F(Shift8Actions, WIntoProdl) {
  std::vector<RuleCase> cases;
  const struct {
    int32_t n;
    const char *seq;
  } rows[] = {{0, "movwf PRODL, 0\n"}, {1, "mullw 2\n"},         {3, "mullw 8\n"},
              {7, "mullw 128\n"},     {8, "clrf PRODL, 0\n"},    {9, "movwf PRODL, 0\n"}};
  for (auto &row : rows) {
    cases.push_back({"by " + std::to_string(row.n), 2886,
                     [=] {
                       attrib_t n = code(marker("y"));
                       n.ivalue = row.n;
                       return run_rule(2886, shift_node(I_SHL8), stale(), {code(marker("x")), n});
                     },
                     kYX + row.seq});
  }
  check_rules(cases);
}

// Into W by a constant: every rule with its count and operand.
TEST_F(Shift8Actions, IntoWByAConstant) {
  const struct {
    int rule, op;
    uint32_t n;
    int kind;  // 0 W, 1 access, 2 PRODL, 3 banked, 4 slot, 5 FSR0, 6 rom
    const char *seq;  // % is the byte
  } rows[] = {
      {2887, I_SHL8, 1, 0, "addwf WREG, 0, 0\n"},
      {2888, I_SHL8, 1, 1, "rlncf %, 0, 0\nandlw 254\n"},
      {2889, I_SHL8, 1, 2, "rlncf %, 0, 0\nandlw 254\n"},
      {2890, I_SHL8, 1, 3, "rlncf %, 0, 1\nandlw 254\n"},
      {2891, I_SHL8, 1, 4, "rlncf %, 0, 0\nandlw 254\n"},
      {2892, I_SHL8, 1, 5, "rlncf %, 0, 0\nandlw 254\n"},
      {2893, I_SHL8, 1, 6, "rlncf %, 0, 0\nandlw 254\n"},
      {2894, I_SHL8, 4, 0, "swapf WREG, 0, 0\nandlw 240\n"},
      {2895, I_SHL8, 4, 2, "swapf %, 0, 0\nandlw 240\n"},
      {2896, I_SHL8, 4, 1, "swapf %, 0, 0\nandlw 240\n"},
      {2897, I_SHL8, 4, 3, "swapf %, 0, 1\nandlw 240\n"},
      {2898, I_SHL8, 4, 4, "swapf %, 0, 0\nandlw 240\n"},
      {2899, I_SHL8, 4, 5, "swapf %, 0, 0\nandlw 240\n"},
      {2900, I_SHL8, 4, 6, "swapf %, 0, 0\nandlw 240\n"},
      {2913, I_SHR8, 1, 0, "rrncf WREG, 0, 0\nandlw 127\n"},
      {2914, I_SHR8, 1, 1, "rrncf %, 0, 0\nandlw 127\n"},
      {2915, I_SHR8, 1, 2, "rrncf %, 0, 0\nandlw 127\n"},
      {2916, I_SHR8, 1, 3, "rrncf %, 0, 1\nandlw 127\n"},
      {2917, I_SHR8, 1, 4, "rrncf %, 0, 0\nandlw 127\n"},
      {2918, I_SHR8, 1, 5, "rrncf %, 0, 0\nandlw 127\n"},
      {2919, I_SHR8, 1, 6, "rrncf %, 0, 0\nandlw 127\n"},
      {2920, I_SHR8, 4, 0, "swapf WREG, 0, 0\nandlw 15\n"},
      {2921, I_SHR8, 4, 2, "swapf %, 0, 0\nandlw 15\n"},
      {2922, I_SHR8, 4, 1, "swapf %, 0, 0\nandlw 15\n"},
      {2923, I_SHR8, 4, 3, "swapf %, 0, 1\nandlw 15\n"},
      {2927, I_SHR8, 4, 4, "swapf %, 0, 0\nandlw 15\n"},
      {2928, I_SHR8, 4, 5, "swapf %, 0, 0\nandlw 15\n"},
      {2929, I_SHR8, 4, 6, "swapf %, 0, 0\nandlw 15\n"},
      {2926, I_SHR8, 4, 0, "andlw 240\nswapf WREG, 0, 0\n"},
      {2924, I_SHR8, 5, 3, "movf %, 0, 1\nandlw 224\nswapf WREG, 0, 0\nrrncf WREG, 0, 0\n"},
      {2925, I_SHR8, 5, 0, "andlw 224\nswapf WREG, 0, 0\nrrncf WREG, 0, 0\n"},
      {2934, I_SHR8, 5, 0, "andlw 224\nswapf WREG, 0, 0\nrrncf WREG, 0, 0\n"},
      // Rotated bits come back at the top: the mask stays after the rotations in W too.
      {2930, I_SHR8, 2, 0, "rrncf WREG, 0, 0\nrrncf WREG, 0, 0\nandlw 63\n"},
      {2931, I_SHR8, 3, 0, "rrncf WREG, 0, 0\nrrncf WREG, 0, 0\nrrncf WREG, 0, 0\nandlw 31\n"},
      {2932, I_SHR8, 2, 4, "rrncf %, 0, 0\nrrncf WREG, 1, 0\nandlw 63\n"},
      {2933, I_SHR8, 3, 4, "rrncf %, 0, 0\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\nandlw 31\n"},
      {2935, I_SHR8, 7, 0, "rlncf WREG, 0, 0\nandlw 1\n"},
      {2936, I_SHR8, 7, 1, "rlncf %, 0, 0\nandlw 1\n"},
      {2937, I_SHR8, 7, 3, "rlncf %, 0, 1\nandlw 1\n"},
      {2938, I_SHR8, 7, 4, "rlncf %, 0, 0\nandlw 1\n"},
  };
  const attrib_t kids[] = {code(nullptr), at(a, 2), at(PRODLsym, 0), at(v, 3), in_slot(6), code(nullptr), code(nullptr)};
  const char *const bytes[] = {"WREG", "a + 2", "PRODL", "v + 3", "6", "INDF0", "TABLAT"};
  const char *const before[] = {"", "", "", "movlb high( v + 3 )\n", "", "", "tblrd\n"};
  std::vector<RuleCase> cases;
  for (auto &row : rows) {
    std::string seq = row.seq;
    for (size_t i; (i = seq.find('%')) != std::string::npos;) seq.replace(i, 1, bytes[row.kind]);
    cases.push_back(one("count " + std::to_string(row.n), row.rule, row.n, kids[row.kind],
                        before[row.kind] + seq, row.op));
  }
  check_rules(cases);
}

// The rules that serve one count check it.
TEST_F(Shift8Actions, CountChecks) {
  const struct {
    int rule;
    uint32_t wrong;
  } rows[] = {{2887, 2}, {2930, 3}, {2931, 2}, {2932, 1}, {2933, 4}, {2935, 6},
              {2936, 1}, {2937, 8}, {2938, 0}};
  for (auto &row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_DEATH(run_rule(row.rule, shift_node(I_SHR8, row.wrong), stale(), {at(a, 2)}), kDeath);
  }
}

// A bit-field shifted by a count byte: extract, (sign-extend), the W loop on a copy of the count,
// trim, back into place, merge, the new value.
TEST_F(Shift8Actions, FieldByACountByte) {
  auto rule = [&](int r, int op, int pos, int width, bool is_signed, attrib_t y, const std::string &expected) {
    return RuleCase{"rule", r,
                    [=] {
                      attrib_t x = field(code(marker("x")), pos, width, is_signed), o = y;
                      o.ilist = marker("y");
                      return run_rule(r, shift_node(op), stale(), {x, o});
                    },
                    kYX + expected};
  };
  // A 4-bit field at bit 2.
  const std::string extract = "andlw 60\nrrncf WREG, 1, 0\nrrncf WREG, 1, 0\n";
  const std::string sx = "OC_BTFBC WREG+0, 3, 0 --> 2\niorlw 240\n";
  const std::string trim = "movwf PRODL, 0\nmovf PRODL, 0, 0\nandlw 15\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\n"
                           "rlncf PRODL, 1, 0\nrlncf PRODL, 1, 0\nmovlw 195\n";
  const std::string copy_a = "movff a + 2\nword2 INDF1\n", copy_v = "movff v + 3\nword2 INDF1\n";
  auto merge = [](const std::string &d) {
    return "andwf " + d + ", 0, 0\niorwf PRODL, 0, 0\nmovwf " + d + ", 0\n";
  };
  check_rules({
      rule(2948, I_SHL8A, 2, 4, false, at(a, 2),
           "movf INDF0, 0, 0\n" + extract + copy_a + w_left_by("INDF1") + trim + merge("INDF0") +
               "movf PRODL + 1, 0, 0\n"),
      rule(2949, I_SHL8A, 2, 4, false, at(v, 3),
           "movf INDF0, 0, 0\n" + extract + copy_v + w_left_by("INDF1") + trim + merge("INDF0") +
               "movf PRODL + 1, 0, 0\n"),
      rule(2966, I_SHR8A, 2, 4, true, at(v, 3),
           "movf INDF0, 0, 0\n" + extract + sx + copy_v + w_right_by("INDF1") + trim + merge("INDF0") +
               "movf PRODL + 1, 0, 0\n" + sx),
      rule(2950, I_SHL8A, 2, 4, true, at(a, 2),
           "tblrd\nmovf TABLAT, 0, 0\n" + extract + sx + copy_a + w_left_by("INDF1") + trim + merge("TABLAT") +
               "tblwt\nmovf PRODL + 1, 0, 0\n" + sx),
      rule(2967, I_SHR8A, 2, 4, false, at(a, 2),
           "tblrd\nmovf TABLAT, 0, 0\n" + extract + copy_a + w_right_by("INDF1") + trim + merge("TABLAT") +
               "tblwt\nmovf PRODL + 1, 0, 0\n"),
      // A whole byte at bit 0: no rotation, and nothing of the old byte kept.
      rule(2965, I_SHR8A, 0, 8, false, at(a, 2),
           "movf INDF0, 0, 0\nandlw 255\n" + copy_a + w_right_by("INDF1") +
               "movwf PRODL, 0\nmovf PRODL, 0, 0\nandlw 255\nmovwf PRODL, 0\nmovwf PRODL + 1, 0\nmovlw 0\n" +
               merge("INDF0") + "movf PRODL + 1, 0, 0\n"),
      // One bit at the top: seven rotations each way.
      rule(2968, I_SHR8A, 7, 1, false, at(v, 3),
           "tblrd\nmovf TABLAT, 0, 0\nandlw 128\n" + times(7, "rrncf WREG, 1, 0\n") + copy_v +
               w_right_by("INDF1") + "movwf PRODL, 0\nmovf PRODL, 0, 0\nandlw 1\nmovwf PRODL, 0\n" +
               "movwf PRODL + 1, 0\n" + times(7, "rlncf PRODL, 1, 0\n") + "movlw 127\n" + merge("TABLAT") +
               "tblwt\nmovf PRODL + 1, 0, 0\n"),
  });
}

// A one-bit field of a banked byte by a constant: cleared unless the count is 0, or the field is
// signed and shifted right (0 and -1 stay as they are).
TEST_F(Shift8Actions, OneBitFieldByAConstant) {
  const std::string clear = kBankV + "bcf v + 3, 5, 1\n";
  check_rules({
      one("<< 1", 2901, 1, field(at(v, 3), 5, 1, false), clear, I_SHL8A),
      one("<< 8", 2901, 8, field(at(v, 3), 5, 1, false), clear, I_SHL8A),
      one("signed << 1", 2901, 1, field(at(v, 3), 5, 1, true), clear, I_SHL8A),
      one("<< 0", 2901, 0, field(at(v, 3), 5, 1, false), "", I_SHL8A),
      one(">> 1", 2902, 1, field(at(v, 3), 5, 1, false), clear, I_SHR8A),
      one(">> 0", 2902, 0, field(at(v, 3), 5, 1, false), "", I_SHR8A),
      one("signed >> 1", 2902, 1, field(at(v, 3), 5, 1, true), "", I_SHR8A),
  });
}

// The complement into W (COMF sets Z), and in place in the destination the kid computed into.
TEST_F(Shift8Actions, Complement) {
  auto in_place = [&](int rule, attrib_t d, const std::string &expected) {
    return RuleCase{"in place", rule, [=] { return run_rule(rule, tree(N(I_COM8, N(I_NOP))), d, {code(marker("x"))}); },
                    kX + expected};
  };
  check_rules({
      one("W", 2973, 0, code(nullptr), "comf WREG, 0, 0\n", I_COM8),
      one("PRODL", 2974, 0, at(PRODLsym, 0), "comf PRODL, 0, 0\n", I_COM8),
      one("access", 2975, 0, at(a, 2), "comf a + 2, 0, 0\n", I_COM8),
      one("banked", 2976, 0, at(v, 3), kBankV + "comf v + 3, 0, 1\n", I_COM8),
      one("slot", 2977, 0, in_slot(6), "comf 6, 0, 0\n", I_COM8),
      one("FSR0", 2978, 0, code(nullptr), "comf INDF0, 0, 0\n", I_COM8),
      one("rom", 2979, 0, code(nullptr), "tblrd\ncomf TABLAT, 0, 0\n", I_COM8),
      in_place(2980, at(a, 2), "comf a + 2, 1, 0\n"),
      in_place(2981, at(v, 3), kBankV + "comf v + 3, 1, 1\n"),
  });
}

}  // namespace
