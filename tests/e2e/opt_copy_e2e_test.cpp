// Copy propagation, redundant stores and procedural abstraction seen in -s listings, each
// turned off by its own switch.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Program words of a listing: its instruction lines (a two-word instruction lists two).
size_t words(const std::string &listing) {
  std::istringstream in(listing);
  size_t n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("): ") != std::string::npos && line.find("OC_") == std::string::npos) ++n;
  return n;
}

const char *const kCopies =
    "#pragma udata access acc\n"
    "near unsigned char n;\n"
    "#pragma udata\n"
    "unsigned char a, b, c, r;\n"
    "volatile unsigned char v;\n"
    "void main(void)\n"
    "{\n"
    "  b = a;\n"
    "  c = b;\n"       // 9: reads a
    "  a = 5;\n"
    "  a = 5;\n"       // 11: goes
    "  v = 5;\n"
    "  v = 5;\n"       // 13: stays
    "}\n";

TEST(OptCopyE2E, CopiesAndRepeatedStoresEachWithTheirSwitch) {
  struct Case {
    std::vector<std::string> options;
    size_t movff_from_a, stores_of_a, stores_of_v;
  };
  const Case cases[] = {
      {{}, 2, 1, 2},
      {{"-Op-"}, 1, 1, 2},
      {{"-Or-"}, 2, 2, 2},
      {{"-Op-", "-Or-"}, 1, 2, 2},
  };
  for (const Case &k : cases) {
    // Dead code removal off: it drops the first of two stores of a on its own.
    std::vector<std::string> options = k.options;
    options.push_back("-Od-");
    const run_result r = list_with(kCopies, options);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string opts;
    for (const std::string &o : k.options) opts += o + " ";
    EXPECT_EQ(count_of(r.out, "movff a "), k.movff_from_a) << opts << r.out;
    EXPECT_EQ(count_of(r.out, "movwf a,"), k.stores_of_a) << opts << r.out;
    EXPECT_EQ(count_of(r.out, "movwf v,"), k.stores_of_v) << opts << r.out;
  }
}

// A read of a copy of an access-RAM byte reads that byte in the access bank; the bank selection
// before it then serves nothing (dead code removal takes it).
TEST(OptCopyE2E, ReadMovesToAnAccessSource) {
  const char *source =
      "#pragma udata access acc\n"
      "near unsigned char n;\n"
      "#pragma udata\n"
      "unsigned char b, r;\n"
      "void main(void) { b = n; r = b + 1; }\n";
  const run_result on = list_with(source, {}), off = list_with(source, {"-Op-"});
  ASSERT_EQ(on.status, 0) << on.err;
  EXPECT_EQ(count_of(on.out, "incf n, 0, 0"), 1u) << on.out;
  EXPECT_EQ(count_of(off.out, "incf b, 0, 1"), 1u) << off.out;
}

const char *const kRepeated =
    "unsigned char a, b, c, d, r1, r2, r3, r4;\n"
    "static void t1(void) { r1 = 1; a = 1; b = 2; c = 3; d = 4; }\n"
    "static void t2(void) { r2 = 2; a = 1; b = 2; c = 3; d = 4; }\n"
    "static void m1(void) { a = 10; b = 11; c = 12; d = 13; r3 = d; }\n"
    "static void m2(void) { a = 10; b = 11; c = 12; d = 13; r4 = d + 1; }\n"
    "void main(void) { t1(); t2(); m1(); m2(); }\n";

// Equal tails end in a branch into a procedure, a shared run in its call; -pa 0 and -Opa- keep
// every function whole, and the abstracted program is the smallest.
TEST(OptCopyE2E, RepeatedCodeMovesIntoProcedures) {
  const run_result on = list_with(kRepeated, {}), none = list_with(kRepeated, {"-pa", "0"}),
                   off = list_with(kRepeated, {"-Opa-"}), plain = list_with(kRepeated, {"-O-"});
  for (const run_result *r : {&on, &none, &off, &plain}) ASSERT_EQ(r->status, 0) << r->err;
  EXPECT_EQ(count_of(on.out, "OC_BFUNCT: __pa_"), 2u) << on.out;
  EXPECT_EQ(count_of(on.out, "rcall __pa_"), 2u) << on.out;
  EXPECT_EQ(count_of(on.out, "bra "), 2u) << on.out;
  for (const run_result *r : {&none, &off}) EXPECT_EQ(count_of(r->out, "__pa_"), 0u) << r->out;
  EXPECT_LT(words(on.out), words(none.out));
  EXPECT_LT(words(none.out), words(plain.out));
  EXPECT_EQ(words(none.out), words(off.out));
}

TEST(OptCopyE2E, AbstractionDump) {
  for (const char *option : {"--topa", "-topa"}) {
    const run_result r = list_with(kRepeated, {option});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *part : {"BEFORE PROCEDURAL ABSTRACTION", "AFTER PROCEDURAL ABSTRACTION", "Matching instructions (Blocks #",
                             "********** MATCH 1"})
      EXPECT_NE(r.out.find(part), std::string::npos) << option << " " << part;
  }
  EXPECT_EQ(list_with(kRepeated, {}).out.find("PROCEDURAL ABSTRACTION"), std::string::npos);
}

}  // namespace
