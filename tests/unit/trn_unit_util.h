// Translation tests: a unit in a scratch directory, set up as the tree walk finds it, and the
// numbers of the messages a step printed.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "driver/main.h"
#include "frontend/symtbl.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "translate/ptrans.h"
#include "translate/trnlayer.h"

// Translation never frees types or the trees that folding drops while a run lasts (the builders
// leave them, and trees may share types), so the leak checker, when present, is told to ignore
// what a test allocates between its set-up and its tear-down.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace trn_test {

inline std::vector<int> numbers(const std::string &out) {
  std::vector<int> found;
  static const std::regex number(R"(\[(\d+)\])");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), number); it != std::sregex_iterator();
       ++it)
    found.push_back(std::stoi((*it)[1]));
  return found;
}

// A unit "t.c" in a fresh directory: the compiler initialised, warnings at level 3, the small
// memory model, symbols and translation begun.  The fixture resets its translation modules, then
// calls close_unit.
class TrnUnit : public ::testing::Test {
 protected:
  std::filesystem::path old_cwd, dir;
  int saved_promotion = 0, saved_level = 0, saved_rom_range = 0;

  void open_unit(std::string tmpl) {
    old_cwd = std::filesystem::current_path();
    dir = mkdtemp(tmpl.data());
    std::ofstream(dir / "t.c") << "";
    std::filesystem::current_path(dir);
    cerror_reset();
    ASSERT_EQ(_initialize_compiler("t.c", nullptr, "t.o", vrc_extended_mode ? 233 : 179), 0);
    saved_promotion = suppress_integer_promotion_flag;
    saved_level = error_level;
    error_level = 3;
    saved_rom_range = get_default_rom_range();
    set_default_rom_range(NEAR_RANGE);
    if (__lsan_disable) __lsan_disable();
    sym_begin_module();
    trnInitialize();
  }

  void close_unit() {
    suppress_integer_promotion_flag = saved_promotion;
    error_level = saved_level;
    set_default_rom_range(saved_rom_range);
    _uninitialize_compiler();
    cerror_reset();
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace trn_test
