// Window geometry derived from the configured size.
#include <gtest/gtest.h>

#include "display/backends.hpp"
#include "display/display.hpp"

namespace torve {
namespace {

// Each case sets width and height; the limits are the last pixel index (800 wide gives XMAX 799),
// while the text grid stays 30 rows by 80 columns at every size and only the row height changes.
TEST(Geometry, LimitsAndRowHeight) {
  struct Case {
    int w, h, xmax, ymax, chrhgt;
  } cases[] = {{800, 540, 799, 539, 19}, {1024, 700, 1023, 699, 24}, {640, 480, 639, 479, 17}};
  for (const auto& c : cases) {
    std::string err;
    // A headless backend with no keys lets Display be built without a window.
    auto b = make_headless_backend("", "/tmp", &err);
    WindowConfig wc;
    wc.width = c.w;
    wc.height = c.h;
    Display d(*b, wc);
    EXPECT_EQ(d.XMAX(), c.xmax);
    EXPECT_EQ(d.YMAX(), c.ymax);
    EXPECT_EQ(d.CHRHGT(), c.chrhgt);
    EXPECT_EQ(d.NROWS(), 30);
    EXPECT_EQ(d.NCOLS(), 80);
    // The canvas is the configured size, one pixel past each limit.
    EXPECT_EQ(d.canvas().width(), c.w);
    EXPECT_EQ(d.canvas().height(), c.h);
  }
}

}  // namespace
}  // namespace torve
