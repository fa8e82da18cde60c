// 24- and 32-bit comparisons: for every rule that calls a test routine, which routine, with which
// operand as x, signed or not, at which width, and the order the operand lists are joined in; the
// in-line equality sequences and the zero tests as listings; a few trees reduced whole.
//
// Operand records by nonterminal, kid 0 / kid 1: access RAM a+1 / b+1, banked x+2 / y+2, frame
// slots 5 / 9, the 32-bit temporary c, FSR0 and TBLPTR by their markers only, the integer constant
// 0x81F2A3B4 and the general constant 0x01FF0200. Operand code is the marker "kid0" or "kid1".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "action_util.h"
#include "codegen/genvzk-24.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "selector/brg.h"
#include "selector/reducer.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

// Checks the code that comparison rules emit by rendering it as text and comparing strings. A
// table row gives a rule number; the rule's own text yields its operand kinds, from which one path
// builds operand records and runs the rule, while the other builds locations and calls the named
// routine directly. The two paths must agree on symbol, offset and bank for a kind, or a row fails
// for no fault of the rule. Because both sides of a row share the routine, the tables pin the
// choice and arguments of the call, and the literal listings in the later tests pin the
// instructions themselves.
enum Routine { CMP, K1, K2, EQ, EQG };

// x: the kid passed first (for K1 and EQG the location, for K2 the constant); first1: kid 1's
// list is joined first.
struct Row {
  int rule;
  Routine routine;
  // An index into the two kids, so the other operand is 1 - x. In {2062, K2, 1, 0, 3, 1} the
  // constant is kid 1 and the location handed to the routine is kid 0.
  int x;
  // Read for CMP, K1 and K2. The equality routines take no sign argument, so the EQ and EQG rows
  // hold 0 here.
  int is_signed;
  // Width in bytes: 3 for the 24-bit rules, 4 for the 32-bit ones.
  int n;
  int first1;
};

