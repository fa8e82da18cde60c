// Table tests for the processor database.
#include "target/kqproc.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Expands inclusive ranges in the order given; a single row is written as {n, n}. Callers list
// their ranges in ascending order, which matters where the result is compared with rows collected
// in ascending order.
std::vector<int> numbers(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int> out;
  for (const auto &r : ranges)
    for (int n = r.first; n <= r.second; ++n) out.push_back(n);
  return out;
}

// Row numbers written out by hand, independently of getInstSet, so that the two can be checked
// against each other. The four lists together split 1 to 279: 123 + 11 + 46 + 99.
const std::vector<int> kPevrin = numbers({{1, 1}, {12, 13}, {16, 17}, {21, 27}, {35, 37}, {45, 98},
                                          {109, 116}, {121, 163}, {277, 279}});
const std::vector<int> kQuorin = numbers({{165, 175}});
const std::vector<int> kOstrel = numbers({{2, 11}, {14, 15}, {18, 20}, {28, 34}, {38, 44},
                                          {99, 108}, {117, 120}, {164, 164}, {275, 276}});
const std::vector<int> kRastel = numbers({{176, 274}});

// A number other than the three named ones falls through to the Rastel rows. The reference points
// at file-level constants, so it stays valid for the whole run.
const std::vector<int> &familyRows(int family) {
  switch (family) {
    case INSTSET_PEVRIN: return kPevrin;
    case INSTSET_QUORIN: return kQuorin;
    case INSTSET_OSTREL: return kOstrel;
    default: return kRastel;
  }
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower has undefined behaviour for negative
  // values, which a plain char may hold.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Offsets 0..T of each bank hold no GPR: recover T through isGpr on bank 0.
int thresholdOf(int n) {
  const unsigned lpb = static_cast<unsigned>(getLocationsPerBank(n));
  // Stays -1 when offset 0 is already a GPR, as in the Rastel rows, where isGpr is 1 for the
  // addresses tested. If no offset qualifies, the result is the last offset of the bank.
  int t = -1;
  for (unsigned off = 0; off < lpb; ++off) {
    if (isGpr(n, off)) break;
    t = static_cast<int>(off);
  }
  return t;
}

// Counts how many rows of a family share each value of f. The key type follows from the return
// type of f, so it works for plain columns and for pairs. The counts add up to the family's size,
// so comparing whole maps also catches a row with an unexpected value.
template <typename F>
auto histogram(int family, F f) -> std::map<decltype(f(1)), int> {
  std::map<decltype(f(1)), int> h;
  for (int n : familyRows(family)) ++h[f(n)];
  return h;
}

using Pair = std::pair<int, int>;
// Keeps the two columns together, so that a right bank count beside a wrong data size still shows
// up as a different key.
Pair banksAndData(int n) { return {getNumberOfBanks(n), getDataLocations(n)}; }

}  // namespace

TEST(KqprocTable, FamilyMembershipAndRowCounts) {
  EXPECT_EQ(NUMBER_OF_PROCESSORS, 279);
  EXPECT_EQ(kPevrin.size(), 123u);
  EXPECT_EQ(kQuorin.size(), 11u);
  EXPECT_EQ(kOstrel.size(), 46u);
  EXPECT_EQ(kRastel.size(), 99u);
  // Rejecting duplicates, then finding 279 members from 1 to 279, proves that the four lists cover
  // each row number exactly once.
  std::set<int> all;
  for (int f = 1; f <= 4; ++f)
    for (int n : familyRows(f)) {
      EXPECT_TRUE(all.insert(n).second) << n;
      EXPECT_EQ(getInstSet(n), f) << "row " << n;
    }
  EXPECT_EQ(all.size(), 279u);
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), 279);
}

// Rows are not grouped by family from end to end: the Rastel block stops at 274 and the last five
// rows go back to two older families. The equality in the loop checks both directions, inside the
// block and outside it.
TEST(KqprocTable, GetInstSetRanges) {
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n)
    EXPECT_EQ(getInstSet(n) == INSTSET_RASTEL, n >= 176 && n <= 274) << n;
  EXPECT_EQ(getInstSet(175), INSTSET_QUORIN);
  EXPECT_EQ(getInstSet(176), INSTSET_RASTEL);
  EXPECT_EQ(getInstSet(274), INSTSET_RASTEL);
  EXPECT_EQ(getInstSet(275), INSTSET_OSTREL);
  EXPECT_EQ(getInstSet(276), INSTSET_OSTREL);
  EXPECT_EQ(getInstSet(277), INSTSET_PEVRIN);
  EXPECT_EQ(getInstSet(278), INSTSET_PEVRIN);
  EXPECT_EQ(getInstSet(279), INSTSET_PEVRIN);
}

