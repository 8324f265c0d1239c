#include "core/file_writer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

  fs::path dir_;
};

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
