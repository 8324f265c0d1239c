// The driver from the title screen: directory choice through the picker, reading, the
// hand-over to the Summary screen, and a directory that cannot be listed.
#include "app/driver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "display/backends.hpp"
#include "state/program_state.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

namespace fs = std::filesystem;

struct DriverRun {
  std::unique_ptr<ProgramState> ps = std::make_unique<ProgramState>();
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> display;
  int status = -1;
  std::string grid;
};

std::unique_ptr<DriverRun> run_driver_keys(const std::string& keys) {
  auto r = std::make_unique<DriverRun>();
  std::string err;
  r->backend = make_headless_backend(keys, fs::temp_directory_path().string(), &err);
  EXPECT_TRUE(r->backend) << err;
  r->display = std::make_unique<Display>(*r->backend, WindowConfig{});
  r->ps->IFOUND = 1;
  try {
    run_driver(*r->display, *r->ps);
  } catch (const ProgramEnd& e) {
    r->status = e.status;
  }
  r->grid = r->display->grid_text();
  return r;
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { old_ = fs::current_path(); }
  void TearDown() override { fs::current_path(old_); }
  fs::path old_;
};

TEST_F(DriverTest, PickerChoosesTheWholeDirectoryOfAFile) {
  testing::TempDir top;
  // A path well beyond 50 characters: the whole directory is used.
  const fs::path deep =
      fs::path(top.path()) / "a_campaign_directory_with_a_rather_long_name_for_the_picker_test";
  fs::create_directories(deep);
  testing::run_description(deep.string(), "points 128\nseries z#.spk 12000 1 3\n");
  fs::current_path(top.path());
  // The picker lists ".." first, then directories: DOWN reaches the campaign, ENTER
  // enters it, DOWN moves past "..", ENTER picks the first spectral file.
  auto r = run_driver_keys("<ESC><DOWN><ENTER><DOWN><ENTER>");
  EXPECT_EQ(r->status, 3);
  EXPECT_EQ(r->ps->store.NSPEC, 3);
  EXPECT_EQ(r->ps->DIRNAM, fs::canonical(deep).string());
  EXPECT_EQ(fs::current_path(), fs::canonical(deep));
  EXPECT_NE(r->grid.find("Spectra in local directory"), std::string::npos) << r->grid;
}

TEST_F(DriverTest, EnterReadsTheCurrentDirectoryAndOtherKeysWait) {
  testing::TempDir dir;
  testing::run_description(dir.path(), "points 128\nseries z#.spk 12000 1 2\n");
  fs::current_path(dir.path());
  auto r = run_driver_keys("xq<F1><ENTER><ESC>");
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->ps->store.NSPEC, 2);
}

TEST_F(DriverTest, UnlistableDirectoryEndsWithItsReason) {
  testing::TempDir parent;
  const fs::path gone = fs::path(parent.path()) / "gone";
  fs::create_directories(gone);
  fs::current_path(gone);
  fs::remove(gone);  // the current directory no longer exists
  auto r = run_driver_keys("<ENTER><ENTER>");
  EXPECT_EQ(r->status, 1) << r->grid;
  EXPECT_NE(r->grid.find("***** ERROR: Cannot list the directory"), std::string::npos) << r->grid;
}

}  // namespace
}  // namespace torve
