// The window backend refuses video drivers that show nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/backends.hpp"

namespace torve {
namespace {

TEST(SdlOpen, NoDesktopIsAnErrorNotAnInvisibleWindow) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string err;
  auto b = make_sdl_backend(800, 540, &err);
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

}  // namespace
}  // namespace torve
