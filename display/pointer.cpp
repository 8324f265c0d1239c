/*
 * Turns raw mouse calls into queued pointer events, prints those events as key-script text, and
 * maps them onto list rows. PointerGestures keeps button state between calls: press records where
 * the left button went down, motion and release use kDragSlop to tell a click from a drag, and
 * push_drag either appends drag events or updates one still waiting at the back of the queue.
 */
#include "display/pointer.hpp"

#include <cstdlib>

#include "display/display.hpp"

namespace torve {

std::string pointer_text(const Pointer& p) {
  auto xy = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };
  switch (p.kind) {
    case Pointer::Kind::kClick:
      return "click" + xy(p.x, p.y);
    case Pointer::Kind::kDoubleClick:
      return "dclick" + xy(p.x, p.y);
    case Pointer::Kind::kRightClick:
      return "rclick" + xy(p.x, p.y);
    case Pointer::Kind::kWheel:
      return (p.shift ? "swheel " : "wheel ") + std::to_string(p.steps) + xy(p.x, p.y);
    case Pointer::Kind::kDrag:
      return (p.last ? "drag" : "dragging") + xy(p.x0, p.y0) + xy(p.x, p.y);
  }
  return std::string();
}

namespace {

Pointer pointer_at(Pointer::Kind kind, int x, int y) {
  Pointer p;
  p.kind = kind;
  p.x = x;
  p.y = y;
  return p;
}

}  // namespace

void PointerGestures::press(int button, int x, int y, int clicks, std::deque<InputEvent>* out) {
  if (button == kLeft) {
    // A drag whose release never came (the window lost the pointer) ends here.
    if (dragging_) push_drag(last_x_, last_y_, true, out);
    left_down_ = true;
    dragging_ = false;
    clicks_ = clicks;
    x0_ = last_x_ = x;
    y0_ = last_y_ = y;
  } else if (button == kRight) {
    right_down_ = true;
    rx_ = x;
    ry_ = y;
  }
}

void PointerGestures::motion(int x, int y, std::deque<InputEvent>* out) {
  if (!left_down_) return;
  last_x_ = x;
  last_y_ = y;
  // Within the slop the press may still end as a click, so nothing is queued. Pressed at (100,
  // 100), motion to (103, 98) stays a click, while motion to (104, 100) starts a drag.
  if (!dragging_ && std::abs(x - x0_) <= kDragSlop && std::abs(y - y0_) <= kDragSlop) return;
  push_drag(x, y, false, out);
}

void PointerGestures::release(int button, int x, int y, std::deque<InputEvent>* out) {
  if (button == kRight) {
    if (!right_down_) return;
    right_down_ = false;
    // The right click is reported where the button went down, not where it came up.
    out->push_back(InputEvent::of_pointer(pointer_at(Pointer::Kind::kRightClick, rx_, ry_)));
    return;
  }
  if (button != kLeft || !left_down_) return;
  left_down_ = false;
  last_x_ = x;
  last_y_ = y;
  // A release that jumped past the slop with no motion in between still counts as a drag, so its
  // first event is queued here and then ended just below.
  if (!dragging_ && (std::abs(x - x0_) > kDragSlop || std::abs(y - y0_) > kDragSlop)) {
    push_drag(x, y, false, out);
  }
  if (dragging_) {
    push_drag(x, y, true, out);
    return;
  }
  // The click count recorded at the press decides the kind: 2 gives a double click and any other
  // count a single click, both placed at the press position.
  const Pointer::Kind kind = clicks_ == 2 ? Pointer::Kind::kDoubleClick : Pointer::Kind::kClick;
  out->push_back(InputEvent::of_pointer(pointer_at(kind, x0_, y0_)));
}

void PointerGestures::wheel(int steps, int x, int y, bool shift, std::deque<InputEvent>* out) {
  if (steps == 0) return;
  Pointer p = pointer_at(Pointer::Kind::kWheel, x, y);
  p.steps = steps;
  p.shift = shift;
  out->push_back(InputEvent::of_pointer(p));
}

void PointerGestures::push_drag(int x, int y, bool last, std::deque<InputEvent>* out) {
  const bool first = !dragging_;
  dragging_ = !last;
  if (!out->empty()) {
    Pointer& q = out->back().pointer;
    // Events merge only when the back of the queue is an unfinished drag and this is not a new
    // drag's first event, so the first event of every drag stays in the queue.
    if (out->back().is_pointer && q.kind == Pointer::Kind::kDrag && !q.last && !first) {
      // Not read yet: the queued event takes the new position (and keeps its "first").
      q.x = x;
      q.y = y;
      q.last = last;
      return;
    }
  }
  Pointer p = pointer_at(Pointer::Kind::kDrag, x, y);
  p.x0 = x0_;
  p.y0 = y0_;
  p.first = first;
  p.last = last;
  out->push_back(InputEvent::of_pointer(p));
}

ListPick pick_list_entry(const Display& d, const Pointer& p, int first_row, int count) {
  ListPick pick;
  if (p.kind == Pointer::Kind::kWheel) {
    constexpr int kRowsPerStep = 3;
    pick.action = ListPick::Action::kScroll;
    // Positive steps move the selection toward the top; for example, 2 steps give rows = -6.
    pick.rows = -kRowsPerStep * p.steps;
    return pick;
  }
  if (p.kind != Pointer::Kind::kClick && p.kind != Pointer::Kind::kDoubleClick) return pick;
  const int row = d.row_at(p.y);
  if (d.col_at(p.x) == 0 || row < first_row || row >= first_row + count) return pick;
  pick.entry = row - first_row;
  pick.action =
      p.kind == Pointer::Kind::kClick ? ListPick::Action::kSelect : ListPick::Action::kActivate;
  return pick;
}

}  // namespace torve