// Rows with x = 1 subtract kid 0 from kid 1, so a clear carry there means kid 0 is the greater. In
// the K1 and K2 rows the constant's list is joined first, whichever kid it is; a new constant row
// that breaks this pattern deserves a second look.
const std::vector<Row> kOrdered = {
      {1979, CMP, 0, 0, 3, 0}, {1980, CMP, 0, 0, 3, 0}, {1981, CMP, 0, 0, 3, 0}, {1982, CMP, 0, 0, 3, 0},
      {1983, CMP, 0, 0, 3, 1}, {1984, CMP, 0, 0, 3, 0}, {1985, CMP, 0, 0, 3, 1}, {1986, CMP, 0, 0, 3, 0},
      {1987, CMP, 0, 0, 3, 1}, {1988, CMP, 0, 0, 3, 0}, {1989, CMP, 0, 0, 3, 1}, {1990, CMP, 0, 0, 3, 0},
      {1999, CMP, 0, 0, 3, 0}, {2000, CMP, 0, 0, 3, 0}, {2001, CMP, 0, 0, 3, 0}, {2002, CMP, 0, 0, 3, 0},
      {2003, CMP, 0, 0, 3, 0}, {2006, CMP, 0, 0, 3, 0}, {2007, CMP, 0, 0, 3, 1}, {2008, CMP, 0, 0, 3, 0},
      {2009, CMP, 0, 0, 3, 1}, {1991, K1, 0, 0, 3, 1}, {1992, K1, 0, 0, 3, 1}, {1993, K1, 0, 0, 3, 1},
      {1994, K1, 0, 0, 3, 1}, {1995, K2, 0, 0, 3, 0}, {1996, K2, 0, 0, 3, 0}, {1997, K2, 0, 0, 3, 0},
      {1998, K2, 0, 0, 3, 0}, {2016, CMP, 0, 1, 3, 0}, {2017, CMP, 0, 1, 3, 0}, {2018, CMP, 0, 1, 3, 0},
      {2019, CMP, 0, 1, 3, 0}, {2020, CMP, 0, 1, 3, 1}, {2021, CMP, 0, 1, 3, 1}, {2028, CMP, 0, 1, 3, 0},
      {2033, CMP, 0, 1, 3, 0}, {2034, CMP, 0, 1, 3, 1}, {2035, CMP, 0, 1, 3, 0}, {2036, CMP, 0, 1, 3, 0},
      {2037, CMP, 0, 1, 3, 0}, {2038, CMP, 0, 1, 3, 0}, {2022, K1, 0, 1, 3, 1}, {2023, K1, 0, 1, 3, 1},
      {2024, K1, 0, 1, 3, 1}, {2025, K2, 0, 1, 3, 0}, {2026, K2, 0, 1, 3, 0}, {2046, CMP, 1, 0, 3, 0},
      {2047, CMP, 1, 0, 3, 0}, {2048, CMP, 1, 0, 3, 0}, {2049, CMP, 1, 0, 3, 0}, {2050, CMP, 1, 0, 3, 1},
      {2051, CMP, 1, 0, 3, 0}, {2052, CMP, 1, 0, 3, 1}, {2053, CMP, 1, 0, 3, 0}, {2054, CMP, 1, 0, 3, 1},
      {2055, CMP, 1, 0, 3, 0}, {2056, CMP, 1, 0, 3, 1}, {2057, CMP, 1, 0, 3, 0}, {2066, CMP, 1, 0, 3, 0},
      {2067, CMP, 1, 0, 3, 0}, {2068, CMP, 1, 0, 3, 0}, {2069, CMP, 1, 0, 3, 0}, {2070, CMP, 1, 0, 3, 0},
      {2073, CMP, 1, 0, 3, 0}, {2074, CMP, 1, 0, 3, 1}, {2075, CMP, 1, 0, 3, 0}, {2076, CMP, 1, 0, 3, 1},
      {2058, K1, 1, 0, 3, 0}, {2059, K1, 1, 0, 3, 0}, {2060, K1, 1, 0, 3, 0}, {2061, K1, 1, 0, 3, 0},
      {2062, K2, 1, 0, 3, 1}, {2063, K2, 1, 0, 3, 1}, {2064, K2, 1, 0, 3, 1}, {2065, K2, 1, 0, 3, 1},
      {2083, CMP, 1, 1, 3, 0}, {2084, CMP, 1, 1, 3, 0}, {2085, CMP, 1, 1, 3, 0}, {2086, CMP, 1, 1, 3, 0},
      {2087, CMP, 1, 1, 3, 1}, {2088, CMP, 1, 1, 3, 1}, {2094, CMP, 1, 1, 3, 0}, {2095, CMP, 1, 1, 3, 0},
      {2096, CMP, 1, 1, 3, 0}, {2097, CMP, 1, 1, 3, 0}, {2098, CMP, 1, 1, 3, 0}, {2103, CMP, 1, 1, 3, 0},
      {2104, CMP, 1, 1, 3, 1}, {2089, K1, 1, 1, 3, 0}, {2090, K1, 1, 1, 3, 0}, {2091, K1, 1, 1, 3, 0},
      {2106, K1, 1, 1, 3, 0}, {2092, K2, 1, 1, 3, 1}, {2093, K2, 1, 1, 3, 1}, {2105, K2, 1, 1, 3, 1},
      {2165, CMP, 0, 0, 4, 0}, {2166, CMP, 0, 0, 4, 0}, {2167, CMP, 0, 0, 4, 0}, {2168, CMP, 0, 0, 4, 0},
      {2169, CMP, 0, 0, 4, 1}, {2170, CMP, 0, 0, 4, 0}, {2171, CMP, 0, 0, 4, 0}, {2172, CMP, 0, 0, 4, 1},
      {2173, CMP, 0, 0, 4, 1}, {2174, CMP, 0, 0, 4, 0}, {2175, CMP, 0, 0, 4, 1}, {2176, CMP, 0, 0, 4, 0},
      {2177, CMP, 0, 0, 4, 1}, {2178, CMP, 0, 0, 4, 0}, {2179, CMP, 0, 0, 4, 1}, {2180, CMP, 0, 0, 4, 0},
      {2181, CMP, 0, 0, 4, 0}, {2182, CMP, 0, 0, 4, 0}, {2183, CMP, 0, 0, 4, 0}, {2184, CMP, 0, 0, 4, 0},
      {2185, CMP, 0, 0, 4, 0}, {2188, CMP, 0, 0, 4, 0}, {2189, CMP, 0, 0, 4, 1}, {2190, CMP, 0, 0, 4, 0},
      {2191, CMP, 0, 0, 4, 1}, {2198, K1, 0, 0, 4, 1}, {2199, K1, 0, 0, 4, 1}, {2200, K1, 0, 0, 4, 1},
      {2201, K1, 0, 0, 4, 1}, {2202, K1, 0, 0, 4, 1}, {2203, K2, 0, 0, 4, 0}, {2204, K2, 0, 0, 4, 0},
      {2205, K2, 0, 0, 4, 0}, {2206, K2, 0, 0, 4, 0}, {2207, K2, 0, 0, 4, 0}, {2208, CMP, 0, 1, 4, 0},
      {2209, CMP, 0, 1, 4, 0}, {2210, CMP, 0, 1, 4, 0}, {2211, CMP, 0, 1, 4, 0}, {2212, CMP, 0, 1, 4, 1},
      {2213, CMP, 0, 1, 4, 0}, {2214, CMP, 0, 1, 4, 0}, {2215, CMP, 0, 1, 4, 1}, {2216, CMP, 0, 1, 4, 1},
      {2217, CMP, 0, 1, 4, 1}, {2218, CMP, 0, 1, 4, 0}, {2219, CMP, 0, 1, 4, 0}, {2220, CMP, 0, 1, 4, 0},
      {2221, CMP, 0, 1, 4, 0}, {2222, CMP, 0, 1, 4, 0}, {2227, CMP, 0, 1, 4, 0}, {2228, CMP, 0, 1, 4, 1},
      {2236, K1, 0, 1, 4, 1}, {2237, K1, 0, 1, 4, 1}, {2238, K1, 0, 1, 4, 1}, {2239, K1, 0, 1, 4, 1},
      {2240, K2, 0, 1, 4, 0}, {2241, K2, 0, 1, 4, 0}, {2242, K2, 0, 1, 4, 0}, {2244, CMP, 1, 0, 4, 0},
      {2245, CMP, 1, 0, 4, 0}, {2246, CMP, 1, 0, 4, 0}, {2247, CMP, 1, 0, 4, 0}, {2248, CMP, 1, 0, 4, 1},
      {2249, CMP, 1, 0, 4, 0}, {2250, CMP, 1, 0, 4, 0}, {2251, CMP, 1, 0, 4, 1}, {2252, CMP, 1, 0, 4, 1},
      {2253, CMP, 1, 0, 4, 0}, {2254, CMP, 1, 0, 4, 1}, {2255, CMP, 1, 0, 4, 0}, {2256, CMP, 1, 0, 4, 1},
      {2257, CMP, 1, 0, 4, 0}, {2258, CMP, 1, 0, 4, 1}, {2259, CMP, 1, 0, 4, 0}, {2270, CMP, 1, 0, 4, 0},
      {2271, CMP, 1, 0, 4, 0}, {2272, CMP, 1, 0, 4, 0}, {2273, CMP, 1, 0, 4, 0}, {2274, CMP, 1, 0, 4, 0},
      {2277, CMP, 1, 0, 4, 0}, {2278, CMP, 1, 0, 4, 1}, {2279, CMP, 1, 0, 4, 0}, {2280, CMP, 1, 0, 4, 1},
      {2260, K1, 1, 0, 4, 0}, {2261, K1, 1, 0, 4, 0}, {2262, K1, 1, 0, 4, 0}, {2263, K1, 1, 0, 4, 0},
      {2264, K1, 1, 0, 4, 0}, {2265, K2, 1, 0, 4, 1}, {2266, K2, 1, 0, 4, 1}, {2267, K2, 1, 0, 4, 1},
      {2268, K2, 1, 0, 4, 1}, {2269, K2, 1, 0, 4, 1}, {2287, CMP, 1, 1, 4, 0}, {2288, CMP, 1, 1, 4, 0},
      {2289, CMP, 1, 1, 4, 0}, {2290, CMP, 1, 1, 4, 0}, {2291, CMP, 1, 1, 4, 1}, {2292, CMP, 1, 1, 4, 0},
      {2293, CMP, 1, 1, 4, 0}, {2294, CMP, 1, 1, 4, 1}, {2295, CMP, 1, 1, 4, 1}, {2296, CMP, 1, 1, 4, 1},
      {2304, CMP, 1, 1, 4, 0}, {2305, CMP, 1, 1, 4, 0}, {2306, CMP, 1, 1, 4, 0}, {2307, CMP, 1, 1, 4, 0},
      {2308, CMP, 1, 1, 4, 0}, {2313, CMP, 1, 1, 4, 0}, {2314, CMP, 1, 1, 4, 1}, {2297, K1, 1, 1, 4, 0},
      {2298, K1, 1, 1, 4, 0}, {2299, K1, 1, 1, 4, 0}, {2300, K1, 1, 1, 4, 0}, {2301, K2, 1, 1, 4, 1},
      {2302, K2, 1, 1, 4, 1}, {2303, K2, 1, 1, 4, 1},
};

