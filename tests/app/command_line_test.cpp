// The program as a command: mistakes on its command line get one clear message and status
// 1, and a campaign in a directory whose path is longer than the system's path limit is
// read like any other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_program.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using torve::testing::fields_of;
using torve::testing::lines_of;
using torve::testing::slurp;
using torve::testing::trim;

namespace fs = std::filesystem;

// Counts every match, overlapping ones too, because each search restarts one character past the
// last hit: "aa" occurs 3 times in "aaaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each case runs the program on its own and must end with status 1, print its message exactly once
// with the "torve: " prefix and a newline, print no other "torve:" line, and keep stderr under 400
// bytes.
TEST(CommandLine, MistakesGetOneClearMessage) {
  testing::TempDir dir;
  // A regular file, so the snapshot-directory and script cases have a path that exists but is the
  // wrong kind.
  std::ofstream(dir.file("plain")) << "x";
  // A key name of 3 MB, in a script file (no command line holds that much).
  std::ofstream(dir.file("huge.keys")) << "<" << std::string(3 * 1024 * 1024, 'k') << ">";
  // A FIFO with no writer: reading it would wait for ever.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
  // One command-line mistake: a label for the trace, the arguments after the binary, and the
  // expected message without its "torve: " prefix and newline.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"snap dir missing",
       {"--headless", "--keys", "<snap a>", "--snap-dir", dir.file("none")},
       "--snap-dir " + dir.file("none") + " is not a directory: No such file or directory"},
      {"snap dir a file",
       {"--headless", "--keys", "<snap a>", "--snap-dir", dir.file("plain")},
       "--snap-dir " + dir.file("plain") + " is not a directory"},
      {"key script a directory",
       {"--headless", "--keys-file", dir.path()},
       "cannot read the key script " + dir.path() + ": it is a directory, not a regular file"},
      {"key script a FIFO",
       {"--headless", "--keys-file", dir.file("fifo")},
       "cannot read the key script " + dir.file("fifo") + ": it is a FIFO, not a regular file"},
      {"key script a device",
       {"--headless", "--keys-file", "/dev/zero"},
       "cannot read the key script /dev/zero: it is a character device, not a regular file"},
      {"key log a FIFO",
       {"--headless", "--keys", "<ESC>", "--key-log", dir.file("fifo")},
       "cannot write the key log " + dir.file("fifo") + ": it is a FIFO, not a regular file"},
      {"key script missing",
       {"--headless", "--keys-file", dir.file("none")},
       "cannot read the key script " + dir.file("none") + ": No such file or directory"},
      {"two scripts",
       {"--headless", "--keys", "a", "--keys", "b"},
       "give the key script once (--keys or --keys-file)"},
      {"script and file",
       {"--headless", "--keys", "a", "--keys-file", dir.file("plain")},
       "give the key script once (--keys or --keys-file)"},
      {"config a directory",
       {"--headless", "--config", dir.path(), "--keys", "<ESC>"},
       "--config " + dir.path() + " is a directory, not a configuration file"},
      {"no spectra",
       {"--max-spectra", "0"},
       "--max-spectra 0: give a whole number from 1 to 100000"},
      {"too many spectra",
       {"--max-spectra", "100001"},
       "--max-spectra 100001: give a whole number from 1 to 100000"},
      {"spectra not a number",
       {"--max-spectra", "2k"},
       "--max-spectra 2k: give a whole number from 1 to 100000"},
      {"threads not a number",
       {"--threads", "-1"},
       "--threads -1: give a whole number from 1 to 256"},
      {"huge key name",
       {"--headless", "--keys-file", dir.file("huge.keys")},
       "key script: unknown key name <" + std::string(40, 'k') + "...> at position 1"},
      {"threshold 0",
       {"--find-lines", "--min-snr", "0"},
       "--min-snr needs a signal-to-noise ratio above 0"},
      {"threshold not a number",
       {"--min-snr", "6x"},
       "--min-snr needs a signal-to-noise ratio above 0"},
      {"threshold missing", {"--min-snr"}, "--min-snr needs a signal-to-noise ratio above 0"},
      {"negative ratio",
       {"--find-lines", "--doppler-ratio", "-1e-5"},
       "--doppler-ratio needs a ratio of at least 0 and below 0.01"},
      {"ratio of a tenth",
       {"--doppler-ratio", "0.1"},
       "--doppler-ratio needs a ratio of at least 0 and below 0.01"},
      {"catalogue in a window",
       {"--find-lines", "--headless", "--keys", "<ESC>"},
       "--find-lines runs without a window: no --headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {TORVE_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Every case runs in the same directory, so stderr.txt holds only the latest run's output when
    // it is read below.
    const auto r = torve::testing::run_program(argv, dir.path());
    // An ASSERT here stops the whole test at the first hang. The FIFO cases would block for ever
    // if the program opened the FIFO instead of rejecting it.
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    const std::string err = slurp(dir.file("stderr.txt"));
    EXPECT_EQ(count_of(err, "torve: " + c.message + "\n"), 1u) << err;
    // One message: the reason is not repeated, and nothing is echoed at length.
    EXPECT_EQ(count_of(err, "torve:"), 1u) << err;
    // The size bound catches the 3 MB key name being echoed; its expected message keeps only 40
    // characters and "...".
    EXPECT_LT(err.size(), 400u);
  }
}