TEST(KqprocTable, FamilyFixedColumns) {
  // Columns that depend on the family alone, in the order in which the map fills them: program
  // word width, locations per page and per bank, highest program and data address. For Rastel one
  // page of 0x200000 locations spans the whole range up to 0x1fffff.
  struct Fixed { int rom, lpp, lpb, maxrom, maxram; };
  const std::map<int, Fixed> fixed = {
      {INSTSET_PEVRIN, {14, 0x800, 0x80, 0x1fff, 0x1ff}},
      {INSTSET_QUORIN, {16, 0x2000, 0x100, 0xffff, 0xfff}},
      {INSTSET_OSTREL, {12, 0x200, 0x20, 0x7ff, 0x7f}},
      {INSTSET_RASTEL, {8, 0x200000, 0x100, 0x1fffff, 0xfff}},
  };
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    // at() throws for a family number missing from the map, where operator[] would not compile on
    // a const map.
    const Fixed &f = fixed.at(getInstSet(n));
    EXPECT_EQ(getRomWidth(n), f.rom) << n;
    EXPECT_EQ(getRamWidth(n), 8) << n;
    EXPECT_EQ(getLocationsPerPage(n), f.lpp) << n;
    EXPECT_EQ(getLocationsPerBank(n), f.lpb) << n;
    EXPECT_EQ(getMaxROMAddr(n), f.maxrom) << n;
    EXPECT_EQ(getMaxRAMAddr(n), f.maxram) << n;
  }
}

// Both counts round up, so a partly filled page or bank counts as a whole one. Data size 0x50 with
// banks of 0x20 gives (0x50 + 0x1f) / 0x20 = 3, and program size 0x180 with pages of 0x200 gives
// 1. A size of 0 gives 0.
TEST(KqprocTable, PagesAndBanksRules) {
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    const int prog = getProgramLocations(n), lpp = getLocationsPerPage(n);
    const int data = getDataLocations(n), lpb = getLocationsPerBank(n);
    EXPECT_EQ(getNumberOfPages(n), (prog + lpp - 1) / lpp) << n;
    EXPECT_EQ(getNumberOfBanks(n), (data + lpb - 1) / lpb) << n;
    if (prog == 0) {
      EXPECT_EQ(getNumberOfPages(n), 0) << n;
    }
  }
}

TEST(KqprocTable, PevrinDistributions) {
  EXPECT_EQ(histogram(INSTSET_PEVRIN, getProgramLocations),
            (std::map<int, int>{{0x200, 8}, {0x400, 25}, {0x800, 37}, {0x1000, 36}, {0x1800, 2}, {0x2000, 15}}));
  EXPECT_EQ(histogram(INSTSET_PEVRIN, banksAndData),
            (std::map<Pair, int>{{{1, 0x80}, 1}, {{2, 0x100}, 65}, {{4, 0x200}, 57}}));
  // The key is the last offset before the general-purpose registers: 31 means that they start at
  // 0x20, 11 at 0x0c and 63 at 0x40.
  EXPECT_EQ(histogram(INSTSET_PEVRIN, thresholdOf), (std::map<int, int>{{31, 115}, {11, 6}, {63, 2}}));
}

TEST(KqprocTable, QuorinDistributions) {
  EXPECT_EQ(histogram(INSTSET_QUORIN, getProgramLocations),
            (std::map<int, int>{{0x800, 3}, {0x1000, 2}, {0x2000, 2}, {0x4000, 4}}));
  EXPECT_EQ(histogram(INSTSET_QUORIN, banksAndData), (std::map<Pair, int>{{{4, 0x400}, 6}, {{8, 0x800}, 5}}));
  EXPECT_EQ(histogram(INSTSET_QUORIN, thresholdOf), (std::map<int, int>{{31, 11}}));
}

TEST(KqprocTable, OstrelDistributions) {
  EXPECT_EQ(histogram(INSTSET_OSTREL, getProgramLocations),
            (std::map<int, int>{{0x100, 2}, {0x180, 1}, {0x200, 18}, {0x400, 14}, {0x800, 11}}));
  EXPECT_EQ(histogram(INSTSET_OSTREL, banksAndData),
            (std::map<Pair, int>{{{1, 0x20}, 24}, {{2, 0x40}, 7}, {{3, 0x50}, 1}, {{4, 0x80}, 13}, {{8, 0x100}, 1}}));
  // The counts differ from the bank layout above, so the threshold cannot be derived from the
  // number of banks.
  EXPECT_EQ(histogram(INSTSET_OSTREL, thresholdOf), (std::map<int, int>{{7, 27}, {6, 15}, {15, 3}, {9, 1}}));
}

