#include "core/file_writer.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/spectral_signature.hpp"

namespace fs = std::filesystem;

namespace {

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "torve-writer-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Every entry of the directory: nothing but the targets may remain.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Names of temporary files left in a directory.
  std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename();
      if (n.rfind(".torve-", 0) == 0) names.push_back(n);
    }
    return names;
  }
  mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }

  fs::path dir_;
};

// Waits up to 30 s for one byte on fd; false if none came.
bool byte_within(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  if (::poll(&p, 1, 30000) != 1) return false;
  char c;
  return ::read(fd, &c, 1) == 1;
}

// Waits up to 30 s for a child; its wait status, or -1 (it is then killed).
int status_within(pid_t pid) {
  int st = 0;
  for (int i = 0; i < 3000; ++i) {
    if (::waitpid(pid, &st, WNOHANG) == pid) return st;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &st, 0);
  return -1;
}

TEST_F(FileWriterTest, WritesAndReplacesWholeFiles) {
  const std::string path = (dir_ / "a.out").string();
  std::string err;
  ASSERT_TRUE(torve::write_file(path, "first\n", &err)) << err;
  EXPECT_EQ(slurp(path), "first\n");
  // Piecewise writes end up in order; the second file replaces the first completely.
  torve::FileWriter w(path);
  ASSERT_TRUE(w.open(&err)) << err;
  EXPECT_EQ(slurp(path), "first\n") << "the target is untouched until commit";
  w.write("one ");
  w.write(std::string(100000, 'x'));
  w.write("\n");
  ASSERT_TRUE(w.commit(&err)) << err;
  EXPECT_EQ(slurp(path), "one " + std::string(100000, 'x') + "\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"a.out"});
}

TEST_F(FileWriterTest, FailuresNameTheReasonAndLeaveNoTrace) {
  std::string err;
  // A directory that does not exist takes no file.
  EXPECT_FALSE(torve::write_file((dir_ / "missing" / "x").string(), "x", &err));
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;

  // A rename that fails (the target is a directory holding a file) keeps the target and
  // removes the temporary file.
  fs::create_directories(dir_ / "busy");
  std::ofstream(dir_ / "busy" / "inside") << "keep";
  err.clear();
  EXPECT_FALSE(torve::write_file((dir_ / "busy").string(), "new", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(slurp(dir_ / "busy" / "inside"), "keep");
  EXPECT_EQ(entries(), std::vector<std::string>{"busy"});

  // A writer given up before commit removes its temporary file and leaves the old file.
  std::ofstream(dir_ / "old.txt") << "old";
  {
    torve::FileWriter w((dir_ / "old.txt").string());
    ASSERT_TRUE(w.open(&err)) << err;
    w.write("half");
  }
  EXPECT_EQ(slurp(dir_ / "old.txt"), "old");
  EXPECT_EQ(entries(), (std::vector<std::string>{"busy", "old.txt"}));
}

// A symbolic link is written where it points: the link stays a link, the file it names
// gets the content, and a dangling link gets the file it names made.
TEST_F(FileWriterTest, LinksAreWrittenWhereTheyPoint) {
  fs::create_directories(dir_ / "shared");
  fs::create_directories(dir_ / "work");
  std::ofstream(dir_ / "shared" / "list.txt") << "old\n";
  fs::create_symlink("../shared/list.txt", dir_ / "work" / "link.txt");
  fs::create_symlink("link.txt", dir_ / "work" / "chain.txt");
  fs::create_symlink("../shared/made.txt", dir_ / "work" / "dangling.txt");
  std::string err;
  ASSERT_TRUE(torve::write_file((dir_ / "work" / "link.txt").string(), "new\n", &err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "work" / "link.txt"));
  EXPECT_EQ(slurp(dir_ / "shared" / "list.txt"), "new\n");
  ASSERT_TRUE(torve::write_file((dir_ / "work" / "chain.txt").string(), "chain\n", &err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "work" / "chain.txt"));
  EXPECT_EQ(slurp(dir_ / "shared" / "list.txt"), "chain\n");
  ASSERT_TRUE(torve::write_file((dir_ / "work" / "dangling.txt").string(), "made\n", &err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "work" / "dangling.txt"));
  EXPECT_EQ(slurp(dir_ / "shared" / "made.txt"), "made\n");
  // Extending goes through links the same way.
  ASSERT_TRUE(torve::append_to_file((dir_ / "work" / "link.txt").string(), "", "more\n", &err))
      << err;
  EXPECT_EQ(slurp(dir_ / "shared" / "list.txt"), "chain\nmore\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "work" / "link.txt"));
  EXPECT_TRUE(temporaries(dir_ / "work").empty());
  EXPECT_TRUE(temporaries(dir_ / "shared").empty());
  // A loop of links leads nowhere: the reason, nothing written.
  fs::create_symlink("loop2", dir_ / "work" / "loop1");
  fs::create_symlink("loop1", dir_ / "work" / "loop2");
  EXPECT_FALSE(torve::write_file((dir_ / "work" / "loop1").string(), "x", &err));
  EXPECT_EQ(err, "Too many levels of symbolic links");
}

// A replaced file keeps its permission bits; a file without write permission for the
// user is not replaced or extended (for the superuser: a file without any write bit).
TEST_F(FileWriterTest, ModesAreKeptAndWriteProtectedFilesStay) {
  const fs::path kept = dir_ / "kept.txt";
  std::ofstream(kept) << "old";
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  std::string err;
  ASSERT_TRUE(torve::write_file(kept.string(), "new", &err)) << err;
  EXPECT_EQ(slurp(kept), "new");
  EXPECT_EQ(mode_of(kept), 0640u);

  const fs::path locked = dir_ / "locked.txt";
  std::ofstream(locked) << "old\n";
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  EXPECT_FALSE(torve::write_file(locked.string(), "new", &err));
  EXPECT_NE(err.find("write-protected"), std::string::npos) << err;
  EXPECT_FALSE(torve::append_to_file(locked.string(), "", "new\n", &err));
  EXPECT_NE(err.find("write-protected"), std::string::npos) << err;
  EXPECT_EQ(slurp(locked), "old\n");
  EXPECT_EQ(mode_of(locked), 0444u);
  const torve::WriteTarget t = torve::inspect_write_target(locked.string());
  EXPECT_TRUE(t.exists);
  EXPECT_NE(t.file_problem.find("write-protected"), std::string::npos);
  EXPECT_TRUE(temporaries(dir_).empty());
}

// A raw spectral file is never replaced or extended, whatever output happens to carry its
// name (a record called "x.fre" beside "x", or a list named after a record); a file that
// only mentions the signature further on is an ordinary file.
TEST_F(FileWriterTest, RawSpectralFilesStay) {
  const std::string raw = std::string(torve::kSpectralSignature) + "FTMW2." + std::string(496, ' ');
  struct Case {
    const char* name;
    std::string content;
    bool raw;
  };
  const Case cases[] = {
      {"x.fre", raw, true},
      {"lines.txt", raw + "\n", true},
      {"short", std::string(torve::kSpectralSignature).substr(0, 9), false},
      {"mentions", "! " + std::string(torve::kSpectralSignature) + "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir_ / c.name;
    std::ofstream(p, std::ios::binary) << c.content;
    std::string err;
    EXPECT_EQ(torve::write_file(p.string(), "new\n", &err), !c.raw) << err;
    if (c.raw) {
      EXPECT_NE(err.find("spectral file"), std::string::npos) << err;
      EXPECT_NE(torve::inspect_write_target(p.string()).file_problem.find("spectral file"),
                std::string::npos);
      EXPECT_FALSE(torve::append_to_file(p.string(), "", "new\n", &err));
      EXPECT_NE(err.find("spectral file"), std::string::npos) << err;
      EXPECT_EQ(slurp(p), c.content);
    } else {
      EXPECT_EQ(slurp(p), "new\n");
      EXPECT_TRUE(torve::append_to_file(p.string(), "", "more\n", &err)) << err;
      EXPECT_EQ(slurp(p), "new\nmore\n");
    }
  }
  EXPECT_TRUE(temporaries(dir_).empty());
}

// Only regular files are written or extended: a FIFO is neither waited on nor replaced,
// a device is left alone.
TEST_F(FileWriterTest, OnlyRegularFiles) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  alarm(60);  // a regression that blocks on the FIFO ends the test program, not the run
  std::string err;
  EXPECT_FALSE(torve::append_to_file(fifo.string(), "h\n", "x\n", &err));
  EXPECT_EQ(err, "it is a FIFO, not a regular file");
  EXPECT_FALSE(torve::write_file(fifo.string(), "x", &err));
  EXPECT_EQ(err, "it is a FIFO, not a regular file");
  EXPECT_FALSE(torve::append_to_file("/dev/zero", "", "x\n", &err));
  EXPECT_EQ(err, "it is a character device, not a regular file");
  EXPECT_NE(torve::inspect_write_target("/dev/null").file_problem.find("character device"),
            std::string::npos);
  alarm(0);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(temporaries(dir_).empty());
}

// The temporary name is short: a target name of any length the directory takes can be
// written.
TEST_F(FileWriterTest, LongNamesLeaveRoomForTheTemporaryFile) {
  for (size_t len : {200u, 240u, 251u, 255u}) {
    SCOPED_TRACE(len);
    const fs::path p = dir_ / std::string(len, 'n');
    std::string err;
    ASSERT_TRUE(torve::write_file(p.string(), "long", &err)) << err;
    ASSERT_TRUE(torve::write_file(p.string(), "longer", &err)) << err;
    EXPECT_EQ(slurp(p), "longer");
  }
  EXPECT_TRUE(temporaries(dir_).empty());
}

// A run interrupted (SIGINT, SIGTERM) while a temporary file is open removes it and ends
// as the signal ends a program; the target stays as it was.
TEST_F(FileWriterTest, InterruptionRemovesTheTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const fs::path target = dir_ / "target.txt";
    std::ofstream(target) << "before\n";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      alarm(30);
      torve::install_file_signal_handlers();
      torve::FileWriter w(target.string());
      std::string err;
      if (!w.open(&err)) _exit(2);
      w.write("half of it");
      if (::write(ready[1], "r", 1) != 1) _exit(3);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    ASSERT_TRUE(byte_within(ready[0])) << "the writer did not open its file";
    ::close(ready[0]);
    EXPECT_EQ(temporaries(dir_).size(), 1u);
    ::kill(pid, sig);
    const int st = status_within(pid);
    ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << st;
    EXPECT_EQ(WTERMSIG(st), sig);
    EXPECT_TRUE(temporaries(dir_).empty());
    EXPECT_EQ(slurp(target), "before\n");
  }
}

// With a file-size limit, a write that passes it fails like a full disk: the reason, the
// earlier file intact, no temporary file, an extended file cut back to what it was.
TEST_F(FileWriterTest, FileSizeLimitIsAWriteFailure) {
  const fs::path target = dir_ / "target.txt";
  const fs::path list = dir_ / "list.txt";
  std::ofstream(target) << "earlier\n";
  std::ofstream(list) << "! header\nline 1\n";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(30);
    torve::install_file_signal_handlers();
    const struct rlimit lim = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
    std::string err;
    if (torve::write_file(target.string(), std::string(20000, 'x'), &err)) _exit(11);
    if (err != "File too large") _exit(12);
    err.clear();
    if (torve::append_to_file(list.string(), "", std::string(20000, 'y') + "\n", &err)) _exit(13);
    if (err != "File too large") _exit(14);
    _exit(0);
  }
  const int st = status_within(pid);
  ASSERT_TRUE(st != -1 && WIFEXITED(st)) << "ended by a signal: " << (st != -1 ? WTERMSIG(st) : 0);
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_EQ(slurp(target), "earlier\n");
  EXPECT_EQ(slurp(list), "! header\nline 1\n");
  EXPECT_TRUE(temporaries(dir_).empty());
}

// Writers in several processes extend one file at the same time: every line arrives once
// and whole, the header once at the top.
TEST_F(FileWriterTest, ConcurrentAppendsLoseNothing) {
  const fs::path list = dir_ / "list.txt";
  constexpr int kWriters = 4, kLines = 150;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(60);
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(i) +
                                 " " + std::string(static_cast<size_t>(40 + i % 90), '.') + "\n";
        std::string err;
        if (!torve::append_to_file(list.string(), "! header\n", line, &err)) _exit(1);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    const int st = status_within(pid);
    ASSERT_TRUE(st != -1 && WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
  }
  std::istringstream in(slurp(list));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "! header");
  std::set<std::string> seen;
  std::vector<int> next(kWriters, 0);
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::istringstream ls(line);
    std::string word, dots;
    int w = -1, i = -1;
    ls >> word >> w >> word >> i >> dots;
    ASSERT_TRUE(w >= 0 && w < kWriters) << line;
    // Each writer's lines in its own order, none torn.
    EXPECT_EQ(i, next[static_cast<size_t>(w)]++) << line;
    EXPECT_EQ(dots, std::string(static_cast<size_t>(40 + i % 90), '.')) << line;
    EXPECT_TRUE(seen.insert(line).second) << line;
  }
  EXPECT_EQ(n, kWriters * kLines);
}

