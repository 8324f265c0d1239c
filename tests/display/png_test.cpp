/*
 * Checks the PNG writer against its own reader. A canvas of palette indices written with write_png
 * must come back from read_png_rgb at the same size, with each pixel the RGB that kPalette gives
 * its index. Other cases replace an existing file and try failures: a missing directory, a
 * directory as target, non-PNG content and an absent file. Each failure must return false and
 * leave no .tmp file beside the target.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "display/png_writer.hpp"

namespace torve {
namespace {

namespace fs = std::filesystem;

// Makes a fresh directory per test name and process id, wiping leftovers first, so reruns and
// parallel test processes never see each other's files.
fs::path temp_dir(const char* name) {
  fs::path d = fs::temp_directory_path() /
               (std::string("torve_png_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(Png, RoundTripGivesThePaletteColoursBack) {
  const fs::path dir = temp_dir("roundtrip");
  Canvas c(17, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x) c.fill_rect(x, y, x, y, (x * 3 + y * 5) % 16);
  const std::string path = (dir / "snap.png").string();
  std::string err;
  ASSERT_TRUE(write_png(path, c, &err)) << err;
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(read_png_rgb(path, &w, &h, &rgb, &err)) << err;
  ASSERT_EQ(w, 17);
  ASSERT_EQ(h, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x)
      EXPECT_EQ(rgb[static_cast<size_t>(y) * 17 + x], kPalette[(x * 3 + y * 5) % 16])
          << x << "," << y;
  fs::remove_all(dir);
}

TEST(Png, OverwritesAnExistingPicture) {
  const fs::path dir = temp_dir("overwrite");
  const std::string path = (dir / "snap.png").string();
  Canvas a(4, 4), b(6, 2);
  a.clear_all(1);
  b.clear_all(14);
  std::string err;
  ASSERT_TRUE(write_png(path, a, &err)) << err;
  ASSERT_TRUE(write_png(path, b, &err)) << err;
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(read_png_rgb(path, &w, &h, &rgb, &err)) << err;
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 2);
  // Only b's 6 x 2 size and colour 14 (0xFFFF55 in RGB) may remain, nothing of a's 4 x 4 picture.
  for (uint32_t p : rgb) EXPECT_EQ(p, 0xFFFF55u);
  fs::remove_all(dir);
}

TEST(Png, FailuresAreReportedAndLeaveNoFile) {
  const fs::path dir = temp_dir("fail");
  Canvas c(3, 3);
  std::string err;
  const std::string missing = (dir / "no_such_dir" / "snap.png").string();
  EXPECT_FALSE(write_png(missing, c, &err));
  EXPECT_NE(err.find("snap.png"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(missing + ".tmp"));

  // A target that is a directory: the write fails, the directory is untouched.
  const fs::path target = dir / "taken";
  fs::create_directory(target);
  err.clear();
  EXPECT_FALSE(write_png(target.string(), c, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));

  // Reading something that is not a PNG fails with a message.
  const std::string junk = (dir / "junk.png").string();
  std::ofstream(junk) << "not a picture";
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  err.clear();
  EXPECT_FALSE(read_png_rgb(junk, &w, &h, &rgb, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(read_png_rgb((dir / "absent.png").string(), &w, &h, &rgb, &err));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torve
