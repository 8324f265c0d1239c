/*
 * Tests the headless backend built by make_headless_backend from a key script and a snapshot
 * directory, then the file picker driven by a VectorBackend. In a script, <snap name> marks a
 * point where name.png and name.txt are written, but only when the next key is read, or when the
 * program ends if no key follows. An exhausted script throws ProgramEnd with status 3 after an
 * "end" snapshot, and an unwritable snapshot throws with status 1. The picker tests build a small
 * directory tree, make it the working directory, and then check the listing, the keys, the
 * returned path and that the screen is restored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "display/display_headless.hpp"
#include "display/vector_backend.hpp"

namespace torve {
namespace {

namespace fs = std::filesystem;
using testing::VectorBackend;

// A fresh directory under the temporary directory, removed at the end of the test.
class TempDir {
 public:
  // The process id and a per-process counter make each instance's directory distinct.
  // Canonicalising it lets paths compare equal with current_path() and with the picker's output.
  explicit TempDir(const std::string& tag) {
    path_ = fs::temp_directory_path() /
            ("torve_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    // Clears any leftover from an earlier run that used the same name.
    fs::remove_all(path_);
    fs::create_directories(path_);
    path_ = fs::canonical(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // Uses the error_code overload so a failed removal cannot throw from the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// Restores the working directory when a test changed it.
struct KeepCwd {
  // Captures the working directory when constructed, before Picker::SetUp changes it.
  fs::path saved = fs::current_path();
  ~KeepCwd() { fs::current_path(saved); }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

WindowConfig config(int w, int h) {
  WindowConfig c;
  c.width = w;
  c.height = h;
  return c;
}

// Reads a big-endian 32-bit value. In a PNG the IHDR chunk puts the width at byte 16 and the
// height at byte 20.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

void expect_text_snapshot(const fs::path& txt, const std::vector<std::string>& grid) {
  const std::string t = slurp(txt);
  // A text snapshot is 30 lines of 80 characters, each followed by '\n', giving 30 * 81 = 2430
  // bytes.
  ASSERT_EQ(t.size(), 30u * 81u) << txt;
  for (int r = 0; r < 30; ++r) {
    EXPECT_EQ(t.substr(r * 81, 80), grid[r]) << "row " << r + 1;
    EXPECT_EQ(t[r * 81 + 80], '\n');
  }
}

TEST(Headless, SnapshotsWriteThePictureAndTheTextGrid) {
  TempDir dir("snap");
  std::string err;
  std::unique_ptr<Backend> b = make_headless_backend("a<snap one>b", dir.path().string(), &err);
  ASSERT_TRUE(b) << err;
  Display d(*b, config(1024, 700));
  d.WTXPOS(2, 3);
  d.write("Hello");
  EXPECT_EQ(d.INKEY(), 'a');
  ASSERT_FALSE(fs::exists(dir.path() / "one.png")) << "a snapshot waits for the next key";
  d.write(" world");
  // Reading 'b' writes the snapshot, so it shows " world", which was written after the marker.
  EXPECT_EQ(d.INKEY(), 'b');
  const std::string png = slurp(dir.path() / "one.png");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(png, 16), 1024u);
  EXPECT_EQ(be32(png, 20), 700u);
  expect_text_snapshot(dir.path() / "one.txt", d.grid());
  EXPECT_EQ(d.grid()[1].substr(2, 11), "Hello world");
}

TEST(Headless, ExhaustedScriptEndsWithStatus3AndAnEndSnapshot) {
  TempDir dir("end");
  std::string err;
  std::unique_ptr<Backend> b = make_headless_backend("<ENTER>", dir.path().string(), &err);
  ASSERT_TRUE(b) << err;
  Display d(*b, config(800, 540));
  EXPECT_EQ(d.INKEY(), 13);
  d.write("last words");
  // With no keys left, INKEY throws ProgramEnd instead of returning.
  try {
    d.INKEY();
    FAIL() << "the script has run out";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 3);
  }
  ASSERT_TRUE(fs::exists(dir.path() / "end.png"));
  expect_text_snapshot(dir.path() / "end.txt", d.grid());
  EXPECT_EQ(d.grid()[0].substr(0, 10), "last words");
}

TEST(Headless, SnapshotsAfterTheLastKeyAreWrittenWhenTheProgramEnds) {
  TempDir dir("finish");
  std::string err;
  std::unique_ptr<Backend> b =
      make_headless_backend("<ESC><snap last>x<snap never>", dir.path().string(), &err);
  ASSERT_TRUE(b) << err;
  std::vector<std::string> grid;
  {
    Display d(*b, config(800, 540));
    EXPECT_EQ(d.INKEY(), 27);
    d.write("Bye");  // the program ends here, as after ESC on the Summary screen
    grid = d.grid();
  }
  expect_text_snapshot(dir.path() / "last.txt", grid);
  EXPECT_TRUE(fs::exists(dir.path() / "last.png"));
  EXPECT_FALSE(fs::exists(dir.path() / "never.txt")) << "a key not read keeps its snapshot back";
}

TEST(Headless, UnwritableSnapshotEndsWithStatus1) {
  std::string err;
  // The directory cannot be created, so writing the snapshot before 'a' must fail.
  std::unique_ptr<Backend> b = make_headless_backend("<snap x>a", "/nonexistent-dir/deeper", &err);
  ASSERT_TRUE(b) << err;
  Display d(*b, config(800, 540));
  try {
    d.INKEY();
    FAIL() << "a snapshot that cannot be written must not pass silently";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 1);
  }
}

TEST(Headless, BadScriptGivesNoBackendAndAMessage) {
  std::string err;
  EXPECT_EQ(make_headless_backend("x<NOPE>", ".", &err), nullptr);
  // The position is counted from 1: '<' is the second character of "x<NOPE>".
  EXPECT_NE(err.find("<NOPE> at position 2"), std::string::npos) << err;
}

TEST(Headless, BeepIsRecorded) {
  // Built directly with no key events, since only the beep log is checked.
  HeadlessBackend b({}, ".");
  Display d(b, config(800, 540));
  d.WBEEP(2000, 250);
  ASSERT_EQ(b.beeps().size(), 1u);
  EXPECT_EQ(b.beeps()[0].first, 2000);
  EXPECT_EQ(b.beeps()[0].second, 250);
}

// ---- file picker -----------------------------------------------------------------------

std::vector<int> script_bytes(const std::string& script) {
  std::vector<KeyEvent> ev;
  std::string err;
  EXPECT_TRUE(parse_key_script(script, &ev, &err)) << err;
  std::vector<int> b;
  for (const KeyEvent& e : ev) b.push_back(e.byte);
  return b;
}

class Picker : public ::testing::Test {
 protected:
  // The tree holds one subdirectory, two files differing in case and a hidden entry. The working
  // directory is moved into it because the picker starts there.
  void SetUp() override {
    fs::create_directories(dir.path() / "sub");
    touch(dir.path() / "sub" / "inner.dat");
    touch(dir.path() / "b.dat");
    touch(dir.path() / "A.spe");
    touch(dir.path() / ".hidden");
    fs::current_path(dir.path());
  }
  KeepCwd keep;
  TempDir dir{"picker"};
};

TEST_F(Picker, EscapeCancelsAndRestoresTheScreen) {
  VectorBackend b(script_bytes("<DOWN><ESC>"));
  Display d(b, config(800, 540));
  d.WBKCOL(7);
  d.WCLEAR(0);
  d.WGRCOL(4);
  d.WMOVE(0, 300);
  d.WLINE(799, 300);
  d.WTXPOS(5, 3);
  d.WTXCOL(12);
  d.write("Press ESC");
  const std::vector<uint8_t> pixels = d.canvas().pixels();
  const std::vector<std::string> grid = d.grid();
  std::vector<std::string> shown;
  // Keeps the grid shown at the last wait, which is while the picker waits for ESC.
  b.on_wait = [&](const Display& dd) { shown = dd.grid(); };
  std::string path = "untouched";
  EXPECT_FALSE(d.pick_file(&path));
  EXPECT_EQ(path, "untouched");
  EXPECT_EQ(d.canvas().pixels(), pixels);
  EXPECT_EQ(d.grid(), grid);
  EXPECT_EQ(d.text_row(), 5);
  EXPECT_EQ(d.text_col(), 12);
  // Text written afterwards still has the caller's colours.
  d.write("!");
  std::set<int> cell;
  for (int y = d.row_top(5); y <= d.row_bottom(5); ++y) {
    for (int x = d.col_left(12); x <= d.col_right(12); ++x) cell.insert(d.canvas().at(x, y));
  }
  // The cell holds only background 7 and text_ink(12), so the picker restored the caller's text
  // colours.
  EXPECT_EQ(cell, (std::set<int>{7, text_ink(12)}));
  // While it was open the picker showed its title and the listing.
  ASSERT_EQ(shown.size(), 30u);
  EXPECT_NE(shown[0].find("Select any file in the directory to read (ESC cancels)"),
            std::string::npos);
  EXPECT_NE(shown[1].find(dir.path().string()), std::string::npos);
  EXPECT_EQ(shown[2].substr(0, 4), "  ..");
  EXPECT_EQ(shown[3].substr(0, 6), "  sub/");
  EXPECT_EQ(shown[4].substr(0, 7), "  A.spe");
  EXPECT_EQ(shown[5].substr(0, 7), "  b.dat");
  EXPECT_EQ(shown[6], std::string(80, ' ')) << "hidden entries are not listed";
}

struct PickCase {
  const char* keys;
  const char* relative;  // expected file below the start directory
};

TEST_F(Picker, EnterOnAFileReturnsItsFullPath) {
  // The top-level order is "..", "sub/", "A.spe", "b.dat", with the highlight starting on "..".
  // Inside "sub" the order is ".." and then "inner.dat".
  const PickCase cases[] = {
      {"<DOWN><DOWN><ENTER>", "A.spe"},
      {"<END><ENTER>", "b.dat"},
      {"<END><UP><ENTER>", "A.spe"},
      {"<DOWN><ENTER><DOWN><ENTER>", "sub/inner.dat"},
      {"<DOWN><ENTER><HOME><ENTER><END><ENTER>", "b.dat"},  // into sub, back up with ".."
      {"<PGDN><PGUP><PGDN><ENTER>", "b.dat"},
  };
  for (const PickCase& c : cases) {
    VectorBackend b(script_bytes(c.keys));
    Display d(b, config(800, 540));
    std::string path;
    ASSERT_TRUE(d.pick_file(&path)) << c.keys;
    EXPECT_EQ(path, (dir.path() / c.relative).string()) << c.keys;
    // The path is built without changing the process's working directory, even after entering
    // "sub".
    EXPECT_EQ(fs::current_path(), dir.path()) << "the picker does not change directory itself";
  }
}

TEST_F(Picker, LongListsScrollToKeepTheHighlightVisible) {
  fs::create_directories(dir.path() / "many");
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.dat", i);
    touch(dir.path() / "many" / name);
  }
  // At the top level, DOWN moves from ".." to "many/" and ENTER opens it. END then selects the
  // last file.
  VectorBackend b(script_bytes("<DOWN><ENTER><END><ENTER>"));
  Display d(b, config(800, 540));
  std::vector<std::string> last;
  b.on_wait = [&](const Display& dd) { last = dd.grid(); };
  std::string path;
  ASSERT_TRUE(d.pick_file(&path));
  EXPECT_EQ(path, (dir.path() / "many" / "f39.dat").string());
  // 41 entries (".." and 40 files) in 27 rows: the last one sits on the last list row.
  EXPECT_EQ(last[28].substr(0, 9), "  f39.dat");
  // The 41 entries in 27 rows are scrolled by 41 - 27 = 14. The top row therefore shows entry 14,
  // which is f13, because entry 0 is "..".
  EXPECT_EQ(last[2].substr(0, 9), "  f13.dat");
}

}  // namespace
}  // namespace torve