// A lock held by someone else for a moment is waited for; the line is then added.
TEST_F(FileWriterTest, AppendWaitsForAHeldLock) {
  const fs::path list = dir_ / "list.txt";
  std::ofstream(list) << "! header\n";
  const int fd = ::open(list.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(fd);
  });
  const auto t0 = std::chrono::steady_clock::now();
  std::string err;
  EXPECT_TRUE(torve::append_to_file(list.string(), "! header\n", "line\n", &err)) << err;
  const auto waited = std::chrono::steady_clock::now() - t0;
  release.join();
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_EQ(slurp(list), "! header\nline\n");
}

// A commit that must not replace: the target, when it exists in any form, stays as it
// was and the new content goes nowhere; a free name takes the content whole.
TEST_F(FileWriterTest, NewFileNeverReplacesAnother) {
  std::string err;
  std::ofstream(dir_ / "kept") << "kept";
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  fs::create_directory(dir_ / "subdir");
  for (const char* name : {"kept", "dangling", "subdir"}) {
    SCOPED_TRACE(name);
    torve::FileWriter w((dir_ / name).string());
    ASSERT_TRUE(w.open(&err)) << err;
    w.write("new");
    err.clear();
    EXPECT_FALSE(w.commit_new(&err));
    EXPECT_EQ(err, std::strerror(EEXIST));
  }
  EXPECT_EQ(slurp(dir_ / "kept"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_TRUE(fs::is_empty(dir_ / "subdir"));

  torve::FileWriter w((dir_ / "fresh").string());
  ASSERT_TRUE(w.open(&err)) << err;
  w.write("fresh\n");
  ASSERT_TRUE(w.commit_new(&err)) << err;
  EXPECT_EQ(slurp(dir_ / "fresh"), "fresh\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"dangling", "fresh", "kept", "subdir"}));
}

}  // namespace
