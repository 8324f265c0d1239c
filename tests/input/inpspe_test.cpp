/*
 * Tests of INPSPE, which lists a directory into the spectrum store, and of the name filter it
 * uses. Each test makes files in a TempDir with chosen modification times through write_raw. It
 * then runs INPSPE on a fresh SpectrumStore with a RecordingConsole. It checks the count returned,
 * the names in FILNAM from position 1, and the coloured text and reports the console recorded. The
 * cases cover candidate names, order, empty and unlistable directories, and the cap on files
 * taken, both the default one and one set through max_spectra.
 */
#include "input/inpspe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/recording_console.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// Each name is paired with the answer is_candidate_name must give. Extensions are rejected only in
// the case forms listed: "PROG.EXE" and "prog.exe" fail but "Prog.Exe" passes, as do "run.Dat" and
// "status.mes" against "STATUS.MES". Only the part after the last dot counts ("a.b.lst" fails,
// "a.lst.b" passes), a leading blank fails, and a name with no extension or an empty one passes.
TEST(Inpspe, NameTests) {
  const std::pair<const char*, bool> cases[] = {
      {"PROG.EXE", false},     {"prog.exe", false},   {"Prog.Exe", true},
      {"DATA.~01", false},     {"STATUS.MES", false}, {"STATUS.TXT", true},
      {"STATUSXY.ME1", false}, {"status.mes", true},  {"NOEXT", true},
      {"run.dat", false},      {"run.DAT", false},    {"run.Dat", true},
      {"run.data", false},     {"run.da", true},      {"a.b.lst", false},
      {"a.lst.b", true},       {" lead.spk", false},  {"x.BAK", false},
      {"x.doc", false},        {"x.gle", false},      {"x.far", false},
      {"ft0001.spk", true},    {"1.", true},          {"x.~", false},
  };
  for (const auto& [name, want] : cases) {
    EXPECT_EQ(is_candidate_name(name), want) << name;
  }
}

// Five of the nine entries are taken; the .exe, the dot file, the directory and the dangling link
// are skipped. Order is by time, then by name: z (1000), then a and b (both 2000, so by name),
// then c and link.spk (both 3000).
TEST(Inpspe, OldestFirstThenByNameSkippingDirectoriesAndDotFiles) {
  TempDir dir;
  testing::write_raw(dir.path(), "b.spk", "x", 2000);
  testing::write_raw(dir.path(), "a.spk", "x", 2000);
  testing::write_raw(dir.path(), "z.spk", "x", 1000);
  testing::write_raw(dir.path(), "c.spk", "x", 3000);
  testing::write_raw(dir.path(), "old.exe", "x", 500);
  testing::write_raw(dir.path(), ".hidden", "x", 10);
  std::filesystem::create_directory(dir.file("sub.spk"));
  std::filesystem::create_symlink("nowhere", dir.file("dangling.spk"));
  std::filesystem::create_symlink("c.spk", dir.file("link.spk"));  // a regular file behind it

  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  std::string err;
  const int n = INPSPE(*st, con, dir.path(), &err);
  ASSERT_EQ(n, 5) << err;
  // The symlink itself is new; the time that counts is that of the file it names (3000).
  const std::vector<std::string> want = {"z.spk", "a.spk", "b.spk", "c.spk", "link.spk"};
  for (int p = 1; p <= n; ++p) EXPECT_EQ(st->FILNAM[p], want[static_cast<size_t>(p - 1)]);
  // With fewer files than the limit, the console records only the blank and two line ends.
  EXPECT_EQ(con.coloured, " \n\n");
}

TEST(Inpspe, EmptyDirectory) {
  TempDir dir;
  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  std::string err;
  EXPECT_EQ(INPSPE(*st, con, dir.path(), &err), 0);
}

