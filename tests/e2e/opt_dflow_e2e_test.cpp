// Dead code removal seen in -s listings: what goes, what must stay, and its switch -Od-.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {


// A simulator fixture; VRC_FIXTURES_DIR names tests/fixtures, which need not exist.
std::string fixture(const std::string &name) {
  const std::string tests = std::string(VRC_FIXTURES_DIR).substr(0, std::string(VRC_FIXTURES_DIR).rfind('/'));
  std::ifstream in(tests + "/sim/fixtures/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The listed instructions in program order, blanks trimmed; begin and end records left out.
std::vector<std::string> instructions(const std::string &out) {
  std::vector<std::string> all;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t column = line.find("): ");
    if (column == std::string::npos) continue;
    std::string item = line.substr(column + 3);
    item.erase(item.find_last_not_of(' ') + 1);
    if (item.rfind("OC_", 0) != 0) all.push_back(item);
  }
  return all;
}

const char *const kStores =
    "unsigned char g, h;\n"
    "volatile unsigned char v;\n"
    "void ext(void);\n"
    "void f(void) {\n"
    "  g = 1;\n"    // 5: overwritten before anything reads it
    "  g = h;\n"
    "  v = 1;\n"    // 7: volatile
    "  v = h;\n"
    "  h = 2;\n"    // 9: the call may read it
    "  ext();\n"
    "  h = 3;\n"
    "  g = 0;\n"    // 12: overwritten
    "  g = v;\n"    // 13: a volatile read whose result is overwritten
    "  g = 4;\n"
    "}\n";

TEST(DeadCodeE2E, OverwrittenStoresGoUnlessVolatileOrBeforeACall) {
  // Bank and W tracking and redundant stores off: a MOVLB or MOVLW they drop keeps an earlier
  // one alive across lines.
  const run_result on = list_with(kStores, {"-On-", "-Ow-", "-Or-"});
  const run_result off = list_with(kStores, {"-Od-", "-On-", "-Ow-", "-Or-"});
  ASSERT_EQ(on.status, 0) << on.err;
  ASSERT_EQ(off.status, 0) << off.err;
  const std::vector<std::string> at = listing_by_line(on.out), kept = listing_by_line(off.out);
  const std::string g1 = "movlb high( g )\nmovlw 1\nmovwf g, 1\n";
  EXPECT_EQ(kept[5], g1);
  EXPECT_EQ(at[5], "");
  EXPECT_EQ(kept[12], "movlb high( g )\nclrf g, 1\n");
  EXPECT_EQ(at[12], "");
  for (int line : {7, 9, 13}) EXPECT_EQ(at[line], kept[line]) << "line " << line;
  EXPECT_EQ(at[7], "movlb high( v )\nmovlw 1\nmovwf v, 1\n");
  EXPECT_EQ(at[9], "movlb high( h )\nmovlw 2\nmovwf h, 1\n");
  EXPECT_EQ(at[13], "movff v\nword2 g\n");
}

// Whatever the code generator leaves in a temporary is read afterwards.
TEST(DeadCodeE2E, NoStoreIntoATemporarySurvivesUnread) {
  for (const char *name : {"opt_dead_temps.c", "opt_dead_stores.c"}) {
    const run_result r = list_with(fixture(name), {});
    ASSERT_EQ(r.status, 0) << name << r.err;
    const std::vector<std::string> code = instructions(r.out);
    int stores = 0;
    for (size_t i = 0; i < code.size(); ++i) {
      std::string target;
      for (const char *store : {"movwf ", "clrf ", "setf "})
        if (code[i].rfind(std::string(store) + "__tmp", 0) == 0) target = code[i].substr(std::strlen(store));
      if (i > 0 && code[i - 1].rfind("movff ", 0) == 0 && code[i].rfind("word2 __tmp", 0) == 0)
        target = code[i].substr(6);
      if (target.empty()) continue;
      target = target.substr(0, target.find(','));
      ++stores;
      bool read = false;
      for (size_t j = i + 1; j < code.size() && !read; ++j) {
        const size_t at = code[j].find(' ');
        const std::string op = code[j].substr(0, at), rest = code[j].substr(at + 1);
        const bool names = rest == target || rest.rfind(target + ",", 0) == 0;
        read = names && op != "movwf" && op != "clrf" && op != "setf" && op != "word2";
      }
      EXPECT_TRUE(read) << name << ": " << code[i];
    }
    if (std::string(name) == "opt_dead_temps.c") { EXPECT_GT(stores, 10); }
  }
}

// Program words: each listed instruction word (a second word counts) is one.
TEST(DeadCodeE2E, DefaultCodeIsSmallerThanWithoutIt) {
  const std::string source = fixture("opt_dead_stores.c");
  std::vector<size_t> words;
  for (const std::vector<std::string> &options : std::vector<std::vector<std::string>>{{}, {"-Od-"}, {"-O-"}}) {
    const run_result r = list_with(source, options);
    ASSERT_EQ(r.status, 0) << r.err;
    words.push_back(instructions(r.out).size());
  }
  EXPECT_LT(words[0], words[1]);
  EXPECT_LT(words[0], words[2]);
}

}  // namespace
