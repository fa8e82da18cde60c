// 16-bit left shifts into variables, frame slots and PRODH:PRODL: each rule on hand-filled
// records compared as listing text. v is a banked variable, a one in the access bank; a
// destination in RAM is v+4 or a+4, a frame slot pair 6 and 7, a source slot pair 2 and 3. The
// value's code is the marker "x", the count's "y".
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// What the marker "x" prints in a listing. The constant-count cases expect it in front of the
// rule's text, so a rule that dropped the value's code, printed it twice or put its own
// instructions before it would fail the comparison.
const std::string kX = "OC_LABEL: x\n";
// The count's code comes after the value's, so the count is what W holds when the rule's own
// instructions start. Building this from kX is sound because kX stands above it: objects in one
// source file are initialised in the order they are defined.
const std::string kXY = kX + "OC_LABEL: y\n";

// Turns a rule number, a count and hand-filled records into a RuleCase: a label, the rule, a
// function that runs it, and the listing it must give. The tree carries only operators and
// constants. Where an operand lies is told by the records, one for each I_NOP kid in kid order,
// while a constant kid gets none.
class Shift16lActions : public VariablesTest {
 protected:
  // The value kid is a bare I_NOP because its record is supplied by hand. The count is stored as a
  // CONST_U8, so n has to stay within 0 to 255.
  pcodell_t *count_node(unsigned n) { return tree(N(I_SHL16, N(I_NOP), K(I_CNST8, CONST_U8, n))); }
  // A constant count n: kid 0 is the value.
  RuleCase by(int rule, unsigned n, attrib_t value, attrib_t own, const std::string &expected) {
    // The offset is added to the label for a value without a symbol, which tells apart rows that
    // share a rule and a count, such as rule 3082 run once from slot pair 6 and once from slot
    // pair 2.
    return {"count " + std::to_string(n) + (value.sym == nullptr ? " slot " + std::to_string(value.offset) : ""), rule,
            [=] {
              // The lambda runs after this method has returned, so it captures by copy; for the
              // reference parameters that copies the records themselves. A captured copy is const
              // inside the lambda, hence the local x, whose code can be set.
              attrib_t x = value;
              // Replaces whatever code the record came with, so a code(nullptr) value also ends up
              // with the marker. The list is made when the case runs, not when the table is built.
              x.ilist = marker("x");
              // One record for two kids: the constant count is read from the tree. The own record
              // names the destination.
              return run_rule(rule, count_node(n), own, {x});
            },
            kX + expected};
  }
  // A count in W: kid 0 the value, kid 1 the count.
  RuleCase by_w(const char *what, int rule, attrib_t value, attrib_t own, const std::string &expected) {
    // Here the caller's text is the whole label, since the count is not known when the case is
    // built and could not tell two cases apart.
    return {what, rule,
            [=] {
              // The count's record says nothing but which code computes it; that its result is in
              // W is implied by the rule being run. Both records are made anew on each run.
              attrib_t x = value, y = code(marker("y"));
              // Set after the copy so that the value keeps its symbol and offset, which the
              // expected text depends on, and only its code is swapped for the marker.
              x.ilist = marker("x");
              // Both kids are I_NOP, so two records are passed. Their order matters: x belongs to
              // kid 0, the value, and y to kid 1, the count. Swapping them would give the rule the
              // wrong operand addresses.
              return run_rule(rule, tree(N(I_SHL16, N(I_NOP), N(I_NOP))), own, {x, y});
            },
            kXY + expected};
  }
};

// One constant-count case. The expected code falls into classes by count: 1 and 2 rotate both
// bytes in line, 3 to 6 mostly loop with the count in W, 7 works by rotating right, 8 moves the
// low byte up, 9 to 15 also rotate that byte, and 16 clears both. The value's old high byte plays
// no part from 8 on, so those sequences read one byte only.
struct Row {
  // Rules 3082 to 3097 appear twice, because the text depends on whether the source is the
  // destination's own slot pair. For 3084 the in-place row has no copy; from slot pair 2 the two
  // MOVSS come first. From another pair, 3082 rotates into W and stores that, which leaves the
  // source unchanged.
  int rule;
  // For 9 to 15 the low byte is rotated into place and a mask of 256 - 2^(count - 8) removes the
  // bits that wrapped round or came in from Carry. Count 11 gives 256 - 8 = 248. With a low byte
  // of 0x35, SWAPF makes 0x53, RRNCF makes 0xA9 and the mask leaves 0xA8, which is 0x35 shifted
  // left by 3 in eight bits.
  unsigned count;
  // A value of code(nullptr) names no address, so the rule implies the place. The pointer is left
  // differently by source: a value on the stack is popped, so FSR1 ends two lower even for count
  // 16, where nothing is read, while FSR0 and TBLPTR are back at their first value after the bytes
  // have been read. A new expectation has to keep to that.
  attrib_t value, own;
  // In the text the operand after a file register is the destination, 0 for W and 1 for the
  // register, and the last one is 1 for banked access. Branch distances count from the branch
  // itself, so "OC_BNC 2" passes over one instruction. Count 7 on 0x0103: the first RRCF puts bit
  // 0 of the high byte in Carry, the second makes 0x81 from the low byte 0x03 and sets Carry, and
  // BSF then gives 0x8180. MOVWF and CLRF between them leave Carry alone.
  const char *expected;
};