// Equality gives the same verdict with its operands swapped, so x here pins which operand is
// loaded into W and which is XORed with it. Rule 2355 is the one EQ row that passes kid 1 first.
// The EQG rows join the constant's list first, as the ordered constant rows do.
const std::vector<Row> kEqual = {
      {2114, EQ, 0, 0, 3, 0}, {2115, EQ, 0, 0, 3, 0}, {2116, EQ, 0, 0, 3, 0}, {2117, EQ, 0, 0, 3, 0},
      {2118, EQ, 0, 0, 3, 0}, {2119, EQ, 0, 0, 3, 1}, {2120, EQ, 0, 0, 3, 1}, {2121, EQ, 0, 0, 3, 0},
      {2122, EQ, 0, 0, 3, 0}, {2123, EQ, 0, 0, 3, 1}, {2124, EQ, 0, 0, 3, 1}, {2125, EQ, 0, 0, 3, 0},
      {2134, EQ, 0, 0, 3, 0}, {2135, EQ, 0, 0, 3, 0}, {2136, EQ, 0, 0, 3, 0}, {2137, EQ, 0, 0, 3, 0},
      {2138, EQ, 0, 0, 3, 0}, {2141, EQ, 0, 0, 3, 0}, {2142, EQ, 0, 0, 3, 1}, {2143, EQ, 0, 0, 3, 0},
      {2144, EQ, 0, 0, 3, 1}, {2126, EQG, 1, 0, 3, 0}, {2127, EQG, 1, 0, 3, 0}, {2128, EQG, 1, 0, 3, 0},
      {2129, EQG, 1, 0, 3, 0}, {2130, EQG, 0, 0, 3, 1}, {2131, EQG, 0, 0, 3, 1}, {2132, EQG, 0, 0, 3, 1},
      {2133, EQG, 0, 0, 3, 1}, {2145, EQG, 0, 0, 3, 1}, {2146, EQG, 1, 0, 3, 0}, {2322, EQ, 0, 0, 4, 0},
      {2323, EQ, 0, 0, 4, 0}, {2324, EQ, 0, 0, 4, 0}, {2325, EQ, 0, 0, 4, 0}, {2326, EQ, 0, 0, 4, 0},
      {2327, EQ, 0, 0, 4, 1}, {2328, EQ, 0, 0, 4, 1}, {2329, EQ, 0, 0, 4, 0}, {2330, EQ, 0, 0, 4, 0},
      {2331, EQ, 0, 0, 4, 1}, {2332, EQ, 0, 0, 4, 1}, {2333, EQ, 0, 0, 4, 0}, {2334, EQ, 0, 0, 4, 0},
      {2335, EQ, 0, 0, 4, 1}, {2336, EQ, 0, 0, 4, 1}, {2337, EQ, 0, 0, 4, 0}, {2348, EQ, 0, 0, 4, 0},
      {2349, EQ, 0, 0, 4, 0}, {2350, EQ, 0, 0, 4, 0}, {2351, EQ, 0, 0, 4, 0}, {2352, EQ, 0, 0, 4, 0},
      {2355, EQ, 1, 0, 4, 0}, {2356, EQ, 0, 0, 4, 1}, {2357, EQ, 0, 0, 4, 0}, {2358, EQ, 0, 0, 4, 1},
      {2338, EQG, 1, 0, 4, 0}, {2339, EQG, 1, 0, 4, 0}, {2340, EQG, 1, 0, 4, 0}, {2341, EQG, 1, 0, 4, 0},
      {2342, EQG, 1, 0, 4, 0}, {2343, EQG, 0, 0, 4, 1}, {2344, EQG, 0, 0, 4, 1}, {2345, EQG, 0, 0, 4, 1},
      {2346, EQG, 0, 0, 4, 1}, {2347, EQG, 0, 0, 4, 1}, {2359, EQG, 0, 0, 4, 1}, {2360, EQG, 1, 0, 4, 0},
};

