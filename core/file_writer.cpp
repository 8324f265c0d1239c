#include "core/file_writer.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace torve {
namespace {

std::string reason(int e) { return std::strerror(e); }

// A name in the target's directory that no other writer of this or another process uses.
std::string temporary_name(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".tmp" + std::to_string(getpid()) + "_" +
         std::to_string(counter.fetch_add(1));
}

// Renames from over to, unless to exists; 0 or the errno of the failure. The check and
// the rename are one step, so a file that appears meanwhile is not replaced either.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that kind of rename: a new hard link fails just as surely on an
  // existing name.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

FileWriter::FileWriter(std::string path) : path_(std::move(path)) {}

FileWriter::~FileWriter() { discard(); }

void FileWriter::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    tmp_.clear();
  }
}

bool FileWriter::open(std::string* err) {
  discard();
  error_ = 0;
  if (path_.empty()) {
    if (err) *err = "no file name";
    return false;
  }
  tmp_ = temporary_name(path_);
  // Created like any new file (0666 less the umask), never over an existing one.
  const int fd = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int e = errno;
    tmp_.clear();
    if (err) *err = reason(e);
    return false;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int e = errno;
    ::close(fd);
    ::unlink(tmp_.c_str());
    tmp_.clear();
    if (err) *err = reason(e);
    return false;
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
  if (e == 0 && replace && std::rename(tmp_.c_str(), path_.c_str()) != 0) e = errno;
  if (e == 0 && !replace) e = rename_no_replace(tmp_, path_);
  if (e != 0) {
    discard();
    if (err) *err = reason(e);
    return false;
  }
  tmp_.clear();
  return true;
}

bool write_file(const std::string& path, std::string_view bytes, std::string* err) {
  FileWriter w(path);
  if (!w.open(err)) return false;
  w.write(bytes);
  return w.commit(err);
}

}  // namespace torve
