// The one way the program writes a file: the content goes to a temporary file in the
// target's own directory, which is renamed over the target only once it is complete. A
// write that fails part-way therefore never leaves a damaged file where a good one was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace torve {

class FileWriter {
 public:
  // Nothing happens on disk until open().
  explicit FileWriter(std::string path);
  // A writer that was opened but not committed removes its temporary file.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates the temporary file beside the target. False (and the reason) when the
  // directory does not take a new file.
  bool open(std::string* err);
  // Appends bytes. A failure is remembered and reported by commit().
  void write(std::string_view bytes);
  // Flushes, syncs and closes the temporary file and renames it over the target. False
  // (and the reason) when any step since open() failed; the target is then untouched and
  // the temporary file is gone.
  bool commit(std::string* err);
  // As commit(), but never over an existing file: when the target exists (a dangling
  // link included) it stays as it was, the temporary file is removed and the reason is
  // EEXIST's.
  bool commit_new(std::string* err);

  const std::string& path() const { return path_; }

 private:
  void discard();
  bool finish(bool replace, std::string* err);

  std::string path_;
  std::string tmp_;
  std::FILE* file_ = nullptr;
  int error_ = 0;  // errno of the first failed write
};

// The whole content at once through a FileWriter.
bool write_file(const std::string& path, std::string_view bytes, std::string* err);

}  // namespace torve
