// The FID save: the file laid out field by field, the overwrite question and its answers
// (replace, another name in the same directory, give up), the comment stamp and the edited
// comment and sample in the store, the rows of the dialog, and files that cannot be written.
#include "output/fid_save.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "display/display_headless.hpp"
#include "support/fid_reference.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::slurp;
using testing::TempDir;

const std::string kTitle = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn";  // 50
const std::string kSample = "Ar/Ne 1%            ";
const std::string kDate = "24.03.2022  12:00:00";

class FidSave : public ::testing::Test {
 protected:
  void SetUp() override {
    SpectrumStore& st = st_;
    st.NSPEC = 1;
    st.FILNAM[1] = "f.spk";
    st.FPUMP[1] = 12345.678912;
    st.SAMPLE[1] = kSample;
    st.SPTITL[1] = kTitle;
    st.TMDATE[1] = kDate;
    st.NAVERK[1] = 250;
    st.YSTEPK[1] = 1e-6f;
    st.DELAYK[1] = 2.5;
    st.RP[1][6] = 12.5;
    points_ = testing::test_points(1000, 1000);
    for (size_t i = 0; i < points_.size(); ++i) work_[i + 1] = points_[i];
  }

  FidSource source() const { return {1, 1, work_.data(), 1000, 17, 33, 0.02f}; }

  // The dialog on the keys; whether the file was written. *beeps: the beeps made.
  bool save(const std::string& keys, std::vector<std::pair<int, int>>* beeps = nullptr) {
    std::string err;
    auto backend = make_headless_backend(keys, dir_.path(), &err);
    EXPECT_TRUE(backend) << err;
    bool written = false;
    {
      Display d(*backend, WindowConfig{});
      try {
        written = WRIFID(d, st_, dir_.path(), source());
      } catch (const ProgramEnd&) {
        ADD_FAILURE() << "the dialog waited for more keys";
      }
      EXPECT_TRUE(static_cast<HeadlessBackend&>(*backend).exhausted()) << "keys left over";
    }
    if (beeps) *beeps = static_cast<HeadlessBackend&>(*backend).beeps();
    return written;
  }

  testing::FidExpect expected(const std::string& comment) const {
    return {kSample, 1000, 17, 33, 12345.678912, 0.02f, 1e-6f, 250, comment, kDate, points_};
  }
  std::vector<std::string> snap(const std::string& name) const {
    return testing::lines_of(slurp(dir_.file(name + ".txt")));
  }

  TempDir dir_;
  SpectrumStore st_;
  std::vector<int32_t> points_;
  std::vector<int32_t> work_ = std::vector<int32_t>(MAXPTS + 1, 0);
};

TEST_F(FidSave, NewFileEveryFieldAndTheDialogRows) {
  std::vector<std::pair<int, int>> beeps;
  ASSERT_TRUE(save("<snap c><ENTER><snap s><ENTER><snap w><ENTER>", &beeps));
  EXPECT_TRUE(beeps.empty());
  const std::string stamp = testing::comment_stamp(2.5, 12.5);
  ASSERT_EQ(stamp.size(), 20u);
  // The first 22 characters of the heading, then the stamp.
  testing::expect_fid_file(slurp(dir_.file("f.spk.fft")), expected(kTitle.substr(0, 22) + stamp));
  // The stamp stays in the store; the sample was kept.
  EXPECT_EQ(st_.SPTITL[1], kTitle.substr(0, 22) + stamp + std::string(8, ' '));
  EXPECT_EQ(st_.SAMPLE[1], kSample);

  const auto c = snap("c");
  EXPECT_EQ(c[1], "_____S A V E   C U R R E N T   F I D" + std::string(44, '_'));
  EXPECT_EQ(testing::trim(c[4]), "");
  EXPECT_EQ(c[5].substr(0, 62), "  Comment:  " + st_.SPTITL[1]);
  EXPECT_EQ(testing::rtrim(c[6]), " ------- press ENTER to accept or type in new comment:");
  const auto s = snap("s");
  EXPECT_EQ(s[9].substr(0, 32), "   Sample:  " + kSample);
  EXPECT_EQ(testing::rtrim(s[10]), " ------- press ENTER to accept or type in new sample:");
  const auto w = snap("w");
  EXPECT_EQ(w[13].substr(0, 40), " Binary interferogram output written to:");
  EXPECT_EQ(testing::trim(w[14]), "f.spk.fft");
  EXPECT_EQ(w[17].substr(0, 26), " Press ENTER to continue  ");
}

