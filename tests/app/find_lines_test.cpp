// torve --find-lines: the catalogue of a generated campaign printed on standard output and
// written beside the spectra; no spectra, and a directory that does not take the file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/spectra.hpp"
#include "support/survey.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::fields_of;
using testing::lines_of;
using testing::slurp;

namespace fs = std::filesystem;

// Three strong lines, one a doublet of splitting 240 kHz, seen by nine spectra.
testing::Survey campaign() {
  testing::Survey s;
  s.records = 9;
  s.lines = {{20001.3, 100 * s.noise, 0, 14},
             {20002.2, 100 * s.noise, 240, 14},
             {20003.1, 50 * s.noise, 0, 14}};
  return s;
}

std::vector<std::string> data_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(text)) {
    if (!l.empty() && l[0] != '!') out.push_back(l);
  }
  return out;
}

// Every line on standard error is one message of the program.
void expect_messages_only(const std::string& err) {
  for (const std::string& l : lines_of(err)) EXPECT_EQ(l.rfind("torve: ", 0), 0u) << l;
}

TEST(FindLines, PrintsAndWritesTheCatalogue) {
  testing::TempDir dir;
  const testing::Survey s = campaign();
  testing::run_description(dir.path(), s.description(3));
  const auto r =
      testing::run_program({TORVE_BIN, "--find-lines", "--doppler-ratio", "1.2e-5"}, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << slurp(dir.file("stderr.txt"));
  const std::string out = slurp(dir.file("stdout.txt"));
  EXPECT_EQ(out, slurp(dir.file("torve_catalogue.txt")));
  EXPECT_EQ(out.rfind("! TORVE line catalogue", 0), 0u);
  EXPECT_NE(out.find("! directory: " + fs::canonical(dir.path()).string() + "\n"),
            std::string::npos);
  EXPECT_NE(out.find("! Doppler ratio: 1.2000E-05, given (--doppler-ratio)\n"), std::string::npos);
  const std::vector<std::string> rows = data_lines(out);
  ASSERT_EQ(rows.size(), s.lines.size()) << out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto f = fields_of(rows[i]);
    ASSERT_EQ(f.size(), 9u) << rows[i];
    EXPECT_NEAR(std::stod(f[0]), s.lines[i].f, 0.001) << rows[i];
    if (s.lines[i].split > 0) {
      EXPECT_NEAR(std::stod(f[2]), s.lines[i].split, 2.0) << rows[i];
    } else {
      EXPECT_EQ(f[2], "nan") << rows[i];
    }
    // The spectra whose band holds the line, or a component of it.
    int seen = 0;
    for (int p = 1; p <= s.records; ++p) {
      seen += std::fabs(s.lines[i].f - s.lines[i].split / 2000 - s.pump(p)) <= 0.75 ||
              std::fabs(s.lines[i].f + s.lines[i].split / 2000 - s.pump(p)) <= 0.75;
    }
    EXPECT_EQ(f[6], std::to_string(seen));
  }
  expect_messages_only(slurp(dir.file("stderr.txt")));
}

TEST(FindLines, NoSpectra) {
  testing::TempDir dir;
  std::ofstream(dir.file("notes.txt")) << "no spectra here\n";
  const auto r = testing::run_program({TORVE_BIN, "--find-lines"}, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  const std::string err = slurp(dir.file("stderr.txt"));
  EXPECT_NE(err.find("torve: no spectral files in " + fs::canonical(dir.path()).string() + "\n"),
            std::string::npos)
      << err;
  expect_messages_only(err);
  EXPECT_EQ(slurp(dir.file("stdout.txt")), "");
  EXPECT_FALSE(fs::exists(dir.file("torve_catalogue.txt")));
}

// A directory that refuses new files (to a normal user): one message with the file and
// the reason, status 1; the catalogue still goes to standard output, an earlier file keeps
// its content and no temporary file is left.
TEST(FindLines, DirectoryThatDoesNotTakeTheFile) {
  testing::TempDir dir;
  testing::run_description(dir.path(), campaign().description(3));
  std::ofstream(dir.file("torve_catalogue.txt")) << "earlier\n";
  for (const char* name : {"stdout.txt", "stderr.txt"}) {
    std::ofstream(dir.file(name));
    fs::permissions(dir.file(name), fs::perms::all);
  }
  const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{});
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  testing::RunOptions opt;
  opt.as_normal_user = true;
  const auto r = testing::run_program(
      {TORVE_BIN, "--find-lines", "--min-snr", "8", "--doppler-ratio", "1.2e-5"}, dir.path(), opt);
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  const std::string err = slurp(dir.file("stderr.txt"));
  EXPECT_NE(err.find("torve: cannot write " + fs::canonical(dir.path()).string() +
                     "/torve_catalogue.txt: Permission denied\n"),
            std::string::npos)
      << err;
  expect_messages_only(err);
  const std::string out = slurp(dir.file("stdout.txt"));
  EXPECT_NE(out.find("! threshold: signal-to-noise ratio at least 8.0\n"), std::string::npos);
  EXPECT_EQ(data_lines(out).size(), 3u) << out;
  EXPECT_EQ(slurp(dir.file("torve_catalogue.txt")), "earlier\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), before);
}

}  // namespace
}  // namespace torve
