#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/cmdline.h"
#include "driver/main.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/platform.h"
#include "support/state.h"
#include "target/kqproc.h"
#include "translate/genlayer.h"
#include "translate/ptrans.h"

namespace {

TEST(Paths, DirectoryAndFileParts) {
  struct { const char *path, *dir, *file; } cases[] = {
      {"/usr/bin/vrcvzk", "/usr/bin/", "vrcvzk"},
      {"bin/vrcvzk", "bin/", "vrcvzk"},
      {"vrcvzk", "./", "vrcvzk"},
      {"/vrcvzk", "/", "vrcvzk"},
      {"back\\slash", "./", "back\\slash"},
      {"a\\b/c\\d", "a\\b/", "c\\d"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(pathdir(std::string(c.path)), c.dir) << c.path;
    EXPECT_STREQ(pathfile(c.path), c.file) << c.path;
  }
}

// An output is written under a hidden name beside its own and renamed into place when kept, so
// that its name shows the earlier file or none until then; a link is written through in place.
TEST(Outputs, HiddenUntilKeptAndLinksWrittenThrough) {
  namespace fs = std::filesystem;
  struct {
    const char *name;
    const char *earlier;  // the file named "out" before, nullptr for none
    bool link;            // "out" is a link to "target", which holds the earlier text
    bool keep;
    const char *after;    // what "out" leads to afterwards, nullptr for nothing
  } rows[] = {
      {"new name kept", nullptr, false, true, "new"},   {"new name dropped", nullptr, false, false, nullptr},
      {"earlier file kept", "old", false, true, "new"}, {"earlier file dropped", "old", false, false, "old"},
      {"link kept", "old", true, true, "new"},          {"link dropped", "old", true, false, "new"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    char tmpl[] = "/tmp/vrc-output-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string out = (dir / "out").string();
    auto text_at = [](const std::string &path) -> std::string {
      std::ifstream in(path);
      return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<none>";
    };
    if (r.earlier) std::ofstream(r.link ? (dir / "target").string() : out) << r.earlier;
    if (r.link) fs::create_symlink("target", out);
    const int fd = platform_open_output(object_file, out.c_str(), false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(std::string(platform_run_file_name(object_file)) == out, r.link);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    EXPECT_EQ(text_at(out), r.link ? "new" : r.earlier ? r.earlier : "<none>");
    EXPECT_EQ(platform_finish_run_file(object_file, r.keep), 0);
    EXPECT_EQ(text_at(out), r.after ? r.after : "<none>");
    EXPECT_EQ(fs::is_symlink(out), r.link);
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(dir)) files += e.path().filename().string()[0] == '.';
    EXPECT_EQ(files, 0u) << "a hidden file stays";
    fs::remove_all(dir);
  }
}

TEST(Paths, PathdirReportsTheSizeItNeeds) {
  char small[4] = "xyz";
  EXPECT_EQ(pathdir(small, "/usr/bin/x", sizeof small), 10u);  // "/usr/bin/" and its NUL
  EXPECT_STREQ(small, "xyz");                                   // nothing written
  EXPECT_EQ(pathdir(nullptr, "x", 0), 3u);                      // "./" and its NUL
  char fits[10];
  EXPECT_EQ(pathdir(fits, "/usr/bin/x", sizeof fits), 9u);
  EXPECT_STREQ(fits, "/usr/bin/");
}

TEST(Paths, PreprocessorBesideTheCompiler) {
  EXPECT_EQ(preprocessor_path("/opt/vrc/bin/vrcvzk-extended"), "/opt/vrc/bin/cppvzk");
  EXPECT_EQ(preprocessor_path("./vrcvzk-extended"), "./cppvzk");
  // Started through the search path: the executable's own directory, never the current one.
  EXPECT_EQ(preprocessor_path("vrcvzk-extended"), platform_self_dir() + "cppvzk");
  EXPECT_NE(platform_self_dir(), "");
}

// The flags of the mapping holding addr, from /proc/self/smaps; the sanitizer build has no use.
[[maybe_unused]] std::string mapping_flags(const void *addr) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  const auto at = reinterpret_cast<uintptr_t>(addr);
  while (std::getline(smaps, line)) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') > line.find(' '))
      inside = lo <= at && at < hi;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return line.substr(8) + " ";
  }
  return "";
}

// Checks the heap as the compiler's start finds it and ends the process, 0 when all holds.
[[noreturn]] void s_check_heap_grows_ahead() {
  const size_t advised = platform_tune_heap();
#if defined(__SANITIZE_ADDRESS__)
  const bool ok = advised == 0;  // the sanitizer's allocator keeps a heap of its own
#else
  // As much as a statement of tens of thousands of terms takes, where memory allows.
  const size_t memory = static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) / 8 * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // (less the start's rounding up to a huge page)
  bool ok = advised + (2 << 20) >= std::min(size_t(1) << 30, std::max(size_t(256) << 20, memory));
  if (ok) {
    char *end = static_cast<char *>(sbrk(0));
    std::vector<char> block(8 << 20);  // under the threshold for mapped blocks: from the heap
    char *middle = block.data() + block.size() / 2;
    ok = middle >= end - advised && block.data() + block.size() < end &&
         static_cast<char *>(sbrk(0)) == end &&  // no growth needed
         mapping_flags(middle).find(" hg ") != std::string::npos;
    // Most of the region taken and freed again: no trim gives it back.
    std::vector<std::vector<char>> blocks;
    for (size_t taken = 0; taken < advised / 4 * 3; taken += 8 << 20) blocks.emplace_back(8 << 20, 1);
    char *high = blocks.back().data();
    blocks.clear();
    ok = ok && static_cast<char *>(sbrk(0)) == end && mapping_flags(high).find(" hg ") != std::string::npos;
  }
#endif
  if (!ok) std::fprintf(stderr, "advised %zu bytes\n", advised);
  std::_Exit(ok ? 0 : 1);
}