// Every constant-count rule by its count: into RAM from RAM (byte moves with MOVFF, BANKSEL
// where the bytes are read), and the count classes from W, in place, from a frame slot (also
// the destination's own), the stack, FSR0, TBLPTR, PRODH:PRODL and RAM, into a slot or RAM.
TEST_F(Shift16lActions, ConstantCounts) {
  // Rows go by rule number: 2988 to 3045 work in RAM, 3046 to 3049 take W into RAM, and 3056 to
  // 3193 fill a slot from W, in place, a slot, the stack, FSR0, TBLPTR, PRODL, access RAM and
  // banked RAM. From 3196 to 3229 a slot goes into RAM. Count 4 by nibbles on 0x1234: 0x12 swapped
  // and masked gives 0x20, the upper nibble of 0x34 adds 3, and 0x34 swapped and masked gives
  // 0x40, so the result is 0x2340.
  const Row rows[] = {
      {2988, 0, code(nullptr), at(a, 4), ""},
      {2989, 0, code(nullptr), at(v, 4), ""},
      {2990, 1, code(nullptr), at(a, 4), "bcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\n"},
      {2991, 1, code(nullptr), at(v, 4), "movlb high( v + 4 )\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n"},
      {2992, 2, code(nullptr), at(a, 4), "bcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\nbcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\n"},
      {2993, 2, code(nullptr), at(v, 4), "movlb high( v + 4 )\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n"},
      {2994, 3, code(nullptr), at(a, 4), "bcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\nbcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\nbcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\n"},
      {2995, 3, code(nullptr), at(v, 4), "movlb high( v + 4 )\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n"},
      {2996, 7, code(nullptr), at(a, 4), "rrcf a + 5, 0, 0\nrrcf a + 4, 0, 0\nmovwf a + 5, 0\nclrf a + 4, 0\nOC_BNC 2\nbsf a + 4, 7, 0\n"},
      {2997, 7, code(nullptr), at(v, 4), "movlb high( v + 4 )\nrrcf v + 5, 0, 1\nrrcf v + 4, 0, 1\nmovwf v + 5, 1\nclrf v + 4, 1\nOC_BNC 2\nbsf v + 4, 7, 1\n"},
      {2998, 8, code(nullptr), at(a, 4), "movff a + 4\nword2 a + 5\nclrf a + 4, 0\n"},
      {2999, 8, code(nullptr), at(v, 4), "movlb high( v + 4 )\nmovff v + 4\nword2 v + 5\nclrf v + 4, 1\n"},
      {3000, 8, code(nullptr), at(a, 4), "movff a + 4\nword2 a + 5\nclrf a + 4, 0\n"},
      {3001, 8, code(nullptr), at(v, 4), "movff v + 4\nword2 v + 5\nmovlb high( v + 4 )\nclrf v + 4, 1\n"},
      {3002, 8, at(v, 0), at(a, 4), "movff v\nword2 a + 5\nclrf a + 4, 0\n"},
      {3003, 8, at(v, 0), at(v, 4), "movlb high( v + 4 )\nmovff v\nword2 v + 5\nclrf v + 4, 1\n"},
      {3004, 9, code(nullptr), at(a, 4), "movff a + 4\nword2 a + 5\nclrf a + 4, 0\nbcf STATUS, 0, 0\nrlcf a + 5, 1, 0\n"},
      {3005, 9, code(nullptr), at(v, 4), "movlb high( v + 4 )\nmovff v + 4\nword2 v + 5\nclrf v + 4, 1\nbcf STATUS, 0, 0\nrlcf v + 5, 1, 1\n"},
      {3006, 9, at(v, 0), at(a, 4), "movff v\nword2 a + 5\nclrf a + 4, 0\nbcf STATUS, 0, 0\nrlcf a + 5, 1, 0\n"},
      {3007, 9, at(v, 0), at(v, 4), "movlb high( v + 4 )\nmovff v\nword2 v + 5\nclrf v + 4, 1\nbcf STATUS, 0, 0\nrlcf v + 5, 1, 1\n"},
      {3008, 10, code(nullptr), at(a, 4), "movff a + 4\nword2 a + 5\nclrf a + 4, 0\nbcf STATUS, 0, 0\nrlcf a + 5, 1, 0\nbcf STATUS, 0, 0\nrlcf a + 5, 1, 0\n"},
      {3009, 10, code(nullptr), at(v, 4), "movlb high( v + 4 )\nmovff v + 4\nword2 v + 5\nclrf v + 4, 1\nbcf STATUS, 0, 0\nrlcf v + 5, 1, 1\nbcf STATUS, 0, 0\nrlcf v + 5, 1, 1\n"},
      {3010, 10, at(v, 0), at(a, 4), "movff v\nword2 a + 5\nclrf a + 4, 0\nbcf STATUS, 0, 0\nrlcf a + 5, 1, 0\nbcf STATUS, 0, 0\nrlcf a + 5, 1, 0\n"},
      {3011, 10, at(v, 0), at(v, 4), "movlb high( v + 4 )\nmovff v\nword2 v + 5\nclrf v + 4, 1\nbcf STATUS, 0, 0\nrlcf v + 5, 1, 1\nbcf STATUS, 0, 0\nrlcf v + 5, 1, 1\n"},
      {3012, 11, code(nullptr), at(a, 4), "movf a + 4, 0, 0\nclrf a + 4, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 248\nmovwf a + 5, 0\n"},
      {3013, 11, code(nullptr), at(v, 4), "movlb high( v + 4 )\nmovf v + 4, 0, 1\nclrf v + 4, 1\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 248\nmovwf v + 5, 1\n"},
      {3014, 11, at(a, 0), at(a, 4), "movf a, 0, 0\nclrf a + 4, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 248\nmovwf a + 5, 0\n"},
      {3015, 11, at(v, 0), at(a, 4), "movlb high( v )\nmovf v, 0, 1\nclrf a + 4, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 248\nmovwf a + 5, 0\n"},
      {3016, 11, at(a, 0), at(v, 4), "movf a, 0, 0\nmovlb high( v + 4 )\nclrf v + 4, 1\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 248\nmovwf v + 5, 1\n"},
      {3017, 11, at(v, 0), at(v, 4), "movlb high( v )\nmovf v, 0, 1\nmovlb high( v + 4 )\nclrf v + 4, 1\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 248\nmovwf v + 5, 1\n"},
      {3018, 12, code(nullptr), at(a, 4), "swapf a + 4, 0, 0\nclrf a + 4, 0\nandlw 240\nmovwf a + 5, 0\n"},
      {3019, 12, code(nullptr), at(v, 4), "movlb high( v + 4 )\nswapf v + 4, 0, 1\nclrf v + 4, 1\nandlw 240\nmovwf v + 5, 1\n"},
      {3020, 12, at(a, 0), at(a, 4), "swapf a, 0, 0\nclrf a + 4, 0\nandlw 240\nmovwf a + 5, 0\n"},
      {3021, 12, at(v, 0), at(a, 4), "movlb high( v )\nswapf v, 0, 1\nclrf a + 4, 0\nandlw 240\nmovwf a + 5, 0\n"},
      {3022, 12, at(a, 0), at(v, 4), "swapf a, 0, 0\nmovlb high( v + 4 )\nclrf v + 4, 1\nandlw 240\nmovwf v + 5, 1\n"},
      {3023, 12, at(v, 0), at(v, 4), "movlb high( v )\nswapf v, 0, 1\nmovlb high( v + 4 )\nclrf v + 4, 1\nandlw 240\nmovwf v + 5, 1\n"},
      {3024, 13, code(nullptr), at(a, 4), "swapf a + 4, 0, 0\nclrf a + 4, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf a + 5, 0\n"},
      {3025, 13, code(nullptr), at(v, 4), "movlb high( v + 4 )\nswapf v + 4, 0, 1\nclrf v + 4, 1\nrlcf WREG, 0, 0\nandlw 224\nmovwf v + 5, 1\n"},
      {3026, 13, at(a, 0), at(a, 4), "swapf a, 0, 0\nclrf a + 4, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf a + 5, 0\n"},
      {3027, 13, at(v, 0), at(a, 4), "movlb high( v )\nswapf v, 0, 1\nclrf a + 4, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf a + 5, 0\n"},
      {3028, 13, at(a, 0), at(v, 4), "swapf a, 0, 0\nmovlb high( v + 4 )\nclrf v + 4, 1\nrlcf WREG, 0, 0\nandlw 224\nmovwf v + 5, 1\n"},
      {3029, 13, at(v, 0), at(v, 4), "movlb high( v )\nswapf v, 0, 1\nmovlb high( v + 4 )\nclrf v + 4, 1\nrlcf WREG, 0, 0\nandlw 224\nmovwf v + 5, 1\n"},
      {3030, 14, code(nullptr), at(a, 4), "rrncf a + 4, 0, 0\nrrncf WREG, 0, 0\nclrf a + 4, 0\nandlw 192\nmovwf a + 5, 0\n"},
      {3031, 14, code(nullptr), at(v, 4), "movlb high( v + 4 )\nrrncf v + 4, 0, 1\nrrncf WREG, 0, 0\nclrf v + 4, 1\nandlw 192\nmovwf v + 5, 1\n"},
      {3032, 14, at(a, 0), at(a, 4), "rrncf a, 0, 0\nrrncf WREG, 0, 0\nclrf a + 4, 0\nandlw 192\nmovwf a + 5, 0\n"},
      {3033, 14, at(v, 0), at(a, 4), "movlb high( v )\nrrncf v, 0, 1\nrrncf WREG, 0, 0\nclrf a + 4, 0\nandlw 192\nmovwf a + 5, 0\n"},
      {3034, 14, at(a, 0), at(v, 4), "rrncf a, 0, 0\nrrncf WREG, 0, 0\nmovlb high( v + 4 )\nclrf v + 4, 1\nandlw 192\nmovwf v + 5, 1\n"},
      {3035, 14, at(v, 0), at(v, 4), "movlb high( v )\nrrncf v, 0, 1\nrrncf WREG, 0, 0\nmovlb high( v + 4 )\nclrf v + 4, 1\nandlw 192\nmovwf v + 5, 1\n"},
      {3036, 15, code(nullptr), at(a, 4), "rrncf a + 4, 0, 0\nclrf a + 4, 0\nandlw 128\nmovwf a + 5, 0\n"},
      {3037, 15, code(nullptr), at(v, 4), "movlb high( v + 4 )\nrrncf v + 4, 0, 1\nclrf v + 4, 1\nandlw 128\nmovwf v + 5, 1\n"},
      {3038, 15, at(a, 0), at(a, 4), "rrncf a, 0, 0\nclrf a + 4, 0\nandlw 128\nmovwf a + 5, 0\n"},
      {3039, 15, at(v, 0), at(a, 4), "movlb high( v )\nrrncf v, 0, 1\nclrf a + 4, 0\nandlw 128\nmovwf a + 5, 0\n"},
      {3040, 15, at(a, 0), at(v, 4), "rrncf a, 0, 0\nmovlb high( v + 4 )\nclrf v + 4, 1\nandlw 128\nmovwf v + 5, 1\n"},
      {3041, 15, at(v, 0), at(v, 4), "movlb high( v )\nrrncf v, 0, 1\nmovlb high( v + 4 )\nclrf v + 4, 1\nandlw 128\nmovwf v + 5, 1\n"},
      {3042, 16, code(nullptr), at(a, 4), "clrf a + 4, 0\nclrf a + 5, 0\n"},
      {3043, 16, code(nullptr), at(v, 4), "movlb high( v + 4 )\nclrf v + 4, 1\nclrf v + 5, 1\n"},
      {3044, 16, at(a, 0), at(a, 4), "clrf a + 4, 0\nclrf a + 5, 0\n"},
      {3045, 16, at(v, 0), at(a, 4), "movlb high( a + 4 )\nclrf a + 4, 0\nclrf a + 5, 0\n"},
      {3046, 8, code(nullptr), at(a, 4), "clrf a + 4, 0\nmovwf a + 5, 0\n"},
      {3047, 8, code(nullptr), at(v, 4), "movlb high( v + 4 )\nclrf v + 4, 1\nmovwf v + 5, 1\n"},
      {3048, 12, code(nullptr), at(a, 4), "clrf a + 4, 0\nswapf WREG, 0, 0\nandlw 240\nmovwf a + 5, 0\n"},
      {3049, 12, code(nullptr), at(v, 4), "movlb high( v + 4 )\nclrf v + 4, 1\nswapf WREG, 0, 0\nandlw 240\nmovwf v + 5, 1\n"},
      {3056, 7, code(nullptr), in_slot(6), "bcf STATUS, 0, 0\nrrcf WREG, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3057, 8, code(nullptr), in_slot(6), "clrf 6, 0\nmovwf 7, 0\n"},
      {3058, 9, code(nullptr), in_slot(6), "rlncf WREG, 0, 0\nandlw 254\nclrf 6, 0\nmovwf 7, 0\n"},
      {3059, 10, code(nullptr), in_slot(6), "rlncf WREG, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nclrf 6, 0\nmovwf 7, 0\n"},
      {3060, 11, code(nullptr), in_slot(6), "swapf WREG, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nclrf 6, 0\nmovwf 7, 0\n"},
      {3061, 12, code(nullptr), in_slot(6), "swapf WREG, 0, 0\nandlw 240\nclrf 6, 0\nmovwf 7, 0\n"},
      {3062, 13, code(nullptr), in_slot(6), "swapf WREG, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nclrf 6, 0\nmovwf 7, 0\n"},
      {3063, 14, code(nullptr), in_slot(6), "rrncf WREG, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nclrf 6, 0\nmovwf 7, 0\n"},
      {3064, 15, code(nullptr), in_slot(6), "rrncf WREG, 0, 0\nandlw 128\nclrf 6, 0\nmovwf 7, 0\n"},
      {3065, 16, code(nullptr), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3066, 1, code(nullptr), in_slot(6), "bcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3067, 2, code(nullptr), in_slot(6), "bcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3068, 3, code(nullptr), in_slot(6), "movlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3069, 4, code(nullptr), in_slot(6), "movlw 4\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3070, 5, code(nullptr), in_slot(6), "movlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3071, 6, code(nullptr), in_slot(6), "movlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3072, 7, code(nullptr), in_slot(6), "rrcf 7, 0, 0\nrrcf 6, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3073, 8, code(nullptr), in_slot(6), "movss 6\nword2 7\nclrf 6, 0\n"},
      {3074, 9, code(nullptr), in_slot(6), "rlncf 6, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3075, 10, code(nullptr), in_slot(6), "rlncf 6, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3076, 11, code(nullptr), in_slot(6), "swapf 6, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3077, 12, code(nullptr), in_slot(6), "swapf 6, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3078, 13, code(nullptr), in_slot(6), "swapf 6, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3079, 14, code(nullptr), in_slot(6), "rrncf 6, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3080, 15, code(nullptr), in_slot(6), "rrncf 6, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3081, 16, code(nullptr), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3082, 1, in_slot(6), in_slot(6), "bcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3082, 1, in_slot(2), in_slot(6), "bcf STATUS, 0, 0\nrlcf 2, 0, 0\nmovwf 6, 0\nrlcf 3, 0, 0\nmovwf 7, 0\n"},
      {3083, 2, in_slot(6), in_slot(6), "bcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3083, 2, in_slot(2), in_slot(6), "bcf STATUS, 0, 0\nrlcf 2, 0, 0\nmovwf 6, 0\nrlcf 3, 0, 0\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3084, 3, in_slot(6), in_slot(6), "movlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3084, 3, in_slot(2), in_slot(6), "movss 2\nword2 6\nmovss 3\nword2 7\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3085, 4, in_slot(6), in_slot(6), "movlw 4\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3085, 4, in_slot(2), in_slot(6), "swapf 3, 0, 0\nandlw 240\nmovwf 7, 0\nswapf 2, 0, 0\nandlw 15\niorwf 7, 1, 0\nswapf 2, 0, 0\nandlw 240\nmovwf 6, 0\n"},
      {3086, 5, in_slot(6), in_slot(6), "movlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3086, 5, in_slot(2), in_slot(6), "movss 2\nword2 6\nmovss 3\nword2 7\nmovlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3087, 6, in_slot(6), in_slot(6), "movlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3087, 6, in_slot(2), in_slot(6), "movss 2\nword2 6\nmovss 3\nword2 7\nmovlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3088, 7, in_slot(6), in_slot(6), "rrcf 7, 0, 0\nrrcf 6, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3088, 7, in_slot(2), in_slot(6), "rrcf 3, 0, 0\nrrcf 2, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3089, 8, in_slot(6), in_slot(6), "movss 6\nword2 7\nclrf 6, 0\n"},
      {3089, 8, in_slot(2), in_slot(6), "movss 2\nword2 7\nclrf 6, 0\n"},
      {3090, 9, in_slot(6), in_slot(6), "rlncf 6, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3090, 9, in_slot(2), in_slot(6), "rlncf 2, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3091, 10, in_slot(6), in_slot(6), "rlncf 6, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3091, 10, in_slot(2), in_slot(6), "rlncf 2, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3092, 11, in_slot(6), in_slot(6), "swapf 6, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3092, 11, in_slot(2), in_slot(6), "swapf 2, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3093, 12, in_slot(6), in_slot(6), "swapf 6, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3093, 12, in_slot(2), in_slot(6), "swapf 2, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3094, 13, in_slot(6), in_slot(6), "swapf 6, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3094, 13, in_slot(2), in_slot(6), "swapf 2, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3095, 14, in_slot(6), in_slot(6), "rrncf 6, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3095, 14, in_slot(2), in_slot(6), "rrncf 2, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3096, 15, in_slot(6), in_slot(6), "rrncf 6, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3096, 15, in_slot(2), in_slot(6), "rrncf 2, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3097, 16, in_slot(6), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3097, 16, in_slot(2), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3098, 1, code(nullptr), in_slot(6), "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf INDF1, 0, 0\nmovwf 6, 0\nrlcf 7, 1, 0\n"},
      {3099, 2, code(nullptr), in_slot(6), "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf INDF1, 0, 0\nmovwf 6, 0\nrlcf 7, 1, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3100, 3, code(nullptr), in_slot(6), "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 7, 0\nmovf INDF1, 0, 0\nmovwf 6, 0\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3101, 4, code(nullptr), in_slot(6), "subfsr 1, 1\nswapf POSTDEC1, 0, 0\nandlw 240\nmovwf 7, 0\nswapf INDF1, 0, 0\nandlw 15\niorwf 7, 1, 0\nswapf INDF1, 0, 0\nandlw 240\nmovwf 6, 0\n"},
      {3102, 5, code(nullptr), in_slot(6), "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 7, 0\nmovf INDF1, 0, 0\nmovwf 6, 0\nmovlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3103, 6, code(nullptr), in_slot(6), "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 7, 0\nmovf INDF1, 0, 0\nmovwf 6, 0\nmovlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3104, 7, code(nullptr), in_slot(6), "subfsr 1, 1\nrrcf POSTDEC1, 0, 0\nrrcf INDF1, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3105, 8, code(nullptr), in_slot(6), "subfsr 1, 2\nmovf INDF1, 0, 0\nmovwf 7, 0\nclrf 6, 0\n"},
      {3106, 9, code(nullptr), in_slot(6), "subfsr 1, 2\nrlncf INDF1, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3107, 10, code(nullptr), in_slot(6), "subfsr 1, 2\nrlncf INDF1, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3108, 11, code(nullptr), in_slot(6), "subfsr 1, 2\nswapf INDF1, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3109, 12, code(nullptr), in_slot(6), "subfsr 1, 2\nswapf INDF1, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3110, 13, code(nullptr), in_slot(6), "subfsr 1, 2\nswapf INDF1, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3111, 14, code(nullptr), in_slot(6), "subfsr 1, 2\nrrncf INDF1, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3112, 15, code(nullptr), in_slot(6), "subfsr 1, 2\nrrncf INDF1, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3113, 16, code(nullptr), in_slot(6), "subfsr 1, 2\nclrf 6, 0\nclrf 7, 0\n"},
      {3114, 1, code(nullptr), in_slot(6), "bcf STATUS, 0, 0\nrlcf POSTINC0, 0, 0\nmovwf 6, 0\nrlcf POSTDEC0, 0, 0\nmovwf 7, 0\n"},
      {3115, 2, code(nullptr), in_slot(6), "bcf STATUS, 0, 0\nrlcf POSTINC0, 0, 0\nmovwf 6, 0\nrlcf POSTDEC0, 0, 0\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3116, 3, code(nullptr), in_slot(6), "movf POSTINC0, 0, 0\nmovwf 6, 0\nmovf POSTDEC0, 0, 0\nmovwf 7, 0\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3117, 4, code(nullptr), in_slot(6), "swapf PREINC0, 0, 0\nandlw 240\nmovwf 7, 0\nsubfsr 0, 1\nswapf INDF0, 0, 0\nandlw 15\niorwf 7, 1, 0\nswapf INDF0, 0, 0\nandlw 240\nmovwf 6, 0\n"},
      {3118, 5, code(nullptr), in_slot(6), "movf POSTINC0, 0, 0\nmovwf 6, 0\nmovf POSTDEC0, 0, 0\nmovwf 7, 0\nmovlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3119, 6, code(nullptr), in_slot(6), "movf POSTINC0, 0, 0\nmovwf 6, 0\nmovf POSTDEC0, 0, 0\nmovwf 7, 0\nmovlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3120, 7, code(nullptr), in_slot(6), "addfsr 0, 1\nrrcf POSTDEC0, 0, 0\nrrcf INDF0, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3121, 8, code(nullptr), in_slot(6), "movf INDF0, 0, 0\nmovwf 7, 0\nclrf 6, 0\n"},
      {3122, 9, code(nullptr), in_slot(6), "rlncf INDF0, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3123, 10, code(nullptr), in_slot(6), "rlncf INDF0, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3124, 11, code(nullptr), in_slot(6), "swapf INDF0, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3125, 12, code(nullptr), in_slot(6), "swapf INDF0, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3126, 13, code(nullptr), in_slot(6), "swapf INDF0, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3127, 14, code(nullptr), in_slot(6), "rrncf INDF0, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3128, 15, code(nullptr), in_slot(6), "rrncf INDF0, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3129, 16, code(nullptr), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3130, 1, code(nullptr), in_slot(6), "bcf STATUS, 0, 0\ntblrdpostinc\nrlcf TABLAT, 0, 0\nmovwf 6, 0\ntblrdpostdec\nrlcf TABLAT, 0, 0\nmovwf 7, 0\n"},
      {3131, 2, code(nullptr), in_slot(6), "bcf STATUS, 0, 0\ntblrdpostinc\nrlcf TABLAT, 0, 0\nmovwf 6, 0\ntblrdpostdec\nrlcf TABLAT, 0, 0\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3132, 3, code(nullptr), in_slot(6), "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 6, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\nmovwf 7, 0\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3133, 4, code(nullptr), in_slot(6), "tblrdpostinc\nswapf TABLAT, 0, 0\nandlw 15\nmovwf 7, 0\nswapf TABLAT, 0, 0\nandlw 240\nmovwf 6, 0\ntblrdpostdec\nswapf TABLAT, 0, 0\nandlw 240\niorwf 7, 1, 0\n"},
      {3134, 5, code(nullptr), in_slot(6), "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 6, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\nmovwf 7, 0\nmovlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3135, 6, code(nullptr), in_slot(6), "tblrdpostinc\nmovf TABLAT, 0, 0\nmovwf 6, 0\ntblrdpostdec\nmovf TABLAT, 0, 0\nmovwf 7, 0\nmovlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3136, 7, code(nullptr), in_slot(6), "tblrdpreinc\nrrcf TABLAT, 0, 0\ntblrdpostdec\ntblrd\nrrcf TABLAT, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3137, 8, code(nullptr), in_slot(6), "tblrd\nmovf TABLAT, 0, 0\nmovwf 7, 0\nclrf 6, 0\n"},
      {3138, 9, code(nullptr), in_slot(6), "tblrd\nrlncf TABLAT, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3139, 10, code(nullptr), in_slot(6), "tblrd\nrlncf TABLAT, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3140, 11, code(nullptr), in_slot(6), "tblrd\nswapf TABLAT, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3141, 12, code(nullptr), in_slot(6), "tblrd\nswapf TABLAT, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3142, 13, code(nullptr), in_slot(6), "tblrd\nswapf TABLAT, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3143, 14, code(nullptr), in_slot(6), "tblrd\nrrncf TABLAT, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3144, 15, code(nullptr), in_slot(6), "tblrd\nrrncf TABLAT, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3145, 16, code(nullptr), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3146, 1, at(PRODLsym, 0), in_slot(6), "bcf STATUS, 0, 0\nrlcf PRODL, 0, 0\nmovwf 6, 0\nrlcf PRODL + 1, 0, 0\nmovwf 7, 0\n"},
      {3147, 2, at(PRODLsym, 0), in_slot(6), "bcf STATUS, 0, 0\nrlcf PRODL, 0, 0\nmovwf 6, 0\nrlcf PRODL + 1, 0, 0\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3148, 3, at(PRODLsym, 0), in_slot(6), "movf PRODL, 0, 0\nmovwf 6, 0\nmovf PRODL + 1, 0, 0\nmovwf 7, 0\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3149, 4, at(PRODLsym, 0), in_slot(6), "swapf PRODL + 1, 0, 0\nandlw 240\nmovwf 7, 0\nswapf PRODL, 0, 0\nandlw 15\niorwf 7, 1, 0\nswapf PRODL, 0, 0\nandlw 240\nmovwf 6, 0\n"},
      {3150, 5, at(PRODLsym, 0), in_slot(6), "movf PRODL, 0, 0\nmovwf 6, 0\nmovf PRODL + 1, 0, 0\nmovwf 7, 0\nmovlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3151, 6, at(PRODLsym, 0), in_slot(6), "movf PRODL, 0, 0\nmovwf 6, 0\nmovf PRODL + 1, 0, 0\nmovwf 7, 0\nmovlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3152, 7, at(PRODLsym, 0), in_slot(6), "rrcf PRODL + 1, 0, 0\nrrcf PRODL, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3153, 8, at(PRODLsym, 0), in_slot(6), "movf PRODL, 0, 0\nmovwf 7, 0\nclrf 6, 0\n"},
      {3154, 9, at(PRODLsym, 0), in_slot(6), "rlncf PRODL, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3155, 10, at(PRODLsym, 0), in_slot(6), "rlncf PRODL, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3156, 11, at(PRODLsym, 0), in_slot(6), "swapf PRODL, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3157, 12, at(PRODLsym, 0), in_slot(6), "swapf PRODL, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3158, 13, at(PRODLsym, 0), in_slot(6), "swapf PRODL, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3159, 14, at(PRODLsym, 0), in_slot(6), "rrncf PRODL, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3160, 15, at(PRODLsym, 0), in_slot(6), "rrncf PRODL, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3161, 16, at(PRODLsym, 0), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3162, 1, at(a, 0), in_slot(6), "bcf STATUS, 0, 0\nrlcf a, 0, 0\nmovwf 6, 0\nrlcf a + 1, 0, 0\nmovwf 7, 0\n"},
      {3163, 2, at(a, 0), in_slot(6), "bcf STATUS, 0, 0\nrlcf a, 0, 0\nmovwf 6, 0\nrlcf a + 1, 0, 0\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3164, 3, at(a, 0), in_slot(6), "movf a, 0, 0\nmovwf 6, 0\nmovf a + 1, 0, 0\nmovwf 7, 0\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3165, 4, at(a, 0), in_slot(6), "swapf a + 1, 0, 0\nandlw 240\nmovwf 7, 0\nswapf a, 0, 0\nandlw 15\niorwf 7, 1, 0\nswapf a, 0, 0\nandlw 240\nmovwf 6, 0\n"},
      {3166, 5, at(a, 0), in_slot(6), "movf a, 0, 0\nmovwf 6, 0\nmovf a + 1, 0, 0\nmovwf 7, 0\nmovlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3167, 6, at(a, 0), in_slot(6), "movf a, 0, 0\nmovwf 6, 0\nmovf a + 1, 0, 0\nmovwf 7, 0\nmovlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3168, 7, at(a, 0), in_slot(6), "rrcf a + 1, 0, 0\nrrcf a, 0, 0\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3169, 8, at(a, 0), in_slot(6), "movf a, 0, 0\nmovwf 7, 0\nclrf 6, 0\n"},
      {3170, 9, at(a, 0), in_slot(6), "rlncf a, 0, 0\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3171, 10, at(a, 0), in_slot(6), "rlncf a, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3172, 11, at(a, 0), in_slot(6), "swapf a, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3173, 12, at(a, 0), in_slot(6), "swapf a, 0, 0\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3174, 13, at(a, 0), in_slot(6), "swapf a, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3175, 14, at(a, 0), in_slot(6), "rrncf a, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3176, 15, at(a, 0), in_slot(6), "rrncf a, 0, 0\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3177, 16, at(a, 0), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3178, 1, at(v, 0), in_slot(6), "movlb high( v )\nbcf STATUS, 0, 0\nrlcf v, 0, 1\nmovwf 6, 0\nrlcf v + 1, 0, 1\nmovwf 7, 0\n"},
      {3179, 2, at(v, 0), in_slot(6), "movlb high( v )\nbcf STATUS, 0, 0\nrlcf v, 0, 1\nmovwf 6, 0\nrlcf v + 1, 0, 1\nmovwf 7, 0\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n"},
      {3180, 3, at(v, 0), in_slot(6), "movlb high( v )\nmovf v, 0, 1\nmovwf 6, 0\nmovf v + 1, 0, 1\nmovwf 7, 0\nmovlw 3\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3181, 4, at(v, 0), in_slot(6), "movlb high( v )\nswapf v + 1, 0, 1\nandlw 240\nmovwf 7, 0\nswapf v, 0, 1\nandlw 15\niorwf 7, 1, 0\nswapf v, 0, 1\nandlw 240\nmovwf 6, 0\n"},
      {3182, 5, at(v, 0), in_slot(6), "movlb high( v )\nmovf v, 0, 1\nmovwf 6, 0\nmovf v + 1, 0, 1\nmovwf 7, 0\nmovlw 5\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3183, 6, at(v, 0), in_slot(6), "movlb high( v )\nmovf v, 0, 1\nmovwf 6, 0\nmovf v + 1, 0, 1\nmovwf 7, 0\nmovlw 6\nbcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3184, 7, at(v, 0), in_slot(6), "movlb high( v )\nrrcf v + 1, 0, 1\nrrcf v, 0, 1\nmovwf 7, 0\nclrf 6, 0\nOC_BNC 2\nbsf 6, 7, 0\n"},
      {3185, 8, at(v, 0), in_slot(6), "movlb high( v )\nmovf v, 0, 1\nmovwf 7, 0\nclrf 6, 0\n"},
      {3186, 9, at(v, 0), in_slot(6), "movlb high( v )\nrlncf v, 0, 1\nandlw 254\nmovwf 7, 0\nclrf 6, 0\n"},
      {3187, 10, at(v, 0), in_slot(6), "movlb high( v )\nrlncf v, 0, 1\nrlncf WREG, 0, 0\nandlw 252\nmovwf 7, 0\nclrf 6, 0\n"},
      {3188, 11, at(v, 0), in_slot(6), "movlb high( v )\nswapf v, 0, 1\nrrncf WREG, 0, 0\nandlw 248\nmovwf 7, 0\nclrf 6, 0\n"},
      {3189, 12, at(v, 0), in_slot(6), "movlb high( v )\nswapf v, 0, 1\nandlw 240\nmovwf 7, 0\nclrf 6, 0\n"},
      {3190, 13, at(v, 0), in_slot(6), "movlb high( v )\nswapf v, 0, 1\nrlcf WREG, 0, 0\nandlw 224\nmovwf 7, 0\nclrf 6, 0\n"},
      {3191, 14, at(v, 0), in_slot(6), "movlb high( v )\nrrncf v, 0, 1\nrrncf WREG, 0, 0\nandlw 192\nmovwf 7, 0\nclrf 6, 0\n"},
      {3192, 15, at(v, 0), in_slot(6), "movlb high( v )\nrrncf v, 0, 1\nandlw 128\nmovwf 7, 0\nclrf 6, 0\n"},
      {3193, 16, at(v, 0), in_slot(6), "clrf 6, 0\nclrf 7, 0\n"},
      {3196, 1, in_slot(2), at(a, 4), "bcf STATUS, 0, 0\nrlcf 2, 0, 0\nmovwf a + 4, 0\nrlcf 3, 0, 0\nmovwf a + 5, 0\n"},
      {3197, 2, in_slot(2), at(a, 4), "bcf STATUS, 0, 0\nrlcf 2, 0, 0\nmovwf a + 4, 0\nrlcf 3, 0, 0\nmovwf a + 5, 0\nbcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\n"},
      {3198, 3, in_slot(2), at(a, 4), "movsf 2\nword2 a + 4\nmovsf 3\nword2 a + 5\nmovlw 3\nbcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3199, 4, in_slot(2), at(a, 4), "swapf 3, 0, 0\nandlw 240\nmovwf a + 5, 0\nswapf 2, 0, 0\nandlw 15\niorwf a + 5, 1, 0\nswapf 2, 0, 0\nandlw 240\nmovwf a + 4, 0\n"},
      {3200, 5, in_slot(2), at(a, 4), "movsf 2\nword2 a + 4\nmovsf 3\nword2 a + 5\nmovlw 5\nbcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3201, 6, in_slot(2), at(a, 4), "movsf 2\nword2 a + 4\nmovsf 3\nword2 a + 5\nmovlw 6\nbcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3202, 7, in_slot(2), at(a, 4), "rrcf 3, 0, 0\nrrcf 2, 0, 0\nmovwf a + 5, 0\nclrf a + 4, 0\nOC_BNC 2\nbsf a + 4, 7, 0\n"},
      {3203, 8, in_slot(2), at(a, 4), "movsf 2\nword2 a + 5\nclrf a + 4, 0\n"},
      {3204, 9, in_slot(2), at(a, 4), "rlncf 2, 0, 0\nandlw 254\nmovwf a + 5, 0\nclrf a + 4, 0\n"},
      {3205, 10, in_slot(2), at(a, 4), "rlncf 2, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf a + 5, 0\nclrf a + 4, 0\n"},
      {3206, 11, in_slot(2), at(a, 4), "swapf 2, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf a + 5, 0\nclrf a + 4, 0\n"},
      {3207, 12, in_slot(2), at(a, 4), "swapf 2, 0, 0\nandlw 240\nmovwf a + 5, 0\nclrf a + 4, 0\n"},
      {3208, 13, in_slot(2), at(a, 4), "swapf 2, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf a + 5, 0\nclrf a + 4, 0\n"},
      {3209, 14, in_slot(2), at(a, 4), "rrncf 2, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf a + 5, 0\nclrf a + 4, 0\n"},
      {3210, 15, in_slot(2), at(a, 4), "rrncf 2, 0, 0\nandlw 128\nmovwf a + 5, 0\nclrf a + 4, 0\n"},
      {3211, 16, in_slot(2), at(a, 4), "clrf a + 4, 0\nclrf a + 5, 0\n"},
      {3214, 1, in_slot(2), at(v, 4), "movlb high( v + 4 )\nbcf STATUS, 0, 0\nrlcf 2, 0, 0\nmovwf v + 4, 1\nrlcf 3, 0, 0\nmovwf v + 5, 1\n"},
      {3215, 2, in_slot(2), at(v, 4), "movlb high( v + 4 )\nbcf STATUS, 0, 0\nrlcf 2, 0, 0\nmovwf v + 4, 1\nrlcf 3, 0, 0\nmovwf v + 5, 1\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n"},
      {3216, 3, in_slot(2), at(v, 4), "movlb high( v + 4 )\nmovsf 2\nword2 v + 4\nmovsf 3\nword2 v + 5\nmovlw 3\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3217, 4, in_slot(2), at(v, 4), "movlb high( v + 4 )\nswapf 3, 0, 0\nandlw 240\nmovwf v + 5, 1\nswapf 2, 0, 0\nandlw 15\niorwf v + 5, 1, 1\nswapf 2, 0, 0\nandlw 240\nmovwf v + 4, 1\n"},
      {3218, 5, in_slot(2), at(v, 4), "movlb high( v + 4 )\nmovsf 2\nword2 v + 4\nmovsf 3\nword2 v + 5\nmovlw 5\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3219, 6, in_slot(2), at(v, 4), "movlb high( v + 4 )\nmovsf 2\nword2 v + 4\nmovsf 3\nword2 v + 5\nmovlw 6\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\ndecf WREG, 1, 0\nOC_BNZ -4\n"},
      {3220, 7, in_slot(2), at(v, 4), "movlb high( v + 4 )\nrrcf 3, 0, 0\nrrcf 2, 0, 0\nmovwf v + 5, 1\nclrf v + 4, 1\nOC_BNC 2\nbsf v + 4, 7, 1\n"},
      {3221, 8, in_slot(2), at(v, 4), "movlb high( v + 4 )\nmovsf 2\nword2 v + 5\nclrf v + 4, 1\n"},
      {3222, 9, in_slot(2), at(v, 4), "movlb high( v + 4 )\nrlncf 2, 0, 0\nandlw 254\nmovwf v + 5, 1\nclrf v + 4, 1\n"},
      {3223, 10, in_slot(2), at(v, 4), "movlb high( v + 4 )\nrlncf 2, 0, 0\nrlncf WREG, 0, 0\nandlw 252\nmovwf v + 5, 1\nclrf v + 4, 1\n"},
      {3224, 11, in_slot(2), at(v, 4), "movlb high( v + 4 )\nswapf 2, 0, 0\nrrncf WREG, 0, 0\nandlw 248\nmovwf v + 5, 1\nclrf v + 4, 1\n"},
      {3225, 12, in_slot(2), at(v, 4), "movlb high( v + 4 )\nswapf 2, 0, 0\nandlw 240\nmovwf v + 5, 1\nclrf v + 4, 1\n"},
      {3226, 13, in_slot(2), at(v, 4), "movlb high( v + 4 )\nswapf 2, 0, 0\nrlcf WREG, 0, 0\nandlw 224\nmovwf v + 5, 1\nclrf v + 4, 1\n"},
      {3227, 14, in_slot(2), at(v, 4), "movlb high( v + 4 )\nrrncf 2, 0, 0\nrrncf WREG, 0, 0\nandlw 192\nmovwf v + 5, 1\nclrf v + 4, 1\n"},
      {3228, 15, in_slot(2), at(v, 4), "movlb high( v + 4 )\nrrncf 2, 0, 0\nandlw 128\nmovwf v + 5, 1\nclrf v + 4, 1\n"},
      {3229, 16, in_slot(2), at(v, 4), "movlb high( v + 4 )\nclrf v + 4, 1\nclrf v + 5, 1\n"},
  };
  // The rows are turned into cases first and handed over in one call, the same route the counts in
  // W take.
  std::vector<RuleCase> cases;
  // The row's literal becomes a string of its own inside the case, with the value's marker put in
  // front by the helper. That is why no row spells out the marker line.
  for (const Row &r : rows) cases.push_back(by(r.rule, r.count, r.value, r.own, r.expected));
  // The table is still alive here, but the cases do not need it: they hold copies of the records
  // and numbers.
  check_rules(cases);
}

}  // namespace

namespace {

// A count in W: the value brought into the destination, then one shift per unit of the count.
// RAM into RAM tests the count itself and counts down to 0; the other pairings enter the loop
// at its decrement and leave it on a negative counter; with the count's Z flag known the loop
// is skipped for 0 and counted down to 0.
TEST_F(Shift16lActions, CountsInW) {
  // Loop for RAM into RAM, entered at the top, so the count must not be 0 and a test in front has
  // to skip it. OC_BNZ -4 leads back to the BCF, which is needed on every pass: the second RLCF
  // leaves the old top bit in Carry, and it would otherwise enter bit 0 on the next pass.
  const std::string loop_a = "bcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\ndecf WREG, 0, 0\nOC_BNZ -4\n";
  // The BANKSEL stands before the loop and outside it: OC_BNZ -4 still reaches the BCF, so the
  // bank is selected once. It does lengthen what a zero count must jump over, from 6 to 7.
  const std::string loop_v = "movlb high( v + 4 )\nbcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\n"
                             "decf WREG, 0, 0\nOC_BNZ -4\n";
  // One shift by 1. BCF makes a zero enter bit 0, and Carry takes the low byte's top bit into the
  // high byte, so the low byte must go first: 0x0180 gives low 0x00 with Carry set, then high
  // 0x03, which is 0x0300.
  const std::string shift_slot = "bcf STATUS, 0, 0\nrlcf 6, 1, 0\nrlcf 7, 1, 0\n";
  // The two MOVSS go from memory to memory without W, so the count in W survives the copy, and
  // they leave the status flags alone, which the Z-known form needs. Each takes two listing lines,
  // since the second instruction word is printed as word2.
  const std::string copy_slot = "movss 2\nword2 6\nmovss 3\nword2 7\n";
  // Entered at the DECF by an OC_BRANCH 4, so the counter is lowered before the first shift and
  // the loop needs no test for 0. A count of 0 becomes 0xFF, which is negative, and nothing is
  // shifted. A count of 3 becomes 2, 1 and 0 with a shift after each, and the next decrement ends
  // it.
  const std::string bnn = shift_slot + "decf WREG, 0, 0\nOC_BNN -4\n";
  // The same loop with its counter in memory at FSR1. The destination operand of DECF is 1 here so
  // that the lowered count is written back; with 0 it would go to W and the counter would not
  // move.
  const std::string bnn_indf1 = shift_slot + "decf INDF1, 1, 0\nOC_BNN -4\n";
  // Frame slot into access RAM. MOVSF, like MOVSS, passes the bytes without W and without changing
  // flags.
  const std::string movsf_a = "movsf 2\nword2 a + 4\nmovsf 3\nword2 a + 5\n";
  // MOVSF takes the full address of its target, so the copy does not depend on the selected bank.
  // The rules still print the BANKSEL ahead of it, for the shifts that follow.
  const std::string movsf_v = "movsf 2\nword2 v + 4\nmovsf 3\nword2 v + 5\n";
  // The loop body without its branch, because two rules share it: 3194 enters at the decrement and
  // closes with OC_BNN, while 3195 enters at the top and closes with OC_BNZ.
  const std::string ram_a = "bcf STATUS, 0, 0\nrlcf a + 4, 1, 0\nrlcf a + 5, 1, 0\ndecf WREG, 0, 0\n";
  // Banked form of the body, used by 3212 and 3213. Its DECF still has 0 as the last operand,
  // since WREG is reached through the access bank.
  const std::string ram_v = "bcf STATUS, 0, 0\nrlcf v + 4, 1, 1\nrlcf v + 5, 1, 1\ndecf WREG, 0, 0\n";
  // Variable to variable by MOVFF, which carries full addresses for both sides, so no BANKSEL is
  // needed before it even though v is banked. W and the flags stay as the count's code left them.
  const std::string movff_a = "movff v\nword2 a + 4\nmovff v + 1\nword2 a + 5\n";
  // The source is v and v + 1 and the target v + 4 and v + 5, so the two pairs do not overlap and
  // the order of the bytes is free of side effects.
  const std::string movff_v = "movff v\nword2 v + 4\nmovff v + 1\nword2 v + 5\n";
  // Rules without a known Z flag either test the count with XORLW 0, which sets Z and keeps W, or
  // enter at the decrement. Where the value has to pass through W, the count is put away first: in
  // PRODL when the value is popped, since that moves FSR1, and otherwise in the byte at FSR1. The
  // constant 0x1234 is loaded low byte first, 52 being 0x34 and 18 being 0x12.
  check_rules({
      by_w("banked into access", 2982, at(v, 0), at(a, 4), movff_a + "xorlw 0\nOC_BZ 6\n" + loop_a),
      by_w("banked into access, Z known", 2983, at(v, 0), at(a, 4), movff_a + "OC_BZ 6\n" + loop_a),
      by_w("banked into banked: the branch skips the BANKSEL", 2984, at(v, 0), at(v, 4),
           movff_v + "xorlw 0\nOC_BZ 7\n" + loop_v),
      by_w("banked into banked, Z known", 2985, at(v, 0), at(v, 4), movff_v + "OC_BZ 7\n" + loop_v),
      by_w("slot into slot", 3050, in_slot(2), in_slot(6), copy_slot + "OC_BRANCH 4\n" + bnn),
      by_w("slot in place", 3050, in_slot(6), in_slot(6), "OC_BRANCH 4\n" + bnn),
      by_w("stack: the count waits in PRODL", 3051, code(nullptr), in_slot(6),
           "movwf PRODL, 0\nsubfsr 1, 1\nmovf POSTDEC1, 0, 0\nmovwf 7, 0\nmovf INDF1, 0, 0\nmovwf 6, 0\n"
           "OC_BRANCH 4\n" + shift_slot + "decf PRODL, 1, 0\nOC_BNN -4\n"),
      by_w("access: the count waits at FSR1", 3052, at(a, 0), in_slot(6),
           "movwf INDF1, 0\nmovf a, 0, 0\nmovwf 6, 0\nmovf a + 1, 0, 0\nmovwf 7, 0\nOC_BRANCH 4\n" + bnn_indf1),
      by_w("banked: BANKSEL first", 3053, at(v, 0), in_slot(6),
           "movlb high( v )\nmovwf INDF1, 0\nmovf v, 0, 1\nmovwf 6, 0\nmovf v + 1, 0, 1\nmovwf 7, 0\n"
           "OC_BRANCH 4\n" + bnn_indf1),
      by_w("constant", 3054, gconst(INT_CONST, 0x1234), in_slot(6),
           "movwf INDF1, 0\nmovlw 52\nmovwf 6, 0\nmovlw 18\nmovwf 7, 0\nOC_BRANCH 4\n" + bnn_indf1),
      by_w("slot into slot, Z known", 3055, in_slot(2), in_slot(6),
           copy_slot + "OC_BZ 6\n" + shift_slot + "decf WREG, 0, 0\nOC_BNZ -4\n"),
      by_w("slot in place, Z known", 3055, in_slot(6), in_slot(6),
           "OC_BZ 6\n" + shift_slot + "decf WREG, 0, 0\nOC_BNZ -4\n"),
      by_w("slot into access", 3194, in_slot(2), at(a, 4), movsf_a + "OC_BRANCH 4\n" + ram_a + "OC_BNN -4\n"),
      by_w("slot into access, Z known", 3195, in_slot(2), at(a, 4), movsf_a + "OC_BZ 6\n" + ram_a + "OC_BNZ -4\n"),
      by_w("slot into banked: one BANKSEL", 3212, in_slot(2), at(v, 4),
           "movlb high( v + 4 )\n" + movsf_v + "OC_BRANCH 4\n" + ram_v + "OC_BNN -4\n"),
      by_w("slot into banked, Z known", 3213, in_slot(2), at(v, 4),
           "movlb high( v + 4 )\n" + movsf_v + "OC_BZ 6\n" + ram_v + "OC_BNZ -4\n"),
  });
}

}  // namespace

namespace {

// The result of the in-line 1 << count as its listing runs: one pass per unit of the count and
// one more, the set bit entering through Carry on the first.
unsigned run_one_shifted(const std::string &text, unsigned count) {
  // One entry for each line of the listing, so that an index can stand for the program counter.
  // The branch distance holds as long as the lines inside the loop are single instructions; a
  // label also takes up an entry.
  std::vector<std::string> code;
  // The search starts again just past each newline. Text after the last newline would be dropped,
  // so the listing has to end with one, as the expected text of rule 2986 does.
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    code.push_back(text.substr(at, end - at));
  // The destination bytes start with leftover bits on purpose: a listing that failed to clear
  // either of them would leave those bits in the result for small counts. W starts with the count,
  // as if its code had just run.
  unsigned w = count, lo = 0xAA, hi = 0x55;
  // Only Carry and Z are modelled, because the listing reads no other flag. Their starting values
  // do not matter, since BSF sets Carry and DECF sets Z before either is used.
  bool c = false, z = false;
  // The step limit turns a loop that does not end into a wrong result instead of a hanging test.
  // The longest run wanted, a count of 255, takes 256 passes of five instructions, well below
  // 10000.
  for (size_t pc = 0, steps = 0; pc < code.size() && steps < 10000; ++steps) {
    // The counter moves past the instruction before it is carried out, as on the chip, so a branch
    // has to allow for that one step.
    const std::string &i = code[pc++];
    // Instructions are matched by their full text, operands included, so the model works for the
    // destination a + 4 alone. ADDLW and RLCF change flags on the chip that are left out here,
    // because BSF and DECF overwrite them before they are read.
    if (i == "clrf a + 4, 0") lo = 0;
    else if (i == "clrf a + 5, 0") hi = 0;
    else if (i == "addlw 1") w = (w + 1) & 0xFF;
    else if (i == "bsf STATUS, 0, 0") c = true;
    else if (i == "bcf STATUS, 0, 0") c = false;
    else if (i == "rlcf a + 4, 1, 0") {
      // Carry enters at bit 0. On the first pass it is the set bit from BSF, which is how the 1
      // gets into the cleared bytes; on later passes it is 0.
      lo = (lo << 1) | c;
      // Must be taken before the byte is cut to eight bits. On the ninth pass, for a count of 8,
      // lo goes from 0x80 to 0x100, so Carry is set and the bit moves on to hi.
      c = lo > 0xFF;
      // Without the cut, the bit that has left the byte would stay in lo and reappear in the
      // returned value.
      lo &= 0xFF;
    } else if (i == "rlcf a + 5, 1, 0") {
      // Uses the Carry left by the low byte, so this instruction has to follow the other RLCF
      // directly, with nothing between them that changes Carry.
      hi = (hi << 1) | c;
      // For a count of 16 the bit leaves hi on the 17th pass and lands in Carry. The BCF before
      // the branch clears it; otherwise a longer count would bring it back in at bit 0.
      c = hi > 0xFF;
      // The same cut as for lo, so that a bit shifted out of the 16-bit result is gone for good.
      hi &= 0xFF;
    } else if (i == "decf WREG, 0, 0") {
      // Wraps like the eight-bit register. A count of 255 has become 0 through ADDLW 1 and goes to
      // 255 here, which gives 256 passes and a result of 0.
      w = (w - 1) & 0xFF;
      // Z is set from the lowered counter. The BCF that stands between this and the branch changes
      // Carry only, so the branch still sees this result.
      z = w == 0;
    } else if (i == "OC_BNZ -4") {
      // The index is already one past the branch, so going back four instructions from the branch
      // means taking off five. That lands on the RLCF of the low byte, behind the BSF: the 1 is
      // fed in once and not on each pass.
      if (!z) pc -= 5;
    } else if (i.rfind("OC_LABEL", 0) != 0) {
      // A label line produces no instruction and is passed over. Other unknown text is reported
      // without stopping the run, so a changed listing shows up as a failure by name and is not
      // silently skipped.
      ADD_FAILURE() << "not modelled: " << i;
    }
  }
  // The shift binds tighter than the or, so this is the high byte above the low byte. After a
  // count of 8, hi is 1 and lo is 0, which gives 0x100.
  return hi << 8 | lo;
}

// 1 shifted by a count in W: by the run-time routine into PRODH:PRODL after the count's code, or
// in line into an access-RAM destination (a rule the costs never choose): 1 for 0, 0 from 16 on.
TEST_F(Shift16lActions, OneShiftedByW) {
  // Runs a rule on the constant 1 and hands back the code it made. The caller owns that list and
  // has to free it. Both rules get the same destination record, though only the in-line one
  // mentions a + 4 in its text.
  auto run = [&](int rule) {
    // Made inside the lambda so that the two runs do not share one code list.
    attrib_t y = code(marker("y"));
    // The value is the constant kid here, so the single record belongs to the count, the other way
    // round from the constant-count cases. The 1 is a 16-bit constant in the tree and no code
    // loads it.
    return run_rule(rule, tree(N(I_SHL16, K(I_CNST16, CONST_U16, 1), N(I_NOP))), at(a, 4), {y}).ilist;
  };
  // The routine expects its argument in W, where the count's code has just left it, so nothing
  // stands between that code and the call.
  ocode_t *list = run(2987);
  // CALL takes two instruction words, and the second is printed as its own line with the same
  // symbol.
  EXPECT_EQ(listing(list), "OC_LABEL: y\ncall __pow2x16, 0\nword2 __pow2x16\n");
  // The comparison above does not end the test when it fails, so the list is freed in either case.
  free_list(list);
  // The variable is reused, which is possible only because the first list has already been freed.
  list = run(2986);
  // The text is copied out because it is needed twice, for the comparison and for the runs below,
  // after the list itself is gone.
  const std::string text = listing(list);
  free_list(list);
  // The order carries the rule. BSF follows ADDLW because ADDLW writes Carry, and DECF comes
  // before BCF so that Z is still the counter's when OC_BNZ reads it. OC_BNZ -4 lands on the first
  // RLCF. The added 1 makes a count of 0 do one pass, which gives 1.
  EXPECT_EQ(text,
            "OC_LABEL: y\nclrf a + 4, 0\nclrf a + 5, 0\naddlw 1\nbsf STATUS, 0, 0\nrlcf a + 4, 1, 0\n"
            "rlcf a + 5, 1, 0\ndecf WREG, 0, 0\nbcf STATUS, 0, 0\nOC_BNZ -4\n");
  // The counts sit at the edges: 0 for the single pass, 7 and 8 where the bit crosses from the low
  // to the high byte, 15 for the top bit, 16 and 17 just beyond it, and 255 where adding 1 wraps W
  // to 0.
  for (unsigned n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 200u, 255u}) {
    // Puts the count into the failure message, which otherwise would show only the two results.
    SCOPED_TRACE(n);
    // The comparison with 16 is needed for the expected value too: a C++ shift by 32 or more has
    // no defined result, so 200 and 255 must not reach it.
    EXPECT_EQ(run_one_shifted(text, n), n < 16 ? 1u << n : 0u);
  }
}

// The costs offer a rule only for its count (any count from 16 on for the last of a family) and
// the constant 1 only; a float constant has no bytes to load.
TEST_F(Shift16lActions, ChecksTheCount) {
  // Both are well above 16, and 255 is the largest count that the CONST_U8 node can hold.
  for (unsigned n : {100u, 255u}) {
    SCOPED_TRACE(n);
    // No marker is set on this record, so the expected text below starts directly with the rule's
    // own instructions. The source slot does not appear in it, since no bit of the value is left.
    attrib_t x = in_slot(2);
    // Rule 3097 is the last of the slot-to-slot family, the one that takes 16 and anything above
    // it.
    const attrib_t r = run_rule(3097, count_node(n), in_slot(6), {x});
    // The same two CLRF as for a count of 16.
    EXPECT_EQ(listing(r.ilist), "clrf 6, 0\nclrf 7, 0\n");
    // The list belongs to the test once the rule has returned, and it is freed on each turn of the
    // loop.
    free_list(r.ilist);
  }
  // Rule 3090 is for a count of 9, so 10 must be refused. A death test runs its statement in a
  // child process, so the abort does not end this test and there is no list to free here.
  EXPECT_DEATH(run_rule(3090, count_node(10), in_slot(6), {in_slot(2)}), kDeath);
  // The lower edge of the open-ended rule: 15 still leaves one bit of the value in the result, so
  // clearing both bytes would be wrong.
  EXPECT_DEATH(run_rule(3097, count_node(15), in_slot(6), {in_slot(2)}), kDeath);
  // Rule 2988 emits nothing, which is right for a count of 0 alone. With a count of 1 it would
  // leave the value unshifted.
  EXPECT_DEATH(run_rule(2988, count_node(1), at(a, 4), {code(nullptr)}), kDeath);
  // The routine takes only the count and returns a power of two, so it can stand for a shift of 1
  // and of no other constant. With 2 the result would be half of what is wanted.
  EXPECT_DEATH(run_rule(2987, tree(N(I_SHL16, K(I_CNST16, CONST_U16, 2), N(I_NOP))), stale(), {code(nullptr)}),
               kDeath);
  // Rule 3054 loads the two bytes of an integer constant, as the 0x1234 case shows. Here the
  // operator and the count are acceptable, and the kind of the constant is what makes the rule
  // refuse; the bits given are those of 1.0 in single precision.
  EXPECT_DEATH(run_rule(3054, tree(N(I_SHL16, N(I_NOP), N(I_NOP))), in_slot(6),
                        {gconst(FLOAT_CONST, 0x3F800000), code(nullptr)}),
               kDeath);
}

}  // namespace
