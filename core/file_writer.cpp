#include "core/file_writer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "core/regular_file.hpp"
#include "core/spectral_signature.hpp"

namespace torve {
namespace {

std::string reason(int e) { return std::strerror(e); }

// ---- temporary files and interruptions -------------------------------------------------
//
// The temporary files open at a time, by directory descriptor and name, so that a signal
// handler can remove them with async-signal-safe calls only. A name is short (".torve-",
// the process id, a counter, ".tmp"), so that any target name the directory accepts
// leaves room for it.

constexpr int kSlots = 4;
constexpr size_t kNameSize = 48;
struct TempSlot {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t dir = -1;
  char name[kNameSize] = {};
};
TempSlot g_temps[kSlots];
unsigned g_counter = 0;

void remove_open_temporaries() {
  for (TempSlot& t : g_temps) {
    if (t.active) ::unlinkat(t.dir, t.name, 0);
  }
}

extern "C" void end_on_signal(int sig) {
  const int saved = errno;
  remove_open_temporaries();
  // End as the signal would have ended the program without this handler.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

// Claims a slot for a temporary file in directory `dir`; its name goes to *name. -1 when
// every slot is taken (the file is then written unprotected).
int claim_slot(int dir, std::string* name) {
  *name = ".torve-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter++) + ".tmp";
  for (int i = 0; i < kSlots; ++i) {
    TempSlot& t = g_temps[i];
    if (t.active) continue;
    std::memcpy(t.name, name->c_str(), name->size() + 1);
    t.dir = dir;
    t.active = 1;
    return i;
  }
  return -1;
}

void release_slot(int slot) {
  if (slot >= 0) g_temps[slot].active = 0;
}

// ---- targets ---------------------------------------------------------------------------

constexpr int kMaxLinks = 40;

// `path` with symbolic links followed as far as they lead: to an existing file, or to the
// name a dangling link gives. False with the reason for a loop of links.
bool follow_links(const std::string& path, std::string* out, std::string* err) {
  std::string p = path;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = p;
      return true;
    }
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0) {
      if (err) *err = reason(errno);
      return false;
    }
    target.resize(static_cast<size_t>(n));
    if (target.empty() || target[0] == '/') {
      p = target;
    } else {
      const size_t slash = p.find_last_of('/');
      p = slash == std::string::npos ? target : p.substr(0, slash + 1) + target;
    }
  }
  if (err) *err = reason(ELOOP);
  return false;
}

// The directory part ("." when there is none) and the name of a path.
void split(const std::string& path, std::string* dir, std::string* base) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

// Whether the user may not write this existing file. The superuser may write anything, so
// for them a file without any write permission counts as protected.
bool write_protected(int dir, const char* name, const struct stat& st) {
  if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
  return ::faccessat(dir, name, W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

constexpr const char* kProtected = "it is write-protected";
constexpr const char* kRawSpectrum = "it is a spectral file, and raw data are never replaced";

// What stands in the way of writing an existing entry: empty when nothing does.
// Whether the open file fd begins with the spectrometer's signature.
bool raw_spectral_file(int fd) {
  char head[kSpectralSignature.size()];
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  return got == static_cast<ssize_t>(sizeof head) &&
         begins_with_spectral_signature(std::string_view(head, sizeof head));
}

// The same for the file `name` of directory dir (a regular file; never blocks).
bool raw_spectral_file(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool raw = raw_spectral_file(fd);
  ::close(fd);
  return raw;
}

std::string existing_problem(int dir, const char* name, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "it is " + file_kind(st.st_mode) + ", not a regular file";
  if (write_protected(dir, name, st)) return kProtected;
  if (raw_spectral_file(dir, name)) return kRawSpectrum;
  return "";
}

}  // namespace

WriteTarget inspect_write_target(const std::string& path) {
  WriteTarget t;
  if (path.empty()) {
    t.problem = "no file name";
    return t;
  }
  if (!follow_links(path, &t.path, &t.problem)) return t;
  std::string dir, base;
  split(t.path, &dir, &base);
  struct stat st {};
  if (::lstat(t.path.c_str(), &st) == 0) {
    t.exists = true;
    t.file_problem = existing_problem(AT_FDCWD, t.path.c_str(), st);
    t.problem = t.file_problem;
    if (!t.problem.empty()) return t;
  } else if (errno != ENOENT) {
    t.problem = reason(errno);
    return t;
  }
  // The directory must take a new file, the temporary one, whether or not the target is
  // there.
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) t.problem = reason(errno);
  return t;
}

// ---- whole files -----------------------------------------------------------------------

FileWriter::FileWriter(std::string path) : path_(std::move(path)) {}

FileWriter::~FileWriter() { discard(); }

void FileWriter::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tmp_.empty()) {
    ::unlinkat(dir_, tmp_.c_str(), 0);
    tmp_.clear();
  }
  release_slot(slot_);
  slot_ = -1;
  if (dir_ >= 0) {
    ::close(dir_);
    dir_ = -1;
  }
  base_.clear();
}

