// The one way the program writes a file. A whole file goes to a temporary file in the
// target's own directory, which is renamed over the target only once it is complete, so a
// write that fails part-way never leaves a damaged file where a good one was. A file that
// grows line by line (the line list) is extended in place under a lock instead.
//
// Both follow a symbolic link to the file it names (a dangling link creates that file),
// write only regular files, never replace a file the user may not write, and keep the
// permission bits of a file they replace. A write that passes the file-size limit fails
// like a full disk, once install_file_signal_handlers() has run.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace torve {

// Where a write of `path` goes and whether it can go there, found without creating
// anything.
struct WriteTarget {
  std::string path;     // `path` with symbolic links followed to the file they name
  bool exists = false;  // a file of that name is there and would be replaced
  // Why the file there cannot be replaced (not a regular file, write-protected); empty
  // when it can, or when there is none.
  std::string file_problem;
  // Why it cannot be written: file_problem, or the directory takes no new file; empty when
  // nothing stands in the way.
  std::string problem;
};
WriteTarget inspect_write_target(const std::string& path);

class FileWriter {
 public:
  // Nothing happens on disk until open().
  explicit FileWriter(std::string path);
  // A writer that was opened but not committed removes its temporary file.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates the temporary file beside the target; call it once the content is ready to be
  // written. False (and the reason) when the directory does not take a new file.
  bool open(std::string* err);
  // Appends bytes. A failure is remembered and reported by commit().
  void write(std::string_view bytes);
  // Flushes, syncs and closes the temporary file and renames it over the target. False
  // (and the reason) when any step since open() failed, or the target is not a regular
  // file or is write-protected; the target is then untouched and the temporary file is
  // gone.
  bool commit(std::string* err);
  // As commit(), but never over an existing file: when the name as given exists (a
  // dangling link included, which is not followed here) it stays as it was, the temporary
  // file is removed and the reason is EEXIST's.
  bool commit_new(std::string* err);

  const std::string& path() const { return path_; }

 private:
  void discard();
  bool finish(bool replace, std::string* err);

  std::string path_;
  int dir_ = -1;      // the target's directory
  std::string base_;  // the target's name in it
  std::string tmp_;   // the temporary file's name in it, while it exists
  int slot_ = -1;     // its entry in the table of files removed on interruption
  std::FILE* file_ = nullptr;
  int error_ = 0;  // errno of the first failed write
};

// The whole content at once through a FileWriter.
bool write_file(const std::string& path, std::string_view bytes, std::string* err);

// Adds bytes at the end of the file at `path` under an exclusive advisory lock, preceded
// by `header` when the file is new or empty, and by a line end when its last line was cut
// short. The file is synced before the lock is released; when any step fails it is cut
// back to its earlier length and the reason is given. Never rewrites what is there.
bool append_to_file(const std::string& path, std::string_view header, std::string_view bytes,
                    std::string* err);

// SIGINT, SIGTERM and SIGHUP remove a temporary file that is open at that moment before
// the program ends as the signal would end it; SIGXFSZ is ignored, so that a write past
// the file-size limit fails with EFBIG instead of ending the program. Signals that the
// program was started with ignored stay ignored.
void install_file_signal_handlers();

}  // namespace torve