TEST_F(FidSave, EscKeepsTheCommentAndTheSample) {
  ASSERT_TRUE(save("new<ESC>other<ESC><ENTER>"));
  EXPECT_EQ(st_.SPTITL[1],
            kTitle.substr(0, 22) + testing::comment_stamp(2.5, 12.5) + std::string(8, ' '));
  EXPECT_EQ(st_.SAMPLE[1], kSample);
}

TEST_F(FidSave, TypedCommentAndSampleReplaceTheStoredOnes) {
  ASSERT_TRUE(save("jet expansion, 2 bar<ENTER>Kr 5% in Ne and something<ENTER><ENTER>"));
  EXPECT_EQ(st_.SPTITL[1], fmt::A("jet expansion, 2 bar", 50));
  EXPECT_EQ(st_.SAMPLE[1], "Kr 5% in Ne and some");
  testing::FidExpect e = expected(fmt::A("jet expansion, 2 bar", 42));
  e.sample = "Kr 5% in Ne and some";
  testing::expect_fid_file(slurp(dir_.file("f.spk.fft")), e);
}

TEST_F(FidSave, DelayAndPressureStamp) {
  struct Case {
    double delay, pressure;
    const char* field;  // the delay as the stamp shows it
  } cases[] = {{0, 0, "0.0"},    {2.5, 12.5, "2.5"}, {9.94, 999.94, "9.9"},
               {9.96, 5, "***"}, {10, 1000, "***"},  {123.4, 3, "***"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    st_.SPTITL[1] = kTitle;
    st_.DELAYK[1] = c.delay;
    st_.RP[1][6] = c.pressure;
    std::filesystem::remove(dir_.file("f.spk.fft"));
    ASSERT_TRUE(save("<ENTER><ENTER><ENTER>"));
    const std::string stamp = testing::comment_stamp(c.delay, c.pressure);
    EXPECT_EQ(stamp.substr(7, 3), c.field);
    EXPECT_EQ(st_.SPTITL[1].substr(22, 20), stamp);
    EXPECT_EQ(slurp(dir_.file("f.spk.fft")).substr(87, 42), kTitle.substr(0, 22) + stamp);
  }
}

TEST_F(FidSave, AnExistingFileIsReplacedOnlyWhenAsked) {
  const std::string path = dir_.file("f.spk.fft");
  struct Case {
    const char* keys;
    bool written;
  } cases[] = {
      {"<ENTER>", false},          // ENTER alone gives up
      {"<ESC>", false},            // so does ESC
      {"x<ENTER>", false},         // and any other answer
      {"N<ENTER><ENTER>", false},  // a blank new name too
      {"N<ENTER>ab<ESC>", false},  // and a new name given up with ESC
      {"y<ENTER><ENTER><ENTER><ENTER>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::ofstream(path) << "OLD\n";
    st_.SPTITL[1] = kTitle;
    std::vector<std::pair<int, int>> beeps;
    EXPECT_EQ(save(c.keys, &beeps), c.written);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0], std::make_pair(2000, 250));
    if (c.written) {
      testing::expect_fid_file(slurp(path),
                               expected(kTitle.substr(0, 22) + testing::comment_stamp(2.5, 12.5)));
    } else {
      EXPECT_EQ(slurp(path), "OLD\n");
      EXPECT_EQ(st_.SPTITL[1], kTitle);  // nothing stamped when nothing is saved
    }
  }
}