// A missing path and a path naming a regular file both give -1; for the missing one, err carries
// the system reason.
TEST(Inpspe, UnlistableDirectoryGivesTheReason) {
  TempDir dir;
  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  std::string err;
  EXPECT_EQ(INPSPE(*st, con, dir.file("no_such_dir"), &err), -1);
  EXPECT_NE(err.find("No such file"), std::string::npos) << err;
  testing::write_raw(dir.path(), "plain", "x");
  err.clear();
  EXPECT_EQ(INPSPE(*st, con, dir.file("plain"), &err), -1);
  EXPECT_FALSE(err.empty());
}

std::string limit_message(int limit) {
  return "{b12}{t15} \n\n ***** The current limit of " + std::to_string(limit) +
         " on the number of files has been reached\n"
         " ***** NO MORE WILL BE READ IN\n"
         " ***** (torve --max-spectra N reads up to N files, N at most 100000)\n\n{b7}{t0}";
}
// The expected text when max_spectra is left unset, so the limit is 1000.
const std::string kLimitMessage = limit_message(1000);

TEST(Inpspe, TheLimitOfOneThousand) {
  struct LimitCase {
    int files;
    int taken;
    bool message;
  };
  // Reaching the limit exactly (1000 of 1000) already prints the message, while 999 does not; 1003
  // files stop at 1000, with f0999 the last taken.
  for (const LimitCase c :
       {LimitCase{999, 999, false}, LimitCase{1000, 1000, true}, LimitCase{1003, 1000, true}}) {
    SCOPED_TRACE(c.files);
    TempDir dir;
    for (int i = 0; i < c.files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%04d", i);
      testing::write_raw(dir.path(), name, "", 1648123200);  // equal times: by name
    }
    // Sorts ahead of f0000 by name but is no candidate, so FILNAM[1] must still be f0000.
    testing::write_raw(dir.path(), "aaa.exe", "", 1648123200);  // not a candidate
    auto st = std::make_unique<SpectrumStore>();
    RecordingConsole con;
    std::string err;
    ASSERT_EQ(INPSPE(*st, con, dir.path(), &err), c.taken);
    EXPECT_EQ(st->FILNAM[1], "f0000");
    char last[16];
    std::snprintf(last, sizeof last, "f%04d", c.taken - 1);
    EXPECT_EQ(st->FILNAM[c.taken], last);
    EXPECT_EQ(con.coloured, " \n\n" + (c.message ? kLimitMessage : std::string()));
    // Scripted runs learn of the limit after the reading screen is gone.
    ASSERT_EQ(con.reports.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_NE(con.reports[0].find("limit of 1000"), std::string::npos);
      EXPECT_NE(con.reports[0].find("--max-spectra"), std::string::npos);
    }
  }
}

// --max-spectra sets the limit, lower or higher; the names beyond the first thousand
// are kept like the others.
TEST(Inpspe, TheLimitGivenOnTheCommandLine) {
  struct LimitCase {
    int limit, files, taken;
    bool message;
  };
  // Limits below and above 1000: 1 of 3 and 7 of 7 warn, 7 with 6 files does not, 1500 takes all
  // 1200 files silently, and 1100 of 1200 stops with a message naming 1100.
  for (const LimitCase c : {LimitCase{1, 3, 1, true}, LimitCase{7, 7, 7, true},
                            LimitCase{7, 6, 6, false}, LimitCase{1500, 1200, 1200, false},
                            LimitCase{1100, 1200, 1100, true}}) {
    SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.files));
    TempDir dir;
    for (int i = 0; i < c.files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%04d", i);
      testing::write_raw(dir.path(), name, "", 1648123200);
    }
    auto st = std::make_unique<SpectrumStore>();
    st->max_spectra = c.limit;
    RecordingConsole con;
    std::string err;
    ASSERT_EQ(INPSPE(*st, con, dir.path(), &err), c.taken);
    char last[16];
    std::snprintf(last, sizeof last, "f%04d", c.taken - 1);
    EXPECT_EQ(st->FILNAM[c.taken], last);
    EXPECT_EQ(con.coloured, " \n\n" + (c.message ? limit_message(c.limit) : std::string()));
    EXPECT_EQ(con.reports.size(), c.message ? 1u : 0u);
  }
}

}  // namespace
}  // namespace torve
