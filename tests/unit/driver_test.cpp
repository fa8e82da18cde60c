#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/main.h"
#include "support/assert.h"
#include "support/mode.h"
#include "support/platform.h"
#include "support/state.h"
#include "target/kqproc.h"

namespace {

TEST(Paths, DirectoryAndFileParts) {
  struct { const char *path, *dir, *file; } cases[] = {
      {"/usr/bin/vrcvzk", "/usr/bin/", "vrcvzk"},
      {"bin/vrcvzk", "bin/", "vrcvzk"},
      {"vrcvzk", "./", "vrcvzk"},
      {"/vrcvzk", "/", "vrcvzk"},
      {"c:\\tools\\vrcvzk", "c:\\tools/", "vrcvzk"},
      {"a\\b/c", "a\\b/", "c"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(pathdir(std::string(c.path)), c.dir) << c.path;
    EXPECT_STREQ(pathfile(c.path), c.file) << c.path;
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

}  // namespace
