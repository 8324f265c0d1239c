// What the files promise, tried with the program itself: instances measuring into one
// line list at the same moment lose nothing, a list that is a FIFO, a device, a link or
// cut short is handled, and a file-size limit is a write failure like any other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using torve::testing::fields_of;
using torve::testing::lines_of;
using torve::testing::slurp;

namespace fs = std::filesystem;

// One spectrum; the pump at 12162.5 MHz, the window 10000 kHz wide over 800 pixels, so
// that a fine marker step (l) is 12.5 kHz.
std::string campaign(const std::string& file) {
  return "points 1024\nnoise 20 3\nline 12163.2 300000 60 6\nfile " + file + " 12162.5\n";
}

std::vector<std::string> data_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(text)) {
    if (!l.empty() && l[0] != '!') out.push_back(l);
  }
  return out;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct ProgramRun {
  int status = -1;
  std::string out, err;
  fs::path snaps;
  std::vector<std::string> rows(const std::string& snap) const {
    return lines_of(slurp(snaps / (snap + ".txt")));
  }
};

ProgramRun run_in(const std::string& dir, const std::string& keys,
                  std::vector<std::string> extra = {}, const torve::testing::RunOptions& opt = {}) {
  ProgramRun r;
  r.snaps = fs::path(dir + "_snaps");
  fs::create_directories(r.snaps);
  std::vector<std::string> argv = {TORVE_BIN, "--headless", "--keys",
                                   keys,      "--snap-dir", r.snaps.string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  const auto res = torve::testing::run_program(argv, dir, opt);
  EXPECT_FALSE(res.timed_out) << "the program did not end within its time limit";
  r.status = res.status;
  r.out = slurp(fs::path(dir) / "stdout.txt");
  r.err = slurp(fs::path(dir) / "stderr.txt");
  return r;
}

// Three instances started at one moment each add 40 lines to one list, several times
// over: every line is there once, each instance's lines in its own order, the header
// once at the top, and the standard output of each run is what it added.
TEST(FilesRun, ThreeInstancesAddToOneListAtOnce) {
  constexpr int kInstances = 3, kLines = 40, kTrials = 4;
  std::string keys = "<ENTER>O";
  for (int k = 0; k < kLines; ++k) keys += "9l";
  keys += "<ESC><ESC>";
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    testing::TempDir top;
    const std::string list = top.file("L.txt");
    std::vector<std::string> dirs, files;
    for (int i = 0; i < kInstances; ++i) {
      dirs.push_back(top.file("run" + std::to_string(i)));
      files.push_back(std::string(1, static_cast<char>('a' + i)) + ".spk");
      fs::create_directories(dirs.back());
      testing::run_description(dirs.back(), campaign(files.back()));
    }
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    torve::testing::RunOptions opt;
    opt.start_gate = gate[0];
    std::vector<torve::testing::Started> started;
    for (int i = 0; i < kInstances; ++i) {
      started.push_back(torve::testing::start_program(
          {TORVE_BIN, "--headless", "--lines", list, "--keys", keys}, dirs[i], opt));
    }
    // Released together.
    ASSERT_EQ(::write(gate[1], "go!", kInstances), kInstances);
    ::close(gate[0]);
    ::close(gate[1]);
    for (auto& s : started) {
      const auto r = torve::testing::wait_program(s);
      ASSERT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, 0);
    }

    const std::string text = slurp(list);
    ASSERT_EQ(text.rfind("! TORVE line list", 0), 0u) << text.substr(0, 200);
    EXPECT_EQ(count_of(text, "! TORVE line list"), 1u);
    ASSERT_EQ(text.back(), '\n');
    const auto lines = data_lines(text);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kInstances * kLines));
    std::map<std::string, std::vector<double>> by_file;
    for (const auto& l : lines) {
      const auto f = fields_of(l);
      ASSERT_EQ(f.size(), 14u) << l;
      EXPECT_EQ(f[0], "marker") << l;
      by_file[f[13]].push_back(std::stod(f[2]));
    }
    for (int i = 0; i < kInstances; ++i) {
      SCOPED_TRACE(files[i]);
      // The marker from the pump (30000 kHz) in steps of 12.5 kHz, in the order taken.
      std::vector<double> want;
      for (int k = 0; k < kLines; ++k) want.push_back(30000.0 + 12.5 * k);
      EXPECT_EQ(by_file[files[i]], want);
      const auto printed = lines_of(slurp(fs::path(dirs[i]) / "stdout.txt"));
      ASSERT_EQ(printed.size(), static_cast<size_t>(kLines));
      for (const auto& p : printed) EXPECT_EQ(std::count(lines.begin(), lines.end(), p), 1) << p;
    }
  }
}

