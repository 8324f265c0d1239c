#include "core/config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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
  const auto path =
      write_cfg("torve_cfg_a",
                {"! comment", "!another", val("width", "1024"), val("height", " 700"),
                 val("face", "Arial"), val("code", "   3"), val("code", "   7"), "!", "not read"});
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
      {{"12"}, ConfigStatus::kRead, 0},  // accepted, adds nothing
      {{"1", "15"}, ConfigStatus::kRead, 0x800FF000u},
      {{"3", "3"}, ConfigStatus::kRead, 0x2},  // a code twice counts twice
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
  ConfigResult r = read_config(
      write_cfg("torve_cfg_c", {val("w", "640"), "! a comment", val("f", "Arial"), "!"}));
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

// The file to start from is read back as the defaults of a window without a file: 800 x
// 540 pixels, Courier New, no attribute code; every line fits the 80 characters that are
// read, and the values stand in their columns.
TEST(Config, TemplateReadsBackAsTheDefaults) {
  const std::string text = config_template();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 80u) << l;
    EXPECT_EQ(l.find('\t'), std::string::npos) << l;
  }
  // The setting lines: the first three that do not begin with "!".
  std::vector<std::string> settings;
  for (const std::string& l : lines) {
    if (!l.empty() && l[0] != '!' && settings.size() < 3) settings.push_back(l);
  }
  ASSERT_EQ(settings.size(), 3u);
  EXPECT_EQ(settings[0].substr(35), " 800");
  EXPECT_EQ(settings[1].substr(35), " 540");
  EXPECT_EQ(settings[2].substr(35), "Courier New");

  const auto path = write_cfg("torve_cfg_template", lines);
  ConfigResult r = read_config(path);
  ASSERT_EQ(r.status, ConfigStatus::kRead) << r.problem;
  EXPECT_EQ(r.window.width, 800);
  EXPECT_EQ(r.window.height, 540);
  EXPECT_EQ(r.window.typeface, "Courier New");
  EXPECT_EQ(r.window.attributes, 0u);

  // Its example attribute line, with a blank for its "!" and put before the closing "!"
  // line as the comments say, makes the text bold: code 4.
  const auto example = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("!font attribute code", 0) == 0;
  });
  ASSERT_NE(example, lines.end());
  std::string code_line = *example;
  code_line[0] = ' ';
  std::vector<std::string> edited = lines;
  const auto typeface = std::find(edited.begin(), edited.end(), settings[2]);
  ASSERT_NE(typeface, edited.end());
  edited.insert(typeface + 1, code_line);
  r = read_config(write_cfg("torve_cfg_template_bold", edited));
  ASSERT_EQ(r.status, ConfigStatus::kRead) << r.problem;
  EXPECT_EQ(r.window.attributes, 0x4u);
  EXPECT_EQ(r.window.width, 800);
}

// The example file of the README and of the manual page, copied as it stands, gives what
// their text says: 1024 x 700 pixels, Arial, codes 3 and 7 (0x1 + 0x100).
TEST(Config, DocumentedExamplesReadAsDescribed) {
  struct Doc {
    const char* file;
    const char* after;  // the example is the first block after this line
    const char* open;
    const char* close;
  } docs[] = {
      {"README.md", "## Configuration file", "```", "```"},
      {"doc/torve.1", ".SH CONFIGURATION FILE", ".EX", ".EE"},
  };
  for (const Doc& d : docs) {
    SCOPED_TRACE(d.file);
    std::ifstream in(std::string(TORVE_SOURCE_DIR) + "/" + d.file);
    ASSERT_TRUE(in);
    std::vector<std::string> example;
    int stage = 0;  // 0 before the section, 1 before the block, 2 inside it
    for (std::string l; stage < 3 && std::getline(in, l);) {
      if (stage == 0 && l == d.after)
        stage = 1;
      else if (stage == 1 && l == d.open)
        stage = 2;
      else if (stage == 2 && l == d.close)
        stage = 3;
      else if (stage == 2)
        example.push_back(l);
    }
    ASSERT_EQ(stage, 3);
    ASSERT_EQ(example.size(), 7u);
    const ConfigResult r = read_config(write_cfg("torve_cfg_documented", example));
    ASSERT_EQ(r.status, ConfigStatus::kRead) << r.problem;
    EXPECT_EQ(r.window.width, 1024);
    EXPECT_EQ(r.window.height, 700);
    EXPECT_EQ(r.window.typeface, "Arial");
    EXPECT_EQ(r.window.attributes, 0x101u);
  }
}

}  // namespace
}  // namespace torve