// Its four bytes differ, so a swapped or dropped byte shows in the listing. Bit 31 and bit 23 are
// both set, which makes it negative at 32 bits and, as 0xF2A3B4, at 24 bits too; the signed
// constant rows therefore take the negative case at both widths.
const int32_t kIconst = static_cast<int32_t>(0x81F2A3B4);
// From the low end the bytes are 00, 02, FF and 01, so zero, all-ones and ordinary bytes occur at
// either width. The equality code treats these differently, as the listing for rule 2130 shows.
const int32_t kGconst = 0x01FF0200;

// An operand in the form the routines take it. A null sym means a frame slot, with off as the slot
// number.
struct Loc {
  sym_t *sym;
  int off;
  int banked;
};

// The rule and the direct call each create their own temporary labels, so the raw names could not
// match. Each is shown as L, while the marker names stay readable so that the join order can still
// be compared.
std::string temp_labels(const ocode_t *list) { return listing_labels_as_l(list, {"kid0", "kid1"}); }

class Compare32Actions : public ActionTest {
 protected:
  sym_t *a = nullptr, *b = nullptr, *c = nullptr, *x = nullptr, *y = nullptr;

  void SetUp() override {
    ActionTest::SetUp();
    // Returning from the base SetUp does not end this one, so the flag is tested before any symbol
    // is made; the pointers then keep their null initial values.
    if (skipped) return;
    a = near_variable("a", 4);
    b = near_variable("b", 4);
    c = near_variable("c", 4);
    x = variable("x", 4);
    y = variable("y", 4);
  }