TEST(KqprocTable, RastelDistributions) {
  EXPECT_EQ(histogram(INSTSET_RASTEL, getProgramLocations),
            (std::map<int, int>{{0x1000, 3}, {0x2000, 8}, {0x3000, 2}, {0x4000, 18}, {0x6000, 4},
                                {0x8000, 21}, {0xc000, 10}, {0x10000, 14}, {0x18000, 3}, {0x20000, 5},
                                {0x200000, 9}, {0, 2}}));
  // A page is as large as the biggest program memory in this family, so each row has one page
  // except the two without program memory.
  EXPECT_EQ(histogram(INSTSET_RASTEL, getNumberOfPages), (std::map<int, int>{{1, 97}, {0, 2}}));
  // Sizes that are no multiple of 0x100 show the rounding: 0xf60 and 0xf80 both need 16 banks,
  // 0x580 needs 6 and 0x280 needs 3.
  EXPECT_EQ(histogram(INSTSET_RASTEL, banksAndData),
            (std::map<Pair, int>{{{1, 0x100}, 2}, {{2, 0x200}, 9}, {{3, 0x280}, 2}, {{3, 0x300}, 20},
                                 {{6, 0x580}, 2}, {{6, 0x600}, 16}, {{8, 0x800}, 6}, {{13, 0xd00}, 10},
                                 {{15, 0xf00}, 8}, {{16, 0xf60}, 16}, {{16, 0xf80}, 8}}));
  // Names the rows behind the two unusual counts, so that swapping a size between two rows is
  // noticed although the histogram would stay the same.
  std::vector<int> big, none;
  for (int n : kRastel) {
    if (getProgramLocations(n) == 0x200000) big.push_back(n);
    if (getProgramLocations(n) == 0) none.push_back(n);
  }
  EXPECT_EQ(big, (std::vector<int>{255, 257, 260, 261, 262, 266, 267, 268, 272}));
  EXPECT_EQ(none, (std::vector<int>{180, 182}));
}

TEST(KqprocTable, ExtendedModeRows) {
  const std::vector<int> expected = numbers(
      {{189, 189}, {191, 191}, {194, 194}, {196, 198}, {200, 201}, {203, 203}, {205, 210}, {214, 214},
       {216, 216}, {219, 219}, {221, 223}, {225, 226}, {228, 228}, {230, 240}, {244, 245}, {248, 248},
       {250, 251}, {253, 259}, {263, 264}, {267, 267}, {269, 270}, {272, 273}});
  // Guards the hand-written ranges before they are used as the reference.
  ASSERT_EQ(expected.size(), 54u);
  std::vector<int> actual;
  // Goes over the rows of all four families, so a row outside Rastel that reports extended mode
  // makes the lists differ.
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    const int e = supports_extended_mode(n);
    EXPECT_TRUE(e == 0 || e == 1) << n;
    if (e) actual.push_back(n);
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(supports_extended_mode(233), 1);
  EXPECT_EQ(supports_extended_mode(179), 0);
}

TEST(KqprocTable, SingledOutRows) {
  // Complete records for rows at the edges of the block, with equal or zero sizes or otherwise
  // easy to mix up; the histograms count values but do not say which row holds them.
  struct Row { int n, prog, pages, banks, data, ext; };
  const Row rows[] = {
      {233, 0x10000, 1, 16, 0xf80, 1}, {179, 0x8000, 1, 6, 0x600, 0}, {176, 0x4000, 1, 2, 0x200, 0},
      {178, 0x4000, 1, 2, 0x200, 0},   {177, 0x8000, 1, 6, 0x600, 0}, {210, 0x10000, 1, 13, 0xd00, 1},
      {235, 0x10000, 1, 13, 0xd00, 1}, {274, 0x4000, 1, 2, 0x200, 0}, {180, 0, 0, 6, 0x600, 0},
      {182, 0, 0, 6, 0x600, 0},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(getInstSet(r.n), INSTSET_RASTEL) << r.n;
    EXPECT_EQ(getProgramLocations(r.n), r.prog) << r.n;
    EXPECT_EQ(getNumberOfPages(r.n), r.pages) << r.n;
    EXPECT_EQ(getNumberOfBanks(r.n), r.banks) << r.n;
    EXPECT_EQ(getDataLocations(r.n), r.data) << r.n;
    EXPECT_EQ(supports_extended_mode(r.n), r.ext) << r.n;
  }
  for (int n : {233, 179}) {
    EXPECT_EQ(getRomWidth(n), 8);
    EXPECT_EQ(getRamWidth(n), 8);
    EXPECT_EQ(getLocationsPerPage(n), 0x200000);
    EXPECT_EQ(getLocationsPerBank(n), 0x100);
    EXPECT_EQ(getMaxROMAddr(n), 0x1fffff);
    EXPECT_EQ(getMaxRAMAddr(n), 0xfff);
  }
}