// Earlier cases of the same program leave the heap grown and in pieces: the check runs in a
// process of its own, started afresh as the compiler is.
TEST(Heap, GrowsAheadIntoMemoryAskedForHugePages) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(s_check_heap_grows_ahead(), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(Driver, BitsOfConstantCodes) {
  int expect[] = {8, 8, 16, 16, 24, 24, 32, 32, 32, 8};
  for (int code = 0; code < 10; ++code) EXPECT_EQ(nbits_in_type(code), expect[code]) << code;
}

class InitializeCompiler : public ::testing::Test {
 protected:
  std::filesystem::path old_cwd, dir;
  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    char tmpl[] = "/tmp/vrc-init-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir / "src");
    std::ofstream(dir / "src" / "a.c") << "";
    std::ofstream(dir / "x.c") << "";
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    _uninitialize_compiler();
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }
  int device() { return vrc_extended_mode ? 233 : 179; }
};

TEST_F(InitializeCompiler, NamesLieInTheCurrentDirectory) {
  ASSERT_EQ(_initialize_compiler("src/a.c", nullptr, nullptr, device()), 0);
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(getObjectFileName(), cwd + "/a.o");
  EXPECT_EQ(getSourceFilePath(), cwd + "/src/a.c");
  EXPECT_EQ(yyfilename, "src/a.c");
  EXPECT_EQ(GetProcessor(), device());
}

TEST_F(InitializeCompiler, MissingExtensionMeansDotC) {
  ASSERT_EQ(_initialize_compiler("x", nullptr, "out/given.o", device()), 0);
  EXPECT_EQ(yyfilename, "x.c");
  EXPECT_EQ(getSourceFilePath(), std::filesystem::current_path().string() + "/x.c");
  EXPECT_STREQ(getObjectFileName(), "out/given.o");
}

