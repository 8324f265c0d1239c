// Key-script screen cases. Each folder under tests/screens/cases holds:
//   keys     the key script (line ends ignored)
//   fixture  optional mkspec description of the spectra directory the program starts in
//   config   optional configuration file (passed with --config; otherwise none exists)
//   expect   the checks, one per line:
//     status N                  exit status of the run
//     row SNAP R TEXT           row R of SNAP.txt equals TEXT (trailing blanks ignored)
//     has SNAP R TEXT           row R of SNAP.txt contains TEXT
//     lacks SNAP R TEXT         row R of SNAP.txt does not contain TEXT
//     anyrow SNAP TEXT          some row of SNAP.txt contains TEXT
//     norow SNAP TEXT           no row of SNAP.txt contains TEXT
//     flow SNAP TEXT            the rows of SNAP.txt read as one stream (console text
//                               that passes the last column continues on the next row)
//                               contain TEXT
//     like SNAP R PATTERN       row R of SNAP.txt is PATTERN, where each "#" stands for a
//                               digit or a blank (trailing blanks ignored)
//     size SNAP W H             SNAP.png is W x H pixels
//     same SNAP1 SNAP2          the two pictures are identical
//     differ SNAP1 SNAP2        the two pictures differ
//     pixel SNAP X Y RRGGBB     the colour of one pixel
//     cellhas SNAP R C1 C2 RRGGBB    some pixel of text cells C1..C2 of row R has the colour
//     celllacks SNAP R C1 C2 RRGGBB  no pixel of those cells has it
//     pixels SNAP X1 Y1 X2 Y2 RRGGBB MIN MAX
//                               the number of pixels of that colour in the rectangle
//                               (inclusive corners) lies in MIN..MAX
//     contrast SNAP R C1 C2 MIN the text cells of row R, columns C1..C2: their most common
//                               colour is the background, and every other colour there
//                               (there must be one) has a contrast ratio (WCAG relative
//                               luminance) of at least MIN against it
//     stderr TEXT               the program's error output contains TEXT
//     stdout TEXT               the program's standard output contains TEXT
//     filerow NAME R TEXT       line R of file NAME of the spectra directory is exactly TEXT
//     filehas NAME TEXT         some line of file NAME contains TEXT
//     filelines NAME N          file NAME has N lines
//     filesize NAME N           file NAME holds N bytes
//     nofile NAME               the spectra directory holds no entry NAME
//     filemode NAME MODE        the permission bits of file NAME, in octal
//     notemp                    no temporary file (".torve-...") is left in the directory
//     islink NAME               NAME is a symbolic link
//   setup    optional, one directive per line, applied after the fixture:
//     write NAME TEXT           a file NAME holding the line TEXT
//     mkdir NAME                a directory NAME (with a file inside)
//     chmod NAME MODE           the permission bits of NAME, in octal (e.g. 666, 444)
//     mkfifo NAME               a FIFO NAME
//     symlink NAME TARGET       a symbolic link NAME to TARGET
//     readonly                  the spectra directory refuses new files: it is made
//                               read-only and the program runs as a normal user
//     args ARG...               more command-line arguments ({cwd} allowed)
// "{cwd}" in TEXT stands for the directory the program ran in, "{case}" for the folder
// the program is given the case's keys and config file from (a copy of them, readable by
// the normal user of `readonly` cases). Every run has a time limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/png_writer.hpp"
#include "support/contrast.hpp"
#include "support/run_program.hpp"
#include "support/text_files.hpp"

namespace fs = std::filesystem;

