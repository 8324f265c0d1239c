// Pointer events of the window (the mouse): clicks, double clicks, right clicks, wheel
// steps and drags, in window pixels from the top left. They travel in one input stream
// with the keys, so a screen waiting for a key also wakes for a click; screens that know
// nothing of the mouse read keys only and never see them.
#pragma once

#include <deque>
#include <string>

namespace torve {

class Display;

struct Pointer {
  enum class Kind { kClick, kDoubleClick, kRightClick, kWheel, kDrag };
  Kind kind = Kind::kClick;
  int x = 0, y = 0;    // where it happened; a drag: where the pointer is now
  int x0 = 0, y0 = 0;  // a drag: where the button went down
  int steps = 0;       // wheel steps, positive away from the user (zoom in)
  bool shift = false;  // the wheel was turned with Shift held
  bool first = false;  // a drag: its first event (the screen takes its starting view)
  bool last = false;   // a drag: the button was released (its last event)
};

// The text of an event as a key script writes it (without the angle brackets), e.g.
// "click 120 300", "swheel -2 400 200", "drag 10 20 30 40"; a drag still under way reads
// "dragging 10 20 30 40".
std::string pointer_text(const Pointer& p);

// One event of the stream beneath the key reader: a GETCH byte or a pointer event.
struct InputEvent {
  bool is_pointer = false;
  int byte = 0;
  Pointer pointer;
  static InputEvent of_byte(int b) {
    InputEvent e;
    e.byte = b;
    return e;
  }
  static InputEvent of_pointer(const Pointer& p) {
    InputEvent e;
    e.is_pointer = true;
    e.pointer = p;
    return e;
  }
};

// What a screen that uses the mouse reads: a key, as INKEY gives it, or a pointer event.
struct Input {
  bool is_key = true;
  int key = 0;
  Pointer pointer;
};

// Turns the buttons and the motion of a mouse into pointer events. A press and release of
// the left button without moving more than kDragSlop pixels is a click (a double click
// when the window counted it as the second click of a pair); moving further with the
// button held is a drag, reported as it goes and once more on release. The right button
// gives a right click on release. Drag events still queued are merged into one, so a
// screen that redraws slower than the mouse moves never falls behind.
class PointerGestures {
 public:
  static constexpr int kLeft = 1, kRight = 3;  // button numbers
  static constexpr int kDragSlop = 3;          // pixels a click may wander

  // clicks: 1 for a single press, 2 for the second press of a double click.
  void press(int button, int x, int y, int clicks, std::deque<InputEvent>* out);
  void motion(int x, int y, std::deque<InputEvent>* out);
  void release(int button, int x, int y, std::deque<InputEvent>* out);
  void wheel(int steps, int x, int y, bool shift, std::deque<InputEvent>* out);

 private:
  void push_drag(int x, int y, bool last, std::deque<InputEvent>* out);

  bool left_down_ = false;
  bool dragging_ = false;
  bool right_down_ = false;
  int clicks_ = 0;
  int x0_ = 0, y0_ = 0;  // where the left button went down
  int rx_ = 0, ry_ = 0;  // where the right button went down
  int last_x_ = 0, last_y_ = 0;
};

// A list shown one entry per text row: what the pointer does to it. A click on an entry
// selects it, a double click acts on it (as ENTER on the selected entry), the wheel moves
// the selection (three rows a step, away from the user towards the top).
struct ListPick {
  enum class Action { kNone, kSelect, kActivate, kScroll };
  Action action = Action::kNone;
  int entry = -1;  // kSelect, kActivate: the entry (0-based) under the pointer
  int rows = 0;    // kScroll: rows to move by, negative towards the top
};
// Entries 0..count-1 stand on text rows first_row..first_row+count-1.
ListPick pick_list_entry(const Display& d, const Pointer& p, int first_row, int count);

// A double click belongs to the screen that saw its first click. A click that opens
// another screen is followed by the double click of the same two presses; the new screen
// lets it pass only after a click of its own.
class DoubleClickGuard {
 public:
  bool pass(const Pointer& p) {
    if (p.kind == Pointer::Kind::kClick) clicked_ = true;
    if (p.kind == Pointer::Kind::kDoubleClick) return clicked_;
    return true;
  }

 private:
  bool clicked_ = false;
};

}  // namespace torve