TEST_F(InitializeCompiler, RefusesMissingSourcesAndForeignDevices) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(_initialize_compiler("y.c", nullptr, nullptr, device()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: unable to locate 'y.c'\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(_initialize_compiler("x.c", nullptr, nullptr, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("Error: unsupported processor ") + getDvsProcName(1) + "\n");
}

TEST(DriverDeath, ConsistencyCheckNamesFileAndLine) {
  yyfilename = "t.c";
  yylineno = 7;
  EXPECT_DEATH(_initialize_compiler("", nullptr, nullptr, 233), "Internal compiler error processing t.c: 7\n");
  show_assert_lineno = 0;
  EXPECT_DEATH(_initialize_compiler("", nullptr, nullptr, 233), "^Internal compiler error\n$");
  show_assert_lineno = 1;
}

// The non-extended program's own options: the default storage class of locals, where overlay
// wins over static and static over auto; the default ranges of data and program memory; the
// refused mode option; any device, the generic name keeping the default.
TEST(NonExtendedOptions, SettingsAndWarnings) {
  if (vrc_extended_mode) GTEST_SKIP() << "the non-extended program's options";
  const std::string so =
      "Warning: conflicting local storage classes of 'static' and 'overlay' specified; will use 'overlay'\n";
  const std::string sa =
      "Warning: conflicting local storage classes of 'static' and 'auto' specified; will use 'static'\n";
  const std::string oa =
      "Warning: conflicting local storage classes of 'overlay' and 'auto' specified; will use 'overlay'\n";
  const std::string fatal = "Fatal [103] --extended cannot be specified to the non-extended mode compiler\n";
  struct Row {
    std::vector<const char *> args;
    int result, storage_class, ram_range, rom_range, model, device, generic;
    std::string out;
  };
  const Row rows[] = {
      {{"-scs", "-sco"}, 1, 102, 100, 101, 0, 179, 1, so},
      {{"-sco", "-scs"}, 1, 102, 100, 101, 0, 179, 1, so},
      {{"-scs", "-sca"}, 1, 101, 100, 101, 0, 179, 1, sa},
      {{"-sca", "-scs"}, 1, 101, 100, 101, 0, 179, 1, ""},
      {{"-sco", "-sca"}, 1, 102, 100, 101, 0, 179, 1, oa},
      {{"-sca", "-sco"}, 1, 102, 100, 101, 0, 179, 1, ""},
      {{"-sco", "-Ol-"}, 1, 102, 100, 101, 0, 179, 1, ""},
      {{"-scs", "-Ol-"}, 1, 103, 100, 101, 0, 179, 1, ""},
      {{"-Ol+"}, 1, 101, 100, 101, 0, 179, 1, ""},
      {{"-Ol"}, 1, 101, 100, 101, 0, 179, 1, ""},
      {{"-Oa+"}, 1, 103, 101, 101, 0, 179, 1, ""},
      {{"-Oa"}, 1, 103, 101, 101, 0, 179, 1, ""},
      {{"-Oa+", "-Oa-"}, 1, 103, 100, 101, 0, 179, 1, ""},
      {{"-ml"}, 1, 103, 100, 100, 3, 179, 1, ""},
      {{"-ml", "-ms"}, 1, 103, 100, 101, 0, 179, 1, ""},
      {{"--no-extended"}, 1, 103, 100, 101, 0, 179, 1, ""},
      {{"--extended", "-scs", "x.c"}, 0, 101, 100, 101, 0, 179, 1, fatal},
      {{"-p", "rastel"}, 1, 103, 100, 101, 0, 179, 1, ""},
      {{"-p", " miroe10 "}, 1, 103, 100, 101, 0, 176, 0, ""},
      {{"-p", "nosuch"}, 0, 103, 100, 101, 0, 179, 0, "Unknown processor 'nosuch'\n"},
  };
  for (const Row &r : rows) {
    std::string line;
    for (const char *a : r.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    default_local_storage_class = 103;
    set_default_range(100, 100);
    set_default_range(101, 101);
    memory_model = 0;
    processor = 179;
    generic_processor_flag = 1;
    std::vector<const char *> argv{"vrcvzk-nonextended"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    ASSERT_EQ(cmd_init(static_cast<int>(argv.size()), argv.data()), 1);
    testing::internal::CaptureStdout();
    const int result = cmd_parse_args();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.out);
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(default_local_storage_class, r.storage_class);
    EXPECT_EQ(trnGetDefaultRange(100), r.ram_range);
    EXPECT_EQ(trnGetDefaultRange(101), r.rom_range);
    EXPECT_EQ(memory_model, r.model);
    EXPECT_EQ(processor, r.device);
    EXPECT_EQ(generic_processor_flag, r.generic);
    cmd_free();
  }
  default_local_storage_class = 103;
  set_default_range(100, 100);
  set_default_range(101, 101);
  memory_model = 0;
  generic_processor_flag = 1;
}

}  // namespace