namespace {

using torve::testing::fields_of;
using torve::testing::lines_of;
using torve::testing::slurp;
using torve::testing::trim;

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class ScreenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ScreenCase, Runs) {
  const fs::path src = fs::path(TORVE_SOURCE_DIR) / "tests/screens/cases" / GetParam();
  const fs::path work =
      fs::temp_directory_path() / ("torve_case_" + GetParam() + "_" + std::to_string(getpid()));
  fs::remove_all(work);
  const fs::path data = work / "data";
  const fs::path snaps = work / "snaps";
  const fs::path xdg = work / "xdg";
  fs::create_directories(data);
  fs::create_directories(snaps);
  fs::create_directories(xdg);
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);

  if (fs::exists(src / "fixture")) {
    auto r = torve::testing::run_program({MKSPEC_BIN, (src / "fixture").string(), data.string()},
                                         work.string());
    ASSERT_EQ(r.status, 0) << slurp(work / "stderr.txt");
  }
  // The script and the configuration are given from the work directory, where a program
  // run as a normal user can read them whatever the permissions of the source tree.
  fs::copy_file(src / "keys", work / "keys");
  std::vector<std::string> argv = {TORVE_BIN,     "--headless",
                                   "--keys-file", (work / "keys").string(),
                                   "--snap-dir",  snaps.string()};
  if (fs::exists(src / "config")) {
    fs::copy_file(src / "config", work / "config");
    argv.push_back("--config");
    argv.push_back((work / "config").string());
  }
  torve::testing::RunOptions opt;
  bool readonly = false;
  if (fs::exists(src / "setup")) {
    std::ifstream setup(src / "setup");
    std::string directive;
    while (std::getline(setup, directive)) {
      if (directive.empty() || directive[0] == '#') continue;
      std::istringstream ds(directive);
      std::string what, name;
      ds >> what;
      if (what == "write") {
        ds >> name;
        std::string text;
        std::getline(ds, text);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        std::ofstream(data / name) << text << "\n";
      } else if (what == "mkdir") {
        ds >> name;
        fs::create_directories(data / name);
        std::ofstream(data / name / "inside") << "keep\n";
      } else if (what == "mkfifo") {
        ds >> name;
        ASSERT_EQ(::mkfifo((data / name).c_str(), 0666), 0) << name;
      } else if (what == "symlink") {
        std::string target;
        ds >> name >> target;
        fs::create_symlink(target, data / name);
      } else if (what == "chmod") {
        std::string mode;
        ds >> name >> mode;
        fs::permissions(data / name, static_cast<fs::perms>(std::stoi(mode, nullptr, 8)));
      } else if (what == "readonly") {
        readonly = true;
      } else if (what == "args") {
        for (std::string a; ds >> a;) {
          for (size_t at; (at = a.find("{cwd}")) != std::string::npos;) {
            a.replace(at, 5, data.string());
          }
          argv.push_back(a);
        }
      } else {
        FAIL() << "unknown setup directive " << what;
      }
    }
  }
  if (readonly) {
    // stdout.txt and stderr.txt are made before the directory closes.
    std::ofstream(data / "stdout.txt");
    std::ofstream(data / "stderr.txt");
    fs::permissions(data / "stdout.txt", fs::perms::all);
    fs::permissions(data / "stderr.txt", fs::perms::all);
    fs::permissions(snaps, fs::perms::all);
    fs::permissions(work, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    opt.as_normal_user = true;
  }
  auto run = torve::testing::run_program(argv, data.string(), opt);
  if (readonly) fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_FALSE(run.timed_out) << "the program did not end within its time limit";
  const std::string err = slurp(data / "stderr.txt");
  const std::string out = slurp(data / "stdout.txt");

  auto snap_rows = [&](const std::string& name) {
    return lines_of(slurp(snaps / (name + ".txt")));
  };
  std::ifstream expect(src / "expect");
  ASSERT_TRUE(expect) << "no expect file";
  std::string line;
  int lineno = 0;
  while (std::getline(expect, line)) {
    ++lineno;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string what;
    ls >> what;
    auto rest = [&]() {
      std::string r;
      std::getline(ls, r);
      if (!r.empty() && r[0] == ' ') r.erase(0, 1);
      for (size_t at; (at = r.find("{cwd}")) != std::string::npos;) {
        r.replace(at, 5, fs::canonical(data).string());
      }
      for (size_t at; (at = r.find("{case}")) != std::string::npos;) {
        r.replace(at, 6, work.string());
      }
      return r;
    };
    SCOPED_TRACE("expect line " + std::to_string(lineno) + ": " + line);
    if (what == "status") {
      int want;
      ls >> want;
      EXPECT_EQ(run.status, want) << err;
    } else if (what == "row" || what == "has" || what == "lacks") {
      std::string snap;
      int row;
      ls >> snap >> row;
      auto rows = snap_rows(snap);
      ASSERT_GE(static_cast<int>(rows.size()), row) << snap << ".txt";
      const std::string text = rest();
      const std::string& got = rows[row - 1];
      if (what == "row") {
        EXPECT_EQ(rtrim(got), rtrim(text));
      } else if (what == "has") {
        EXPECT_NE(got.find(text), std::string::npos) << got;
      } else {
        EXPECT_EQ(got.find(text), std::string::npos) << got;
      }
    } else if (what == "anyrow" || what == "norow") {
      std::string snap;
      ls >> snap;
      const std::string text = rest();
      const auto rows = snap_rows(snap);
      ASSERT_FALSE(rows.empty()) << snap << ".txt";
      bool found = false;
      for (const auto& r : rows) found = found || r.find(text) != std::string::npos;
      EXPECT_EQ(found, what == "anyrow") << text << "\n" << slurp(snaps / (snap + ".txt"));
    } else if (what == "cellhas" || what == "celllacks") {
      std::string snap, hex;
      int row, c1, c2;
      ls >> snap >> row >> c1 >> c2 >> hex;
      int w = 0, h = 0;
      std::vector<uint32_t> rgb;
      std::string perr;
      ASSERT_TRUE(torve::read_png_rgb((snaps / (snap + ".png")).string(), &w, &h, &rgb, &perr))
          << perr;
      // The text grid's cells: 30 rows and 80 columns over the whole picture.
      const uint32_t want = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      bool found = false;
      for (int y = (row - 1) * h / 30; y < row * h / 30; ++y) {
        for (int x = (c1 - 1) * w / 80; x < c2 * w / 80; ++x) {
          found = found || rgb[static_cast<size_t>(y) * w + x] == want;
        }
      }
      EXPECT_EQ(found, what == "cellhas") << "row " << row << " cells " << c1 << ".." << c2;
    } else if (what == "flow") {
      std::string snap;
      ls >> snap;
      const std::string text = rest();
      std::string stream;
      for (const auto& r : snap_rows(snap)) stream += r;
      EXPECT_NE(stream.find(text), std::string::npos) << text << "\n"
                                                      << slurp(snaps / (snap + ".txt"));
    } else if (what == "like") {
      std::string snap;
      int row;
      ls >> snap >> row;
      auto rows = snap_rows(snap);
      ASSERT_GE(static_cast<int>(rows.size()), row) << snap << ".txt";
      const std::string got = rtrim(rows[row - 1]), pattern = rtrim(rest());
      bool same = got.size() == pattern.size();
      for (size_t i = 0; same && i < got.size(); ++i) {
        same = pattern[i] == '#'
                   ? (got[i] == ' ' || std::isdigit(static_cast<unsigned char>(got[i])))
                   : got[i] == pattern[i];
      }
      EXPECT_TRUE(same) << got << "\n" << pattern;
    } else if (what == "size" || what == "pixel" || what == "pixels" || what == "contrast") {
      std::string snap;
      ls >> snap;
      int w = 0, h = 0;
      std::vector<uint32_t> rgb;
      std::string perr;
      ASSERT_TRUE(torve::read_png_rgb((snaps / (snap + ".png")).string(), &w, &h, &rgb, &perr))
          << perr;
      if (what == "size") {
        int ww, hh;
        ls >> ww >> hh;
        EXPECT_EQ(w, ww);
        EXPECT_EQ(h, hh);
      } else if (what == "pixel") {
        int x, y;
        std::string hex;
        ls >> x >> y >> hex;
        ASSERT_LT(x, w);
        ASSERT_LT(y, h);
        EXPECT_EQ(rgb[static_cast<size_t>(y) * w + x], std::stoul(hex, nullptr, 16))
            << "pixel " << x << "," << y;
      } else if (what == "pixels") {
        int x1, y1, x2, y2, lo, hi;
        std::string hex;
        ls >> x1 >> y1 >> x2 >> y2 >> hex >> lo >> hi;
        const uint32_t want = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        int n = 0;
        for (int y = std::max(y1, 0); y <= std::min(y2, h - 1); ++y)
          for (int x = std::max(x1, 0); x <= std::min(x2, w - 1); ++x)
            n += rgb[static_cast<size_t>(y) * w + x] == want;
        EXPECT_GE(n, lo);
        EXPECT_LE(n, hi);
      } else {
        int row, c1, c2;
        double least;
        ls >> row >> c1 >> c2 >> least;
        // Text cells as the window lays them out: 30 rows and 80 columns over the picture.
        std::map<uint32_t, int> count;
        for (int y = (row - 1) * h / 30; y < row * h / 30; ++y)
          for (int x = (c1 - 1) * w / 80; x < c2 * w / 80; ++x)
            ++count[rgb[static_cast<size_t>(y) * w + x]];
        uint32_t back = 0;
        int most = -1;
        for (auto [c, n] : count) {
          if (n > most) {
            most = n;
            back = c;
          }
        }
        EXPECT_GE(count.size(), 2u) << "no text in the cells";
        for (auto [c, n] : count) {
          if (c == back) continue;
          EXPECT_GE(torve::testing::contrast_ratio(c, back), least)
              << std::hex << c << " on " << back << " (" << std::dec << n << " pixels)";
        }
      }
    } else if (what == "same" || what == "differ") {
      std::string a, b;
      ls >> a >> b;
      int wa, ha, wb, hb;
      std::vector<uint32_t> ra, rb;
      std::string perr;
      ASSERT_TRUE(torve::read_png_rgb((snaps / (a + ".png")).string(), &wa, &ha, &ra, &perr));
      ASSERT_TRUE(torve::read_png_rgb((snaps / (b + ".png")).string(), &wb, &hb, &rb, &perr));
      if (what == "same") {
        EXPECT_TRUE(ra == rb) << a << " and " << b << " differ";
      } else {
        EXPECT_FALSE(ra == rb) << a << " and " << b << " are the same";
      }
    } else if (what == "stderr") {
      const std::string text = rest();
      EXPECT_NE(err.find(text), std::string::npos) << err;
    } else if (what == "stdout") {
      const std::string text = rest();
      EXPECT_NE(out.find(text), std::string::npos) << out;
    } else if (what == "filerow" || what == "filehas" || what == "filelines") {
      std::string name;
      ls >> name;
      ASSERT_TRUE(fs::is_regular_file(data / name)) << name << " was not written";
      const auto rows = lines_of(slurp(data / name));
      if (what == "filerow") {
        int row;
        ls >> row;
        const std::string text = rest();
        ASSERT_GE(static_cast<int>(rows.size()), row) << name;
        EXPECT_EQ(rows[static_cast<size_t>(row - 1)], text) << name << " line " << row;
      } else if (what == "filehas") {
        const std::string text = rest();
        bool found = false;
        for (const auto& r : rows) found = found || r.find(text) != std::string::npos;
        EXPECT_TRUE(found) << text << " not in " << name;
      } else {
        size_t n;
        ls >> n;
        EXPECT_EQ(rows.size(), n) << name;
      }
    } else if (what == "filesize") {
      std::string name;
      uintmax_t n = 0;
      ls >> name >> n;
      ASSERT_TRUE(fs::is_regular_file(data / name)) << name << " was not written";
      EXPECT_EQ(fs::file_size(data / name), n) << name;
    } else if (what == "filemode") {
      std::string name, mode;
      ls >> name >> mode;
      const auto perms = fs::status(data / name).permissions() & fs::perms::mask;
      EXPECT_EQ(static_cast<int>(perms), std::stoi(mode, nullptr, 8)) << name;
    } else if (what == "islink") {
      std::string name;
      ls >> name;
      EXPECT_TRUE(fs::is_symlink(data / name)) << name;
    } else if (what == "notemp") {
      for (const auto& e : fs::directory_iterator(data)) {
        EXPECT_NE(e.path().filename().string().rfind(".torve-", 0), 0u) << e.path();
      }
    } else if (what == "nofile") {
      std::string name;
      ls >> name;
      EXPECT_FALSE(fs::exists(data / name)) << name;
    } else {
      ADD_FAILURE() << "unknown check " << what;
    }
  }
  if (!HasFailure()) fs::remove_all(work);
}

std::vector<std::string> all_cases() {
  std::vector<std::string> names;
  const fs::path dir = fs::path(TORVE_SOURCE_DIR) / "tests/screens/cases";
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Keys, ScreenCase, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return info.param; });

}  // namespace
