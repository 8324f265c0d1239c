// Opening files to read or extend: only regular files, never waiting on a FIFO, and
// reading no more than asked of a large file.
#include "core/regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/spectra.hpp"

namespace torve {
namespace {

TEST(RegularFile, OtherEntriesAreRefusedAtOnce) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  alarm(60);  // a regression that blocks on the FIFO ends the test program, not the run
  struct Case {
    std::string path;
    int flags;
    std::string why;
  } cases[] = {
      {fifo, O_RDONLY, "it is a FIFO, not a regular file"},
      {fifo, O_WRONLY | O_APPEND, "it is a FIFO, not a regular file"},  // no reader
      {"/dev/zero", O_RDONLY, "it is a character device, not a regular file"},
      {dir.path(), O_RDONLY, "it is a directory, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_EQ(open_regular(c.path, c.flags, &why), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(why, c.why);
  }
  std::string why, text;
  EXPECT_FALSE(read_regular_file("/dev/zero", 100, &text, nullptr, &why));
  EXPECT_FALSE(read_regular_tail(fifo, 100, &text, nullptr, &why));
  alarm(0);
  EXPECT_EQ(open_regular(dir.file("none"), O_RDONLY, &why), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(why, "No such file or directory");
}

TEST(RegularFile, ReadsNoMoreThanAsked) {
  testing::TempDir dir;
  const std::string path = dir.file("f");
  std::string content;
  for (int i = 0; i < 1000; ++i) content += std::to_string(i) + "\n";
  std::ofstream(path) << content;
  std::string text, why;
  bool more = false, from_start = false;
  ASSERT_TRUE(read_regular_file(path, 100, &text, &more, &why)) << why;
  EXPECT_EQ(text, content.substr(0, 100));
  EXPECT_TRUE(more);
  ASSERT_TRUE(read_regular_file(path, content.size(), &text, &more, &why)) << why;
  EXPECT_EQ(text, content);
  EXPECT_FALSE(more);
  ASSERT_TRUE(read_regular_tail(path, 100, &text, &from_start, &why)) << why;
  EXPECT_EQ(text, content.substr(content.size() - 100));
  EXPECT_FALSE(from_start);
  ASSERT_TRUE(read_regular_tail(path, 1 << 20, &text, &from_start, &why)) << why;
  EXPECT_EQ(text, content);
  EXPECT_TRUE(from_start);
}

}  // namespace
}  // namespace torve