TEST(KqprocTable, NamesAreWellFormedAndUniqueIgnoringCase) {
  std::set<std::string> seen;
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    const char *name = getDvsProcName(n);
    // Has to stop the test here, because building a std::string from a null pointer is undefined.
    ASSERT_NE(name, nullptr) << n;
    const std::string s = name;
    EXPECT_GE(s.size(), 5u) << n;
    EXPECT_LE(s.size(), 8u) << n;
    for (char c : s) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << n << " " << s;
    // Names are compared in lower case because the lookup ignores case: of two names differing
    // just in case, one could not be found by name.
    EXPECT_TRUE(seen.insert(lower(s)).second) << "duplicate name " << s;
    // The family's own name must stay free, since the lookup test below expects it to be unknown.
    EXPECT_NE(lower(s), "rastel") << n;
  }
}

// Identifiers have to fit 16 bits, as the lookups look at the low half alone. 0 and 0xffff are
// kept out because the lookup refuses both.
TEST(KqprocTable, DeviceIdentifiersAreUnique) {
  std::set<unsigned> seen;
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    const unsigned id = getDvsProcType(n);
    EXPECT_LE(id, 0xffffu) << n;
    EXPECT_NE(id, 0u) << n;
    EXPECT_NE(id, 0xffffu) << n;
    EXPECT_TRUE(seen.insert(id).second) << "duplicate id of row " << n;
  }
}

TEST(KqprocLookup, NameLookupIgnoresCase) {
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    const std::string s = getDvsProcName(n);
    // Lower case at even positions and upper case at odd ones, a spelling that a lookup trying
    // just the stored, lower and upper forms would miss.
    std::string mixed = s;
    for (size_t i = 0; i < mixed.size(); ++i)
      mixed[i] = static_cast<char>(i % 2 ? std::toupper(static_cast<unsigned char>(mixed[i]))
                                         : std::tolower(static_cast<unsigned char>(mixed[i])));
    for (const std::string &variant : {s, lower(s), upper(s), mixed}) {
      // No row has the number -7, so a lookup that returns 1 without writing its output is caught.
      int out = -7;
      EXPECT_EQ(convertDvsProcName(variant.c_str(), &out), 1) << variant;
      EXPECT_EQ(out, n) << variant;
    }
  }
}

TEST(KqprocLookup, UnknownNameLeavesOutputUntouched) {
  const std::string first = getDvsProcName(233);
  // Near misses built from a real name: a space at either end, one character too many and one too
  // few. The lookup neither trims its input nor accepts a prefix.
  for (const std::string &name :
       {std::string("Rastel"), std::string("RASTEL"), std::string("rastel"), std::string(""),
        first + " ", " " + first, first + "x", first.substr(0, first.size() - 1)}) {
    int out = 4242;
    EXPECT_EQ(convertDvsProcName(name.c_str(), &out), 0) << "'" << name << "'";
    EXPECT_EQ(out, 4242) << "'" << name << "'";
  }
}

TEST(KqprocLookup, RoundTrips) {
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    EXPECT_EQ(convertDvsProcType(getDvsProcType(n)), n);
    int out = 0;
    EXPECT_EQ(convertDvsProcName(getDvsProcName(n), &out), 1);
    EXPECT_EQ(out, n);
  }
}

// The high half of the argument is ignored, in both directions: a known identifier is accepted
// with anything above it, and 0x10000 is refused because its low half is 0.
TEST(KqprocLookup, DeviceIdSupportUsesLow16Bits) {
  EXPECT_EQ(isDvsProcTypeSupported(0), 0);
  EXPECT_EQ(isDvsProcTypeSupported(0xffff), 0);
  EXPECT_EQ(isDvsProcTypeSupported(0xffffffffu), 0);
  EXPECT_EQ(isDvsProcTypeSupported(0x10000u), 0);
  std::set<unsigned> ids;
  for (int n = 1; n <= NUMBER_OF_PROCESSORS; ++n) {
    const unsigned id = getDvsProcType(n);
    ids.insert(id);
    for (unsigned high : {0u, 0x10000u, 0xabcd0000u, 0xffff0000u}) {
      EXPECT_EQ(isDvsProcTypeSupported(high | id), 1) << n;
      EXPECT_EQ(convertDvsProcType(high | id), n) << n;
    }
  }
  // Every other 16-bit value is refused.
  int supported = 0;
  // Adds up the 0 or 1 answers over all 16-bit values. As the identifiers are unique and each is
  // accepted, a total equal to the number of rows leaves no room for another accepted value.
  for (unsigned v = 0; v <= 0xffff; ++v) supported += isDvsProcTypeSupported(v);
  EXPECT_EQ(supported, NUMBER_OF_PROCESSORS);
}

