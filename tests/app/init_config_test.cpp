// The configuration to start from, as the program writes it: at the path it reads (or
// at --config FILE), read back with the same meaning, never over an existing file; and
// the versions --version names.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <SDL_version.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "core/version.hpp"
#include "support/run_program.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

namespace fs = std::filesystem;
using torve::testing::lines_of;
using torve::testing::rtrim;
using torve::testing::slurp;

// XDG_CONFIG_HOME for the programs a test starts, put back afterwards.
class ConfigHome {
 public:
  explicit ConfigHome(const std::string& dir) {
    const char* old = getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~ConfigHome() {
    if (had_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InitConfig, WritesTheDefaultsOnceAtTheNamedPath) {
  testing::TempDir dir;
  fs::create_directory(dir.file("cfg"));
  const std::string path = dir.file("cfg/mine.cfg");
  auto r = torve::testing::run_program({TORVE_BIN, "--init-config", "--config", path}, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(dir.file("stdout.txt")), "torve: wrote the configuration file " + path + "\n");
  EXPECT_EQ(slurp(dir.file("stderr.txt")), "");
  EXPECT_EQ(entries(dir.file("cfg")), std::vector<std::string>{"mine.cfg"});

  // Read back: the window a missing file gives, now asked for by the file.
  const ConfigResult cfg = read_config(path);
  ASSERT_EQ(cfg.status, ConfigStatus::kRead) << cfg.problem;
  EXPECT_EQ(cfg.window.width, 800);
  EXPECT_EQ(cfg.window.height, 540);
  EXPECT_EQ(cfg.window.typeface, "Courier New");
  EXPECT_EQ(cfg.window.attributes, 0u);

  // A second time, and over an edited file: refused, the file as it was.
  std::ofstream(path, std::ios::app) << "edited\n";
  const std::string before = slurp(path);
  r = torve::testing::run_program({TORVE_BIN, "--config", path, "--init-config"}, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(slurp(dir.file("stderr.txt")),
            "torve: " + path + " exists already; it is left as it is\n");
  EXPECT_EQ(slurp(dir.file("stdout.txt")), "");
  EXPECT_EQ(slurp(path), before);
  EXPECT_EQ(entries(dir.file("cfg")), std::vector<std::string>{"mine.cfg"});
}

// Without --config the file goes where the program looks for it, the missing
// directories made for the user alone; the next start reads it and the title screen has
// no missing-file notice (its prompt starts at row 14 instead of further down).
TEST(InitConfig, UsualPlaceIsMadeAndReadAtTheNextStart) {
  testing::TempDir dir;
  const std::string xdg = dir.file("home/.config");
  ConfigHome home(xdg);
  auto r = torve::testing::run_program({TORVE_BIN, "--init-config"}, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  const std::string path = xdg + "/torve/torve.cfg";
  EXPECT_EQ(slurp(dir.file("stdout.txt")), "torve: wrote the configuration file " + path + "\n");
  ASSERT_TRUE(fs::is_regular_file(path));
  for (const std::string& made : {dir.file("home"), xdg, xdg + "/torve"}) {
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }

  fs::create_directory(dir.file("snaps"));
  r = torve::testing::run_program(
      {TORVE_BIN, "--headless", "--keys", "<snap t><ESC>", "--snap-dir", dir.file("snaps")},
      dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 3);
  const std::vector<std::string> rows = lines_of(slurp(dir.file("snaps/t.txt")));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rtrim(rows[13]), "  ----> The current directory is:");
}

TEST(InitConfig, FailuresLeaveNothingBehind) {
  testing::TempDir dir;
  // A directory that does not exist is not made for a file named with --config.
  const std::string lost = dir.file("none/x.cfg");
  auto r = torve::testing::run_program({TORVE_BIN, "--init-config", "--config", lost}, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(slurp(dir.file("stderr.txt")),
            "torve: cannot write the configuration file " + lost + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir.file("none")));

  // A directory the user may not write to (run as a normal user).
  const std::string ro = dir.file("ro");
  fs::create_directory(ro);
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  torve::testing::RunOptions opt;
  opt.as_normal_user = true;
  r = torve::testing::run_program({TORVE_BIN, "--init-config", "--config", ro + "/x.cfg"},
                                  dir.path(), opt);
  fs::permissions(ro, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(slurp(dir.file("stderr.txt")),
            "torve: cannot write the configuration file " + ro + "/x.cfg: Permission denied\n");
  EXPECT_TRUE(fs::is_empty(ro));
}

// --init-config writes the file and ends, so an option that asks for something else is
// refused before anything is written, rather than silently not done.
TEST(InitConfig, RefusesOptionsItWouldIgnore) {
  testing::TempDir dir;
  const std::string cfg = dir.file("x.cfg");
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{"--find-lines"}, {"--headless"}, {"--lines", "l.txt"}}) {
    std::vector<std::string> args = {TORVE_BIN, "--init-config", "--config", cfg};
    args.insert(args.end(), more.begin(), more.end());
    const auto r = torve::testing::run_program(args, dir.path());
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << more[0];
    EXPECT_NE(slurp(dir.file("stderr.txt")).find(more[0] + " does not go with it"),
              std::string::npos)
        << more[0];
    EXPECT_FALSE(fs::exists(cfg)) << more[0];
  }
}

// --version names the program's version and the libraries it runs with, in the versions
// the build's headers give (the same libraries here).
TEST(CommandLineVersion, NamesTheLibraries) {
  testing::TempDir dir;
  auto r = torve::testing::run_program({TORVE_BIN, "--version"}, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  auto v = [](int a, int b, int c) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
  };
  const std::vector<std::string> want = {
      std::string("torve version ") + kVersion,
      "SDL2 " + v(SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL),
      "FreeType " + v(FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH),
      "fontconfig " + v(FC_MAJOR, FC_MINOR, FC_REVISION),
      std::string("libpng ") + PNG_LIBPNG_VER_STRING,
  };
  EXPECT_EQ(lines_of(slurp(dir.file("stdout.txt"))), want);
}

}  // namespace
}  // namespace torve
