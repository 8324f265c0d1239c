#include "core/config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/spectra.hpp"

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
  // The comment stands where the height belongs: the size is not used, the lines after it
  // keep their meaning.
  ConfigResult r = read_config(
      write_cfg("torve_cfg_c", {val("w", "640"), "! a comment", val("f", "Arial"), "!"}));
  ASSERT_EQ(r.status, ConfigStatus::kRead);
  EXPECT_EQ(r.window.width, 800);
  EXPECT_EQ(r.window.height, 540);
  EXPECT_EQ(r.size_line, 2);
  EXPECT_EQ(r.size_problem, "window height: the line is a comment line, not the height");
  EXPECT_EQ(r.window.typeface, "Arial");
}

// A window size that cannot hold the text grid legibly, or that is not a number in its
// columns, is not used: the default window, and what was found on which line.
TEST(Config, WindowSizesThatCannotBeUsed) {
  struct Case {
    std::string width_line, height_line;
    int line;  // 0: the size is used
    std::string problem;
  } cases[] = {
      {"window width 1024", val("h", "700"), 2,
       "window width: columns 36-39 hold no number; found '1024' at column 14"},
      {val("w", ""), val("h", "700"), 2, "window width: columns 36-39 hold no number"},
      {val("w", "8x0"), val("h", "540"), 2,
       "window width: columns 36-39 hold '8x0 ', not a number"},
      {val("w", "800"), val("h", "abc"), 3,
       "window height: columns 36-39 hold 'abc ', not a number"},
      {val("w", "800"), val("h", "   0"), 3, "window height 0 is below 400 pixels"},
      {val("w", " 639"), val("h", "480"), 2, "window width 639 is below 640 pixels"},
      {val("w", "16385"), val("h", "480"), 2, "window width 16385 is above 16384 pixels"},
      {val("w", "1024"), val("h", "16385"), 3, "window height 16385 is above 16384 pixels"},
      {val("w", "1024"), val("h", "99999999999999999999"), 3,
       "window height: '99999999999999999999' is not a size"},
      {val("w", " 640"), val("h", " 400"), 0, ""},
      // Digits running on past column 39 are read with the number.
      {val("w", "16384"), val("h", "12000"), 0, ""},
      {val("w", "1024"), val("h", " 700"), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width_line + " / " + c.height_line);
    ConfigResult r = read_config(
        write_cfg("torve_cfg_s", {"! size", c.width_line, c.height_line, val("f", "Arial"), "!"}));
    ASSERT_EQ(r.status, ConfigStatus::kRead);
    EXPECT_EQ(r.IFOUND, 1);
    EXPECT_EQ(r.size_line, c.line);
    EXPECT_EQ(r.size_problem, c.problem);
    EXPECT_EQ(r.window.typeface, "Arial");
    if (c.line != 0) {
      EXPECT_EQ(r.window.width, 800);
      EXPECT_EQ(r.window.height, 540);
    } else {
      EXPECT_EQ(r.window.width, std::stoi(c.width_line.substr(35)));
      EXPECT_EQ(r.window.height, std::stoi(c.height_line.substr(35)));
    }
  }
}

TEST(Config, DamagedFilesNameTheLine) {
  struct Case {
    std::vector<std::string> lines;
    int line;
  } cases[] = {
      {{val("w", "800"), val("h", "540"), val("f", "Arial"), val("code", "3")}, 5},  // no "!"
      {{val("w", "800"), val("h", "540"), val("f", "Arial"), val("code", "x"), "!"}, 4},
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

// Only a regular file is read, and only its first 64 KiB: a FIFO or a device is refused
// at once instead of holding up the start or growing without end.
TEST(Config, OnlyRegularFilesOfSensibleSize) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(path);
    const ConfigResult r = read_config(path);
    EXPECT_EQ(r.status, ConfigStatus::kReadError);
    EXPECT_NE(r.problem.find("not a regular file"), std::string::npos) << r.problem;
  }
  // A closing line within the first 64 KiB: what follows is never read.
  const std::string big = dir.file("big.cfg");
  {
    std::ofstream out(big);
    out << val("w", "1024") << "\n" << val("h", " 700") << "\n" << val("f", "Arial") << "\n!\n";
    out << std::string(1 << 20, 'x') << "\n";
  }
  EXPECT_EQ(read_config(big).status, ConfigStatus::kRead);
  // Codes without end: the file is read no further than 64 KiB.
  {
    std::ofstream out(big);
    out << val("w", "1024") << "\n" << val("h", " 700") << "\n" << val("f", "Arial") << "\n";
    for (int i = 0; i < 20000; ++i) out << val("code", "   3") << "\n";
  }
  const ConfigResult r = read_config(big);
  EXPECT_EQ(r.status, ConfigStatus::kReadError);
  EXPECT_NE(r.problem.find("64 KiB"), std::string::npos) << r.problem;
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
  // A relative or empty XDG_CONFIG_HOME is not a place: it is passed over, as unset.
  for (const char* xdg : {"relative/dir", ".config", ""}) {
    setenv("XDG_CONFIG_HOME", xdg, 1);
    EXPECT_EQ(default_config_path(), "/home/user/.config/torve/torve.cfg") << xdg;
  }
  unsetenv("XDG_CONFIG_HOME");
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