  // The nonterminals of the rule's two operands, from its text "lhs: OP(k0,k1)".
  static std::vector<std::string> kinds(int rule) {
    // For "lhs: OP(k0,k1)" the positions found are 7, 10 and 13, giving "k0" and "k1". Nothing is
    // trimmed, and the rule must have two operands, since both the comma and the closing
    // parenthesis are needed.
    const std::string t = dbg_brg_rule_string(rule);
    const size_t open = t.find('('), comma = t.find(',', open), close = t.find(')', comma);
    return {t.substr(open + 1, comma - open - 1), t.substr(comma + 1, close - comma - 1)};
  }
  // Matches a substring, so one nonterminal can satisfy several tests. record() relies on this
  // when it looks for "s32" within a "ram8" kind.
  static bool is(const std::string &k, const char *what) { return k.find(what) != std::string::npos; }

  // Builds the record the rule action reads. A kind that matches no test, such as the FSR0 and
  // TBLPTR ones, keeps zeroed fields and gets its marker alone. Any change to a symbol or offset
  // here must be repeated in location().
  attrib_t record(const std::string &k, int kid) {
    attrib_t r{};
    if (is(k, "ram8")) r = at(is(k, "s32") ? c : kid == 0 ? a : b, is(k, "s32") ? 0 : 1);
    if (is(k, "ram16")) r = at(kid == 0 ? x : y, 2);
    if (is(k, "stk_i")) r = in_slot(kid == 0 ? 5 : 9);
    if (k == "icnst") r.ivalue = kIconst;
    if (k == "gcnst") r = gconst(INT_CONST, kGconst);
    // Set last because the assignments above replace the whole record and would discard a marker
    // stored earlier.
    r.ilist = marker(kid == 0 ? "kid0" : "kid1");
    return r;
  }
  // The counterpart of record() for the direct call; the first match wins. A constant kind falls
  // through to a + 1 or b + 1, which does no harm because expected() does not pass that operand's
  // location on.
  Loc location(const std::string &k, int kid) const {
    // The pointer operands have no symbol in their record, so the rule has to supply this one
    // itself, at offset 0.
    if (is(k, "fsr0")) return {INDF0sym, 0, 0};
    if (is(k, "tblptr")) return {&TBLPTRDEREFsym, 0, 0};
    if (is(k, "stk_i")) return {nullptr, kid == 0 ? 5 : 9, 0};
    if (is(k, "ram16")) return {kid == 0 ? x : y, 2, 1};
    if (is(k, "s32")) return {c, 0, 0};
    return {kid == 0 ? a : b, 1, 0};
  }