TEST_F(FidSave, QuestionRowsAndANewNameInTheSameDirectory) {
  std::ofstream(dir_.file("f.spk.fft")) << "OLD\n";
  std::filesystem::create_directory(dir_.file("sub"));
  std::ofstream(dir_.file("sub/o")) << "O\n";
  // out2 in the spectra directory; then sub/o, taken, so another name: sub/p.
  ASSERT_TRUE(save("<snap q>N<ENTER><snap n>out2<ENTER><ENTER><ENTER><ENTER>"));
  EXPECT_EQ(slurp(dir_.file("f.spk.fft")), "OLD\n");
  EXPECT_EQ(slurp(dir_.file("out2")).size(), 4157u);
  const auto q = snap("q");
  EXPECT_EQ(q[5].substr(0, 15), "     The file: ");
  EXPECT_EQ(q[6].substr(0, 15), "     f.spk.fft ");
  EXPECT_EQ(q[8].substr(0, 41), "     already exists.  OVERWRITE (Y/N)?   ");
  const auto n = snap("n");
  EXPECT_EQ(testing::rtrim(n[8]), "     already exists.  OVERWRITE (Y/N)?  N");
  EXPECT_EQ(n[9].substr(0, 41), "     New file name (or ENTER to exit):   ");

  std::filesystem::remove(dir_.file("out2"));
  std::vector<std::pair<int, int>> beeps;
  ASSERT_TRUE(save("N<ENTER>sub/o<ENTER>N<ENTER>p<ENTER><ENTER><ENTER><ENTER>", &beeps));
  EXPECT_EQ(beeps.size(), 2u);
  EXPECT_EQ(slurp(dir_.file("sub/o")), "O\n");
  EXPECT_EQ(slurp(dir_.file("sub/p")).size(), 4157u);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("p")));
}

TEST_F(FidSave, FilesThatCannotBeWrittenAreReported) {
  // A directory where the file goes: it is not replaced, and no question about it.
  std::filesystem::create_directory(dir_.file("f.spk.fft"));
  std::ofstream(dir_.file("f.spk.fft/inside")) << "keep\n";
  EXPECT_FALSE(save("<snap r><ENTER>"));
  std::string shown = slurp(dir_.file("r.txt"));
  EXPECT_NE(shown.find("cannot be replaced: it is a directory, not a regular file"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("OVERWRITE"), std::string::npos);
  EXPECT_EQ(slurp(dir_.file("f.spk.fft/inside")), "keep\n");

  // A directory that does not exist: reported at once, before any question.
  st_.FILNAM[1] = "missing/g.spk";
  EXPECT_FALSE(save("<snap m><ENTER>"));
  shown = slurp(dir_.file("m.txt"));
  EXPECT_NE(shown.find("***** Cannot write file: " + dir_.file("missing/g.spk.fft")),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("No such file or directory"), std::string::npos) << shown;
  // No temporary file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
  for (const auto& e : std::filesystem::directory_iterator(dir_.file("f.spk.fft"))) {
    EXPECT_EQ(e.path().filename(), "inside");
  }
}

// A raw record is never written over, whether its name is proposed, typed, or reached
// through a link; nor is a write-protected file. The dialog says why and asks for another
// name.
TEST_F(FidSave, RawRecordsAndProtectedFilesAreNeverReplaced) {
  testing::write_spectrum(dir_.path(), "raw.spk", 9000.5, testing::test_points(300));
  const std::string raw = slurp(dir_.file("raw.spk"));
  std::filesystem::create_symlink("raw.spk", dir_.file("link.fft"));
  std::ofstream(dir_.file("locked.fft")) << "LOCKED\n";
  ASSERT_EQ(::chmod(dir_.file("locked.fft").c_str(), 0444), 0);
  struct Case {
    const char* what;
    std::string proposed;  // the spectral file's name: ".fft" is added
    std::string keys;
    std::string reason;
  } cases[] = {
      {"proposed name", "raw.spk.fft", "<snap r>out<ENTER>", "is a spectral file"},
      {"typed name", "f.spk", "N<ENTER>raw.spk<ENTER><snap r>out<ENTER>", "is a spectral file"},
      {"link to a record", "f.spk", "N<ENTER>link.fft<ENTER><snap r>out<ENTER>",
       "is a spectral file"},
      {"write-protected", "f.spk", "N<ENTER>locked.fft<ENTER><snap r>out<ENTER>",
       "cannot be replaced: it is write-protected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_.file("f.spk.fft")) << "OLD\n";
    std::filesystem::remove(dir_.file("out"));
    if (c.proposed == "raw.spk.fft") {
      std::filesystem::copy_file(dir_.file("raw.spk"), dir_.file("raw.spk.fft"),
                                 std::filesystem::copy_options::overwrite_existing);
      st_.FILNAM[1] = "raw.spk";
    } else {
      st_.FILNAM[1] = "f.spk";
    }
    // The comment and the sample kept, then ENTER after the confirmation.
    ASSERT_TRUE(save(c.keys + "<ENTER><ENTER><ENTER>"));
    const std::string shown = slurp(dir_.file("r.txt"));
    EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
    EXPECT_NE(shown.find("New file name (or ENTER to exit):"), std::string::npos) << shown;
    EXPECT_EQ(slurp(dir_.file("out")).size(), 4157u);
  }
  EXPECT_EQ(slurp(dir_.file("raw.spk")), raw);
  EXPECT_EQ(slurp(dir_.file("raw.spk.fft")), raw);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("link.fft")));
  EXPECT_EQ(slurp(dir_.file("locked.fft")), "LOCKED\n");
  EXPECT_EQ(slurp(dir_.file("f.spk.fft")), "OLD\n");
  // ENTER alone at the new name gives up: nothing is written.
  st_.FILNAM[1] = "raw.spk";
  std::filesystem::remove(dir_.file("out"));
  EXPECT_FALSE(save("<ENTER>"));
  EXPECT_EQ(slurp(dir_.file("raw.spk.fft")), raw);
}