// A snapshot that cannot be written (a read-only directory, for a normal user) ends the
// run with one message naming the file and the reason.
TEST(CommandLine, FailingSnapshotIsReportedOnce) {
  testing::TempDir dir;
  const fs::path snaps = fs::path(dir.path()) / "snaps";
  fs::create_directories(snaps);
  // The temporary directory stays writable for everyone, so the normal user can still write
  // stderr.txt there. Only the snapshot directory refuses writes.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(snaps, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  torve::testing::RunOptions opt;
  // The run drops to a normal user because root ignores permission bits, and the snapshot would
  // then succeed.
  opt.as_normal_user = true;
  const auto r = torve::testing::run_program(
      {TORVE_BIN, "--headless", "--keys", "<snap a>x", "--snap-dir", snaps.string()}, dir.path(),
      opt);
  // Write permission comes back before any assertion can stop the test, so the temporary tree can
  // still be removed.
  fs::permissions(snaps, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  const std::string err = slurp(dir.file("stderr.txt"));
  EXPECT_EQ(count_of(err, "Permission denied"), 1u) << err;
  EXPECT_EQ(count_of(err, "torve:"), 1u) << err;
  // The snapshot named "a" goes to a.png in the snapshot directory, and the message must name that
  // path.
  EXPECT_NE(err.find((snaps / "a.png").string()), std::string::npos) << err;
}

TEST(CommandLine, ReadsACampaignBeyondThePathLimit) {
  testing::TempDir top;
  // 26 levels of 200 characters: an absolute path of more than 5200 characters.
  const std::string part(200, 'd');
  // The tree is built through directory descriptors with mkdirat and openat. Each call sees only
  // one 200-character name, never the full path that passes the limit.
  int fd = ::open(top.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string deep = top.path();
  for (int level = 0; level < 26; ++level) {
    ASSERT_EQ(::mkdirat(fd, part.c_str(), 0755), 0);
    // The child is opened before the parent's descriptor is closed, so one descriptor is always
    // held.
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    deep += "/" + part;
  }
  ASSERT_GT(deep.size(), 4096u);
  const std::string image =
      mkspec::file_image(mkspec::Settings{}, 9000.25, testing::test_points(256, 300), 1648123200);
  const int out = ::openat(fd, "deep.spk", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  ASSERT_EQ(::write(out, image.data(), image.size()), static_cast<ssize_t>(image.size()));
  ::close(out);
  ::close(fd);

  const fs::path snaps = fs::path(top.path()) / "snaps";
  fs::create_directories(snaps);
  // The deep directory is the program's working directory. It must find deep.spk there, though its
  // absolute path is over 5200 characters.
  const auto r =
      torve::testing::run_program({TORVE_BIN, "--headless", "--keys",
                                   "<snap t><ENTER><snap s><ESC>", "--snap-dir", snaps.string()},
                                  deep);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  // The title screen names the directory (its rows joined give the path back, here its
  // last 600 characters); the reading finds the file in it.
  std::string title = slurp(snaps / "t.txt");
  // The title screen wraps the long path over several rows. With the line breaks removed, its last
  // 600 characters can be found in one piece.
  std::erase(title, '\n');
  EXPECT_NE(title.find(deep.substr(deep.size() - 600)), std::string::npos) << title;
  const std::string summary = slurp(snaps / "s.txt");
  EXPECT_NE(summary.find(" file: deep.spk"), std::string::npos) << summary;

  // Removing the tree needs the same piecewise walk.
  ASSERT_EQ(torve::testing::chdir_long(top.path()), 0);
  // The tree is emptied from the deepest level (index 25) upward. Each step enters the level by
  // its path from the top, deletes the files left there, goes up one level and removes the emptied
  // directory by its short name.
  for (int level = 25; level >= 0; --level) {
    std::string path;
    for (int i = 0; i <= level; ++i) path += (i ? "/" : "") + part;
    ASSERT_EQ(torve::testing::chdir_long(top.path() + "/" + path), 0);
    ::unlink("deep.spk");
    ::unlink("stdout.txt");
    ::unlink("stderr.txt");
    // After "..", the current directory is the parent, so rmdir of the 200-character name removes
    // the level just emptied.
    ASSERT_EQ(::chdir(".."), 0);
    ::rmdir(part.c_str());
  }
  // The process leaves the tree, so no working directory stays inside the temporary tree when it
  // is removed.
  ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
}  // namespace torve
