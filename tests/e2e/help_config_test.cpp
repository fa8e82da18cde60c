// --help-config started as a user starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "harness.h"

namespace {

// The device is given in lower case and the heading must still show TavoJ22. No source file is
// named, so the option has to work without one.
TEST(HelpConfig, ListsTheSettingsOfTheNamedDevice) {
  scratch_dir dir;
  run_result r = run_in(dir.path, {program("vrcvzk-extended"), "-p", "tavoj22", "--help-config"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Configuration settings available for processor TavoJ22\n  Oscillator selection:\n", 0), 0u)
      << r.out;
  const std::string watchdog =
      "\n  Watchdog Timer:\n"
      "    WDT = OFF      \tDisabled\n"
      "    WDT = ON       \tEnabled\n"
      "\n"
      "  Watchdog Postscaler:\n"
      "    WDTPS = 1      \t1:1\n";
  EXPECT_NE(r.out.find(watchdog), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    WDTPS = 32768  \t1:32768\n\n"), std::string::npos);
  // The total line count catches a setting lost or added in the parts of the list that are not
  // compared word for word.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 161);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n");
}

}  // namespace
