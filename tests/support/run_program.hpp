// Runs a program with arguments in a working directory and waits for it (tests only).
// Every run has a time limit, so a program that hangs fails its test instead of hanging
// the whole test run.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace torve::testing {

struct RunResult {
  int status = -1;         // exit status, or -1 if it did not exit normally
  bool timed_out = false;  // ended by the time limit
  long peak_kib = 0;       // the largest resident memory it had, KiB
};

struct RunOptions {
  unsigned timeout_s = 120;  // generous: sanitizer builds on a loaded machine are slow
  // Run as the unprivileged user "nobody" when the tests run as root, so that a
  // directory without write permission refuses files as it would for a normal user.
  bool as_normal_user = false;
  // The largest file the program may write, in bytes ("ulimit -f"); 0 for no limit.
  unsigned long file_size_limit = 0;
  // A descriptor the program waits on before it starts: it starts when the other end is
  // closed (several programs released at one moment); -1 to start at once.
  int start_gate = -1;
};

// The uid the program runs under with these options.
inline uid_t run_uid(const RunOptions& opt) {
  return opt.as_normal_user && getuid() == 0 ? 65534 : getuid();
}

// chdir that also reaches directories whose path is longer than the system accepts in
// one call: it then goes there one component at a time.
inline int chdir_long(const std::string& path) {
  if (chdir(path.c_str()) == 0) return 0;
  if (errno != ENAMETOOLONG) return -1;
  if (!path.empty() && path[0] == '/' && chdir("/") != 0) return -1;
  size_t at = 0;
  while (at < path.size()) {
    const size_t next = path.find('/', at);
    const std::string part =
        path.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (!part.empty() && chdir(part.c_str()) != 0) return -1;
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return 0;
}

// A copy of the program that the unprivileged user may run: the build tree may lie
// where only its owner can enter (a checkout under /root). Removed with its directory by
// the caller; empty on failure.
inline std::string world_runnable_copy(const std::string& program, std::string* dir) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "torve-run-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return "";
  *dir = tmpl;
  const fs::path copy = fs::path(tmpl) / fs::path(program).filename();
  std::error_code ec;
  fs::copy_file(program, copy, ec);
  if (ec) return "";
  fs::permissions(tmpl, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy.string();
}

// Sanitizer options naming a suppressions file the unprivileged user could not read get
// a readable copy of it in `dir`; returns the variables to set in the child.
inline std::vector<std::pair<std::string, std::string>> sanitizer_options_for(
    const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* var : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = getenv(var);
    if (value == nullptr) continue;
    std::string opts = value, rewritten;
    bool changed = false;
    size_t at = 0;
    while (at <= opts.size()) {
      const size_t end = std::min(opts.find(':', at), opts.size());
      std::string item = opts.substr(at, end - at);
      if (item.rfind("suppressions=", 0) == 0) {
        const fs::path copy = fs::path(dir) / (std::string(var) + ".supp");
        std::error_code ec;
        fs::copy_file(item.substr(13), copy, ec);
        fs::permissions(copy,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, ec);
        item = "suppressions=" + copy.string();
        changed = true;
      }
      rewritten += (rewritten.empty() ? "" : ":") + item;
      at = end + 1;
    }
    if (changed) out.emplace_back(var, rewritten);
  }
  return out;
}

// A started program: its process and the copy of it that is removed afterwards.
struct Started {
  pid_t pid = -1;
  std::string copy_dir;
};

// Starts a program with arguments in a working directory. stdout and stderr go to files
// in cwd (stdout.txt, stderr.txt) so a test can read them. Every other file the program
// is given must be readable by the user it runs as.
inline Started start_program(std::vector<std::string> argv, const std::string& cwd,
                             const RunOptions& opt = {}) {
  Started s;
  const bool drop = opt.as_normal_user && getuid() == 0;
  std::vector<std::pair<std::string, std::string>> env;
  if (drop && !argv.empty()) {
    argv[0] = world_runnable_copy(argv[0], &s.copy_dir);
    if (argv[0].empty()) return s;
    env = sanitizer_options_for(s.copy_dir);
  }
  const std::string home = s.copy_dir;
  s.pid = fork();
  if (s.pid == 0) {
    if (chdir_long(cwd) != 0) _exit(126);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    if (drop) {
      for (const auto& [var, value] : env) setenv(var.c_str(), value.c_str(), 1);
      // A home of its own, as a real user has: the superuser's is closed to it.
      setenv("HOME", home.c_str(), 1);
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    if (opt.file_size_limit != 0) {
      const struct rlimit lim = {opt.file_size_limit, opt.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(124);
    }
    // A pending alarm survives exec: the program is ended when its time is up.
    alarm(opt.timeout_s);
    if (opt.start_gate >= 0) {
      char c;
      while (read(opt.start_gate, &c, 1) < 0 && errno == EINTR) {
      }
      close(opt.start_gate);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return s;
}

// Waits for a started program (its own alarm bounds the wait).
inline RunResult wait_program(Started& s) {
  RunResult r;
  int st = 0;
  struct rusage use {};
  if (s.pid > 0 && wait4(s.pid, &st, 0, &use) == s.pid) {
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.timed_out = WIFSIGNALED(st) && WTERMSIG(st) == SIGALRM;
    r.peak_kib = use.ru_maxrss;
  }
  if (!s.copy_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(s.copy_dir, ec);
  }
  s.pid = -1;
  return r;
}

// Runs a program and waits for it.
inline RunResult run_program(std::vector<std::string> argv, const std::string& cwd,
                             const RunOptions& opt = {}) {
  Started s = start_program(std::move(argv), cwd, opt);
  return wait_program(s);
}

}  // namespace torve::testing
