// Pointer events: the gestures made of button presses and motion, their place in the input
// stream beside the keys (screens that read keys never see them), the text cell under a
// pixel, the list under a click, and the pixel-to-window map as the inverse of drawing.
#include "display/pointer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/canvas.hpp"
#include "display/display.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using Texts = std::vector<std::string>;

Texts texts(const std::deque<InputEvent>& q) {
  Texts t;
  for (const InputEvent& e : q) t.push_back(pointer_text(e.pointer));
  return t;
}

constexpr int L = PointerGestures::kLeft, R = PointerGestures::kRight;

TEST(PointerGestures, ClicksWanderAtMostTheSlop) {
  const int s = PointerGestures::kDragSlop;
  struct Case {
    int dx, dy;
    Texts want;
  } cases[] = {
      {0, 0, {"click 50 60"}},
      {s, -s, {"click 50 60"}},  // a click where the button went down
      {s + 1, 0, {"drag 50 60 54 60"}},
      {0, -(s + 1), {"drag 50 60 50 56"}},
  };
  for (const Case& c : cases) {
    PointerGestures g;
    std::deque<InputEvent> q;
    g.press(L, 50, 60, 1, &q);
    g.motion(50 + c.dx, 60 + c.dy, &q);
    g.release(L, 50 + c.dx, 60 + c.dy, &q);
    EXPECT_EQ(texts(q), c.want) << c.dx << "," << c.dy;
  }
}

TEST(PointerGestures, DragsReportAsTheyGoAndEndOnRelease) {
  PointerGestures g;
  std::deque<InputEvent> q;
  g.press(L, 10, 10, 1, &q);
  g.motion(30, 10, &q);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_TRUE(q[0].pointer.first);
  EXPECT_FALSE(q[0].pointer.last);
  q.clear();  // read by a screen
  g.motion(40, 12, &q);
  g.motion(45, 13, &q);  // merged into the one not read yet
  ASSERT_EQ(texts(q), Texts{"dragging 10 10 45 13"});
  EXPECT_FALSE(q[0].pointer.first);
  q.clear();
  g.release(L, 47, 13, &q);
  ASSERT_EQ(texts(q), Texts{"drag 10 10 47 13"});
  EXPECT_TRUE(q[0].pointer.last);
  // A release never seen: the next press ends the drag where it was last seen.
  q.clear();
  g.press(L, 0, 0, 1, &q);
  g.motion(20, 0, &q);
  q.clear();
  g.motion(25, 0, &q);
  g.press(L, 5, 5, 1, &q);
  g.release(L, 5, 5, &q);
  EXPECT_EQ(texts(q), (Texts{"drag 0 0 25 0", "click 5 5"}));
}

TEST(PointerGestures, DoubleClicksRightClicksAndTheWheel) {
  PointerGestures g;
  std::deque<InputEvent> q;
  g.press(L, 7, 8, 1, &q);
  g.release(L, 7, 8, &q);
  g.press(L, 7, 8, 2, &q);
  g.release(L, 7, 8, &q);
  g.press(R, 70, 80, 1, &q);
  g.motion(90, 80, &q);  // the right button drags nothing
  g.release(R, 90, 80, &q);
  g.release(R, 1, 1, &q);  // a release without its press
  g.wheel(-2, 3, 4, true, &q);
  g.wheel(0, 3, 4, false, &q);
  EXPECT_EQ(texts(q), (Texts{"click 7 8", "dclick 7 8", "rclick 70 80", "swheel -2 3 4"}));
}

// A display fed from a key script with pointer events; snapshots go to `snaps`.
struct Scripted {
  testing::TempDir snaps;
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> display;
  explicit Scripted(const std::string& script, const WindowConfig& c = WindowConfig{}) {
    std::string err;
    backend = make_headless_backend(script, snaps.path(), &err);
    EXPECT_TRUE(backend) << err;
    display = std::make_unique<Display>(*backend, c);
  }
};

TEST(PointerStream, ScreensThatReadKeysNeverSeeThePointer) {
  Scripted s("<click 1 2>a<wheel 1 3 4><HOME><drag 1 2 3 4>b");
  Display& d = *s.display;
  EXPECT_EQ(d.INKEY(), 'a');
  EXPECT_EQ(d.INKEY(), -71);
  EXPECT_EQ(d.GETCH(), 'b');
  // Read with read_input, the same script gives every event in its order.
  Scripted t("<click 1 2>a<wheel 1 3 4><HOME><drag 1 2 3 4>b");
  Texts got;
  for (int i = 0; i < 6; ++i) {
    const Input in = t.display->read_input();
    got.push_back(in.is_key ? std::to_string(in.key) : pointer_text(in.pointer));
  }
  EXPECT_EQ(got, (Texts{"click 1 2", "97", "wheel 1 3 4", "-71", "drag 1 2 3 4", "98"}));
}

TEST(PointerStream, ScriptRunningOutOnAPointerEndsWithStatus3) {
  // A key reader passes over the last click and finds the script used up.
  Scripted s("a<click 5 5>");
  EXPECT_EQ(s.display->INKEY(), 'a');
  try {
    s.display->INKEY();
    ADD_FAILURE() << "no key was left";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 3);
  }
  EXPECT_TRUE(std::filesystem::exists(s.snaps.file("end.png")));
}

