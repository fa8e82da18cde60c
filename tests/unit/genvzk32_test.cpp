// Four-byte complement and literal stores, and the float constant store.
#include <gtest/gtest.h>

#include "codegen/genvzk-32.h"
#include "codegen/genvzk-float.h"
#include "genvzk_width_util.h"

namespace {

using namespace gen_test;

using Gen32 = FourByteTest;

TEST_F(Gen32, Complement) {
  std::string banked;
  // The empty suffix is there because byte 0 prints as plain y, not y + 0. Both banks are selected
  // again for each byte, since x and y alternate and may lie in different banks.
  for (const char *i : {"", " + 1", " + 2", " + 3"}) {
    const std::string yi = std::string("y") + i, xi = std::string("x") + i;
    banked += "movlb high( " + yi + " )\ncomf " + yi + ", 0, 1\nmovlb high( " + xi + " )\nmovwf " + xi + ", 1\n";
  }
  check_cases({
      {"banked", [&] { return ovzkCom32(x, 0, 1, y, 0, 1, kLine, kFile); }, banked},
      {"access bank", [&] { return ovzkCom32(b, 0, 0, a, 0, 0, kLine, kFile); },
       "comf a, 0, 0\nmovwf b, 0\ncomf a + 1, 0, 0\nmovwf b + 1, 0\ncomf a + 2, 0, 0\nmovwf b + 2, 0\n"
       "comf a + 3, 0, 0\nmovwf b + 3, 0\n"},
  });
}

TEST_F(Gen32, LiteralStores) {
  SKIP_UNLESS_EXTENDED();
  auto lit = [&](sym_t *d, int type, ovzk_cvalue_t v) {
    return [=] { return ovzkLoadLiteral32(d, 0, 1, type, v, 0, kLine, kFile); };
  };
  auto flt = [&](sym_t *d, uint32_t bits) { return [=] { return ovzkMovLiteralFloat(d, 0, 1, bits, kLine, kFile); }; };
  const std::string one = "clrf a, 0\nclrf a + 1, 0\nmovlw 128\nmovwf a + 2, 0\nmovlw 63\nmovwf a + 3, 0\n";
  // The flag passed for a is 1, yet its operands end in 0: the access bit follows the variable.
  // Bytes go low to high, so 0x12345678 gives 0x78, 0x56, 0x34, 0x12, or 120, 86, 52, 18; bytes of
  // 0x00 and 0xFF need no W.
  check_cases({
      {"0xFF000000, no bank selection", lit(x, INT_CONST, int32_t(0xFF000000u)),
       "clrf x, 1\nclrf x + 1, 1\nclrf x + 2, 1\nsetf x + 3, 1\n"},
      {"every byte through W", lit(a, INT_CONST, 0x12345678),
       "movlw 120\nmovwf a, 0\nmovlw 86\nmovwf a + 1, 0\nmovlw 52\nmovwf a + 2, 0\nmovlw 18\nmovwf a + 3, 0\n"},
      {"a float", lit(a, FLOAT_CONST, 0x3F800000), one},
      {"1.0", flt(a, 0x3F800000), one},
      {"-2.0", flt(x, 0xC0000000u), "clrf x, 1\nclrf x + 1, 1\nclrf x + 2, 1\nmovlw 192\nmovwf x + 3, 1\n"},
  });
  // An address is not accepted as a four-byte literal: RELOC_CONST must end the process.
  EXPECT_DEATH(ovzkLoadLiteral32(a, 0, 0, RELOC_CONST, y, 0, kLine, kFile), kDeath);
}

}  // namespace