  // The routine's own list for the row, after the markers in the row's order.
  ocode_t *expected(const Row &r, const std::vector<std::string> &k) {
    ocode_t *list = marker(r.first1 ? "kid1" : "kid0");
    list = objAppend(list, marker(r.first1 ? "kid0" : "kid1"));
    // u is the operand named by x and v is the other. K1 and EQG read u alone and K2 reads v
    // alone, the remaining operand being the constant.
    const Loc u = location(k[r.x], r.x), v = location(k[1 - r.x], 1 - r.x);
    ocode_t *own = nullptr;
    switch (r.routine) {
      case CMP:
        own = ovzkCompareLong(r.is_signed, r.n, u.sym, u.off, u.banked, v.sym, v.off, v.banked, kLine, kFile);
        break;
      case K1:
        own = ovzkCompareLong_Iconst1(r.is_signed, r.n, u.sym, u.off, u.banked, kIconst, kLine, kFile);
        break;
      case K2:
        own = ovzkCompareLong_Iconst2(r.is_signed, r.n, v.sym, v.off, v.banked, kIconst, kLine, kFile);
        break;
      case EQ: own = ovzkEqual(r.n, u.sym, u.off, u.banked, v.sym, v.off, v.banked, kLine, kFile); break;
      case EQG:
        own = ovzkEqual_Gconst(r.n, u.sym, u.off, u.banked, INT_CONST, kGconst, 0, kLine, kFile);
        break;
    }
    return objAppend(list, own);
  }

  // Rules are run by number, so the I_NOP tree is a mere placeholder for the pattern that would
  // normally select them. The checks are non-fatal and the trace names the rule, so one run
  // reports every row that differs.
  void check_rows(const std::vector<Row> &rows) {
    for (const Row &r : rows) {
      SCOPED_TRACE("rule " + std::to_string(r.rule));
      const std::vector<std::string> k = kinds(r.rule);
      ocode_t *got = run_rule(r.rule, tree(N(I_NOP)), stale(), {record(k[0], 0), record(k[1], 1)}).ilist;
      ocode_t *want = expected(r, k);
      EXPECT_EQ(temp_labels(got), temp_labels(want));
      free_list(got);
      free_list(want);
    }
  }
};

TEST_F(Compare32Actions, OrderedComparisonsThroughTheRoutines) {
  // Guards against rows lost in an edit; adding a rule means raising this count as well.
  ASSERT_EQ(kOrdered.size(), 214u);
  check_rows(kOrdered);
}

TEST_F(Compare32Actions, EqualityThroughTheRoutines) {
  ASSERT_EQ(kEqual.size(), 68u);
  check_rows(kEqual);
}

