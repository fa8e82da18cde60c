// 16-bit right shifts and 16-bit shift assignments: each rule's action on hand-filled records
// compared as listing text, every literal branch landing on a record of its list, and a few
// trees reduced through the real tables.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// Listing line of the marker that stands in for the first operand's code. An expected text that
// starts with it states that the operand's own code must come out ahead of the instructions the
// rule adds.
const char *const kX = "OC_LABEL: x\n";
// Same for the second operand, the shift count in most cases. Whether an expectation has kX before
// kY or the reverse pins down the order in which the two operands' code is joined.
const char *const kY = "OC_LABEL: y\n";

// Records: a word at a+4, v+4 (results), a+0, v+0 (operands), slots 8, 2 and 6, an operand with
// no location (W, the software stack, FSR0, TBLPTR), and a result record no action wrote.
enum Rec { A4, V4, A0, V0, S8, S2, S6, NONE, STALE };
// One rule with a constant count. `own` is the result record as it stands before the action runs,
// `x` the operand. `expected` leaves out the operand's marker, which check_rows puts in front, so
// an empty string means the rule adds no instruction. In file-register instructions such as "rrcf
// a + 5, 1, 0" the middle number is the destination (1 writes the register back, 0 leaves the
// result in W) and the last one selects the access bank (0) or the bank chosen by movlb (1).
struct ShiftRow {
  int rule;
  unsigned count;
  Rec own, x;
  const char *expected;  // instructions separated by "; "
};

// Fixture that turns short descriptions of a rule, its result record and its operands into
// RuleCase entries. An entry holds a callable that runs the action and the listing it must give;
// check_rules then goes through the entries. Count constants reach a rule in two ways: through the
// leaf of the tree built by `by`, used with `constant`, or through the ivalue of a record from
// `icnst`, used with `two`. A new case has to use the way its rule reads.
class Shift16rActions : public VariablesTest {
 protected:
  // A shift node whose count leaf is the constant c (a byte).
  pcodell_t *by(unsigned c, int op = I_SHR16) { return tree(N(op, N(I_NOP), K(I_CNST8, CONST_U8, c))); }
  // Takes the record by value, so the caller's record keeps its own code list and just the
  // returned copy carries the marker.
  attrib_t with(attrib_t r, const char *name) {
    // Replaces whatever list the record had. A new marker list is made on each call, so operands
    // of different runs do not share one.
    r.ilist = marker(name);
    return r;
  }
  // x >> c (or the shift assignment) into `own`, the operand's code marked "x".
  RuleCase constant(std::string what, int rule, unsigned c, attrib_t own, attrib_t x, const std::string &expected,
                    int op = I_SHR16) {
    // The tree, the marker and the run itself are all made inside the callable, that is when the
    // case is checked and not when the table is put together. The arguments are captured by value
    // because they are gone by then.
    return {what, rule, [=] { return run_rule(rule, by(c, op), own, {with(x, "x")}); }, expected};
  }
  // Two operands, each marked.
  RuleCase two(std::string what, int rule, attrib_t own, attrib_t x, attrib_t y, const std::string &expected) {
    // No count goes into a tree here: the shared `node` is passed. A count known at compile time
    // must therefore come from the ivalue of `y`; otherwise the count is a run-time value, in W or
    // in the location `y` names.
    return {what, rule, [=] { return run_rule(rule, node, own, {with(x, "x"), with(y, "y")}); }, expected};
  }
  // Gives the rows of the tables real records. The offset is that of the low byte, with the high
  // byte right after it: A4 is the word in a + 4 and a + 5, S8 the word in slots 8 and 9. That is
  // why the listings for S8 touch both 8 and 9.
  attrib_t record(Rec r) {
    switch (r) {
      case A4:
        return at(a, 4);
      case V4:
        return at(v, 4);
      case A0:
        return at(a, 0);
      case V0:
        return at(v, 0);
      case S8:
        return in_slot(8);
      case S2:
        return in_slot(2);
      case S6:
        return in_slot(6);
      case NONE:
        // No symbol, slot or code is given, since the rules paired with this record know from
        // their own pattern where the value is, for example in W or behind FSR0.
        return code(nullptr);
      case STALE:
        break;
    }
    // Reached for STALE, whose case breaks out of the switch. Standing after the switch, it also
    // gives every path a return value.
    return stale();
  }
  // Rewrites the compact table form into the form of a listing, one instruction per line with a
  // newline after the last. "clrf 8, 0; clrf 9, 0" becomes "clrf 8, 0\nclrf 9, 0\n". The commas
  // inside an instruction are left alone because the separator searched for is a semicolon
  // followed by a space.
  static std::string lines(const std::string &text) {
    std::string out;
    std::size_t from = 0;
    // Empty text never enters the loop and gives an empty string, not a blank line, so a row
    // without instructions is compared with the marker alone.
    while (from < text.size()) {
      const std::size_t end = text.find("; ", from);
      // For the last instruction `end` is npos. The length is then far too large, and substr cuts
      // it down to what is left of the text. In "clrf 8, 0; clrf 9, 0" the first pass takes 9
      // characters from 0, the second takes the rest from 11.
      out += text.substr(from, end - from) + "\n";
      // Must come before the step below: npos + 2 wraps round to 1, and the scan would begin again
      // near the start of the text.
      if (end == std::string::npos) break;
      from = end + 2;
    }
    return out;
  }
  // The length N is deduced from the array, so a row added to a table is checked without any count
  // to keep in step. One `op` serves the whole table, which is why left and right shift
  // assignments need tables of their own.
  template <std::size_t N>
  void check_rows(const ShiftRow (&rows)[N], int op = I_SHR16) {
    // The rows are first gathered into one vector, then handed over in a single call. Several rows
    // share a case name such as "count 8"; the rule number passed along with it tells them apart.
    std::vector<RuleCase> cases;
    for (const ShiftRow &r : rows)
      cases.push_back(constant("count " + std::to_string(r.count), r.rule, r.count, record(r.own), record(r.x),
                               kX + lines(r.expected), op));
    check_rules(cases);
  }
  // A count as a constant operand record, with no code of its own. The value is a full 32-bit
  // integer and not a byte, so tests can pass counts such as 0x100 or 0x10003 and see what a rule
  // makes of the upper bits.
  static attrib_t icnst(int32_t value) {
    attrib_t k = code(nullptr);
    k.ivalue = value;
    return k;
  }
};

// ---- Constant counts ------------------------------------------------------------------------------