// A typed name longer than the 50 characters the dialog takes is asked again, not cut to
// another file's name.
TEST_F(FidSave, ALongNameIsAskedAgain) {
  std::ofstream(dir_.file("f.spk.fft")) << "OLD\n";
  const std::string too_long(51, 'a'), fits(50, 'b');
  ASSERT_TRUE(
      save("N<ENTER>" + too_long + "<ENTER><snap l>" + fits + "<ENTER><ENTER><ENTER><ENTER>"));
  const std::string shown = slurp(dir_.file("l.txt"));
  EXPECT_NE(shown.find("A name of at most 50 characters, please."), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists(dir_.file(too_long)));
  EXPECT_FALSE(std::filesystem::exists(dir_.file(too_long.substr(0, 50))));
  EXPECT_EQ(slurp(dir_.file(fits)).size(), 4157u);
  EXPECT_EQ(slurp(dir_.file("f.spk.fft")), "OLD\n");
}

// Keys from a pipe, one byte at a time; before each wait a byte goes to `waiting`.
class PipeBackend : public Backend {
 public:
  PipeBackend(int keys, int waiting) : keys_(keys), waiting_(waiting) {}
  int next_byte(const Display&) override {
    if (::write(waiting_, "w", 1) != 1) _exit(20);
    char c;
    if (::read(keys_, &c, 1) != 1) _exit(21);
    return static_cast<unsigned char>(c);
  }
  void present(const Display&) override {}
  void beep(int, int) override {}

 private:
  int keys_, waiting_;
};

// Interrupted (ctrl-C) while the dialog asks for the comment or the sample: no temporary
// file was made before the content was known, so none is left, and no file is written.
TEST_F(FidSave, InterruptedDialogLeavesNoFile) {
  int keys[2], waiting[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::pipe(waiting), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);
    ::close(keys[1]);
    ::close(waiting[0]);
    install_file_signal_handlers();
    PipeBackend backend(keys[0], waiting[1]);
    {
      Display d(backend, WindowConfig{});
      WRIFID(d, st_, dir_.path(), source());
    }
    _exit(0);
  }
  ::close(keys[0]);
  ::close(waiting[1]);
  auto wait_for_prompt = [&] {
    struct pollfd p = {waiting[0], POLLIN, 0};
    if (::poll(&p, 1, 30000) != 1) return false;
    char c;
    return ::read(waiting[0], &c, 1) == 1;
  };
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(e.path().filename());
    }
    return names;
  };
  // At the comment prompt, and after a comment typed, at the sample prompt: nothing made.
  ASSERT_TRUE(wait_for_prompt());
  EXPECT_TRUE(entries().empty());
  for (char c : std::string("beam on\r")) {
    ASSERT_EQ(::write(keys[1], &c, 1), 1);
    ASSERT_TRUE(wait_for_prompt());
  }
  EXPECT_TRUE(entries().empty());
  ::kill(pid, SIGINT);
  int st = 0;
  for (int i = 0; i < 3000 && ::waitpid(pid, &st, WNOHANG) != pid; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(keys[1]);
  ::close(waiting[0]);
  ASSERT_TRUE(WIFSIGNALED(st)) << st;
  EXPECT_EQ(WTERMSIG(st), SIGINT);
  EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace torve