// Worked examples: the carry is clear exactly when a < b, or for a greater-than when a > b.
TEST_F(Compare32Actions, WorkedExamples) {
  // The operands passed here carry no markers, so the text is the comparison code alone.
  auto run = [&](int rule, attrib_t k0, attrib_t k1) {
    ocode_t *list = run_rule(rule, tree(N(I_NOP)), stale(), {k0, k1}).ilist;
    const std::string text = temp_labels(list);
    free_list(list);
    return text;
  };
  attrib_t k = code(nullptr);
  // The bytes from the low end are 1, 2 and 3, so the movlw operands show the byte order directly.
  k.ivalue = 0x030201;
  // The rlcf puts b's sign into the carry, and neither movf nor xorwf disturbs it. If the signs
  // differ the branch leaves with that carry as the answer: for a = -1 and b = 1 it is 0, meaning
  // a < b. With equal signs the plain subtraction a - b decides.
  EXPECT_EQ(run(2016, at(a, 0), at(b, 0)),
            "rlcf b + 2, 0, 0\nmovf a + 2, 0, 0\nxorwf b + 2, 0, 0\nOC_BN L\nmovf b, 0, 0\nsubwf a, 0, 0\n"
            "movf b + 1, 0, 0\nsubwfb a + 1, 0, 0\nmovf b + 2, 0, 0\nsubwfb a + 2, 0, 0\nOC_LABEL: L\n");
  // Computes b minus the constant. For b = 0x030200 the low byte borrows and the borrow runs
  // through the other two, so the carry ends clear: the constant is greater than b.
  EXPECT_EQ(run(2058, k, at(b, 0)),
            "movlw 1\nsubwf b, 0, 0\nmovlw 2\nsubwfb b + 1, 0, 0\nmovlw 3\nsubwfb b + 2, 0, 0\nOC_LABEL: L\n");
  // Here the constant is kid 1, so the code computes constant minus a with subfwb. That
  // instruction takes a borrow in from its first byte on, hence the carry must be set beforehand;
  // otherwise the result would be one too small.
  EXPECT_EQ(run(2062, at(a, 0), k),
            "bsf STATUS, 0, 0\nmovlw 1\nsubfwb a, 0, 0\nmovlw 2\nsubfwb a + 1, 0, 0\nmovlw 3\nsubfwb a + 2, 0, 0\n"
            "OC_LABEL: L\n");
  // The answer is the Z flag at L: a differing byte branches there with Z clear, and Z is set only
  // if the last byte matches too.
  EXPECT_EQ(run(2114, at(a, 0), at(b, 0)),
            "movf a, 0, 0\nxorwf b, 0, 0\nOC_BNZ L\nmovf a + 1, 0, 0\nxorwf b + 1, 0, 0\nOC_BNZ L\n"
            "movf a + 2, 0, 0\nxorwf b + 2, 0, 0\nOC_LABEL: L\n");
  // Byte 01 is loaded with movlw and FF with setf. For the 00 byte there is nothing to XOR, as
  // movf of a + 2 already sets Z when it is zero.
  EXPECT_EQ(run(2130, at(a, 0), gconst(INT_CONST, 0x00FF01)),
            "movlw 1\nxorwf a, 0, 0\nOC_BNZ L\nsetf WREG, 0\nxorwf a + 1, 0, 0\nOC_BNZ L\nmovf a + 2, 0, 0\n"
            "OC_LABEL: L\n");
  // A 24-bit constant whose bit 23 is set is negative whatever its higher bits hold.
  k.ivalue = 0x00800000;
  // The first 17 characters are exactly this one line, so the rest of the listing is not checked
  // here.
  EXPECT_EQ(run(2022, at(a, 0), k).substr(0, 17), "bsf STATUS, 0, 0\n");
  // A 32-bit address constant compares with a zero top byte.
  EXPECT_EQ(run(2343, at(a, 0), address(x, 1)),
            "movlw x + 1\nxorwf a, 0, 0\nOC_BNZ L\nmovlw high( x + 1 )\nxorwf a + 1, 0, 0\nOC_BNZ L\n"
            "movlw upper( x + 1 )\nxorwf a + 2, 0, 0\nOC_BNZ L\nclrf WREG, 0\nxorwf a + 3, 0, 0\nOC_LABEL: L\n");
}