const ShiftRow kIntoRam[] = {
    {3233, 0, A4, A4, ""},
    {3234, 0, V4, V4, ""},
    {3235, 1, A4, A4, "bcf STATUS, 0, 0; rrcf a + 5, 1, 0; rrcf a + 4, 1, 0"},
    {3236, 1, V4, V4, "movlb high( v + 4 ); bcf STATUS, 0, 0; rrcf v + 5, 1, 1; rrcf v + 4, 1, 1"},
    {3237, 2, A4, A4,
     "bcf STATUS, 0, 0; rrcf a + 5, 1, 0; rrcf a + 4, 1, 0; bcf STATUS, 0, 0; rrcf a + 5, 1, 0; rrcf a + 4, 1, 0"},
    {3238, 2, V4, V4,
     "movlb high( v + 4 ); bcf STATUS, 0, 0; rrcf v + 5, 1, 1; rrcf v + 4, 1, 1; bcf STATUS, 0, 0; rrcf v + 5, 1, 1; "
     "rrcf v + 4, 1, 1"},
    {3239, 7, A4, A4, "rlcf a + 4, 0, 0; rlcf a + 5, 0, 0; movwf a + 4, 0; clrf a + 5, 0; OC_BNC 2; bsf a + 5, 0, 0"},
    {3240, 7, V4, V4,
     "movlb high( v + 4 ); rlcf v + 4, 0, 1; rlcf v + 5, 0, 1; movwf v + 4, 1; clrf v + 5, 1; OC_BNC 2; bsf v + 5, 0, "
     "1"},
    {3241, 8, A4, A4, "movff a + 5; word2 a + 4; clrf a + 5, 0"},
    {3242, 8, V4, V4, "movlb high( v + 4 ); movff v + 5; word2 v + 4; clrf v + 5, 1"},
    {3243, 8, A4, V0, "movff v + 1; word2 a + 4; clrf a + 5, 0"},
    {3244, 8, V4, V0, "movlb high( v + 4 ); movff v + 1; word2 v + 4; clrf v + 5, 1"},
    {3245, 9, A4, A4, "movff a + 5; word2 a + 4; clrf a + 5, 0; bcf STATUS, 0, 0; rrcf a + 4, 1, 0"},
    {3246, 9, V4, V4,
     "movlb high( v + 4 ); movff v + 5; word2 v + 4; clrf v + 5, 1; bcf STATUS, 0, 0; rrcf v + 4, 1, 1"},
    {3247, 9, A4, V0, "movff v + 1; word2 a + 4; clrf a + 5, 0; bcf STATUS, 0, 0; rrcf a + 4, 1, 0"},
    {3248, 9, V4, V0,
     "movlb high( v + 4 ); movff v + 1; word2 v + 4; clrf v + 5, 1; bcf STATUS, 0, 0; rrcf v + 4, 1, 1"},
    {3249, 10, A4, A4,
     "movff a + 5; word2 a + 4; clrf a + 5, 0; bcf STATUS, 0, 0; rrcf a + 4, 1, 0; bcf STATUS, 0, 0; rrcf a + 4, 1, 0"},
    {3250, 10, V4, V4,
     "movlb high( v + 4 ); movff v + 5; word2 v + 4; clrf v + 5, 1; bcf STATUS, 0, 0; rrcf v + 4, 1, 1; bcf STATUS, 0, "
     "0; rrcf v + 4, 1, 1"},
    {3251, 10, A4, V0,
     "movff v + 1; word2 a + 4; clrf a + 5, 0; bcf STATUS, 0, 0; rrcf a + 4, 1, 0; bcf STATUS, 0, 0; rrcf a + 4, 1, 0"},
    {3252, 10, V4, V0,
     "movlb high( v + 4 ); movff v + 1; word2 v + 4; clrf v + 5, 1; bcf STATUS, 0, 0; rrcf v + 4, 1, 1; bcf STATUS, 0, "
     "0; rrcf v + 4, 1, 1"},
    {3253, 11, A4, A4,
     "movf a + 5, 0, 0; clrf a + 5, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; andlw 31; movwf a + 4, 0"},
    {3254, 11, V4, V4,
     "movlb high( v + 4 ); movf v + 5, 0, 1; clrf v + 5, 1; rrcf WREG, 0, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; andlw "
     "31; movwf v + 4, 1"},
    {3255, 11, A4, A0,
     "movf a + 1, 0, 0; clrf a + 5, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; andlw 31; movwf a + 4, 0"},
    {3256, 11, A4, V0,
     "movlb high( v ); movf v + 1, 0, 1; clrf a + 5, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; andlw 31; "
     "movwf a + 4, 0"},
    {3257, 11, V4, A0,
     "movf a + 1, 0, 0; movlb high( v + 4 ); clrf v + 5, 1; rrcf WREG, 0, 0; rrcf WREG, 0, 0; rrcf WREG, 0, 0; andlw "
     "31; movwf v + 4, 1"},
    {3258, 11, V4, V0,
     "movlb high( v ); movf v + 1, 0, 1; movlb high( v + 4 ); clrf v + 5, 1; rrcf WREG, 0, 0; rrcf WREG, 0, 0; rrcf "
     "WREG, 0, 0; andlw 31; movwf v + 4, 1"},
    {3259, 12, A4, A4, "swapf a + 5, 0, 0; clrf a + 5, 0; andlw 15; movwf a + 4, 0"},
    {3260, 12, V4, V4, "movlb high( v + 4 ); swapf v + 5, 0, 1; clrf v + 5, 1; andlw 15; movwf v + 4, 1"},
    {3261, 12, A4, A0, "swapf a + 1, 0, 0; clrf a + 5, 0; andlw 15; movwf a + 4, 0"},
    {3262, 12, A4, V0, "movlb high( v ); swapf v + 1, 0, 1; clrf a + 5, 0; andlw 15; movwf a + 4, 0"},
    {3263, 12, V4, A0, "swapf a + 1, 0, 0; movlb high( v + 4 ); clrf v + 5, 1; andlw 15; movwf v + 4, 1"},
    {3264, 12, V4, V0,
     "movlb high( v ); swapf v + 1, 0, 1; movlb high( v + 4 ); clrf v + 5, 1; andlw 15; movwf v + 4, 1"},
    {3265, 13, A4, A4, "swapf a + 5, 0, 0; clrf a + 5, 0; rrcf WREG, 0, 0; andlw 7; movwf a + 4, 0"},
    {3266, 13, V4, V4,
     "movlb high( v + 4 ); swapf v + 5, 0, 1; clrf v + 5, 1; rrcf WREG, 0, 0; andlw 7; movwf v + 4, 1"},
    {3267, 13, A4, A0, "swapf a + 1, 0, 0; clrf a + 5, 0; rrcf WREG, 0, 0; andlw 7; movwf a + 4, 0"},
    {3268, 13, A4, V0, "movlb high( v ); swapf v + 1, 0, 1; clrf a + 5, 0; rrcf WREG, 0, 0; andlw 7; movwf a + 4, 0"},
    {3269, 13, V4, A0,
     "swapf a + 1, 0, 0; movlb high( v + 4 ); clrf v + 5, 1; rrcf WREG, 0, 0; andlw 7; movwf v + 4, 1"},
    {3270, 13, V4, V0,
     "movlb high( v ); swapf v + 1, 0, 1; movlb high( v + 4 ); clrf v + 5, 1; rrcf WREG, 0, 0; andlw 7; movwf v + 4, "
     "1"},
    {3271, 14, A4, A4, "rlncf a + 5, 0, 0; rlncf WREG, 0, 0; clrf a + 5, 0; andlw 3; movwf a + 4, 0"},
    {3272, 14, V4, V4,
     "movlb high( v + 4 ); rlncf v + 5, 0, 1; rlncf WREG, 0, 0; clrf v + 5, 1; andlw 3; movwf v + 4, 1"},
    {3273, 14, A4, A0, "rlncf a + 1, 0, 0; rlncf WREG, 0, 0; clrf a + 5, 0; andlw 3; movwf a + 4, 0"},
    {3274, 14, A4, V0, "movlb high( v ); rlncf v + 1, 0, 1; rlncf WREG, 0, 0; clrf a + 5, 0; andlw 3; movwf a + 4, 0"},
    {3275, 14, V4, A0,
     "rlncf a + 1, 0, 0; rlncf WREG, 0, 0; movlb high( v + 4 ); clrf v + 5, 1; andlw 3; movwf v + 4, 1"},
    {3276, 14, V4, V0,
     "movlb high( v ); rlncf v + 1, 0, 1; rlncf WREG, 0, 0; movlb high( v + 4 ); clrf v + 5, 1; andlw 3; movwf v + 4, "
     "1"},
    {3277, 15, A4, A4, "rlncf a + 5, 0, 0; clrf a + 5, 0; andlw 1; movwf a + 4, 0"},
    {3278, 15, V4, V4, "movlb high( v + 4 ); rlncf v + 5, 0, 1; clrf v + 5, 1; andlw 1; movwf v + 4, 1"},
    {3279, 15, A4, A0, "rlncf a + 1, 0, 0; clrf a + 5, 0; andlw 1; movwf a + 4, 0"},
    {3280, 15, A4, V0, "movlb high( v ); rlncf v + 1, 0, 1; clrf a + 5, 0; andlw 1; movwf a + 4, 0"},
    {3281, 15, V4, A0, "rlncf a + 1, 0, 0; movlb high( v + 4 ); clrf v + 5, 1; andlw 1; movwf v + 4, 1"},
    {3282, 15, V4, V0,
     "movlb high( v ); rlncf v + 1, 0, 1; movlb high( v + 4 ); clrf v + 5, 1; andlw 1; movwf v + 4, 1"},
};
// For a byte in W, masking first lets the rotate without carry act as a shift: count 1 turns 0x81
// into 0x80 (andlw 254), then 0x40. Count 5 swaps 0xB0 to 0x0B, masks it to 0x0A and rotates it to
// 5. A stacked word is read downwards from its high byte, and each such row lowers FSR1 by two in
// all, even count 16, which reads nothing. Rules 3377 to 3392 and 3393 to 3408 expect the same
// texts.
const ShiftRow kIntoSlots[] = {
    {3289, 1, S8, NONE, "clrf 9, 0; andlw 254; movwf 8, 0; rrncf 8, 1, 0"},
    {3290, 2, S8, NONE, "clrf 9, 0; andlw 252; movwf 8, 0; rrncf 8, 1, 0; rrncf 8, 1, 0"},
    {3291, 3, S8, NONE, "clrf 9, 0; andlw 248; movwf 8, 0; rrncf 8, 1, 0; rrncf 8, 1, 0; rrncf 8, 1, 0"},
    {3292, 4, S8, NONE, "clrf 9, 0; swapf WREG, 0, 0; andlw 15; movwf 8, 0"},
    {3293, 5, S8, NONE, "clrf 9, 0; swapf WREG, 0, 0; andlw 14; movwf 8, 0; rrncf 8, 1, 0"},
    {3294, 6, S8, NONE, "clrf 9, 0; rlncf WREG, 1, 0; rlncf WREG, 1, 0; andlw 3; movwf 8, 0"},
    {3295, 7, S8, NONE, "clrf 8, 0; clrf 9, 0; rlcf WREG, 1, 0; rlcf 8, 1, 0"},
    {3296, 8, S8, NONE, "clrf 8, 0; clrf 9, 0"},
    {3297, 1, S8, S8, "bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0"},
    {3298, 2, S8, S8, "bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0"},
    {3299, 3, S8, S8, "movlw 3; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3300, 4, S8, S8, "movlw 4; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3301, 5, S8, S8, "movlw 5; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3302, 6, S8, S8, "movlw 6; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3303, 7, S8, S8, "rlcf 8, 0, 0; rlcf 9, 0, 0; movwf 8, 0; clrf 9, 0; OC_BNC 2; bsf 9, 0, 0"},
    {3304, 8, S8, S8, "movss 9; word2 8; clrf 9, 0"},
    {3305, 9, S8, S8, "rrncf 9, 0, 0; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3306, 10, S8, S8, "rrncf 9, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3307, 11, S8, S8, "swapf 9, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3308, 12, S8, S8, "swapf 9, 0, 0; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3309, 13, S8, S8, "swapf 9, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3310, 14, S8, S8, "rlncf 9, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3311, 15, S8, S8, "rlncf 9, 0, 0; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3312, 16, S8, S8, "clrf 8, 0; clrf 9, 0"},
    {3313, 1, S8, S2, "bcf STATUS, 0, 0; rrcf 3, 0, 0; movwf 9, 0; rrcf 2, 0, 0; movwf 8, 0"},
    {3314, 2, S8, S2,
     "bcf STATUS, 0, 0; rrcf 3, 0, 0; movwf 9, 0; rrcf 2, 0, 0; movwf 8, 0; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, "
     "0"},
    {3315, 3, S8, S2,
     "movss 2; word2 8; movss 3; word2 9; movlw 3; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; "
     "OC_BNZ -4"},
    {3316, 4, S8, S2,
     "swapf 2, 0, 0; andlw 15; movwf 8, 0; swapf 3, 0, 0; andlw 240; iorwf 8, 1, 0; swapf 3, 0, 0; andlw 15; movwf 9, "
     "0"},
    {3317, 5, S8, S2,
     "movss 2; word2 8; movss 3; word2 9; movlw 5; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; "
     "OC_BNZ -4"},
    {3318, 6, S8, S2,
     "movss 2; word2 8; movss 3; word2 9; movlw 6; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; "
     "OC_BNZ -4"},
    {3319, 7, S8, S2, "rlcf 2, 0, 0; rlcf 3, 0, 0; movwf 8, 0; clrf 9, 0; OC_BNC 2; bsf 9, 0, 0"},
    {3320, 8, S8, S2, "movss 3; word2 8; clrf 9, 0"},
    {3321, 9, S8, S2, "rrncf 3, 0, 0; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3322, 10, S8, S2, "rrncf 3, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3323, 11, S8, S2, "swapf 3, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3324, 12, S8, S2, "swapf 3, 0, 0; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3325, 13, S8, S2, "swapf 3, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3326, 14, S8, S2, "rlncf 3, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3327, 15, S8, S2, "rlncf 3, 0, 0; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3328, 16, S8, S2, "clrf 8, 0; clrf 9, 0"},
    {3329, 1, S8, NONE, "subfsr 1, 1; bcf STATUS, 0, 0; rrcf POSTDEC1, 0, 0; movwf 9, 0; rrcf INDF1, 0, 0; movwf 8, 0"},
    {3330, 2, S8, NONE,
     "subfsr 1, 1; bcf STATUS, 0, 0; rrcf POSTDEC1, 0, 0; movwf 9, 0; rrcf INDF1, 0, 0; movwf 8, 0; bcf STATUS, 0, 0; "
     "rrcf 9, 1, 0; rrcf 8, 1, 0"},
    {3331, 3, S8, NONE,
     "subfsr 1, 1; movf POSTDEC1, 0, 0; movwf 9, 0; movf INDF1, 0, 0; movwf 8, 0; movlw 3; bcf STATUS, 0, 0; rrcf 9, "
     "1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3332, 4, S8, NONE,
     "subfsr 1, 1; swapf INDF1, 0, 0; andlw 15; movwf 9, 0; swapf POSTDEC1, 0, 0; andlw 240; movwf 8, 0; swapf INDF1, "
     "0, 0; andlw 15; iorwf 8, 1, 0"},
    {3333, 5, S8, NONE,
     "subfsr 1, 1; movf POSTDEC1, 0, 0; movwf 9, 0; movf INDF1, 0, 0; movwf 8, 0; movlw 5; bcf STATUS, 0, 0; rrcf 9, "
     "1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3334, 6, S8, NONE,
     "subfsr 1, 1; movf POSTDEC1, 0, 0; movwf 9, 0; movf INDF1, 0, 0; movwf 8, 0; movlw 6; bcf STATUS, 0, 0; rrcf 9, "
     "1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3335, 7, S8, NONE,
     "subfsr 1, 1; movlw 255; rlcf PLUSW1, 0, 0; rlcf INDF1, 0, 0; movwf 8, 0; clrf 9, 0; OC_BTFBC POSTDEC1+0, 7, 0 "
     "--> 2; bsf 9, 0, 0"},
    {3336, 8, S8, NONE, "subfsr 1, 1; movf POSTDEC1, 0, 0; movwf 8, 0; clrf 9, 0"},
    {3337, 9, S8, NONE, "subfsr 1, 1; rrncf POSTDEC1, 0, 0; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3338, 10, S8, NONE, "subfsr 1, 1; rrncf POSTDEC1, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3339, 11, S8, NONE, "subfsr 1, 1; swapf POSTDEC1, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3340, 12, S8, NONE, "subfsr 1, 1; swapf POSTDEC1, 0, 0; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3341, 13, S8, NONE, "subfsr 1, 1; swapf POSTDEC1, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3342, 14, S8, NONE, "subfsr 1, 1; rlncf POSTDEC1, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3343, 15, S8, NONE, "subfsr 1, 1; rlncf POSTDEC1, 0, 0; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3344, 16, S8, NONE, "subfsr 1, 2; clrf 8, 0; clrf 9, 0"},
    {3345, 1, S8, NONE, "addfsr 0, 1; bcf STATUS, 0, 0; rrcf POSTDEC0, 0, 0; movwf 9, 0; rrcf INDF0, 0, 0; movwf 8, 0"},
    {3346, 2, S8, NONE,
     "addfsr 0, 1; bcf STATUS, 0, 0; rrcf POSTDEC0, 0, 0; movwf 9, 0; rrcf INDF0, 0, 0; movwf 8, 0; bcf STATUS, 0, 0; "
     "rrcf 9, 1, 0; rrcf 8, 1, 0"},
    {3347, 3, S8, NONE,
     "movf POSTINC0, 0, 0; movwf 8, 0; movf POSTDEC0, 0, 0; movwf 9, 0; movlw 3; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf "
     "8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3348, 4, S8, NONE,
     "swapf POSTINC0, 0, 0; andlw 15; movwf 8, 0; swapf INDF0, 0, 0; andlw 240; iorwf 8, 1, 0; swapf POSTDEC0, 0, 0; "
     "andlw 15; movwf 9, 0"},
    {3349, 5, S8, NONE,
     "movf POSTINC0, 0, 0; movwf 8, 0; movf POSTDEC0, 0, 0; movwf 9, 0; movlw 5; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf "
     "8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3350, 6, S8, NONE,
     "movf POSTINC0, 0, 0; movwf 8, 0; movf POSTDEC0, 0, 0; movwf 9, 0; movlw 6; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf "
     "8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3351, 7, S8, NONE, "rlcf POSTINC0, 0, 0; rlcf POSTDEC0, 0, 0; movwf 8, 0; clrf 9, 0; OC_BNC 2; bsf 9, 0, 0"},
    {3352, 8, S8, NONE, "movf PREINC0, 0, 0; movwf 8, 0; clrf 9, 0"},
    {3353, 9, S8, NONE, "rrncf PREINC0, 0, 0; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3354, 10, S8, NONE, "rrncf PREINC0, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3355, 11, S8, NONE, "swapf PREINC0, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3356, 12, S8, NONE, "swapf PREINC0, 0, 0; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3357, 13, S8, NONE, "swapf PREINC0, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3358, 14, S8, NONE, "rlncf PREINC0, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3359, 15, S8, NONE, "rlncf PREINC0, 0, 0; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3360, 16, S8, NONE, "clrf 8, 0; clrf 9, 0"},
    {3361, 1, S8, NONE,
     "bcf STATUS, 0, 0; tblrdpostinc; tblrdpostdec; rrcf TABLAT, 0, 0; movwf 9, 0; tblrd; rrcf TABLAT, 0, 0; movwf 8, "
     "0"},
    {3362, 2, S8, NONE,
     "bcf STATUS, 0, 0; tblrdpostinc; tblrdpostdec; rrcf TABLAT, 0, 0; movwf 9, 0; tblrd; rrcf TABLAT, 0, 0; movwf 8, "
     "0; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0"},
    {3363, 3, S8, NONE,
     "tblrdpostinc; movf TABLAT, 0, 0; movwf 8, 0; tblrdpostdec; movf TABLAT, 0, 0; movwf 9, 0; movlw 3; bcf STATUS, "
     "0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3364, 4, S8, NONE,
     "tblrdpostinc; swapf TABLAT, 0, 0; andlw 15; movwf 8, 0; tblrdpostdec; swapf TABLAT, 0, 0; andlw 240; iorwf 8, 1, "
     "0; swapf TABLAT, 0, 0; andlw 15; movwf 9, 0"},
    {3365, 5, S8, NONE,
     "tblrdpostinc; movf TABLAT, 0, 0; movwf 8, 0; tblrdpostdec; movf TABLAT, 0, 0; movwf 9, 0; movlw 5; bcf STATUS, "
     "0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3366, 6, S8, NONE,
     "tblrdpostinc; movf TABLAT, 0, 0; movwf 8, 0; tblrdpostdec; movf TABLAT, 0, 0; movwf 9, 0; movlw 6; bcf STATUS, "
     "0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3367, 7, S8, NONE,
     "tblrdpostinc; rlcf TABLAT, 0, 0; tblrdpostdec; rlcf TABLAT, 0, 0; movwf 8, 0; clrf 9, 0; OC_BTFBC TABLAT+0, 7, 0 "
     "--> 2; bsf 9, 0, 0"},
    {3368, 8, S8, NONE, "tblrdpreinc; movf TABLAT, 0, 0; movwf 8, 0; clrf 9, 0"},
    {3369, 9, S8, NONE, "tblrdpreinc; rrncf TABLAT, 0, 0; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3370, 10, S8, NONE, "tblrdpreinc; rrncf TABLAT, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3371, 11, S8, NONE, "tblrdpreinc; swapf TABLAT, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3372, 12, S8, NONE, "tblrdpreinc; swapf TABLAT, 0, 0; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3373, 13, S8, NONE, "tblrdpreinc; swapf TABLAT, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3374, 14, S8, NONE, "tblrdpreinc; rlncf TABLAT, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3375, 15, S8, NONE, "tblrdpreinc; rlncf TABLAT, 0, 0; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3376, 16, S8, NONE, "clrf 8, 0; clrf 9, 0"},
    {3377, 1, S8, A0, "bcf STATUS, 0, 0; rrcf a + 1, 0, 0; movwf 9, 0; rrcf a, 0, 0; movwf 8, 0"},
    {3378, 2, S8, A0,
     "bcf STATUS, 0, 0; rrcf a + 1, 0, 0; movwf 9, 0; rrcf a, 0, 0; movwf 8, 0; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf "
     "8, 1, 0"},
    {3379, 3, S8, A0,
     "movf a, 0, 0; movwf 8, 0; movf a + 1, 0, 0; movwf 9, 0; movlw 3; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; "
     "decf WREG, 0, 0; OC_BNZ -4"},
    {3380, 4, S8, A0,
     "swapf a, 0, 0; andlw 15; movwf 8, 0; swapf a + 1, 0, 0; andlw 240; iorwf 8, 1, 0; swapf a + 1, 0, 0; andlw 15; "
     "movwf 9, 0"},
    {3381, 5, S8, A0,
     "movf a, 0, 0; movwf 8, 0; movf a + 1, 0, 0; movwf 9, 0; movlw 5; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; "
     "decf WREG, 0, 0; OC_BNZ -4"},
    {3382, 6, S8, A0,
     "movf a, 0, 0; movwf 8, 0; movf a + 1, 0, 0; movwf 9, 0; movlw 6; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; "
     "decf WREG, 0, 0; OC_BNZ -4"},
    {3383, 7, S8, A0, "rlcf a, 0, 0; rlcf a + 1, 0, 0; movwf 8, 0; clrf 9, 0; OC_BNC 2; bsf 9, 0, 0"},
    {3384, 8, S8, A0, "movf a + 1, 0, 0; movwf 8, 0; clrf 9, 0"},
    {3385, 9, S8, A0, "rrncf a + 1, 0, 0; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3386, 10, S8, A0, "rrncf a + 1, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3387, 11, S8, A0, "swapf a + 1, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3388, 12, S8, A0, "swapf a + 1, 0, 0; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3389, 13, S8, A0, "swapf a + 1, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3390, 14, S8, A0, "rlncf a + 1, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3391, 15, S8, A0, "rlncf a + 1, 0, 0; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3392, 16, S8, A0, "clrf 8, 0; clrf 9, 0"},
    {3393, 1, S8, A0, "bcf STATUS, 0, 0; rrcf a + 1, 0, 0; movwf 9, 0; rrcf a, 0, 0; movwf 8, 0"},
    {3394, 2, S8, A0,
     "bcf STATUS, 0, 0; rrcf a + 1, 0, 0; movwf 9, 0; rrcf a, 0, 0; movwf 8, 0; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf "
     "8, 1, 0"},
    {3395, 3, S8, A0,
     "movf a, 0, 0; movwf 8, 0; movf a + 1, 0, 0; movwf 9, 0; movlw 3; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; "
     "decf WREG, 0, 0; OC_BNZ -4"},
    {3396, 4, S8, A0,
     "swapf a, 0, 0; andlw 15; movwf 8, 0; swapf a + 1, 0, 0; andlw 240; iorwf 8, 1, 0; swapf a + 1, 0, 0; andlw 15; "
     "movwf 9, 0"},
    {3397, 5, S8, A0,
     "movf a, 0, 0; movwf 8, 0; movf a + 1, 0, 0; movwf 9, 0; movlw 5; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; "
     "decf WREG, 0, 0; OC_BNZ -4"},
    {3398, 6, S8, A0,
     "movf a, 0, 0; movwf 8, 0; movf a + 1, 0, 0; movwf 9, 0; movlw 6; bcf STATUS, 0, 0; rrcf 9, 1, 0; rrcf 8, 1, 0; "
     "decf WREG, 0, 0; OC_BNZ -4"},
    {3399, 7, S8, A0, "rlcf a, 0, 0; rlcf a + 1, 0, 0; movwf 8, 0; clrf 9, 0; OC_BNC 2; bsf 9, 0, 0"},
    {3400, 8, S8, A0, "movf a + 1, 0, 0; movwf 8, 0; clrf 9, 0"},
    {3401, 9, S8, A0, "rrncf a + 1, 0, 0; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3402, 10, S8, A0, "rrncf a + 1, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3403, 11, S8, A0, "swapf a + 1, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3404, 12, S8, A0, "swapf a + 1, 0, 0; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3405, 13, S8, A0, "swapf a + 1, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3406, 14, S8, A0, "rlncf a + 1, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3407, 15, S8, A0, "rlncf a + 1, 0, 0; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3408, 16, S8, A0, "clrf 8, 0; clrf 9, 0"},
    {3409, 1, S8, V0, "movlb high( v ); bcf STATUS, 0, 0; rrcf v + 1, 0, 1; movwf 9, 0; rrcf v, 0, 1; movwf 8, 0"},
    {3410, 2, S8, V0,
     "movlb high( v ); bcf STATUS, 0, 0; rrcf v + 1, 0, 1; movwf 9, 0; rrcf v, 0, 1; movwf 8, 0; bcf STATUS, 0, 0; "
     "rrcf 9, 1, 0; rrcf 8, 1, 0"},
    {3411, 3, S8, V0,
     "movlb high( v ); movf v, 0, 1; movwf 8, 0; movf v + 1, 0, 1; movwf 9, 0; movlw 3; bcf STATUS, 0, 0; rrcf 9, 1, "
     "0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3412, 4, S8, V0,
     "movlb high( v ); swapf v, 0, 1; andlw 15; movwf 8, 0; swapf v + 1, 0, 1; andlw 240; iorwf 8, 1, 0; swapf v + 1, "
     "0, 1; andlw 15; movwf 9, 0"},
    {3413, 5, S8, V0,
     "movlb high( v ); movf v, 0, 1; movwf 8, 0; movf v + 1, 0, 1; movwf 9, 0; movlw 5; bcf STATUS, 0, 0; rrcf 9, 1, "
     "0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3414, 6, S8, V0,
     "movlb high( v ); movf v, 0, 1; movwf 8, 0; movf v + 1, 0, 1; movwf 9, 0; movlw 6; bcf STATUS, 0, 0; rrcf 9, 1, "
     "0; rrcf 8, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3415, 7, S8, V0, "movlb high( v ); rlcf v, 0, 1; rlcf v + 1, 0, 1; movwf 8, 0; clrf 9, 0; OC_BNC 2; bsf 9, 0, 0"},
    {3416, 8, S8, V0, "movlb high( v ); movf v + 1, 0, 1; movwf 8, 0; clrf 9, 0"},
    {3417, 9, S8, V0, "movlb high( v ); rrncf v + 1, 0, 1; andlw 127; movwf 8, 0; clrf 9, 0"},
    {3418, 10, S8, V0, "movlb high( v ); rrncf v + 1, 0, 1; rrncf WREG, 0, 0; andlw 63; movwf 8, 0; clrf 9, 0"},
    {3419, 11, S8, V0, "movlb high( v ); swapf v + 1, 0, 1; rlncf WREG, 0, 0; andlw 31; movwf 8, 0; clrf 9, 0"},
    {3420, 12, S8, V0, "movlb high( v ); swapf v + 1, 0, 1; andlw 15; movwf 8, 0; clrf 9, 0"},
    {3421, 13, S8, V0, "movlb high( v ); swapf v + 1, 0, 1; rrcf WREG, 0, 0; andlw 7; movwf 8, 0; clrf 9, 0"},
    {3422, 14, S8, V0, "movlb high( v ); rlncf v + 1, 0, 1; rlncf WREG, 0, 0; andlw 3; movwf 8, 0; clrf 9, 0"},
    {3423, 15, S8, V0, "movlb high( v ); rlncf v + 1, 0, 1; andlw 1; movwf 8, 0; clrf 9, 0"},
    {3424, 16, S8, V0, "clrf 8, 0; clrf 9, 0"},
};
// The source slots 2 and 3 are read but not written: each rotate or swap on them has destination
// W, or they are copied by movsf. Further shifting is done in the destination. Count 4 joins
// nibbles: 0x1234 gives 3 from the low byte, then 0x20 from the high byte is or-ed in to make
// 0x23, and the high byte's upper nibble leaves 1, so the result is 0x0123. Count 1 relies on
// movwf leaving the carry alone between the two rotates.
const ShiftRow kFromSlotIntoRam[] = {
    {3427, 1, A4, S2, "bcf STATUS, 0, 0; rrcf 3, 0, 0; movwf a + 5, 0; rrcf 2, 0, 0; movwf a + 4, 0"},
    {3428, 2, A4, S2,
     "bcf STATUS, 0, 0; rrcf 3, 0, 0; movwf a + 5, 0; rrcf 2, 0, 0; movwf a + 4, 0; bcf STATUS, 0, 0; rrcf a + 5, 1, "
     "0; rrcf a + 4, 1, 0"},
    {3429, 3, A4, S2,
     "movsf 2; word2 a + 4; movsf 3; word2 a + 5; movlw 3; bcf STATUS, 0, 0; rrcf a + 5, 1, 0; rrcf a + 4, 1, 0; decf "
     "WREG, 0, 0; OC_BNZ -4"},
    {3430, 4, A4, S2,
     "swapf 2, 0, 0; andlw 15; movwf a + 4, 0; swapf 3, 0, 0; andlw 240; iorwf a + 4, 1, 0; swapf 3, 0, 0; andlw 15; "
     "movwf a + 5, 0"},
    {3431, 5, A4, S2,
     "movsf 2; word2 a + 4; movsf 3; word2 a + 5; movlw 5; bcf STATUS, 0, 0; rrcf a + 5, 1, 0; rrcf a + 4, 1, 0; decf "
     "WREG, 0, 0; OC_BNZ -4"},
    {3432, 6, A4, S2,
     "movsf 2; word2 a + 4; movsf 3; word2 a + 5; movlw 6; bcf STATUS, 0, 0; rrcf a + 5, 1, 0; rrcf a + 4, 1, 0; decf "
     "WREG, 0, 0; OC_BNZ -4"},
    {3433, 7, A4, S2, "rlcf 2, 0, 0; rlcf 3, 0, 0; movwf a + 4, 0; clrf a + 5, 0; OC_BNC 2; bsf a + 5, 0, 0"},
    {3434, 8, A4, S2, "movsf 3; word2 a + 4; clrf a + 5, 0"},
    {3435, 9, A4, S2, "rrncf 3, 0, 0; andlw 127; movwf a + 4, 0; clrf a + 5, 0"},
    {3436, 10, A4, S2, "rrncf 3, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf a + 4, 0; clrf a + 5, 0"},
    {3437, 11, A4, S2, "swapf 3, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf a + 4, 0; clrf a + 5, 0"},
    {3438, 12, A4, S2, "swapf 3, 0, 0; andlw 15; movwf a + 4, 0; clrf a + 5, 0"},
    {3439, 13, A4, S2, "swapf 3, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf a + 4, 0; clrf a + 5, 0"},
    {3440, 14, A4, S2, "rlncf 3, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf a + 4, 0; clrf a + 5, 0"},
    {3441, 15, A4, S2, "rlncf 3, 0, 0; andlw 1; movwf a + 4, 0; clrf a + 5, 0"},
    {3442, 16, A4, S2, "clrf a + 4, 0; clrf a + 5, 0"},
    {3445, 1, V4, S2,
     "movlb high( v + 4 ); bcf STATUS, 0, 0; rrcf 3, 0, 0; movwf v + 5, 1; rrcf 2, 0, 0; movwf v + 4, 1"},
    {3446, 2, V4, S2,
     "movlb high( v + 4 ); bcf STATUS, 0, 0; rrcf 3, 0, 0; movwf v + 5, 1; rrcf 2, 0, 0; movwf v + 4, 1; bcf STATUS, "
     "0, 0; rrcf v + 5, 1, 1; rrcf v + 4, 1, 1"},
    {3447, 3, V4, S2,
     "movlb high( v + 4 ); movsf 2; word2 v + 4; movsf 3; word2 v + 5; movlw 3; bcf STATUS, 0, 0; rrcf v + 5, 1, 1; "
     "rrcf v + 4, 1, 1; decf WREG, 0, 0; OC_BNZ -4"},
    {3448, 4, V4, S2,
     "movlb high( v + 4 ); swapf 2, 0, 0; andlw 15; movwf v + 4, 1; swapf 3, 0, 0; andlw 240; iorwf v + 4, 1, 1; swapf "
     "3, 0, 0; andlw 15; movwf v + 5, 1"},
    {3449, 5, V4, S2,
     "movlb high( v + 4 ); movsf 2; word2 v + 4; movsf 3; word2 v + 5; movlw 5; bcf STATUS, 0, 0; rrcf v + 5, 1, 1; "
     "rrcf v + 4, 1, 1; decf WREG, 0, 0; OC_BNZ -4"},
    {3450, 6, V4, S2,
     "movlb high( v + 4 ); movsf 2; word2 v + 4; movsf 3; word2 v + 5; movlw 6; bcf STATUS, 0, 0; rrcf v + 5, 1, 1; "
     "rrcf v + 4, 1, 1; decf WREG, 0, 0; OC_BNZ -4"},
    {3451, 7, V4, S2,
     "movlb high( v + 4 ); rlcf 2, 0, 0; rlcf 3, 0, 0; movwf v + 4, 1; clrf v + 5, 1; OC_BNC 2; bsf v + 5, 0, 1"},
    {3452, 8, V4, S2, "movlb high( v + 4 ); movsf 3; word2 v + 4; clrf v + 5, 1"},
    {3453, 9, V4, S2, "movlb high( v + 4 ); rrncf 3, 0, 0; andlw 127; movwf v + 4, 1; clrf v + 5, 1"},
    {3454, 10, V4, S2, "movlb high( v + 4 ); rrncf 3, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf v + 4, 1; clrf v + 5, 1"},
    {3455, 11, V4, S2, "movlb high( v + 4 ); swapf 3, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf v + 4, 1; clrf v + 5, 1"},
    {3456, 12, V4, S2, "movlb high( v + 4 ); swapf 3, 0, 0; andlw 15; movwf v + 4, 1; clrf v + 5, 1"},
    {3457, 13, V4, S2, "movlb high( v + 4 ); swapf 3, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf v + 4, 1; clrf v + 5, 1"},
    {3458, 14, V4, S2, "movlb high( v + 4 ); rlncf 3, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf v + 4, 1; clrf v + 5, 1"},
    {3459, 15, V4, S2, "movlb high( v + 4 ); rlncf 3, 0, 0; andlw 1; movwf v + 4, 1; clrf v + 5, 1"},
    {3460, 16, V4, S2, "movlb high( v + 4 ); clrf v + 4, 1; clrf v + 5, 1"},
};
// The result record is STALE since these rules work on the operand's own slot: low byte 6, high
// byte 7. Left shifts rotate the low byte first, so that its top bit reaches the high byte through
// the carry. Count 7 goes the other way, one place right and a byte up: 0x0103 leaves 0x81 in W
// and the old bit 0 in the carry, giving 0x81 in slot 7 and, through bsf 6, 7, 0x80 in slot 6,
// which is 0x8180.
const ShiftRow kSlotLeft[] = {
    {3473, 1, STALE, S6, "bcf STATUS, 0, 0; rlcf 6, 1, 0; rlcf 7, 1, 0"},
    {3474, 2, STALE, S6, "bcf STATUS, 0, 0; rlcf 6, 1, 0; rlcf 7, 1, 0; bcf STATUS, 0, 0; rlcf 6, 1, 0; rlcf 7, 1, 0"},
    {3475, 3, STALE, S6, "movlw 3; bcf STATUS, 0, 0; rlcf 6, 1, 0; rlcf 7, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3476, 4, STALE, S6, "movlw 4; bcf STATUS, 0, 0; rlcf 6, 1, 0; rlcf 7, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3477, 5, STALE, S6, "movlw 5; bcf STATUS, 0, 0; rlcf 6, 1, 0; rlcf 7, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3478, 6, STALE, S6, "movlw 6; bcf STATUS, 0, 0; rlcf 6, 1, 0; rlcf 7, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3479, 7, STALE, S6, "rrcf 7, 0, 0; rrcf 6, 0, 0; movwf 7, 0; clrf 6, 0; OC_BNC 2; bsf 6, 7, 0"},
    {3480, 8, STALE, S6, "movss 6; word2 7; clrf 6, 0"},
    {3481, 9, STALE, S6, "rlncf 6, 0, 0; andlw 254; movwf 7, 0; clrf 6, 0"},
    {3482, 10, STALE, S6, "rlncf 6, 0, 0; rlncf WREG, 0, 0; andlw 252; movwf 7, 0; clrf 6, 0"},
    {3483, 11, STALE, S6, "swapf 6, 0, 0; rrncf WREG, 0, 0; andlw 248; movwf 7, 0; clrf 6, 0"},
    {3484, 12, STALE, S6, "swapf 6, 0, 0; andlw 240; movwf 7, 0; clrf 6, 0"},
    {3485, 13, STALE, S6, "swapf 6, 0, 0; rlcf WREG, 0, 0; andlw 224; movwf 7, 0; clrf 6, 0"},
    {3486, 14, STALE, S6, "rrncf 6, 0, 0; rrncf WREG, 0, 0; andlw 192; movwf 7, 0; clrf 6, 0"},
    {3487, 15, STALE, S6, "rrncf 6, 0, 0; andlw 128; movwf 7, 0; clrf 6, 0"},
    {3488, 16, STALE, S6, "clrf 6, 0; clrf 7, 0"},
};
// Here the high byte, slot 7, is rotated first so that its bit 0 passes through the carry into
// slot 6. Count 7 is one place left and a byte down: 0x8180 gives 0x03 for slot 6 and a carry that
// sets bit 0 of slot 7, so 0x0103. Count 13 rotates through a carry of unknown value; it lands in
// bit 7, which andlw 7 removes, so a high byte of 0xE0 gives 7 either way.
const ShiftRow kSlotRight[] = {
    {3504, 1, STALE, S6, "bcf STATUS, 0, 0; rrcf 7, 1, 0; rrcf 6, 1, 0"},
    {3505, 2, STALE, S6, "bcf STATUS, 0, 0; rrcf 7, 1, 0; rrcf 6, 1, 0; bcf STATUS, 0, 0; rrcf 7, 1, 0; rrcf 6, 1, 0"},
    {3506, 3, STALE, S6, "movlw 3; bcf STATUS, 0, 0; rrcf 7, 1, 0; rrcf 6, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3507, 4, STALE, S6, "movlw 4; bcf STATUS, 0, 0; rrcf 7, 1, 0; rrcf 6, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3508, 5, STALE, S6, "movlw 5; bcf STATUS, 0, 0; rrcf 7, 1, 0; rrcf 6, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3509, 6, STALE, S6, "movlw 6; bcf STATUS, 0, 0; rrcf 7, 1, 0; rrcf 6, 1, 0; decf WREG, 0, 0; OC_BNZ -4"},
    {3510, 7, STALE, S6, "rlcf 6, 0, 0; rlcf 7, 0, 0; movwf 6, 0; clrf 7, 0; OC_BNC 2; bsf 7, 0, 0"},
    {3511, 8, STALE, S6, "movss 7; word2 6; clrf 7, 0"},
    {3512, 9, STALE, S6, "rrncf 7, 0, 0; andlw 127; movwf 6, 0; clrf 7, 0"},
    {3513, 10, STALE, S6, "rrncf 7, 0, 0; rrncf WREG, 0, 0; andlw 63; movwf 6, 0; clrf 7, 0"},
    {3514, 11, STALE, S6, "swapf 7, 0, 0; rlncf WREG, 0, 0; andlw 31; movwf 6, 0; clrf 7, 0"},
    {3515, 12, STALE, S6, "swapf 7, 0, 0; andlw 15; movwf 6, 0; clrf 7, 0"},
    {3516, 13, STALE, S6, "swapf 7, 0, 0; rrcf WREG, 0, 0; andlw 7; movwf 6, 0; clrf 7, 0"},
    {3517, 14, STALE, S6, "rlncf 7, 0, 0; rlncf WREG, 0, 0; andlw 3; movwf 6, 0; clrf 7, 0"},
    {3518, 15, STALE, S6, "rlncf 7, 0, 0; andlw 1; movwf 6, 0; clrf 7, 0"},
    {3519, 16, STALE, S6, "clrf 6, 0; clrf 7, 0"},
};

// ---- Counts in W ----------------------------------------------------------------------------------

const std::string kZLoopA = "bcf STATUS, 0, 0\nrrcf a + 5, 1, 0\nrrcf a + 4, 1, 0\ndecf WREG, 0, 0\nOC_BNZ -4\n";

// Two loop shapes appear. The zero-tested one skips the loop with OC_BZ; the copies before it
// (movff, movss, movsf) and movlb change no status flags, so the Z flag is still the one left by
// the count's code. The other enters at the decrement through OC_BRANCH 4 and repeats while the
// result is not negative: a count of 2 goes to 1, 0 and then -1, two passes, while a count of 0
// goes to -1 at once and shifts nothing.
TEST_F(Shift16rActions, CountsInW) {
  // The operand's code comes first and the count's last, so the count is still in W when the
  // rule's own instructions begin.
  const std::string xy = std::string(kX) + kY;
  // One pass of the loop over slots 8 and 9. The carry must be cleared on every pass: the rotate
  // of the low byte leaves the bit it shifted out there, and the decrement changes the carry as
  // well. Without the bcf that stray bit would enter at the top of the value.
  const std::string rot8 = "bcf STATUS, 0, 0\nrrcf 9, 1, 0\nrrcf 8, 1, 0\n";
  // Branch distances count listing records from the branch itself: OC_BNZ -4 leads back to the
  // bcf, and OC_BZ 6 to just past the loop. With the movlb inside the skipped part the distance
  // becomes 7, while the way back stays 4, so the bank is selected once. Where the operand is
  // moved through W, the count must be put elsewhere first: in INDF1, or in PRODL for the stacked
  // argument, whose removal moves FSR1. The constant 0x8001 is loaded as 1 for the low byte and
  // 128 for the high byte.
  check_rules({
      two("banked into access, zero-tested", 3230, at(a, 4), at(v, 2), code(nullptr),
          xy + "movff v + 2\nword2 a + 4\nmovff v + 3\nword2 a + 5\nOC_BZ 6\n" + kZLoopA),
      two("banked into banked: the bank selected inside the skip", 3231, at(v, 4), at(v, 0), code(nullptr),
          xy + "movff v\nword2 v + 4\nmovff v + 1\nword2 v + 5\nOC_BZ 7\nmovlb high( v + 4 )\n"
               "bcf STATUS, 0, 0\nrrcf v + 5, 1, 1\nrrcf v + 4, 1, 1\ndecf WREG, 0, 0\nOC_BNZ -4\n"),
      two("slot into slot, decrement first", 3283, in_slot(8), in_slot(2), code(nullptr),
          xy + "movss 2\nword2 8\nmovss 3\nword2 9\nOC_BRANCH 4\n" + rot8 + "decf WREG, 1, 0\nOC_BNN -4\n"),
      two("slot in place: no copy", 3283, in_slot(8), in_slot(8), code(nullptr),
          xy + "OC_BRANCH 4\n" + rot8 + "decf WREG, 1, 0\nOC_BNN -4\n"),
      two("stacked argument: count in PRODL, two bytes popped", 3284, in_slot(8), code(nullptr), code(nullptr),
          xy +
              "movwf PRODL, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 9, 0\nmovf INDF1, 0, 0\nmovwf 8, 0\n"
              "OC_BRANCH 4\n" +
              rot8 + "decf PRODL, 1, 0\nOC_BNN -4\n"),
      two("access into a slot: count in INDF1", 3285, in_slot(8), at(a, 2), code(nullptr),
          xy + "movwf INDF1, 0\nmovf a + 2, 0, 0\nmovwf 8, 0\nmovf a + 3, 0, 0\nmovwf 9, 0\nOC_BRANCH 4\n" + rot8 +
              "decf INDF1, 1, 0\nOC_BNN -4\n"),
      two("banked into a slot", 3286, in_slot(8), at(v, 2), code(nullptr),
          xy +
              "movwf INDF1, 0\nmovlb high( v + 2 )\nmovf v + 2, 0, 1\nmovwf 8, 0\nmovf v + 3, 0, 1\nmovwf 9, 0\n"
              "OC_BRANCH 4\n" +
              rot8 + "decf INDF1, 1, 0\nOC_BNN -4\n"),
      two("constant into a slot", 3287, in_slot(8), gconst(INT_CONST, 0x8001), code(nullptr),
          xy + "movwf INDF1, 0\nmovlw 1\nmovwf 8, 0\nmovlw 128\nmovwf 9, 0\nOC_BRANCH 4\n" + rot8 +
              "decf INDF1, 1, 0\nOC_BNN -4\n"),
      two("slot into slot, zero-tested", 3288, in_slot(8), in_slot(2), code(nullptr),
          xy + "movss 2\nword2 8\nmovss 3\nword2 9\nOC_BZ 6\n" + rot8 + "decf WREG, 0, 0\nOC_BNZ -4\n"),
      two("slot into access", 3425, at(a, 4), in_slot(2), code(nullptr),
          xy + "movsf 2\nword2 a + 4\nmovsf 3\nword2 a + 5\nOC_BRANCH 4\n"
               "bcf STATUS, 0, 0\nrrcf a + 5, 1, 0\nrrcf a + 4, 1, 0\ndecf WREG, 0, 0\nOC_BNN -4\n"),
      two("slot into access, zero-tested", 3426, at(a, 4), in_slot(2), code(nullptr),
          xy + "movsf 2\nword2 a + 4\nmovsf 3\nword2 a + 5\nOC_BZ 6\n" + kZLoopA),
      two("slot into banked: the bank first", 3443, at(v, 4), in_slot(2), code(nullptr),
          xy + "movlb high( v + 4 )\nmovsf 2\nword2 v + 4\nmovsf 3\nword2 v + 5\nOC_BRANCH 4\n"
               "bcf STATUS, 0, 0\nrrcf v + 5, 1, 1\nrrcf v + 4, 1, 1\ndecf WREG, 0, 0\nOC_BNN -4\n"),
      two("slot into banked, zero-tested", 3444, at(v, 4), in_slot(2), code(nullptr),
          xy + "movlb high( v + 4 )\nmovsf 2\nword2 v + 4\nmovsf 3\nword2 v + 5\nOC_BZ 6\n"
               "bcf STATUS, 0, 0\nrrcf v + 5, 1, 1\nrrcf v + 4, 1, 1\ndecf WREG, 0, 0\nOC_BNZ -4\n"),
  });
}

// Rule 3287 loads an integer constant byte by byte, as the CountsInW case shows. A constant record
// of the float kind must stop the compiler and not be shifted as if it were an integer.
TEST_F(Shift16rActions, FloatConstantIsRefused) {
  // The statement runs in a child process, so the abort ends that process and the test goes on.
  // The text is matched against what the child writes to its error output, so dying for another
  // reason does not pass.
  EXPECT_DEATH(run_rule(3287, node, in_slot(8), {gconst(FLOAT_CONST, 0x3F800000), code(nullptr)}),
               "Internal compiler error");
}

}  // namespace

namespace {

// Sequences chosen by the count: in place, from banked RAM (counts 8 to 15) and from access RAM
// (11 to 15) into RAM; a banked source and a banked destination each get their BANKSEL.
TEST_F(Shift16rActions, ConstantsIntoRam) { check_rows(kIntoRam); }

// Every class and count into a frame slot: the operand's code first, a zero-extended byte in W,
// the slot itself, another slot, the stacked argument (popped for every count), FSR0 (back on the
// low byte for 1 to 7, on the high byte for 8 to 15), TBLPTR, the product pair, access and banked
// RAM (no BANKSEL for 16 and more).
TEST_F(Shift16rActions, ConstantsIntoSlots) { check_rows(kIntoSlots); }

// From a slot into access or banked RAM, the banked destination selected first for every count.
TEST_F(Shift16rActions, ConstantsFromASlotIntoRam) { check_rows(kFromSlotIntoRam); }

// The shift assignments of a frame slot: the right shifts as the in-place slot sequences, the left
// shifts their mirror image.
TEST_F(Shift16rActions, SlotShiftAssignments) {
  // The operator has to be the assignment one, since it goes into the node that `by` builds for
  // each row; the default of check_rows is the plain right shift.
  check_rows(kSlotLeft, I_SHL16A);
  check_rows(kSlotRight, I_SHR16A);
}

// An operand slot that is the destination itself is shifted there: the in-place sequences.
TEST_F(Shift16rActions, OperandSlotIsTheDestination) {
  // Runs two families of rules on the same slot: 3297 to 3312, written for shifting in place, and
  // 3313 to 3328, written for one slot into another. The table checks the second family just with
  // differing slots, so this test covers the case where its source and destination coincide and
  // copying would be wasted.
  for (unsigned c = 1; c <= 16; ++c) {
    SCOPED_TRACE(c);
    // The rule for count c in the in-place family: count 1 is 3297 and count 16 is 3312. Adding 16
    // gives the rule for the same count in the slot-to-slot family, 3313 to 3328. This holds as
    // long as both families stay numbered without gaps.
    const int own_rule = 3296 + static_cast<int>(c);
    // The operand carries no marker here, so each listing consists of the rule's own instructions.
    const attrib_t in_place = run_rule(own_rule, by(c), in_slot(8), {in_slot(8)});
    const attrib_t same = run_rule(own_rule + 16, by(c), in_slot(8), {in_slot(8)});
    // The two results are compared with each other, not with a fixed text; the texts themselves
    // are held by the kIntoSlots table. A mismatch does not leave the loop, so the two lists are
    // freed in either case.
    EXPECT_EQ(listing(same.ilist), listing(in_place.ilist));
    free_list(in_place.ilist);
    free_list(same.ilist);
  }
}

// Each rule's instructions are fixed for its count, so running it with another count would shift
// by the wrong amount without notice. The action must therefore compare the count in the tree with
// its own and stop the compiler when they differ.
TEST_F(Shift16rActions, ACountTheRuleIsNotWrittenForIsRefused) {
  // Rule 3300 is the one for count 4: its listing loads 4 into the loop counter, whatever the tree
  // says.
  EXPECT_DEATH(run_rule(3300, by(5), in_slot(8), {in_slot(8)}), "Internal compiler error");
  // The last rule of a class accepts a range and not a single count, and 15 lies just below its
  // lower end of 16. Accepting it would clear a result that can still hold bit 15 of the operand.
  EXPECT_DEATH(run_rule(3312, by(15), in_slot(8), {in_slot(8)}), "Internal compiler error");
  // For a byte widened to 16 bits, count 8 already clears the whole result, while count 7 must
  // keep the top bit of the byte.
  EXPECT_DEATH(run_rule(3296, by(7), in_slot(8), {code(nullptr)}), "Internal compiler error");
  // The same check for the shift assignments, with a count well inside the range that has rules of
  // its own.
  EXPECT_DEATH(run_rule(3519, by(12, I_SHR16A), stale(), {in_slot(6)}), "Internal compiler error");
}

// Counts of 16 and more, 128 to 255 among them, take the last rule of a class.
TEST_F(Shift16rActions, CountBytesAboveOneHundredAndTwentySeven) {
  // The lowest count of the range, then two with the top bit of the byte set. Read as signed
  // bytes, 128 and 255 would be -128 and -1, fall below 16 and be refused.
  for (unsigned c : {16u, 128u, 255u}) {
    const attrib_t r = run_rule(3424, by(c), in_slot(8), {at(v, 0)});
    // Both bytes are cleared and nothing else is emitted. In particular there is no movlb, because
    // the banked operand is never read.
    EXPECT_EQ(listing(r.ilist), "clrf 8, 0\nclrf 9, 0\n");
    free_list(r.ilist);
  }
}

// Any integer constant in place in access RAM: a loop of the count's low byte; a low byte of 0
// leaves the value as it is (the loop would run 256 times and clear it).
TEST_F(Shift16rActions, InPlaceByAnyConstant) {
  // Unlike the rules with the count in W, this one puts the count's code ahead of the operand's.
  // The order does no harm to the loop, since its counter is loaded afterwards by the rule's own
  // movlw.
  const std::string yx = std::string(kY) + kX;
  // 0x103 has the low byte 3 and so gives the same loop as a count of 3. For 0x100 and 0 the low
  // byte is 0 and no instruction is added, but the code of both operands must still be in the
  // result, as it may have effects of its own.
  check_rules({
      two("count 5", 3232, at(a, 4), at(a, 4), icnst(5),
          yx + "movlw 5\n" + "bcf STATUS, 0, 0\nrrcf a + 5, 1, 0\nrrcf a + 4, 1, 0\ndecf WREG, 0, 0\nOC_BNZ -4\n"),
      two("count 0x103: its low byte", 3232, at(a, 4), at(a, 4), icnst(0x103),
          yx + "movlw 3\n" + "bcf STATUS, 0, 0\nrrcf a + 5, 1, 0\nrrcf a + 4, 1, 0\ndecf WREG, 0, 0\nOC_BNZ -4\n"),
      two("count 0x100: nothing", 3232, at(a, 4), at(a, 4), icnst(0x100), yx),
      two("count 0", 3232, at(a, 4), at(a, 4), icnst(0), yx),
  });
}

// ---- Shift assignments ------------------------------------------------------------------------

// A variable's result is the variable; the pointer's code comes last, after the count's.
TEST_F(Shift16rActions, ShiftAssignmentsThroughTheRoutines) {
  // Assignments to a named variable join the target's code first and the count's second; those
  // through a pointer do it the other way round, so that nothing of the count's code runs after
  // the pointer has been loaded.
  const std::string xy = std::string(kX) + kY, yx = std::string(kY) + kX;
  // `order` is the text the listing must begin with. `named` is the symbol the result record must
  // refer to, or null where the rule must leave the result record it was given as it is, which
  // holds for the rows that go through a pointer.
  struct {
    int rule;
    attrib_t x, y;
    std::string order;
    sym_t *named;
  } cases[] = {
      {3461, at(a, 2), code(nullptr), xy, a},       {3462, at(a, 2), icnst(3), xy, a},
      {3463, at(v, 2), code(nullptr), xy, v},       {3464, at(v, 2), icnst(0x10003), xy, v},
      {3465, code(nullptr), at(a, 6), yx, nullptr}, {3466, code(nullptr), at(v, 6), yx, nullptr},
      {3467, code(nullptr), icnst(9), yx, nullptr}, {3468, code(nullptr), at(a, 6), yx, nullptr},
      {3469, code(nullptr), at(v, 6), yx, nullptr}, {3470, code(nullptr), icnst(16), yx, nullptr},
      {3489, at(a, 2), code(nullptr), xy, a},       {3491, at(a, 2), icnst(3), xy, a},
      {3492, at(v, 2), code(nullptr), xy, v},       {3495, at(v, 2), icnst(20), xy, v},
      {3496, code(nullptr), at(a, 6), yx, nullptr}, {3497, code(nullptr), at(v, 6), yx, nullptr},
      {3498, code(nullptr), icnst(9), yx, nullptr}, {3499, code(nullptr), at(a, 6), yx, nullptr},
      {3500, code(nullptr), at(v, 6), yx, nullptr}, {3501, code(nullptr), icnst(4), yx, nullptr},
  };
  // One stale record is kept for all rows, so that its symbol and offset can be compared
  // afterwards to show that a rule did not touch them.
  const attrib_t old = stale();
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    const attrib_t r = run_rule(c.rule, node, old, {with(c.x, "x"), with(c.y, "y")});
    const std::string text = listing(r.ilist);
    // Just the start of the listing is compared: this test is about operand order and result
    // records. Full texts of three of these rules are checked in ShiftAssignmentListings.
    EXPECT_EQ(text.substr(0, c.order.size()), c.order);
    // Makes sure the rule added instructions of its own after the operands' code; a rule that
    // merely joined the two lists would pass the comparison above.
    EXPECT_GT(text.size(), c.order.size());
    // With a symbol named, both it and the operand's offset must be copied into the result, so
    // that the value of the assignment can be read from the variable. Without one, both must still
    // be those of the stale record.
    EXPECT_EQ(r.sym, c.named != nullptr ? c.named : old.sym);
    EXPECT_EQ(r.offset, c.named != nullptr ? c.x.offset : old.offset);
    free_list(r.ilist);
  }
}

// In each of the three the test for zero must directly follow the instruction that sets the Z
// flag, or be separated from it by instructions that leave the flags alone. The movlb after andlw
// 15 is of that kind.
TEST_F(Shift16rActions, ShiftAssignmentListings) {
  const std::string xy = std::string(kX) + kY, yx = std::string(kY) + kX;
  // The pointer has to be back on the low byte after each pass. FSR0 does this with POSTINC0 on
  // the low byte and POSTDEC0 on the high byte. TBLPTR steps up before reading the high byte and
  // down after writing it, then the low byte is read, rotated and written without a step. That
  // pass takes more records, so its branches are 10 forward and 8 back, where the FSR0 loop has 6
  // and 4.
  check_rules({
      two("right, banked, by W: zeros enter, the count's low four bits", 3492, stale(), at(v, 2), code(nullptr),
          xy + lines("andlw 15; movlb high( v + 2 ); OC_BZ 6; bcf STATUS, 0, 0; rrcf v + 3, 1, 1; rrcf v + 2, 1, 1; "
                     "decf WREG, 1, 0; OC_BNZ -4")),
      two("left through FSR0 by a banked byte", 3466, stale(), code(nullptr), at(v, 6),
          yx + lines("movlb high( v + 6 ); movf v + 6, 0, 1; movf WREG, 0, 0; OC_BZ 6; bcf STATUS, 0, 0; "
                     "rlcf POSTINC0, 1, 0; rlcf POSTDEC0, 1, 0; decf WREG, 1, 0; OC_BNZ -4")),
      two("right through TBLPTR by 3", 3501, stale(), code(nullptr), icnst(3),
          yx + lines("movlw 3; andlw 15; OC_BZ 10; bcf STATUS, 0, 0; tblrdpreinc; rrcf TABLAT, 1, 0; "
                     "tblwtpostdec; tblrd; rrcf TABLAT, 1, 0; tblwt; decf WREG, 1, 0; OC_BNZ -8")),
  });
}

// Counts 8 and 1 of a variable written out; the result is the variable.
TEST_F(Shift16rActions, ShiftAssignmentsByEightAndOne) {
  // For a shift by 8 the banked form needs movlb just for the clrf: movff holds full addresses and
  // works in any bank. For a shift by 1 the movlb may stand between the bcf and the rotates
  // because it does not change the carry.
  check_rules({
      constant("access, 8", 3490, 8, stale(), at(a, 2), std::string(kX) + "movff a + 3\nword2 a + 2\nclrf a + 3, 0\n",
               I_SHR16A),
      constant("banked, 1", 3493, 1, stale(), at(v, 2),
               std::string(kX) + "bcf STATUS, 0, 0\nmovlb high( v + 2 )\nrrcf v + 3, 1, 1\nrrcf v + 2, 1, 1\n",
               I_SHR16A),
      constant("banked, 8", 3494, 8, stale(), at(v, 2),
               std::string(kX) + "movff v + 3\nword2 v + 2\nmovlb high( v + 3 )\nclrf v + 3, 1\n", I_SHR16A),
  });
  // A second run of the same rules, this time for the record they return, which the listing
  // comparison above does not look at. The variable is the same for all three, as its symbol and
  // offset are what is checked.
  for (int rule : {3490, 3493, 3494}) {
    // The count in the tree has to be the one the rule is written for: 1 for rule 3493 and 8 for
    // the other two.
    const attrib_t r = run_rule(rule, by(rule == 3493 ? 1 : 8, I_SHR16A), stale(), {at(v, 2)});
    // The record passed in was stale, so finding v at offset 2 shows that the rule filled in the
    // result from its operand.
    EXPECT_EQ(r.sym, v);
    EXPECT_EQ(r.offset, 2);
    free_list(r.ilist);
  }
}

// A frame slot shifted in place by W, both loops and both directions; the result is the slot.
TEST_F(Shift16rActions, SlotShiftAssignmentsByW) {
  const std::string xy = std::string(kX) + kY;
  // The loop body without its closing branch, because the two loop shapes differ just there and in
  // how they are entered. It is four records long, which is why both closing branches go back by 4
  // to the bcf. The low byte, slot 6, goes first for a left shift.
  const std::string left = "bcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 0, 0\n";
  // The mirror image for a right shift: the high byte, slot 7, goes first and hands its lowest bit
  // to slot 6 through the carry.
  const std::string right = "bcf STATUS, 0, 0\nrrcf 7, 1, 0\nrrcf 6, 1, 0\ndecf WREG, 0, 0\n";
  // Entering with OC_BRANCH 4 lands on the decrement, so that form needs no flag from the count's
  // code. Entering with OC_BZ 6 relies on the Z flag that code left, and jumps past the closing
  // branch when the count is zero.
  check_rules({
      two("left, decrement first", 3471, stale(), in_slot(6), code(nullptr),
          xy + "OC_BRANCH 4\n" + left + "OC_BNN -4\n"),
      two("left, zero-tested", 3472, stale(), in_slot(6), code(nullptr), xy + "OC_BZ 6\n" + left + "OC_BNZ -4\n"),
      two("right, decrement first", 3502, stale(), in_slot(6), code(nullptr),
          xy + "OC_BRANCH 4\n" + right + "OC_BNN -4\n"),
      two("right, zero-tested", 3503, stale(), in_slot(6), code(nullptr), xy + "OC_BZ 6\n" + right + "OC_BNZ -4\n"),
  });
  // The result record starts out stale, so the offset 6 must have been taken from the operand
  // slot.
  const attrib_t r = run_rule(3503, node, stale(), {in_slot(6), code(nullptr)});
  EXPECT_EQ(r.offset, 6);
  free_list(r.ilist);
}

// ---- Every literal branch lands in its list -------------------------------------------------------

TEST_F(Shift16rActions, EveryLiteralBranchLandsOnARecordOfItsList) {
  // The branch distances in these rules are literal numbers, so adding or removing an instruction
  // inside a rule can leave one pointing outside the list. This test runs the rules of all five
  // tables and the loop rules, keeps each result with its rule number, and then checks where every
  // branch leads. It does not look at the text, so it shows that a target exists, not that it is
  // the right one.
  std::vector<std::pair<int, attrib_t>> runs;
  // Takes a pointer and a length since the tables differ in size. The operands carry no marker, so
  // the positions counted later belong to the rule's own records.
  auto rows = [&](const ShiftRow *r, std::size_t n, int op) {
    for (std::size_t i = 0; i < n; ++i)
      runs.emplace_back(r[i].rule, run_rule(r[i].rule, by(r[i].count, op), record(r[i].own), {record(r[i].x)}));
  };
  rows(kIntoRam, std::size(kIntoRam), I_SHR16);
  rows(kIntoSlots, std::size(kIntoSlots), I_SHR16);
  rows(kFromSlotIntoRam, std::size(kFromSlotIntoRam), I_SHR16);
  rows(kSlotLeft, std::size(kSlotLeft), I_SHL16A);
  rows(kSlotRight, std::size(kSlotRight), I_SHR16A);
  // The operands need not be the kind a rule is normally matched with: the branches are what is
  // examined, so one slot operand serves for all of these. Rules numbered below 3300 get a banked
  // destination, the others a slot.
  for (int rule : {3230, 3231, 3283, 3284, 3285, 3286, 3288, 3425, 3426, 3443, 3444, 3471, 3472, 3502, 3503})
    runs.emplace_back(rule, run_rule(rule, node, rule < 3300 ? at(v, 4) : in_slot(8), {in_slot(2), code(nullptr)}));
  // Run on its own because this rule insists on an integer constant as its operand.
  runs.emplace_back(3287, run_rule(3287, node, in_slot(8), {gconst(INT_CONST, 5), code(nullptr)}));
  // The count must have a low byte other than 0; otherwise this rule emits no loop and there would
  // be no branch to check.
  runs.emplace_back(3232, run_rule(3232, node, at(a, 4), {at(a, 4), icnst(9)}));
  // Shift assignments to a variable with the count in W, hence no location in the count's record.
  for (int rule : {3461, 3463, 3489, 3492})
    runs.emplace_back(rule, run_rule(rule, node, stale(), {at(v, 2), code(nullptr)}));
  // Shift assignments through a pointer: the target has no location of its own and the count is a
  // byte in memory.
  for (int rule : {3465, 3466, 3468, 3469, 3496, 3497, 3499, 3500})
    runs.emplace_back(rule, run_rule(rule, node, stale(), {code(nullptr), at(v, 6)}));
  // Assignments to a variable by a constant, which these rules read from the count record's
  // ivalue.
  for (int rule : {3462, 3464, 3491, 3495})
    runs.emplace_back(rule, run_rule(rule, node, stale(), {at(v, 2), icnst(5)}));
  // Assignments through a pointer by a constant.
  for (int rule : {3467, 3470, 3498, 3501})
    runs.emplace_back(rule, run_rule(rule, node, stale(), {code(nullptr), icnst(5)}));
  int branches = 0;
  for (auto &[rule, r] : runs) {
    SCOPED_TRACE(rule);
    // The number of records in the list, which is also the position just past the last one.
    const int size = static_cast<int>(records(r.ilist).size());
    for (const auto &[from, to] : branch_targets(r.ilist)) {
      EXPECT_GE(to, 0) << "branch at " << from;
      // A target equal to `size` is allowed: a branch that skips the rest of a rule leads to
      // whatever code is appended next. An OC_BNC 2 followed by a final bsf does this, as does an
      // OC_BZ 6 in front of a five-record loop.
      EXPECT_LE(to, size) << "branch at " << from;
      ++branches;
    }
  }
  // Guards against passing with nothing checked. If branch_targets stopped recognising branches,
  // the loop above would have nothing to compare and the test would succeed without meaning
  // anything.
  EXPECT_GT(branches, 40);
}

}  // namespace
