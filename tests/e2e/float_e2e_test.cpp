// Floating-point statements listed by -s with the optimizer off: the routine calls with their
// operands on the software stack, and the stack pointer back where it was after each statement.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSource =
    "float a, b, c;\n"
    "float rom k = 2.5;\n"
    "int n;\n"
    "void f(float *fp, float x)\n"
    "{\n"
    "  if (a) n = 1;\n"       // 6
    "  x += a;\n"             // 7
    "  (*fp)++;\n"            // 8
    "  if (a < b) n = 2;\n"   // 9
    "  a /= k;\n"             // 10
    "  --c;\n"                // 11
    "  n = (int)(a - 1.0);\n"  // 12
    "  c = n;\n"               // 13
    "}\n";

std::string pushes(const std::string &v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += "movff " + v + (i ? " + " + std::to_string(i) : "") + "\nword2 POSTINC1\n";
  return s;
}

// Bytes a statement leaves on the software stack: one per push, minus one per pop, plus what a
// routine leaves (a float result in place of two operands, or nothing for a comparison).
int stack_change(const std::string &code) {
  static const std::map<std::string, int> routine = {{"__addFP", -4}, {"__subFP", -4}, {"__mulFP", -4},
                                                      {"__divFP", -4}, {"__ltFP", -8},  {"__eqFP", -8},
                                                      {"__castFP16", -2}, {"__cast16sFP", 2}};
  std::istringstream in(code);
  std::string line;
  int bytes = 0;
  while (std::getline(in, line)) {
    if (line == "word2 POSTINC1" || line == "movwf POSTINC1, 0" || line == "clrf POSTINC1, 0" ||
        line == "setf POSTINC1, 0")
      ++bytes;
    if (line.rfind("movff POSTDEC1", 0) == 0 || line.rfind("movf POSTDEC1", 0) == 0) --bytes;
    if (line.rfind("call ", 0) == 0) {
      const std::string name = line.substr(5, line.find(',') - 5);
      EXPECT_TRUE(routine.count(name)) << name;
      bytes += routine.count(name) ? routine.at(name) : 0;
    }
  }
  return bytes;
}

TEST(FloatE2E, ListedPerStatement) {
  const run_result r = list_unoptimized(kSource);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> at = listing_by_line(r.out);
  const std::string zero = "movlw 0\nmovwf POSTINC1, 0\n";
  const std::string one = zero + zero + "movlw 128\nmovwf POSTINC1, 0\nmovlw 63\nmovwf POSTINC1, 0\n";
  // A float as a condition: compared with 0.0, the answer turned into Z.
  EXPECT_EQ(at[6].substr(0, at[6].find("bz")),
            pushes("a") + zero + zero + zero + zero + "call __eqFP, 0\nword2 __eqFP\nxorlw 1\n");
  // A parameter updated in its frame slots, popped through W from the high byte down.
  EXPECT_EQ(at[7], pushes("a") +
                       "movsf 0\nword2 POSTINC1\nmovsf 1\nword2 POSTINC1\nmovsf 2\nword2 POSTINC1\nmovsf 3\n"
                       "word2 POSTINC1\ncall __addFP, 0\nword2 __addFP\nmovf POSTDEC1, 1, 0\n"
                       "movf POSTDEC1, 0, 0\nmovwf 3, 0\nmovf POSTDEC1, 0, 0\nmovwf 2, 0\nmovf POSTDEC1, 0, 0\n"
                       "movwf 1, 0\nmovf INDF1, 0, 0\nmovwf 0, 0\n");
  // Through a pointer: 1.0 first, the variable on top, written back through FSR0.
  EXPECT_EQ(at[8], "movsf 4\nword2 FSR0L\nmovsf 5\nword2 FSR0L + 1\n" + one +
                       "movff POSTINC0\nword2 POSTINC1\nmovff POSTINC0\nword2 POSTINC1\nmovff POSTINC0\n"
                       "word2 POSTINC1\nmovff INDF0\nword2 POSTINC1\ncall __addFP, 0\nword2 __addFP\n"
                       "movf POSTDEC1, 1, 0\nmovff POSTDEC1\nword2 POSTDEC0\nmovff POSTDEC1\nword2 POSTDEC0\n"
                       "movff POSTDEC1\nword2 POSTDEC0\nmovff INDF1\nword2 INDF0\n");
  // A comparison: the right operand pushed first, the truth value in W.
  EXPECT_EQ(at[9].substr(0, at[9].find("iorlw")), pushes("b") + pushes("a") + "call __ltFP, 0\nword2 __ltFP\n");
  // Conversions: one routine each way, the result taken off the stack into its variable.
  EXPECT_NE(at[12].find("call __subFP, 0\nword2 __subFP\ncall __castFP16, 0\nword2 __castFP16\n"
                        "movf POSTDEC1, 1, 0\nmovff POSTDEC1\nword2 n + 1\nmovff INDF1\nword2 n\n"),
            std::string::npos)
      << at[12];
  EXPECT_EQ(at[13].substr(0, at[13].find("call")), "movff n\nword2 POSTINC1\nmovff n + 1\nword2 POSTINC1\n");
  EXPECT_NE(at[13].find("call __cast16sFP"), std::string::npos) << at[13];
  for (int line = 6; line <= 13; ++line) EXPECT_EQ(stack_change(at[line]), 0) << "line " << line << "\n" << at[line];
}

}  // namespace