// The in-line equalities of a frame slot at 5: with the stacked value (popped), with W sign- or
// zero-extended; and the tests against zero.
TEST_F(Compare32Actions, InLineEqualityAndZeroTests) {
  auto slot = [&](int kid) { return in_slot(5, marker(kid == 0 ? "kid0" : "kid1")); };
  // The stacked value and the one in W have no location to record, so their marker is all that is
  // passed.
  auto other = [&](int kid) { return code(marker(kid == 0 ? "kid0" : "kid1")); };
  // slot_kid says which operand is the frame slot. The inner lambda captures by value because it
  // runs later, inside check_rules, when these locals are gone. The empty strings are filled in by
  // the loop below.
  auto two = [&](int rule, int slot_kid) {
    const attrib_t k0 = slot_kid == 0 ? slot(0) : other(0), k1 = slot_kid == 1 ? slot(1) : other(1);
    return RuleCase{"", rule, [=] { return run_rule(rule, tree(N(I_NOP)), stale(), {k0, k1}); }, ""};
  };
  auto one = [&](int rule, attrib_t k) {
    return RuleCase{"", rule, [=] { return run_rule(rule, tree(N(I_NOP)), stale(), {k}); }, ""};
  };
  const std::string k01 = "OC_LABEL: kid0\nOC_LABEL: kid1\n", k10 = "OC_LABEL: kid1\nOC_LABEL: kid0\n";
  // Branch distances count from the branch itself. FSR1 must end three bytes lower on every path:
  // a mismatch in the top byte has read one byte and lands on the final subfsr, a mismatch in the
  // middle byte has read two and skips it, and the full path undoes its POSTINC1 with it. The
  // subfsr leaves Z alone, so the verdict survives.
  const std::string marg24 =
      "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nxorwf 7, 0, 0\nOC_BNZ 6\nmovf POSTDEC1, 0, 0\nxorwf 6, 0, 0\n"
      "OC_BNZ 4\nmovf POSTINC1, 0, 0\nxorwf 5, 0, 0\nsubfsr 1, 1\n";
  // No branches here: the differences are ORed into PRODL, so all the bytes are read and FSR1 ends
  // four lower in any case. The last iorwf leaves Z set if no byte differed.
  const std::string marg32 =
      "subfsr 1, 1\nmovf POSTDEC1, 0, 0\nxorwf 8, 0, 0\nmovwf PRODL, 0\nmovf POSTDEC1, 0, 0\nxorwf 7, 0, 0\n"
      "iorwf PRODL, 1, 0\nmovf POSTDEC1, 0, 0\nxorwf 6, 0, 0\niorwf PRODL, 1, 0\nmovf INDF1, 0, 0\n"
      "xorwf 5, 0, 0\niorwf PRODL, 1, 0\n";
  // The XOR destroys W, but once the low bytes match, bit 7 of slot 5 equals W's sign. PRODL + 1
  // becomes 00 or FF from it and is compared with the upper bytes: W = 0x80 equals a slot holding
  // 0xFFFF80.
  const std::string sext = "xorwf 5, 0, 0\nOC_BNZ 9\nclrf PRODL + 1, 0\nOC_BTFBC [5], 7 --> 2\nsetf PRODL + 1, 0\n"
                           "movf PRODL + 1, 0, 0\nxorwf 6, 0, 0\nOC_BNZ 3\nmovf PRODL + 1, 0, 0\nxorwf 7, 0, 0\n";
  // The upper bytes must both be zero, so their OR gives Z directly: W = 0x80 equals 0x000080.
  const std::string zext = "xorwf 5, 0, 0\nOC_BNZ 3\nmovf 6, 0, 0\niorwf 7, 0, 0\n";
  // Rules 2139 to 2354 compare with the stacked value, 2147 and 2148 with W sign-extended, and
  // 2149, 2150 and 2363 with W zero-extended. The last six are the tests against zero, which take
  // a single operand without a marker.
  std::vector<RuleCase> cases = {two(2139, 0), two(2140, 1), two(2353, 0), two(2354, 1), two(2147, 0),
                                 two(2148, 1), two(2149, 0), two(2150, 1), two(2363, 0),
                                 one(2151, at(a, 1)), one(2152, at(x, 0)), one(2153, code(nullptr)),
                                 one(2154, in_slot(5)), one(2366, at(x, 0)), one(2367, code(nullptr))};
  // In the W cases the slot's list comes first whichever kid it is, so W's own list is the last to
  // run before the xorwf that uses it. The zero tests OR the bytes together and leave Z set for
  // zero; the table reads advance the pointer after each byte but the last.
  const std::vector<std::string> want = {
      k01 + marg24, k01 + marg24, k01 + marg32, k10 + marg32, k01 + sext, k10 + sext, k01 + zext, k10 + zext,
      k01 + "xorwf 5, 0, 0\nOC_BNZ 4\nmovf 6, 0, 0\niorwf 7, 0, 0\niorwf 8, 0, 0\n",
      "movf a + 1, 0, 0\niorwf a + 2, 0, 0\niorwf a + 3, 0, 0\n",
      "movlb high( x )\nmovf x, 0, 1\niorwf x + 1, 0, 1\niorwf x + 2, 0, 1\n",
      "tblrdpostinc\nmovf TABLAT, 0, 0\ntblrdpostinc\niorwf TABLAT, 0, 0\ntblrd\niorwf TABLAT, 0, 0\n",
      "movf 5, 0, 0\niorwf 6, 0, 0\niorwf 7, 0, 0\n",
      "movlb high( x )\nmovf x, 0, 1\niorwf x + 1, 0, 1\niorwf x + 2, 0, 1\niorwf x + 3, 0, 1\n",
      "tblrdpostinc\nmovf TABLAT, 0, 0\ntblrdpostinc\niorwf TABLAT, 0, 0\ntblrdpostinc\niorwf TABLAT, 0, 0\n"
      "tblrd\niorwf TABLAT, 0, 0\n"};
  // The two lists are paired by position, so a new case needs its listing at the same index in
  // want.
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].what = "case " + std::to_string(i);
    cases[i].expected = want[i];
  }
  check_rules(cases);
}
}  // namespace
