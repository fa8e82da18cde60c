// Table tests for the configuration bits: stated totals, lookups and the --help-config listing.
#include "target/config_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/state.h"
#include "target/kqproc.h"
#include "target/pragma_config.h"

namespace {

// Splitting with >> skips runs of blanks, so no empty word comes out. Order and repeats are kept,
// which lets a caller notice a name listed twice by counting the words before putting them in a
// set.
std::vector<std::string> words(const char *text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The adjacent literals join into one string, so each piece but the last must end in a blank.
// Without it CPD and CPUDIV would fuse into one word and both the count of 88 and the set
// comparison would fail.
const char *const kSettingNames =
    "ADDRBW BBSIZ BOR BOREN BORV BW CCP2MUX CCP2MX CP CP0 CP1 CP2 CP3 CP4 CP5 CP6 CP7 CPB CPD "
    "CPUDIV DATABW DEBUG EASHIFT EBTR EBTR0 EBTR1 EBTR2 EBTR3 EBTR4 EBTR5 EBTR6 EBTR7 EBTRB "
    "ECCP2MX ECCPMUX ECCPMX ENHCPU EXCLKMX FCMEM FCMEN FCMENB FLTAMX FOSC FSCM HPOL ICPRT IESO "
    "IESOB LPOL LPT1OSC LVP MCLRE MODE OSC OSCS PBAD PBADEN PLLDIV PM PWM4MX PWMPIN PWRT PWRTEN "
    "SIGN SSPMX STVR STVREN T1OSCMX USBDIV VREGEN WAIT WDPS WDT WDTEN WDTPS WINEN WRT0 WRT1 WRT2 "
    "WRT3 WRT4 WRT5 WRT6 WRT7 WRTB WRTC WRTD XINST";

// These are names compared as text, so 128 here is the word a setting accepts and not the bits it
// stores. For WDTPS the value named 128 has the bits 0x0e.
const char *const kValueNames =
    "1 2 3 4 5 6 8 10 12 16 20 21 25 27 28 32 42 43 45 46 64 128 256 512 1024 2048 4096 8192 "
    "16384 32768 ADDR8BIT ADDR12BIT ADDR16BIT ADDR20BIT ANA B3 BB2K BB4K BB8K BOACTIVE BOHW C1 "
    "CLR DATA8BIT DATA16BIT DIG EC ECIO ECIO6 ECIOPLL ECIOSWPLL ECIO_EC ECPLL ECPLLIO_EC ECPLL_EC "
    "EC_EC EM ERC ERC1 HIGH HS HSPLL HSPLL_HS HSSWPLL INTIO1 INTIO2 INTIO67 INTIO7 INTOSCIO_EC "
    "INTOSC_EC INTOSC_HS INTOSC_XT IRC IRCIO IRCIO67 IRCIO7 LOW LP MC MM MP MPB NOSLP OFF ON "
    "ON_ACTIVE OSC1_PLL2 OSC2_PLL3 OSC3_PLL4 OSC4_PLL6 PORTBE PORTC PORTE PORTH RB5 RC RC1 RC2 "
    "RC3 RC7 RCIO RCIO6 RD0 RD1 RD4 RD5 RE7 SBORDIS SBORENCTRL SET SOFT XM12 XM16 XM20 XT "
    "XTPLL_XT XT_XT";

// Adding the lowest set bit to an unbroken run carries through the whole run and leaves no bit of
// it set. For 0x1e the lowest bit is 0x02, the sum is 0x20 and shares nothing with 0x1e, so the
// result is true. For 0x05 the sum is 0x06, which still shares 0x04, so the result is false. Zero
// is refused separately, since it would pass the second half.
bool contiguous(uint32_t mask) {
  uint32_t low = mask & (~mask + 1);
  return mask != 0 && ((mask + low) & mask) == 0;
}

// The start values lie beyond any count expected here, so the first add sets both ends. If nothing
// is ever added, lo stays at 1 << 30 and the comparisons with the stated limits fail instead of
// passing by accident.
struct min_max {
  int lo = 1 << 30, hi = -1;
  void add(int n) {
    lo = std::min(lo, n);
    hi = std::max(hi, n);
  }
};

// Walks the tables device by device, checks the rules inside each byte on the way, and compares
// the gathered totals and name sets with fixed numbers at the end. A change to a table entry
// therefore usually needs a matching change to the numbers or name lists here.
TEST(ConfigTables, MeetEveryStatedTotal) {
  std::vector<int> devices;
  int bytes = 0, settings = 0, values = 0;
  min_max per_device, per_byte, per_setting;
  std::set<uint32_t> addresses;
  std::set<std::string> setting_names, value_names;
  // The range runs well past both ends of 176 to 273, so a table that turns up for an unexpected
  // number lands in devices and breaks the comparison below.
  for (int n = -5; n <= 400; ++n) {
    unsigned count = 0;
    config_byte_t *table = get_config_bytes(n, &count);
    if (!table) continue;
    devices.push_back(n);
    bytes += count;
    per_device.add(count);
    // own and names start empty for every device, while addresses and setting_names gather over
    // all of them. A setting name may thus recur on another device but not in two bytes of the
    // same one.
    std::set<uint32_t> own;
    std::set<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
      const config_byte_t &b = table[i];
      SCOPED_TRACE(testing::Message() << n << " byte 0x" << std::hex << b.address);
      // Strictly rising addresses also rule out two entries for the same byte. The first entry has
      // no predecessor to compare with.
      if (i > 0) {
        EXPECT_GT(b.address, table[i - 1].address);
      }
      // The pointer handed out is not const and repeated calls return the same table, so a mask
      // left behind by earlier code would show up here.
      EXPECT_EQ(b.set_mask, 0);
      addresses.insert(b.address);
      own.insert(b.address);
      uint32_t used = 0;
      int in_byte = 0;
      // Settings carry no count; the list ends at an entry whose name is null, and the values
      // below end the same way. A missing end entry would send these loops past the array.
      for (const config_setting_t *s = b.settings; s->name; ++s, ++in_byte) {
        EXPECT_NE(s->description, nullptr);
        EXPECT_TRUE(names.insert(s->name).second) << s->name << " twice";
        setting_names.insert(s->name);
        // The cast matters because islower is undefined for a negative char. Lookups compare case
        // exactly, so a lower-case letter in a table would make the setting unreachable by its
        // usual spelling.
        for (const char *c = s->name; *c; ++c) EXPECT_FALSE(std::islower(static_cast<unsigned char>(*c)));
        EXPECT_TRUE(contiguous(s->mask)) << s->name;
        EXPECT_EQ(s->mask & ~0xffu, 0u) << s->name;
        // The bits claimed by earlier settings of this byte are held in used. An overlap would let
        // choosing one setting alter another.
        EXPECT_EQ(s->mask & used, 0u) << s->name;
        used |= s->mask;
        int in_setting = 0;
        for (const config_value_t *v = s->values; v->name; ++v, ++in_setting) {
          EXPECT_NE(v->description, nullptr);
          // Values are stored already shifted into place, so they must fit under the mask as they
          // stand. WDTPS has the mask 0x1e, and its largest value is 0x1e, not 0x0f.
          EXPECT_EQ(v->value & ~s->mask, 0u) << s->name << " = " << v->name;
          value_names.insert(v->name);
        }
        per_setting.add(in_setting);
        values += in_setting;
      }
      per_byte.add(in_byte);
      settings += in_byte;
    }
    // Checked against own and not addresses, since each device with a table must have these three
    // bytes itself.
    for (uint32_t a : {0x300001u, 0x300002u, 0x300003u}) EXPECT_TRUE(own.count(a)) << n;
  }

  // From 176 to 273 there are 98 numbers; leaving out 210 and 235 gives the 96 checked below.
  // Comparing whole vectors also fixes the order in which the devices were found.
  std::vector<int> expected;
  for (int n = 176; n <= 273; ++n)
    if (n != 210 && n != 235) expected.push_back(n);
  EXPECT_EQ(devices, expected);
  EXPECT_EQ(devices.size(), 96u);
  EXPECT_EQ(bytes, 931);
  EXPECT_EQ(settings, 2548);
  EXPECT_EQ(values, 7262);
  EXPECT_EQ(per_device.lo, 4);
  EXPECT_EQ(per_device.hi, 12);
  EXPECT_EQ(per_byte.lo, 1);
  EXPECT_EQ(per_byte.hi, 8);
  // A setting with fewer than two values would offer no choice. The upper limit of 16 is reached
  // by WDTPS, for example, whose names run from 1 to 32768 in powers of two.
  EXPECT_EQ(per_setting.lo, 2);
  EXPECT_EQ(per_setting.hi, 16);
  // The range holds 14 addresses, and without 0x300007 there remain 13. Equality of the sets means
  // that each of them is used by some device and that no device uses another.
  std::set<uint32_t> stated;
  for (uint32_t a = 0x300000; a <= 0x30000d; ++a)
    if (a != 0x300007) stated.insert(a);
  EXPECT_EQ(addresses, stated);
  std::vector<std::string> s = words(kSettingNames), v = words(kValueNames);
  // The sizes are taken from the vectors because the sets built below drop repeats, so a name
  // typed twice in a list would otherwise go unnoticed.
  EXPECT_EQ(s.size(), 88u);
  EXPECT_EQ(v.size(), 117u);
  EXPECT_EQ(setting_names, std::set<std::string>(s.begin(), s.end()));
  EXPECT_EQ(value_names, std::set<std::string>(v.begin(), v.end()));
}

// Pins one byte in full, down to the end entries of its lists. The order of settings and values
// matters here as well, since they are reached by index.
TEST(ConfigTables, WatchdogByteOfTheDefaultDevice) {
  unsigned count = 0;
  config_byte_t *table = get_config_bytes(233, &count);
  ASSERT_NE(table, nullptr);
  // The byte is searched by address, so other bytes may be added before it. The pointer stays null
  // if none matches, and the assertion below then stops the test before it is used.
  const config_byte_t *b = nullptr;
  for (unsigned i = 0; i < count; ++i)
    if (table[i].address == 0x300003) b = &table[i];
  ASSERT_NE(b, nullptr);
  // 0x1f is 0x01 | 0x1e, so all bits of both settings are set. Read through the values below, that
  // means WDT = ON and WDTPS = 32768.
  EXPECT_EQ(b->value, 0x1f);
  const config_setting_t *wdt = &b->settings[0], *ps = &b->settings[1];
  EXPECT_STREQ(wdt->name, "WDT");
  EXPECT_STREQ(wdt->description, "Watchdog Timer");
  EXPECT_EQ(wdt->mask, 0x01u);
  EXPECT_STREQ(wdt->values[0].name, "OFF");
  EXPECT_STREQ(wdt->values[0].description, "Disabled");
  EXPECT_EQ(wdt->values[0].value, 0x00u);
  EXPECT_STREQ(wdt->values[1].name, "ON");
  EXPECT_STREQ(wdt->values[1].description, "Enabled");
  EXPECT_EQ(wdt->values[1].value, 0x01u);
  EXPECT_EQ(wdt->values[2].name, nullptr);
  EXPECT_STREQ(ps->name, "WDTPS");
  EXPECT_STREQ(ps->description, "Watchdog Postscaler");
  EXPECT_EQ(ps->mask, 0x1eu);
  // Entry k is named 2 to the power k, and its bits are k shifted up by one because the field
  // starts at bit 1. For k = 7 the name is 128, the description 1:128 and the value 14, which is
  // 0x0e.
  for (unsigned k = 0; k < 16; ++k) {
    EXPECT_EQ(ps->values[k].name, std::to_string(1u << k));
    EXPECT_EQ(ps->values[k].description, "1:" + std::to_string(1u << k));
    EXPECT_EQ(ps->values[k].value, 2 * k);
  }
  EXPECT_EQ(ps->values[16].name, nullptr);
  // With two settings in the byte, the third entry must be the end marker, and its description is
  // null along with its name.
  EXPECT_EQ(b->settings[2].name, nullptr);
  EXPECT_EQ(b->settings[2].description, nullptr);
}

TEST(ConfigTables, DevicesWithoutATableLeaveTheCountAlone) {
  // The list covers both gaps inside the range, its neighbours 175 and 274, and numbers far
  // outside it, zero and negatives included.
  for (int n : {210, 235, 274, 175, 0, -1, 1, 279, 280, 100000}) {
    // The start value of 77 is not zero so that a callee which clears the count on failure would
    // be caught too. Callers must therefore set the count themselves before asking.
    unsigned count = 77;
    EXPECT_EQ(get_config_bytes(n, &count), nullptr) << n;
    EXPECT_EQ(count, 77u) << n;
  }
}

// Selects a device for one test and restores the option global afterwards.
class SelectedDevice : public testing::Test {
 protected:
  // Initialised when the fixture is built, which gtest does anew for each test, so it holds the
  // value from before the test body changed anything.
  int saved = processor;
  void select(int n) {
    processor = n;
    pragma_config_initialize();
  }
  // gtest runs this after a failed assertion too. The table pointer and its count are cleared
  // together, so a later test starts with neither instead of a table that does not belong to the
  // restored processor.
  void TearDown() override {
    processor = saved;
    config_bytes = nullptr;
    number_of_config_bytes = 0;
  }
};

TEST_F(SelectedDevice, InitializeSelectsTheTableOfTheProcessor) {
  select(235);
  EXPECT_EQ(config_bytes, nullptr);
  EXPECT_EQ(number_of_config_bytes, 0u);
  select(233);
  unsigned count = 0;
  // Pointers are compared, so the same table must come back from both calls and not an equal copy.
  // The call also fills count, which the next statement needs.
  EXPECT_EQ(config_bytes, get_config_bytes(233, &count));
  EXPECT_EQ(number_of_config_bytes, count);
}

// Matching is by whole name and exact case, with no trimming and no reading of numbers. A shorter
// name that begins a longer one, such as WDTP, finds nothing, and neither does 0128 for 128.
TEST_F(SelectedDevice, NamesAreLookedUpExactly) {
  select(233);
  // The found field counts how far the lookup gets: 0 means an unknown setting, 1 a known setting
  // with an unknown value, 2 both known. The address has a meaning from 1 up, the bits for 2 only.
  struct { const char *setting, *value; uint32_t address; int found; uint32_t bits; } cases[] = {
      {"WDT", "ON", 0x300003, 2, 0x01},
      {"WDT", "OFF", 0x300003, 2, 0x00},
      {"WDTPS", "128", 0x300003, 2, 0x0e},
      {"WDTPS", "32768", 0x300003, 2, 0x1e},
      {"CCP2MX", "B3", 0x300005, 2, 0x00},  // an alias of OFF
      {"EBTRB", "OFF", 0x30000d, 2, 0x01},
      {"WDT", "on", 0x300003, 1, 0},
      {"WDTPS", "0128", 0x300003, 1, 0},
      {"WDT", "ON ", 0x300003, 1, 0},
      {"wdt", "ON", 0, 0, 0},
      {"Wdt", "ON", 0, 0, 0},
      {"WDTP", "1", 0, 0, 0},
      {"PLLDIV", "1", 0, 0, 0},  // not a setting of this device
      {"", "ON", 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " = " + c.value);
    config_byte_t *byte = nullptr;
    const config_setting_t *s = pragma_config_find_setting(c.setting, &byte);
    ASSERT_EQ(s != nullptr, c.found > 0);
    if (!s) {
      // After a failed lookup the out parameter still holds the null it was given, and there is no
      // setting in which to look for a value.
      EXPECT_EQ(byte, nullptr);
      continue;
    }
    EXPECT_STREQ(s->name, c.setting);
    EXPECT_EQ(byte->address, c.address);
    const config_value_t *v = pragma_config_find_value(s, c.value);
    ASSERT_EQ(v != nullptr, c.found > 1);
    if (v) {
      EXPECT_STREQ(v->name, c.value);
      EXPECT_EQ(v->value, c.bits);
    }
  }
}

// WDT does exist on device 233, so a hit here would mean that the lookup had not honoured the
// selected processor.
TEST_F(SelectedDevice, NoTableKnowsNoSetting) {
  for (int n : {210, 235, 274}) {
    select(n);
    config_byte_t *byte = nullptr;
    EXPECT_EQ(pragma_config_find_setting("WDT", &byte), nullptr) << n;
    EXPECT_EQ(byte, nullptr);
  }
}

std::string listing(int n) {
  processor = n;
  testing::internal::CaptureStdout();
  pragma_config_help();
  return testing::internal::GetCapturedStdout();
}

// Values appear in table order and are not sorted, which is why PWRT lists ON before OFF. Aliases
// get lines of their own, as C1 and B3 do under CCP2MX. Short names are padded before the tab,
// while BOREN = SBORENCTRL, at 18 characters, runs straight into it.
const char *const kDefaultDeviceListing =
    "Configuration settings available for processor TavoJ22\n"
    "  Oscillator selection:\n"
    "    OSC = LP       \tLow-power crystal\n"
    "    OSC = XT       \tCrystal or resonator\n"
    "    OSC = HS       \tHigh-speed crystal\n"
    "    OSC = RC       \tExternal RC, clock out\n"
    "    OSC = EC       \tExternal clock, clock out\n"
    "    OSC = ECIO6    \tExternal clock, pin 6 as I/O\n"
    "    OSC = HSPLL    \tHigh-speed crystal with PLL\n"
    "    OSC = RCIO6    \tExternal RC, pin 6 as I/O\n"
    "    OSC = INTIO67  \tInternal oscillator, pins 6 and 7 as I/O\n"
    "    OSC = INTIO7   \tInternal oscillator, clock out, pin 7 as I/O\n"
    "\n"
    "  Fail-safe clock monitor:\n"
    "    FCMEN = OFF    \tDisabled\n"
    "    FCMEN = ON     \tEnabled\n"
    "\n"
    "  Internal/external oscillator switchover:\n"
    "    IESO = OFF     \tDisabled\n"
    "    IESO = ON      \tEnabled\n"
    "\n"
    "  Power-up timer:\n"
    "    PWRT = ON      \tEnabled\n"
    "    PWRT = OFF     \tDisabled\n"
    "\n"
    "  Brown-out reset:\n"
    "    BOREN = OFF    \tDisabled\n"
    "    BOREN = SBORENCTRL\tUnder software control\n"
    "    BOREN = BOACTIVE\tEnabled while running, off in sleep\n"
    "    BOREN = BOHW   \tEnabled in hardware\n"
    "\n"
    "  Brown-out voltage:\n"
    "    BORV = 45      \t4.5 V\n"
    "    BORV = 42      \t4.2 V\n"
    "    BORV = 27      \t2.7 V\n"
    "    BORV = 20      \t2.0 V\n"
    "\n"
    "  Watchdog Timer:\n"
    "    WDT = OFF      \tDisabled\n"
    "    WDT = ON       \tEnabled\n"
    "\n"
    "  Watchdog Postscaler:\n"
    "    WDTPS = 1      \t1:1\n"
    "    WDTPS = 2      \t1:2\n"
    "    WDTPS = 4      \t1:4\n"
    "    WDTPS = 8      \t1:8\n"
    "    WDTPS = 16     \t1:16\n"
    "    WDTPS = 32     \t1:32\n"
    "    WDTPS = 64     \t1:64\n"
    "    WDTPS = 128    \t1:128\n"
    "    WDTPS = 256    \t1:256\n"
    "    WDTPS = 512    \t1:512\n"
    "    WDTPS = 1024   \t1:1024\n"
    "    WDTPS = 2048   \t1:2048\n"
    "    WDTPS = 4096   \t1:4096\n"
    "    WDTPS = 8192   \t1:8192\n"
    "    WDTPS = 16384  \t1:16384\n"
    "    WDTPS = 32768  \t1:32768\n"
    "\n"
    "  Capture/compare 2 pin:\n"
    "    CCP2MX = ON    \tFirst pin\n"
    "    CCP2MX = OFF   \tSecond pin\n"
    "    CCP2MX = C1    \tFirst pin\n"
    "    CCP2MX = B3    \tSecond pin\n"
    "\n"
    "  Timer 1 oscillator low power:\n"
    "    LPT1OSC = OFF  \tDisabled\n"
    "    LPT1OSC = ON   \tEnabled\n"
    "\n"
    "  Master clear pin:\n"
    "    MCLRE = OFF    \tDisabled\n"
    "    MCLRE = ON     \tEnabled\n"
    "\n"
    "  Stack overflow reset:\n"
    "    STVREN = OFF   \tDisabled\n"
    "    STVREN = ON    \tEnabled\n"
    "\n"
    "  Low-voltage programming:\n"
    "    LVP = OFF      \tDisabled\n"
    "    LVP = ON       \tEnabled\n"
    "\n"
    "  Extended instruction set:\n"
    "    XINST = OFF    \tDisabled\n"
    "    XINST = ON     \tEnabled\n"
    "\n"
    "  Background debugger:\n"
    "    DEBUG = ON     \tEnabled\n"
    "    DEBUG = OFF    \tDisabled\n"
    "\n"
    "  Code protection, block 0:\n"
    "    CP0 = ON       \tProtected\n"
    "    CP0 = OFF      \tNot protected\n"
    "\n"
    "  Code protection, block 1:\n"
    "    CP1 = ON       \tProtected\n"
    "    CP1 = OFF      \tNot protected\n"
    "\n"
    "  Code protection, block 2:\n"
    "    CP2 = ON       \tProtected\n"
    "    CP2 = OFF      \tNot protected\n"
    "\n"
    "  Code protection, block 3:\n"
    "    CP3 = ON       \tProtected\n"
    "    CP3 = OFF      \tNot protected\n"
    "\n"
    "  Boot block code protection:\n"
    "    CPB = ON       \tProtected\n"
    "    CPB = OFF      \tNot protected\n"
    "\n"
    "  Data memory code protection:\n"
    "    CPD = ON       \tProtected\n"
    "    CPD = OFF      \tNot protected\n"
    "\n"
    "  Write protection, block 0:\n"
    "    WRT0 = ON      \tProtected\n"
    "    WRT0 = OFF     \tNot protected\n"
    "\n"
    "  Write protection, block 1:\n"
    "    WRT1 = ON      \tProtected\n"
    "    WRT1 = OFF     \tNot protected\n"
    "\n"
    "  Write protection, block 2:\n"
    "    WRT2 = ON      \tProtected\n"
    "    WRT2 = OFF     \tNot protected\n"
    "\n"
    "  Write protection, block 3:\n"
    "    WRT3 = ON      \tProtected\n"
    "    WRT3 = OFF     \tNot protected\n"
    "\n"
    "  Configuration write protection:\n"
    "    WRTC = ON      \tProtected\n"
    "    WRTC = OFF     \tNot protected\n"
    "\n"
    "  Boot block write protection:\n"
    "    WRTB = ON      \tProtected\n"
    "    WRTB = OFF     \tNot protected\n"
    "\n"
    "  Data memory write protection:\n"
    "    WRTD = ON      \tProtected\n"
    "    WRTD = OFF     \tNot protected\n"
    "\n"
    "  Table read protection, block 0:\n"
    "    EBTR0 = ON     \tProtected\n"
    "    EBTR0 = OFF    \tNot protected\n"
    "\n"
    "  Table read protection, block 1:\n"
    "    EBTR1 = ON     \tProtected\n"
    "    EBTR1 = OFF    \tNot protected\n"
    "\n"
    "  Table read protection, block 2:\n"
    "    EBTR2 = ON     \tProtected\n"
    "    EBTR2 = OFF    \tNot protected\n"
    "\n"
    "  Table read protection, block 3:\n"
    "    EBTR3 = ON     \tProtected\n"
    "    EBTR3 = OFF    \tNot protected\n"
    "\n"
    "  Boot block table read protection:\n"
    "    EBTRB = ON     \tProtected\n"
    "    EBTRB = OFF    \tNot protected\n"
    "\n";

TEST_F(SelectedDevice, ListingOfTheDefaultDevice) {
  EXPECT_EQ(listing(233), kDefaultDeviceListing);
  // The listing selects the table itself.
  unsigned count = 0;
  EXPECT_EQ(config_bytes, get_config_bytes(233, &count));
}

// Without a table not even a blank line follows the heading, and the name of the processor is
// still printed.
TEST_F(SelectedDevice, ListingWithoutATableIsTheHeadingOnly) {
  EXPECT_EQ(listing(210), "Configuration settings available for processor TavoJ16\n");
  EXPECT_EQ(listing(235), "Configuration settings available for processor TavoJ24\n");
}

// Every device's listing: one heading, then per setting its description, one line per
// value with the joined names padded to 15 columns (never cut) before the tab, a blank line.
TEST_F(SelectedDevice, ListingFollowsTheLineFormat) {
  // Records that at least one joined name filled the 15 columns. Otherwise the rule that long
  // names are not cut could go untested without anyone noticing.
  bool long_line_seen = false;
  for (int n = 176; n <= 273; ++n) {
    unsigned count = 0;
    config_byte_t *table = get_config_bytes(n, &count);
    if (!table) continue;
    SCOPED_TRACE(n);
    std::string expected_heading =
        std::string("Configuration settings available for processor ") + getDvsProcName(n);
    std::istringstream out(listing(n));
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line, expected_heading);
    // The loops follow the tables in order and read one line for each expected line, so bytes,
    // settings and values must be printed in that same order. Nothing in the output marks where
    // one byte ends and the next begins.
    for (unsigned i = 0; i < count; ++i) {
      for (const config_setting_t *s = table[i].settings; s->name; ++s) {
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ(line, std::string("  ") + s->description + ":");
        for (const config_value_t *v = s->values; v->name; ++v) {
          std::string joined = std::string(s->name) + " = " + v->name;
          ASSERT_TRUE(std::getline(out, line));
          size_t tab = line.find('\t');
          ASSERT_NE(tab, std::string::npos) << line;
          EXPECT_EQ(line.substr(0, 4 + joined.size()), "    " + joined);
          // The tab stands after the indent of 4 and the wider of 15 and the name. WDT = ON has 8
          // characters, so its tab is at 19; BOREN = SBORENCTRL has 18, so its tab is at 22.
          EXPECT_EQ(tab, 4 + std::max<size_t>(15, joined.size())) << line;
          // The first character after the name that is not a blank must be the tab itself, which
          // shows that the padding is made of blanks alone.
          EXPECT_EQ(line.find_first_not_of(' ', 4 + joined.size()), tab) << line;
          EXPECT_EQ(line.substr(tab + 1), v->description);
          long_line_seen |= joined.size() >= 15;
        }
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ(line, "");
      }
    }
    // Reading once more must fail, so that extra output after the last setting is noticed as well.
    EXPECT_FALSE(std::getline(out, line)) << "trailing: " << line;
  }
  EXPECT_TRUE(long_line_seen);
}

}  // namespace