TEST(PointerStream, TypedAnswersIgnoreThePointerUnlessAskedFor) {
  Scripted s("1<click 9 9>2<ENTER>");
  EXPECT_EQ(s.display->read_line(), "12");
  // A line that a pointer event may end: the text typed so far comes back with it.
  Scripted t("4<BS>5<rclick 30 40>6<ENTER>");
  Display& d = *t.display;
  d.WTXPOS(3, 1);
  std::string line;
  Pointer p;
  EXPECT_EQ(d.read_line_or_pointer(&line, &p), Display::TypedEnd::kPointer);
  EXPECT_EQ(line, "5");
  EXPECT_EQ(pointer_text(p), "rclick 30 40");
  EXPECT_EQ(d.text_row(), 3) << "no line end after a pointer event";
  // Started with a text already typed: shown, and edited like typed text.
  d.WTXPOS(5, 1);
  d.write("?");
  EXPECT_EQ(d.read_line_or_pointer(&line, &p, "78"), Display::TypedEnd::kEnter);
  EXPECT_EQ(line, "786");
  EXPECT_EQ(d.grid()[4].substr(0, 5), "?786 ");
}

TEST(PointerStream, KeyLogRecordsThePointerEventsTheScreensRead) {
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("torve_ptrlog_" + std::to_string(::getpid()));
  std::filesystem::remove(log);
  Scripted s("<click 1 2>a<swheel -1 3 4><ENTER>");
  Display& d = *s.display;
  ASSERT_TRUE(d.set_key_log(log.string()));
  d.read_input();
  d.read_input();
  d.INKEY();  // passes over the wheel: not read, not logged
  std::ifstream in(log);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "click 1 2\n97\n13\n");
  std::filesystem::remove(log);
}

TEST(DisplayCells, PixelsGiveTheCellTheyBelongTo) {
  for (const auto& [w, h] : {std::pair{800, 540}, {1024, 700}, {813, 557}, {80, 30}}) {
    WindowConfig c;
    c.width = w;
    c.height = h;
    Scripted s("", c);
    const Display& d = *s.display;
    for (int r = 1; r <= d.NROWS(); ++r) {
      for (int y = d.row_top(r); y <= d.row_bottom(r); ++y)
        ASSERT_EQ(d.row_at(y), r) << w << "x" << h;
    }
    for (int col = 1; col <= d.NCOLS(); ++col) {
      for (int x = d.col_left(col); x <= d.col_right(col); ++x) ASSERT_EQ(d.col_at(x), col);
    }
    EXPECT_EQ(d.row_at(-1), 0);
    EXPECT_EQ(d.row_at(h), 0);
    EXPECT_EQ(d.col_at(-1), 0);
    EXPECT_EQ(d.col_at(w), 0);
  }
}

TEST(ListPick, ClicksSelectDoubleClicksActTheWheelMoves) {
  Scripted s("");
  const Display& d = *s.display;  // 800 x 540: rows of 18 pixels
  auto at_row = [](int row) { return (row - 1) * 18 + 9; };
  auto pick = [&](Pointer::Kind kind, int y, int steps = 0) {
    Pointer p;
    p.kind = kind;
    p.x = 100;
    p.y = y;
    p.steps = steps;
    return pick_list_entry(d, p, 8, 5);  // entries 0..4 on rows 8..12
  };
  using A = ListPick::Action;
  EXPECT_EQ(pick(Pointer::Kind::kClick, at_row(8)).entry, 0);
  EXPECT_EQ(pick(Pointer::Kind::kClick, at_row(8)).action, A::kSelect);
  EXPECT_EQ(pick(Pointer::Kind::kClick, at_row(12) + 8).entry, 4);
  EXPECT_EQ(pick(Pointer::Kind::kDoubleClick, at_row(10)).action, A::kActivate);
  EXPECT_EQ(pick(Pointer::Kind::kDoubleClick, at_row(10)).entry, 2);
  EXPECT_EQ(pick(Pointer::Kind::kClick, at_row(7)).action, A::kNone);   // above the list
  EXPECT_EQ(pick(Pointer::Kind::kClick, at_row(13)).action, A::kNone);  // below it
  EXPECT_EQ(pick(Pointer::Kind::kRightClick, at_row(9)).action, A::kNone);
  EXPECT_EQ(pick(Pointer::Kind::kWheel, at_row(9), 2).action, A::kScroll);
  EXPECT_EQ(pick(Pointer::Kind::kWheel, at_row(9), 2).rows, -6);  // away: up the list
  EXPECT_EQ(pick(Pointer::Kind::kWheel, at_row(20), -1).rows, 3);
}

TEST(WindowMap, EachPixelMapsBackToTheCoordinateDrawnThere) {
  // A vertical line drawn at the coordinate a pixel maps back to lands on that pixel,
  // for windows of every kind: wide, narrow, far from 0, reversed.
  struct Case {
    double w1, w2;
  } cases[] = {{25000, 35000}, {0, 50000}, {12345.678, 12345.679}, {9999.9, 10020.1},
               {1, 4096},      {-3, 7},    {35000, 25000}};
  Canvas c(800, 540);
  c.viewport(2, 34, 798, 506);
  for (const Case& k : cases) {
    c.window(true, k.w1, 0, k.w2, 1);
    for (int px = 2; px <= 798; ++px) {
      const double x = pixel_to_window(px, k.w1, k.w2, 2, 798);
      // Independently: the window coordinate at the middle of the pixel column.
      const double want = k.w1 + (px - 2) * ((k.w2 - k.w1) / 796);
      ASSERT_NEAR(x, want, std::fabs(k.w2 - k.w1) * 1e-12) << px;
      ASSERT_EQ(c.wx_to_px(x), px) << k.w1 << ".." << k.w2 << " at " << px;
    }
  }
}

}  // namespace
}  // namespace torve