// 0xf80 splits into bank 0xf80 >> 8 = 15 and offset 0x80. The GPR test is 1 even for addresses
// outside data memory, so it does not check a range.
TEST(KqprocAddress, RastelBankOfF80) {
  for (int n : kRastel) {
    EXPECT_EQ(getDataBankNumber(n, 0xf80), 15) << n;
    EXPECT_EQ(getDataBankOffset(n, 0xf80), 0x80u) << n;
    EXPECT_EQ(isGpr(n, 0xf80), 1u) << n;
    for (unsigned a : {0u, 1u, 0x1fu, 0xffu, 0x100u, 0xfffu, 0xffffffffu}) EXPECT_EQ(isGpr(n, a), 1u) << n;
  }
}

TEST(KqprocAddress, FamilyRulesSplitAddresses) {
  // Shift and mask both follow from the bank size: 0x80 locations give a shift of 7 and a mask of
  // 0x7f. With these, address 0x1a5 lies in bank 3 at offset 0x25, which is above the common
  // threshold of 31 and so counts as a GPR.
  struct Rule { int family; unsigned shift, mask; };
  for (const Rule &r : {Rule{INSTSET_PEVRIN, 7, 0x7f}, Rule{INSTSET_QUORIN, 8, 0xff},
                        Rule{INSTSET_OSTREL, 5, 0x1f}, Rule{INSTSET_RASTEL, 8, 0xff}}) {
    for (int n : familyRows(r.family)) {
      // Measured in bank 0 and then applied to addresses in other banks, which checks that the
      // layout repeats from bank to bank.
      const int t = thresholdOf(n);
      for (unsigned a : {0u, 0x1fu, 0x20u, 0x7fu, 0x80u, 0x1a5u, 0xf80u, 0x12345u, 0xffffffffu}) {
        EXPECT_EQ(getDataBankNumber(n, a), static_cast<uint16_t>(a >> r.shift)) << n << " " << a;
        EXPECT_EQ(getDataBankOffset(n, a), a & r.mask) << n << " " << a;
        if (r.family != INSTSET_RASTEL) {
          EXPECT_EQ(isGpr(n, a), static_cast<int>(a & r.mask) > t ? 1u : 0u) << n << " " << a;
        }
      }
    }
  }
  // The bank number is truncated to 16 bits.
  EXPECT_EQ(getDataBankNumber(kOstrel.front(), 0xffffffffu), 0xffff);
  // 0x01234500 >> 8 is 0x12345, of which the low 16 bits remain.
  EXPECT_EQ(getDataBankNumber(kRastel.front(), 0x01234500u), 0x2345);
}

TEST(KqprocDeathTest, UnknownProcessorNumber) {
  // In this style the child process starts the test program afresh and runs up to the death
  // statement, instead of going on from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 0, -1 and 280 sit just outside the valid rows 1 to 279. The empty pattern accepts any message,
  // so just the death itself is checked.
  EXPECT_DEATH(getInstSet(0), "");
  EXPECT_DEATH(getInstSet(-1), "");
  EXPECT_DEATH(getInstSet(280), "");
  EXPECT_DEATH(getDvsProcName(0), "");
  EXPECT_DEATH(getDvsProcType(NUMBER_OF_PROCESSORS + 1), "");
  EXPECT_DEATH(supports_extended_mode(-279), "");
  EXPECT_DEATH(getDataBankNumber(0, 0xf80), "");
  EXPECT_DEATH(isGpr(1000, 0), "");
}

// convertDvsProcType does not report an unknown identifier, it ends the program, so a caller has
// to ask isDvsProcTypeSupported first. In the last case the set bits lie in the ignored high half
// and the low half is 0.
TEST(KqprocDeathTest, UnknownDeviceIdentifier) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(convertDvsProcType(0), "");
  EXPECT_DEATH(convertDvsProcType(0xffff), "");
  EXPECT_DEATH(convertDvsProcType(0xffff0000u), "");
}
