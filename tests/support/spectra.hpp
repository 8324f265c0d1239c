// Fixture helpers: temporary directories and spectral files written from a test, with the
// same writer the mkspec tool uses.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkspec_lib.hpp"

namespace torve::testing {

// A fresh directory under the system temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torve-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes a spectral file holding exactly `pts` with the header of `s` (its missing,
// trailing, signature and marker settings apply) and modification time `mtime`.
inline void write_spectrum(const std::string& dir, const std::string& name, double pump,
                           const std::vector<int32_t>& pts, const mkspec::Settings& s = {},
                           int64_t mtime = 1648123200) {
  std::string err;
  if (!mkspec::write_file(dir + "/" + name, mkspec::file_image(s, pump, pts, mtime), mtime, &err))
    throw std::runtime_error(err);
}

// Writes any bytes as a file with the given modification time.
inline void write_raw(const std::string& dir, const std::string& name, const std::string& bytes,
                      int64_t mtime = 1648123200) {
  std::string err;
  if (!mkspec::write_file(dir + "/" + name, bytes, mtime, &err)) throw std::runtime_error(err);
}

// Runs a mkspec description given as text into `dir`; returns the number of files written.
inline int run_description(const std::string& dir, const std::string& desc) {
  mkspec::Campaign c(dir);
  std::istringstream in(desc);
  std::string err;
  if (!c.run(in, &err)) throw std::runtime_error("mkspec description: " + err);
  return c.files();
}

// A ramp-and-wiggle record of n points with distinct values (handy for order checks).
inline std::vector<int32_t> test_points(int n, int32_t scale = 1) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = scale * ((i * 37) % 101 - 50) + i;
  return v;
}

}  // namespace torve::testing
