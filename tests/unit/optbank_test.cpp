/*
 * Checks how the banking pass drops repeated bank selects and repeated loads of W, and how it
 * replaces two-word moves to or from W by one-word ones. Part of the tests call the predicates
 * directly: what changes W, whether a symbol lies in the selected bank, whether a section fits in
 * one bank. The others build a function body as records, run it through banked() and compare the
 * text of what is left. The symbols are made anew for each test, and a test gives them sections or
 * banks before the pass runs, because the expected texts depend on those placements.
 */
#include "optimize/optbank.h"

#include <functional>
#include <string>

#include "opt_util.h"
#include "optimize/optblock.h"

namespace {

using namespace opt_test;

// Fixture for the tests below: short builders for single records, plus banked(), which runs the
// pass on one function. Builders go through I(), so TearDown frees each instruction even when the
// pass drops its record.
class Banking : public OptTest {
 protected:
  using body_t = std::vector<std::vector<ocode_t *>>;
  // x, y and z start without type, section or bank. Selecting one therefore tells nothing about
  // another until a test places them.
  sym_t *f = nullptr, *g = nullptr, *x = nullptr, *y = nullptr, *z = nullptr;
  // Registers used here that the base fixture's table lacks. SetUp fills and TearDown clears the
  // globals from this one list, so a register added here gets both.
  std::vector<std::pair<sym_t **, const char *>> more_registers() {
    return {{&PLUSW0sym, "PLUSW0"}, {&PLUSW2sym, "PLUSW2"}, {&INDF2sym, "INDF2"},
            {&BSRsym, "BSR"},       {&STATUSsym, "STATUS"}};
  }
  // The base SetUp must come first: it starts the compiler and the symbol module that global()
  // enters symbols in.
  void SetUp() override {
    OptTest::SetUp();
    for (auto &r : more_registers()) *r.first = global(r.second);
    f = function("f");
    g = function("g");
    x = global("x");
    y = global("y");
    z = global("z");
    // Set after the base has saved the flags, so its TearDown puts the old values back.
    do_banking_optimizations = do_wreg_tracking = 1;
  }
  // The globals are cleared before the base resets the symbol table, so none is left naming a
  // symbol of a finished test.
  void TearDown() override {
    for (auto &r : more_registers()) *r.first = nullptr;
    OptTest::TearDown();
  }

  // An array of `size` chars in RAM. As an element is one byte, the count is also the size that
  // the section fit adds up.
  static type_t *bytes(int size) {
    type_t *byte = type_create();
    byte->type = BASIC_TYPE;
    byte->data.basic.base = BT_CHAR;
    byte->location = RAM_LOC;
    type_t *array = type_create();
    array->type = ARRAY_TYPE;
    array->location = RAM_LOC;
    array->data.array.count = size;
    array->next = byte;
    return array;
  }
  // A variable of `size` bytes that this file places in `section`.
  sym_t *placed(const char *name, int size, const char *section) {
    // Storage class 0 rather than the EXTERN of global(): only then does the variable count as
    // this file's own data in its section.
    sym_t *sym = sym_create_symbol(name, bytes(size), EXTERNAL_LINKAGE, 0);
    sym_declare_symbol(sym, 1, 1, kFile);
    in_section(sym, section);
    return sym;
  }
  static void in_section(sym_t *sym, const char *section) {
    sym->data.var.locate |= SYM_LOCATE_SECTION;
    // The symbol owns its section name as a heap string. Freeing the former one lets a symbol be
    // placed again, and does nothing when there was none.
    std::free(sym->data.var.section_name);
    sym->data.var.section_name = strdup(section);
  }
  // The number has meaning only together with the flag; a symbol without the flag matches no bank.
  static void in_bank(sym_t *sym, int bank) {
    sym->data.var.locate |= SYM_LOCATE_BANK;
    sym->data.var.bank = bank;
  }

