/*
 * Opens a named file only if it turns out to be regular, and reads a bounded head or tail of it.
 * open_regular opens without blocking, checks the type on the descriptor itself, then clears
 * O_NONBLOCK. The two read functions use it with a pread loop that retries interrupted and short
 * reads, and they close the descriptor before returning.
 */
#include "core/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torve {

// The tests run in this order; a mode matching none of them gets the last phrase.
std::string file_kind(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

int open_regular(const std::string& path, int flags, std::string* err) {
  // An empty name is refused before any system call, with the same errno as a non-regular file.
  if (path.empty()) {
    if (err) *err = "no file name";
    errno = EINVAL;
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // errno is saved first, because stat and strerror below may overwrite it.
    const int e = errno;
    // A FIFO without a reader refuses a writer (ENXIO): name what it is instead.
    struct stat st {};
    // On ENOENT, or when stat fails or finds a regular file, the open's own error is reported.
    if (e != ENOENT && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      if (err) *err = "it is " + file_kind(st.st_mode) + ", not a regular file";
      errno = EINVAL;
      return -1;
    }
    if (err) *err = std::strerror(e);
    errno = e;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    if (err) *err = std::strerror(e);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (err) *err = "it is " + file_kind(st.st_mode) + ", not a regular file";
    errno = EINVAL;
    return -1;
  }
  // Regular files never block; later reads and writes behave as without the flag.
  const int fl = ::fcntl(fd, F_GETFL);
  // If F_GETFL fails, the flag stays set, but the descriptor is still returned.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

namespace {

// Reads up to len bytes at offset, retrying short reads; the number read, or -1.
ssize_t read_at(int fd, char* buf, size_t len, off_t offset) {
  size_t got = 0;
  while (got < len) {
    const ssize_t r = ::pread(fd, buf + got, len - got, offset + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file stops the loop early, so the count can be less than len.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// Reads len bytes from offset of an open file into *text.
bool read_span(int fd, off_t offset, size_t len, std::string* text, std::string* err) {
  // The buffer is sized to len and then shrunk to the bytes actually read, so a file shorter than
  // its stat size gives a shorter text.
  text->assign(len, '\0');
  const ssize_t got = read_at(fd, text->data(), len, offset);
  if (got < 0) {
    if (err) *err = std::strerror(errno);
    return false;
  }
  text->resize(static_cast<size_t>(got));
  return true;
}

}  // namespace

bool read_regular_file(const std::string& path, size_t max_bytes, std::string* text, bool* more,
                       std::string* err) {
  const int fd = open_regular(path, O_RDONLY, err);
  if (fd < 0) return false;
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  // If fstat fails, the size is taken as max_bytes, so max_bytes + 1 bytes are still tried.
  const size_t size = sized ? static_cast<size_t>(st.st_size) : max_bytes;
  // One byte beyond the limit tells whether there is more.
  const size_t want = (size < max_bytes ? size : max_bytes) + 1;
  const bool ok = read_span(fd, 0, want, text, err);
  ::close(fd);
  if (!ok) return false;
  const bool beyond = text->size() > max_bytes;
  if (beyond) text->resize(max_bytes);
  if (more) *more = beyond;
  return true;
}

bool read_regular_tail(const std::string& path, size_t max_bytes, std::string* text,
                       bool* from_start, std::string* err) {
  const int fd = open_regular(path, O_RDONLY, err);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (err) *err = std::strerror(errno);
    ::close(fd);
    return false;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  const size_t len = size < max_bytes ? size : max_bytes;
  // A 250-byte file with max_bytes 100 is read from offset 150 for 100 bytes.
  const bool ok = read_span(fd, static_cast<off_t>(size - len), len, text, err);
  ::close(fd);
  // *from_start is set even when the read failed.
  if (from_start) *from_start = len == size;
  return ok;
}

}  // namespace torve