// A FIFO or a device where the list should be: the program neither waits nor grows
// without end; the measurement stands, row 2 says why the list was not written, and the
// M screen says why it cannot be read.
TEST(FilesRun, AListThatIsNotAFileIsRefused) {
  testing::TempDir top;
  const std::string dir = top.file("data");
  fs::create_directories(dir);
  testing::run_description(dir, campaign("b.spk"));
  ASSERT_EQ(::mkfifo((fs::path(dir) / "torve_lines.txt").c_str(), 0666), 0);
  struct Case {
    std::vector<std::string> args;
    std::string what;
  } cases[] = {
      {{}, "it is a FIFO, not a regular file"},
      {{"--lines", "/dev/zero"}, "it is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = run_in(dir, "<ENTER>O9<snap a>M<snap m><ENTER><ESC><ESC>", c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.rows("a")[1].find("line list not written: " + c.what.substr(0, 20)),
              std::string::npos)
        << r.rows("a")[1];
    EXPECT_NE(r.rows("m")[7].find("The list cannot be read: " + c.what), std::string::npos)
        << r.rows("m")[7];
    EXPECT_EQ(data_lines(r.out).size(), 1u);
    EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::is_fifo(fs::path(dir) / "torve_lines.txt"));
}

// A list that is a symbolic link is extended where it points; the link stays a link. A
// dangling link gets the list it names made.
TEST(FilesRun, ALinkedListIsExtendedWhereItPoints) {
  testing::TempDir top;
  const std::string dir = top.file("data"), shared = top.file("shared");
  fs::create_directories(dir);
  fs::create_directories(shared);
  testing::run_description(dir, campaign("b.spk"));
  const fs::path link = fs::path(dir) / "torve_lines.txt";
  fs::create_symlink("../shared/list.txt", link);

  const ProgramRun first = run_in(dir, "<ENTER>O9<ESC><ESC>");
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(fs::is_symlink(link));
  const std::string made = slurp(fs::path(shared) / "list.txt");
  EXPECT_EQ(made.rfind("! TORVE line list", 0), 0u);
  EXPECT_EQ(data_lines(made), data_lines(first.out));

  const ProgramRun second = run_in(dir, "<ENTER>Ol9<ESC><ESC>");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(fs::is_symlink(link));
  const std::string grown = slurp(fs::path(shared) / "list.txt");
  EXPECT_EQ(grown.rfind(made, 0), 0u);
  const auto lines = data_lines(grown);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], data_lines(second.out).at(0));
  EXPECT_EQ(fields_of(lines[1])[2], "30012.5");
}

// A list whose last line was cut short by an interrupted writer: the M screen shows the
// whole lines only, and the next line starts on a line of its own.
TEST(FilesRun, AListCutShortIsReadAndExtended) {
  testing::TempDir top;
  const std::string dir = top.file("data");
  fs::create_directories(dir);
  testing::run_description(dir, campaign("b.spk"));
  const ProgramRun whole = run_in(dir, "<ENTER>O9<ESC><ESC>");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const fs::path list = fs::path(dir) / "torve_lines.txt";
  const std::string before = slurp(list) + "marker  12162.7";
  std::ofstream(list, std::ios::trunc | std::ios::binary) << before;

  const ProgramRun r = run_in(dir, "<ENTER>OM<snap m><ENTER>l9<ESC><ESC>");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto m = r.rows("m");
  EXPECT_EQ(m[7].rfind("marker", 0), 0u) << m[7];
  EXPECT_NE(m[7].find("30000.0"), std::string::npos) << m[7];
  EXPECT_EQ(m[8].find_first_not_of(' '), std::string::npos) << m[8];
  const std::string after = slurp(list);
  EXPECT_EQ(after, before + "\n" + data_lines(r.out).at(0) + "\n");
}

// With a file-size limit ("ulimit -f") a dump that passes it is a write failure: the
// message, the earlier file intact, no temporary file, and the program goes on and ends
// normally instead of being killed.
TEST(FilesRun, FileSizeLimitIsAWriteFailure) {
  testing::TempDir top;
  const std::string dir = top.file("data");
  fs::create_directories(dir);
  // 4096 points: a dump of about 150 KB.
  testing::run_description(
      dir, "points 4096\nnoise 20 3\nline 12163.2 300000 60 6\nfile x.spk 12162.5\n");
  std::ofstream(fs::path(dir) / "x.spk.int") << "OLD\n";
  torve::testing::RunOptions opt;
  opt.file_size_limit = 64 * 1024;
  const ProgramRun r = run_in(dir, "<ENTER>OIU<snap f><ENTER><ENTER><ESC><ESC>", {}, opt);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("x.spk.int: File too large"), std::string::npos) << r.err;
  bool shown = false;
  for (const auto& row : r.rows("f")) shown = shown || row.find("File too large") != row.npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(slurp(fs::path(dir) / "x.spk.int"), "OLD\n");
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_NE(e.path().filename().string().rfind(".torve-", 0), 0u) << e.path();
  }
}

}  // namespace
}  // namespace torve