  // Printed as "movlb high( x )", or "movlb high( x + off )" when an offset is given.
  ocode_t *banksel(sym_t *s, int off = 0) { return I(ivzk_BANKSEL(s, off)); }
  ocode_t *movlb(int k) { return I(ivzk_MOVLB(k)); }
  ocode_t *movlw(int k) { return I(ivzk_MOVLW(k)); }
  ocode_t *lit(int t, int k) { return I(ivzk_opLW(t, k)); }
  ocode_t *movwf(sym_t *s) { return I(ivzk_MOVWF(s, 0)); }
  // d picks where the result goes: 0 for W, 1 for the file register. In the listing it is the
  // number after the operand, as in "movf x, 0, 1".
  ocode_t *op(int t, sym_t *s, int d) { return I(ivzk_opWF(t, s, 0, d)); }
  // The two words are separate records, printed "movff src; word2 dst". A rewrite to a one-word
  // instruction has to take both away.
  std::vector<ocode_t *> movff(sym_t *src, sym_t *dst) { return I2(ivzk_MOVFF(src, 0), ivzk_MOVFF2(src, 0, dst, 0)); }
  std::vector<ocode_t *> call(sym_t *s) { return I2(ivzk_CALL(s, 0, 0), ivzk_CALL2(s, 0)); }
  std::vector<ocode_t *> movsf(sym_t *dst) { return I2(ivzk_MOVSF(1), ivzk_MOVSF2(1, dst, 0)); }
  ocode_t *ret() { return I(ivzk_RETURN(0)); }
  // The branch holds the label record itself, so a test makes the label first and puts that same
  // record into the body.
  ocode_t *br(int kind, ocode_t *target) { return ocodeBLabel(kind, target, 1, kFile); }