bool FileWriter::open(std::string* err) {
  discard();
  error_ = 0;
  if (path_.empty()) {
    if (err) *err = "no file name";
    return false;
  }
  std::string target, dir;
  if (!follow_links(path_, &target, err)) return false;
  split(target, &dir, &base_);
  dir_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) {
    const int e = errno;
    base_.clear();
    if (err) *err = reason(e);
    return false;
  }
  auto fail = [&](const std::string& why) {
    discard();
    if (err) *err = why;
    return false;
  };
  // What stands there is judged when the content is complete (commit); a regular file's
  // permission bits are taken over already.
  struct stat st {};
  const bool replaces =
      ::fstatat(dir_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);

  std::string tmp;
  slot_ = claim_slot(dir_, &tmp);
  // Created like any new file (0666 less the umask), never over an existing one.
  const int fd = ::openat(dir_, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(reason(errno));
  tmp_ = tmp;
  // A replaced file keeps its permission bits (where the file system has any).
  if (replaces) (void)::fchmod(fd, st.st_mode & 07777);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int e = errno;
    ::close(fd);
    return fail(reason(e));
  }
  return true;
}

void FileWriter::write(std::string_view bytes) {
  if (file_ == nullptr || error_ != 0 || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    error_ = errno != 0 ? errno : EIO;
  }
}

bool FileWriter::commit(std::string* err) { return finish(true, err); }

bool FileWriter::commit_new(std::string* err) { return finish(false, err); }

namespace {

// Renames the temporary file `from` of directory `dir` to `to` (the name as given, links
// not followed) unless `to` exists in any form; 0 or the errno of the failure. The check
// and the rename are one step, so a file that appears meanwhile is not replaced either.
int rename_no_replace(int dir, const std::string& from, const std::string& to) {
  if (::renameat2(dir, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that kind of rename: a new hard link fails just as surely on an
  // existing name.
  if (::linkat(dir, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
  ::unlinkat(dir, from.c_str(), 0);
  return 0;
}

}  // namespace

bool FileWriter::finish(bool replace, std::string* err) {
  if (file_ == nullptr) {
    if (err) *err = "the file was not opened";
    return false;
  }
  int e = error_;
  if (e == 0 && std::fflush(file_) != 0) e = errno;
  if (e == 0 && ::fsync(::fileno(file_)) != 0) e = errno;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (e == 0 && closed != 0) e = errno;
  std::string problem;
  if (e == 0 && replace) {
    // Only a regular file the user may write is replaced.
    struct stat st {};
    if (::fstatat(dir_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      problem = existing_problem(dir_, base_.c_str(), st);
    }
    if (problem.empty() && ::renameat(dir_, tmp_.c_str(), dir_, base_.c_str()) != 0) e = errno;
  }
  if (e == 0 && problem.empty() && !replace) e = rename_no_replace(dir_, tmp_, path_);
  // Renamed, nothing is left to remove; otherwise the temporary file goes.
  if (e == 0 && problem.empty()) tmp_.clear();
  discard();
  if (e != 0 || !problem.empty()) {
    if (err) *err = problem.empty() ? reason(e) : problem;
    return false;
  }
  return true;
}

bool write_file(const std::string& path, std::string_view bytes, std::string* err) {
  FileWriter w(path);
  if (!w.open(err)) return false;
  w.write(bytes);
  return w.commit(err);
}

// ---- files that grow -------------------------------------------------------------------

namespace {

// Another instance holds the lock only while it adds its line; a lock held longer than
// this belongs to something else, and the line is reported as not written.
constexpr int kLockWaitMs = 10000;
constexpr int kLockPollMs = 5;

bool lock_within_limit(int fd) {
  for (int waited = 0;; waited += kLockPollMs) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= kLockWaitMs) {
      errno = EWOULDBLOCK;
      return false;
    }
    const struct timespec pause = {0, kLockPollMs * 1000000L};
    ::nanosleep(&pause, nullptr);
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool append_to_file(const std::string& path, std::string_view header, std::string_view bytes,
                    std::string* err) {
  // The kernel follows a link, and a dangling one gets the file it names created.
  // Read access too, to see how the last line ends; a list the user may only write is
  // extended all the same.
  int fd = open_regular(path, O_RDWR | O_APPEND | O_CREAT, err);
  if (fd < 0 && errno == EACCES) fd = open_regular(path, O_WRONLY | O_APPEND | O_CREAT, err);
  if (fd < 0) {
    // A file that is there but refuses the user: say what it is.
    struct stat st {};
    if (errno == EACCES && ::stat(path.c_str(), &st) == 0 && err) *err = kProtected;
    return false;
  }
  auto fail = [&](const std::string& why) {
    ::close(fd);
    if (err) *err = why;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(reason(errno));
  if (::geteuid() == 0 && (st.st_mode & 0222) == 0) return fail(kProtected);
  if (!lock_within_limit(fd)) {
    return fail(errno == EWOULDBLOCK ? "another program keeps it locked" : reason(errno));
  }
  // The length under the lock: what the last writer left.
  if (::fstat(fd, &st) != 0) return fail(reason(errno));
  const off_t before = st.st_size;
  if (raw_spectral_file(fd)) return fail(kRawSpectrum);
  std::string out;
  if (before == 0) {
    out = header;
  } else {
    char last = '\n';
    if (::pread(fd, &last, 1, before - 1) == 1 && last != '\n') out = "\n";
  }
  out += bytes;
  int e = 0;
  if (!write_all(fd, out)) e = errno;
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (e != 0) {
    // Whatever part got there is taken back: the file stays as it was.
    if (::ftruncate(fd, before) == 0) (void)::fsync(fd);
    return fail(reason(e));
  }
  ::close(fd);  // releases the lock
  return true;
}

// ---- signals ---------------------------------------------------------------------------

void install_file_signal_handlers() {
  ::signal(SIGXFSZ, SIG_IGN);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = end_on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace torve
