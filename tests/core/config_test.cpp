#include "core/config.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace torve {
namespace {

// Writes a configuration file; `values` go into columns 36 onward of each line.
std::string write_cfg(const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream out(path);
  for (const auto& l : lines) out << l << "\n";
  return path;
}

std::string val(const std::string& label, const std::string& value) {
  std::string l = label;
  l.resize(35, ' ');
  return l + value;
}

TEST(Config, ReadsSizeTypefaceAndAttributeSums) {
  const auto path = write_cfg("torve_cfg_a", {"! comment", "!another", val("width", "1024"),
                                              val("height", " 700"), val("face", "Arial"),
                                              val("code", "   3"), val("code", "   7"), "!",
                                              "not read"});
  ConfigResult r = read_config(path);
  ASSERT_EQ(r.status, ConfigStatus::kRead);
  EXPECT_EQ(r.IFOUND, 1);
  EXPECT_EQ(r.window.width, 1024);
  EXPECT_EQ(r.window.height, 700);
  EXPECT_EQ(r.window.typeface, "Arial");
  EXPECT_EQ(r.window.attributes, 0x101u);
  EXPECT_TRUE(r.window.font_requested);
}

TEST(Config, AttributeCodes) {
  struct Case {
    std::vector<std::string> codes;
    ConfigStatus status;
    uint32_t sum;
  } cases[] = {
      {{"12"}, ConfigStatus::kRead, 0},                   // accepted, adds nothing
      {{"1", "15"}, ConfigStatus::kRead, 0x800FF000u},
      {{"3", "3"}, ConfigStatus::kRead, 0x2},              // a code twice counts twice
      {{"9", "11", "5"}, ConfigStatus::kRead, 0x810},
      {{}, ConfigStatus::kRead, 0},
      {{"0"}, ConfigStatus::kIllegalCode, 0},
      {{"3", "16"}, ConfigStatus::kIllegalCode, 0},
      {{"-1"}, ConfigStatus::kIllegalCode, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = {val("w", "800"), val("h", "540"), val("f", "Courier New")};
    for (const auto& code : c.codes) lines.push_back(val("code", code));
    lines.push_back("!");
    ConfigResult r = read_config(write_cfg("torve_cfg_b", lines));
    EXPECT_EQ(r.status, c.status) << c.codes.size();
    if (c.status == ConfigStatus::kRead) {
      EXPECT_EQ(r.window.attributes, c.sum);
    }
    if (c.status == ConfigStatus::kIllegalCode) {
      EXPECT_EQ(r.bad_code, std::stoi(c.codes.back()));
    }
  }
}

TEST(Config, CommentBetweenWidthAndHeightIsTheHeightLine) {
  ConfigResult r = read_config(write_cfg(
      "torve_cfg_c", {val("w", "640"), "! a comment", val("f", "Arial"),
                      "!"}));
  ASSERT_EQ(r.status, ConfigStatus::kRead);
  EXPECT_EQ(r.window.width, 640);
  EXPECT_EQ(r.window.height, 0);
  EXPECT_EQ(r.window.typeface, "Arial");
}

TEST(Config, DamagedFilesNameTheLine) {
  struct Case {
    std::vector<std::string> lines;
    int line;
  } cases[] = {
      {{val("w", "8x0"), val("h", "540"), val("f", "Arial"), "!"}, 1},
      {{"!c", val("w", "800"), val("h", "abc"), val("f", "Arial"), "!"}, 3},
      {{val("w", "800"), val("h", "540"), val("f", "Arial"), val("code", "3")}, 5},  // no "!"
      {{val("w", "800")}, 2},
      {{}, 1},
  };
  for (const auto& c : cases) {
    ConfigResult r = read_config(write_cfg("torve_cfg_d", c.lines));
    EXPECT_EQ(r.status, ConfigStatus::kReadError);
    EXPECT_EQ(r.line, c.line);
    EXPECT_FALSE(r.problem.empty());
  }
}

TEST(Config, MissingFileGivesDefaults) {
  ConfigResult r = read_config("/nonexistent/torve.cfg");
  EXPECT_EQ(r.status, ConfigStatus::kMissing);
  EXPECT_EQ(r.IFOUND, 0);
  EXPECT_EQ(r.window.width, 800);
  EXPECT_EQ(r.window.height, 540);
  EXPECT_FALSE(r.window.font_requested);
  EXPECT_EQ(r.path, "/nonexistent/torve.cfg");
}

TEST(Config, DefaultPathFollowsXdg) {
  setenv("XDG_CONFIG_HOME", "/some/where", 1);
  EXPECT_EQ(default_config_path(), "/some/where/torve/torve.cfg");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/user", 1);
  EXPECT_EQ(default_config_path(), "/home/user/.config/torve/torve.cfg");
}

}  // namespace
}  // namespace torve