  // The function's body after the pass, without its begin and end records.
  std::string banked(const body_t &body) {
    // The head is the begin record, which stays in place, so the list can still be read from it
    // after the pass.
    ocode_t *head = link(fn(f, body));
    int counter = 1;
    block_t *blocks = opt_calculate_basic_blocks(head, &counter);
    s_optimize_banking(blocks);
    // Branches go back to naming labels before the blocks are freed; text() would otherwise follow
    // a pointer to a freed block for "->#number".
    opt_convert_block_branches(blocks);
    opt_free_basic_blocks(blocks);
    const std::string t = text(head);
    // Cuts "{f; " and "; }f", four characters each, which holds because the function's name is one
    // letter. "{f; return 0; }f" has 16 characters, and the 8 from position 4 are "return 0".
    return t.substr(4, t.size() - 8);
  }
};

// Asks s_does_clobber_w about one record at a time. A wrong "no" would let the pass drop a load of
// W that is still needed.
TEST_F(Banking, EveryClobberRowAndItsNonCases) {
  struct Case {
    std::function<inst_t *()> make;
    bool clobbers;
  };
  sym_t *w = WREGsym;
  // Each record joins the ones freed at the end.
  auto clobbers = [&](inst_t *ins) {
    ocode_t *r = I(ins);
    // The record is linked to no list, so without this entry TearDown would not find it.
    anchors.push_back(r);
    return s_does_clobber_w(r);
  };
  // Literal instructions count when their result lands in W. MULLW writes PROD and MOVLB writes
  // BSR, so neither does; RETLW does, as it returns with the literal in W.
  const Case cases[] = {
      {[] { return ivzk_ADDLW(1); }, true},    {[] { return ivzk_ANDLW(1); }, true},
      {[] { return ivzk_opLW(INST_DAW, 0); }, true}, {[] { return ivzk_IORLW(1); }, true},
      {[] { return ivzk_MOVLW(1); }, true},    {[] { return ivzk_RETLW(1); }, true},
      {[] { return ivzk_SUBLW(1); }, true},    {[] { return ivzk_XORLW(1); }, true},
      {[] { return ivzk_MULLW(1); }, false},   {[] { return ivzk_MOVLB(1); }, false},
      {[] { return ivzk_RETURN(0); }, false},  {[] { return ivzk_NOP(); }, false},
  };
  for (const Case &c : cases) {
    inst_t *ins = c.make();
    SCOPED_TRACE(inst_print(ins));
    EXPECT_EQ(clobbers(ins), c.clobbers);
  }
  // Instructions with a destination bit. Each is tried three ways, since either the bit or the
  // operand can make W the target.
  const int file_ops[] = {INST_ADDWF, INST_ADDWFC, INST_ANDWF, INST_COMF,  INST_DCFSNZ, INST_DECF,  INST_DECFSZ,
                          INST_INCF,  INST_INCFSZ, INST_INFSNZ, INST_IORWF, INST_MOVF,   INST_RLCF,  INST_RLNCF,
                          INST_RRCF,  INST_RRNCF,  INST_SUBFWB, INST_SUBWF, INST_SUBWFB, INST_SWAPF, INST_XORWF};
  for (int t : file_ops) {
    SCOPED_TRACE(getInstName(t));
    EXPECT_TRUE(clobbers(ivzk_opWF(t, x, 0, 0)));   // to W
    EXPECT_FALSE(clobbers(ivzk_opWF(t, x, 0, 1)));  // to the file
    EXPECT_TRUE(clobbers(ivzk_opWF(t, w, 0, 1)));   // the file is WREG
  }
  // These have no destination bit and always write their operand, so only the operand decides.
  // Changing a single bit of WREG counts too.
  const std::function<inst_t *(sym_t *)> bit_ops[] = {
      [](sym_t *s) { return ivzk_BCF(s, 0, 1); }, [](sym_t *s) { return ivzk_BSF(s, 0, 1); },
      [](sym_t *s) { return ivzk_BTG(s, 0, 1); }, [](sym_t *s) { return ivzk_CLRF(s, 0); },
      [](sym_t *s) { return ivzk_NEGF(s, 0); },   [](sym_t *s) { return ivzk_SETF(s, 0); }};
  for (const auto &make : bit_ops) {
    EXPECT_TRUE(clobbers(make(w)));
    EXPECT_FALSE(clobbers(make(x)));
  }
  // WREG is known by name; a second word names it as a destination only by its relocation.
  EXPECT_TRUE(clobbers(ivzk_CLRF(global("WREG"), 0)));
  EXPECT_TRUE(clobbers(ivzk_MOVFF2(x, 0, w, 0)));
  EXPECT_TRUE(clobbers(ivzk_MOVSF2(0, w, 0)));
  EXPECT_FALSE(clobbers(ivzk_MOVFF2(x, 0, y, 0)));
  // A CALL's second word also carries a symbol, but as the target of the call and not as a place
  // written to.
  EXPECT_FALSE(clobbers(ivzk_CALL2(w, 0)));
  // The first word names the source, so W is only read here.
  EXPECT_FALSE(clobbers(ivzk_MOVFF(w, 0)));
  // Storing W into WREG leaves the value as it was.
  EXPECT_FALSE(clobbers(ivzk_MOVWF(w, 0)));
  ocode_t *l = label();
  anchors.push_back(l);
  // A record that is not an instruction must give false.
  EXPECT_FALSE(s_does_clobber_w(l));
}

// The flags of a bank_state say which of its fields hold; s_is_sym_in_bank may use only those. One
// matching fact is enough.
TEST_F(Banking, VariableInSelectedBankByEachFact) {
  // The part before ':' is the owner. a and b share "#f"; c's "#fg" merely begins the same way,
  // and d has no ':' at all, so neither may match a.
  sym_t *a = global("#f:a"), *b = global("#f:b"), *c = global("#fg:c"), *d = global("#f");
  in_section(x, "\"s\"");
  in_section(y, "\"s\"");
  in_section(z, "s");
  in_bank(x, 2);
  in_bank(z, 2);
  auto state = [](unsigned flags, sym_t *sym, const char *section, int bank) {
    bank_state s{};
    s.flags = flags;
    s.symbol = sym;
    s.section_name = section;
    s.bank = bank;
    return s;
  };
  struct Case {
    const char *what;
    bank_state b;
    sym_t *sym;
    bool in;
  };
  // The first row fills every field with values that fit x but sets no flag, so the answer must be
  // no.
  const Case cases[] = {
      {"nothing known", state(0, x, "\"s\"", 2), x, false},
      {"the symbol", state(BANK_KNOWS_SYMBOL, x, nullptr, 0), x, true},
      {"another symbol", state(BANK_KNOWS_SYMBOL, y, nullptr, 0), x, false},
      {"one owner before ':'", state(BANK_KNOWS_SYMBOL, a, nullptr, 0), b, true},
      {"another owner", state(BANK_KNOWS_SYMBOL, a, nullptr, 0), c, false},
      {"the owner's own name", state(BANK_KNOWS_SYMBOL, a, nullptr, 0), d, false},
      {"the section, as written", state(BANK_KNOWS_SECTION, nullptr, "\"s\"", 0), y, true},
      {"quotes make another section", state(BANK_KNOWS_SECTION, nullptr, "\"s\"", 0), z, false},
      {"no section", state(BANK_KNOWS_SECTION, nullptr, "\"s\"", 0), b, false},
      {"the bank", state(BANK_KNOWS_NUMBER, nullptr, nullptr, 2), z, true},
      {"another bank", state(BANK_KNOWS_NUMBER, nullptr, nullptr, 3), z, false},
      {"no bank", state(BANK_KNOWS_NUMBER, nullptr, nullptr, 2), y, false},
  };
  for (const Case &c : cases) EXPECT_EQ(s_is_sym_in_bank(c.sym, &c.b), c.in) << c.what;
  const bank_state two = state(BANK_KNOWS_NUMBER, nullptr, nullptr, 2);
  EXPECT_TRUE(s_is_in_bank(2, &two));
  EXPECT_FALSE(s_is_in_bank(3, &two));
  // This state knows only that x is selected. x is placed in bank 2, yet the bank number is not
  // derived from it, so the answer is no.
  EXPECT_FALSE(s_is_in_bank(2, &cases[1].b));
}

// A section counts as one bank only while this file's data in it fit in one.
TEST_F(Banking, SectionIsOneBankOnlyWhenItsDataFit) {
  // 100 + 156 = 256 bytes just fill a bank, while 200 + 57 = 257 is one too many.
  placed("small1", 100, "small");
  placed("small2", 156, "small");
  placed("large1", 200, "large");
  placed("large2", 57, "large");
  EXPECT_TRUE(s_section_fits_bank("small"));
  EXPECT_FALSE(s_section_fits_bank("large"));
  // Placed by address across a bank boundary.
  sym_enter_section(UDATA_SECTION, "absolute", 0, 0, 0, 1, 0x1F0);
  // 32 bytes from 0x1F0 end at 0x20F, past the boundary at 0x200. The size alone would fit.
  placed("abs1", 32, "absolute");
  EXPECT_FALSE(s_section_fits_bank("absolute"));
}

// The cached answer is built again when a variable joins the section, a section is placed by
// address, or a request places a variable.
TEST_F(Banking, CachedSectionFitFollowsNewPlacements) {
  // From here to s_end_section_fit_cache the answers may come from the cache, so each step asks
  // once before the change and once after it.
  s_begin_section_fit_cache();
  placed("a1", 200, "grow");
  EXPECT_TRUE(s_section_fits_bank("grow"));
  placed("a2", 57, "grow");
  EXPECT_FALSE(s_section_fits_bank("grow"));
  placed("b1", 32, "late");
  EXPECT_TRUE(s_section_fits_bank("late"));
  // No variable joins here; the section only gets an address. The cache has to notice that as
  // well, since 0x1F0 + 32 passes 0x200.
  sym_enter_section(UDATA_SECTION, "late", 0, 0, 0, 1, 0x1F0);
  EXPECT_FALSE(s_section_fits_bank("late"));
  // Declared elsewhere: counted once a request places it.
  in_section(global("far", bytes(200)), "req");
  // Only c1's 100 bytes count at first. Once the request places far, its 200 bytes make 300.
  placed("c1", 100, "req");
  EXPECT_TRUE(s_section_fits_bank("req"));
  opt_varlocate_section("far", "req");
  EXPECT_FALSE(s_section_fits_bank("req"));
  // Variables joining one by one are each counted once, however often the index is read.
  for (int k = 1; k <= 257; ++k) {
    placed(("m" + std::to_string(k)).c_str(), 1, "many");
    // Asked twice per step to catch double counting: were each byte counted twice, the answer
    // would turn false at k = 129 (258 bytes) instead of 257.
    EXPECT_EQ(s_section_fits_bank("many"), k <= 256) << k;
    EXPECT_EQ(s_section_fits_bank("many"), k <= 256) << k;
  }
  // Requests replaced by a new list: what only the old list placed counts no more.
  opt_varlocate_reset();
  // With the request gone, far's 200 bytes drop out and c1's 100 remain.
  EXPECT_TRUE(s_section_fits_bank("req"));
  s_end_section_fit_cache();
}

// Straight-line bodies, one rule each. The bodies are functions so that each run gets fresh
// records, because the pass changes the ones it is given.
TEST_F(Banking, RulesInOneBlock) {
  struct Case {
    const char *what;
    std::function<body_t()> body;
    const char *expected;
  };
  // x and y share a section that holds none of this file's own data, so it counts as one bank. z
  // is tied to the others by nothing, and to literals by bank 3.
  in_section(x, "s");
  in_section(y, "s");
  in_bank(z, 3);
  sym_t *fa = global("#f:a"), *fb = global("#f:b");
  sym_t *plusw2 = PLUSW2sym, *plusw0 = PLUSW0sym;
  // W is followed as a number through literal arithmetic. 5 + 3 = 8 makes the later movlw 8
  // needless; 250 + 10 = 260 exceeds a byte, so the value counts as unknown and movlw 4 stays,
  // though the wrapped byte would be 4.
  const Case cases[] = {
      {"the same bank selected twice", [&]() -> body_t { return {{banksel(x), banksel(x), ret()}}; },
       "movlb high( x ); return 0"},
      {"one section", [&]() -> body_t { return {{banksel(x), banksel(y), ret()}}; },
       "movlb high( x ); return 0"},
      {"one owner", [&]() -> body_t { return {{banksel(fa), banksel(fb), ret()}}; },
       "movlb high( #f:a ); return 0"},
      {"a varlocate bank and its literal", [&]() -> body_t { return {{banksel(z), movlb(3), movlb(3), ret()}}; },
       "movlb high( z ); return 0"},
      {"another bank", [&]() -> body_t { return {{banksel(x), banksel(z), movlb(2), movlb(3), ret()}}; },
       "movlb high( x ); movlb high( z ); movlb 2; movlb 3; return 0"},
      {"a call between", [&]() -> body_t { return {{banksel(x)}, call(g), {banksel(x), ret()}}; },
       "movlb high( x ); call g, 0; word2 g; movlb high( x ); return 0"},
      {"a write to BSR", [&]() -> body_t { return {{movlb(2)}, movff(x, BSRsym), {movlb(2), ret()}}; },
       "movlb 2; movff x; word2 BSR; movlb 2; return 0"},
      {"a constant loaded twice", [&]() -> body_t { return {{movlw(0), movwf(x), movlw(0), movwf(y), ret()}}; },
       "movlw 0; movwf x, 1; movwf y, 1; return 0"},
      {"a sum known", [&]() -> body_t { return {{movlw(5), lit(INST_ADDLW, 3), movlw(8), ret()}}; },
       "movlw 5; addlw 3; return 0"},
      {"a sum past a byte", [&]() -> body_t { return {{movlw(250), lit(INST_ADDLW, 10), movlw(4), ret()}}; },
       "movlw 250; addlw 10; movlw 4; return 0"},
      {"and, or, xor", [&]() -> body_t {
         // 0x3C & 0x0F = 0x0C, then 0x0C | 0x30 = 0x3C, then 0x3C ^ 0xFF = 0xC3. Each of the three
         // loads that follow finds its value already in W and goes.
         return {{movlw(0x3C), lit(INST_ANDLW, 0x0F), movlw(0x0C), lit(INST_IORLW, 0x30), movlw(0x3C),
                  lit(INST_XORLW, 0xFF), movlw(0xC3), ret()}};
       },
       "movlw 60; andlw 15; iorlw 48; xorlw 255; return 0"},
      {"W changed by other means", [&]() -> body_t {
         // The MOVF brings a value from memory that the pass cannot know, and SUBLW turns 1 into 0
         // - 1 = 255, so both later loads stay.
         return {{movlw(1), op(INST_MOVF, x, 0), movlw(1), lit(INST_SUBLW, 0), movlw(1), ret()}};
       },
       "movlw 1; movf x, 0, 1; movlw 1; sublw 0; movlw 1; return 0"},
      {"W kept by a store", [&]() -> body_t { return {{movlw(1), op(INST_MOVF, x, 1), movwf(x), movlw(1), ret()}}; },
       "movlw 1; movf x, 1, 1; movwf x, 1; return 0"},
      {"PLUSW with W zero", [&]() -> body_t {
         // PLUSWn addresses FSRn + W, which with W zero is the same byte as INDFn. The MOVFs write
         // back to the file, so W is still 0 at the MOVFF and its source is replaced too.
         return {{movlw(0), op(INST_MOVF, plusw2, 1), op(INST_MOVF, plusw0, 1)}, movff(plusw2, x), {ret()}};
       },
       "movlw 0; movf INDF2, 1, 1; movf INDF0, 1, 1; movff INDF2; word2 x; return 0"},
      {"PLUSW after a call", [&]() -> body_t { return {{movlw(0)}, call(g), {op(INST_MOVF, plusw2, 1), ret()}}; },
       "movlw 0; call g, 0; word2 g; movf PLUSW2, 1, 1; return 0"},
      {"a MOVSF into W", [&]() -> body_t { return {{movlw(0)}, movsf(WREGsym), {movlw(0), ret()}}; },
       "movlw 0; movsf 1; word2 WREG; movlw 0; return 0"},
      {"a MOVSF into PLUSW2 with W zero", [&]() -> body_t { return {{movlw(0)}, movsf(plusw2), {movlw(0), ret()}}; },
       "movlw 0; movsf 1; word2 INDF2; return 0"},
      {"a load into W, flags set again", [&]() -> body_t {
         // MOVF is one word shorter but sets Z and N, which MOVFF leaves alone. That is harmless
         // here because ADDWF sets them again before anything reads them. It also needs x in the
         // selected bank, since MOVFF does not use BSR.
         return {{banksel(x)}, movff(x, WREGsym), {op(INST_ADDWF, y, 1), ret()}};
       },
       "movlb high( x ); movf x, 0, 1; addwf y, 1, 1; return 0"},
      {"a load into W, then a return", [&]() -> body_t { return {{banksel(x)}, movff(y, WREGsym), {ret()}}; },
       "movlb high( x ); movf y, 0, 1; return 0"},
      {"a load into W, then W used", [&]() -> body_t {
         // MOVLW neither reads nor sets flags, so the search goes on to the return, which does not
         // count as a reader.
         return {{banksel(x)}, movff(x, WREGsym), {movlw(0), ret()}};
       },
       "movlb high( x ); movf x, 0, 1; movlw 0; return 0"},
      {"a load into W of another bank", [&]() -> body_t { return {{banksel(x)}, movff(z, WREGsym), {ret()}}; },
       "movlb high( x ); movff z; word2 WREG; return 0"},
      {"a store from W", [&]() -> body_t { return {{banksel(x), movlw(7)}, movff(WREGsym, y), {movlw(7), ret()}}; },
       "movlb high( x ); movlw 7; movwf y, 1; return 0"},
      {"a store from W to another bank", [&]() -> body_t { return {{banksel(x)}, movff(WREGsym, z), {ret()}}; },
       "movlb high( x ); movff WREG; word2 z; return 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(banked(c.body()), c.expected);
  }
}

// Set Z, load W by MOVFF, branch on Z: a MOVF would change Z, so the MOVFF stays.
TEST_F(Banking, LoadIntoWKeptWhereZOrNIsRead) {
  // x lies in the selected bank, so only the flags can keep the MOVFF from becoming a MOVF.
  in_section(x, "s");
  ocode_t *l1 = label(), *l2 = label();
  const std::string kept = "movlb high( x ); movf y, 1, 1; movff x; word2 WREG; ";
  EXPECT_EQ(banked({{banksel(x), op(INST_MOVF, y, 1)}, movff(x, WREGsym), {br(OC_BZ, l1), movwf(z), l1, ret()}}),
            kept + "BZ->L; movwf z, 1; L; return 0");
  // RLCF reads STATUS as an ordinary file operand, and Z and N are bits of it.
  EXPECT_EQ(banked({{banksel(x), op(INST_MOVF, y, 1)}, movff(x, WREGsym), {op(INST_RLCF, STATUSsym, 0), ret()}}),
            kept + "rlcf STATUS, 0, 1; return 0");
  // The called function may read the flags, so a call counts as a reader, unlike a return.
  EXPECT_EQ(banked({{banksel(x), op(INST_MOVF, y, 1)}, movff(x, WREGsym), call(g), {ret()}}),
            kept + "call g, 0; word2 g; return 0");
  // Flags left at the block's end may be read by a successor.
  EXPECT_EQ(banked({{banksel(x), op(INST_MOVF, y, 1)}, movff(x, WREGsym), {movwf(z), br(OC_BRANCH, l2), l2, ret()}}),
            kept + "movwf z, 1; BRANCH->L; L; return 0");
}

TEST_F(Banking, LockedRecordsAreNotRewritten) {
  in_section(x, "s");
  std::vector<ocode_t *> load = movff(x, WREGsym), store = movff(WREGsym, x);
  ocode_t *again = banksel(x), *w0 = movlw(0), *plus = op(INST_MOVF, PLUSW2sym, 1);
  // For the moves only the first word is locked, and that must protect the pair. Unlocked, the
  // second select of x would go and PLUSW2 would become INDF2, as W is 0 there.
  for (ocode_t *oc : {load[0], store[0], again, plus}) oc->locked = 1;
  EXPECT_EQ(banked({{banksel(x)}, load, store, {again, w0, plus, ret()}}),
            "movlb high( x ); movff x; word2 WREG; movff WREG; word2 x; movlb high( x ); movlw 0; "
            "movf PLUSW2, 1, 1; return 0");
}

// The same body under different switches. It repeats both the select and the load inside the first
// block, and the load once more after the label, so rules within a block and across blocks show
// separately.
TEST_F(Banking, SwitchesAreHonouredEachOnItsOwn) {
  in_section(x, "s");
  struct Case {
    int banking, wreg;
    const char *expected;
  };
  const Case cases[] = {
      {1, 1, "movlb high( x ); movlw 1; movwf x, 1; BRANCH->L; L; movwf x, 1; return 0"},
      // WREG inside blocks only: nothing crosses a block boundary.
      {0, 1, "movlb high( x ); movlw 1; movwf x, 1; movlb high( x ); BRANCH->L; L; movlw 1; movwf x, 1; return 0"},
      {1, 0, "movlb high( x ); movlw 1; movwf x, 1; movlw 1; BRANCH->L; L; movlw 1; movwf x, 1; return 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.banking) + std::to_string(c.wreg));
    do_banking_optimizations = c.banking;
    do_wreg_tracking = c.wreg;
    // The label belongs to one run's list, so each case needs its own.
    ocode_t *l = label();
    EXPECT_EQ(banked({{banksel(x), movlw(1), movwf(x), banksel(x), movlw(1), br(OC_BRANCH, l), l, movlw(1),
                       movwf(x), ret()}}),
              c.expected);
  }
}

TEST_F(Banking, LargeSectionsAndVariablesSpanBanks) {
  // arr and after take 250 + 10 = 260 bytes, so one select cannot stand for both. s1 and s2 take
  // 101, and the second select goes.
  sym_t *arr = placed("arr", 250, "big"), *after = placed("after", 10, "big");
  sym_t *s1 = placed("s1", 100, "small"), *s2 = placed("s2", 1, "small");
  EXPECT_EQ(banked({{banksel(arr), banksel(after), banksel(s1), banksel(s2), ret()}}),
            "movlb high( arr ); movlb high( after ); movlb high( s1 ); return 0");
  // At 300 bytes the variable is larger than a bank, so even the same symbol is not enough: byte
  // 290 may lie in another bank than byte 0.
  sym_t *huge = placed("huge", 300, "own");
  EXPECT_EQ(banked({{banksel(huge), banksel(huge, 290), ret()}}),
            "movlb high( huge ); movlb high( huge + 290 ); return 0");
}

// Entry states from predecessors: one predecessor passes its exit on, several must agree.
TEST_F(Banking, StatesAcrossBlocks) {
  in_section(x, "s");
  in_section(y, "s");
  in_bank(z, 2);
  struct Case {
    const char *what;
    std::function<body_t()> body;
    const char *expected;
  };
  const Case cases[] = {
      {"both arms leave one section", [&]() -> body_t {
         // The arms select different symbols of one section and both load 1, so at the join the
         // section and W are known and both repeats go. The opening PLUSW0 stays because W is
         // unknown on entry to the function.
         ocode_t *other = label(), *join = label();
         return {{op(INST_MOVF, PLUSW0sym, 1), br(OC_BZ, other), banksel(x), movlw(1), br(OC_BRANCH, join), other,
                  banksel(y), movlw(1), join, banksel(x), movlw(1), movwf(x), ret()}};
       },
       "movf PLUSW0, 1, 1; BZ->L; movlb high( x ); movlw 1; BRANCH->L; L; movlb high( y ); movlw 1; L; movwf x, 1; "
       "return 0"},
      {"the arms leave different banks and values", [&]() -> body_t {
         // The arms end with section "s" and 1 against bank 2 and 2. Nothing agrees, so the join
         // must select and load again.
         ocode_t *other = label(), *join = label();
         return {{op(INST_MOVF, PLUSW0sym, 1), br(OC_BZ, other), banksel(x), movlw(1), br(OC_BRANCH, join), other,
                  banksel(z), movlw(2), join, banksel(x), movlw(1), movwf(x), ret()}};
       },
       "movf PLUSW0, 1, 1; BZ->L; movlb high( x ); movlw 1; BRANCH->L; L; movlb high( z ); movlw 2; L; "
       "movlb high( x ); movlw 1; movwf x, 1; return 0"},
      {"bank 2 by number on both arms", [&]() -> body_t {
         // One arm knows the symbol z and its bank, the other just the number. The fact they
         // share, bank 2, is enough to drop movlb 2.
         ocode_t *other = label(), *join = label();
         return {{op(INST_MOVF, PLUSW0sym, 1), br(OC_BZ, other), banksel(z), br(OC_BRANCH, join), other, movlb(2), join,
                  movlb(2), movwf(z), ret()}};
       },
       "movf PLUSW0, 1, 1; BZ->L; movlb high( z ); BRANCH->L; L; movlb 2; L; movwf z, 1; return 0"},
      {"a loop that keeps its bank", [&]() -> body_t {
         // The loop's top is reached from above and from its own end. As the body changes neither
         // bank nor W, both ways bring x's bank and the select inside goes.
         ocode_t *top = label();
         return {{banksel(x), movlw(1), top, banksel(x), movwf(x), op(INST_DECF, y, 1), br(OC_BNZ, top), ret()}};
       },
       "movlb high( x ); movlw 1; L; movwf x, 1; decf y, 1, 1; BNZ->L; return 0"},
      {"a loop that leaves another bank", [&]() -> body_t {
         // The end of the body leaves z's bank selected, so x must be selected anew on each round,
         // though on first entry it already is.
         ocode_t *top = label();
         return {{banksel(x), movlw(1), top, banksel(x), movwf(x), banksel(z), op(INST_DECF, z, 1), br(OC_BNZ, top),
                  ret()}};
       },
       "movlb high( x ); movlw 1; L; movlb high( x ); movwf x, 1; movlb high( z ); decf z, 1, 1; BNZ->L; return 0"},
      {"a block of one MOVLW stays", [&]() -> body_t {
         // W already holds 4 here, since the MOVF writes back to y. The load stays all the same,
         // being the block's only instruction.
         ocode_t *skip = label();
         return {{movlw(4), op(INST_MOVF, y, 1), br(OC_BZ, skip), movlw(4), skip, movwf(x), ret()}};
       },
       "movlw 4; movf y, 1, 1; BZ->L; movlw 4; L; movwf x, 1; return 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(banked(c.body()), c.expected);
  }
}

// The exit knowledge of a block of one ADDLW, entered with W known.
TEST_F(Banking, SingleAddPassesTheSumOn) {
  ocode_t *after = label();
  // The steps of banked() are written out because the states to check live in the blocks, which
  // banked() frees before it returns.
  ocode_t *head = link(fn(f, {{movlw(4), op(INST_MOVF, y, 1), br(OC_BZ, after), lit(INST_ADDLW, 1), after, ret()}}));
  int counter = 1;
  block_t *blocks = opt_calculate_basic_blocks(head, &counter);
  s_optimize_banking(blocks);
  // The third block: the records before it, up to the BZ, make two.
  block_t *add = blocks->next->next;
  EXPECT_EQ(add->exit_wreg.known, 1u);
  // Entered with 4, the block adds 1. The sum has to reach the exit state even though nothing in
  // the block is rewritten.
  EXPECT_EQ(add->exit_wreg.value, 5);
  // The join sees 4 and 5: nothing known.
  EXPECT_EQ(add->next->entry_wreg.known, 0u);
  opt_convert_block_branches(blocks);
  opt_free_basic_blocks(blocks);
}

}  // namespace
