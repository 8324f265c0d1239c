// Opening the files the program reads or extends. Only regular files are taken, checked on
// the opened descriptor: a FIFO, a device or a directory under an expected name is refused
// with a reason naming what it is, instead of blocking the program or feeding it data
// without end.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace torve {

// What an entry of this mode is, in words: "a directory", "a FIFO", "a character device" ...
std::string file_kind(mode_t mode);

// Opens path with `flags` (O_RDONLY, or O_WRONLY | O_APPEND ...; O_NONBLOCK and O_CLOEXEC
// are added, so that opening a FIFO never waits for its other end). Returns a descriptor of
// a regular file, or -1 with the reason in *err; errno is then ENOENT when nothing of that
// name exists, EINVAL when it is not a regular file.
int open_regular(const std::string& path, int flags, std::string* err);

// The first bytes of a regular file, at most max_bytes of them; *more (if given) says
// whether the file holds more. False with the reason when it cannot be read.
bool read_regular_file(const std::string& path, size_t max_bytes, std::string* text, bool* more,
                       std::string* err);

// The last bytes of a regular file, at most max_bytes of them; *from_start (if given) says
// whether they begin at the start of the file. False with the reason when it cannot be read.
bool read_regular_tail(const std::string& path, size_t max_bytes, std::string* text,
                       bool* from_start, std::string* err);

}  // namespace torve
