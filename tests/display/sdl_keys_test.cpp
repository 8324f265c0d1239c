// Keyboard events of the desktop window turned into GETCH bytes (no window needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/display_sdl.hpp"

namespace torve {
namespace {

// Builds a zeroed key-down event, so every field not set here, such as repeat, is 0; with the
// defaults the key has no keycode and no modifiers.
SDL_Event key_down(SDL_Scancode sc, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.scancode = sc;
  ev.key.keysym.sym = sym;
  ev.key.keysym.mod = mod;
  return ev;
}

// The memset leaves the last byte of the text buffer zero, and strncpy copies at most one byte
// less, so the text is always terminated.
SDL_Event text(const char* s) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_TEXTINPUT;
  std::strncpy(ev.text.text, s, sizeof ev.text.text - 1);
  return ev;
}

// Each call converts one event into a fresh queue, so no byte of an earlier case is carried into
// the next.
std::vector<int> bytes(const SDL_Event& ev) {
  std::deque<int> q;
  sdl_key_bytes(ev, &q);
  return std::vector<int>(q.begin(), q.end());
}

struct Case {
  const char* what;
  SDL_Event ev;
  std::vector<int> want;
};

// Printable characters arrive only as text events, so the key-down of a letter gives nothing and
// cannot double them. With Ctrl held, a letter's key-down gives its place in the alphabet, e.g. L
// gives 12. Grey keys give 224 then a code, and function keys and keypad keys with num lock off
// give 0 then a code, the same bytes the key script names give. With num lock on, a keypad digit
// gives nothing because its text event follows.
TEST(SdlKeys, EventsGiveTheGetchByteStream) {
  const Case cases[] = {
      {"text a", text("a"), {'a'}},
      {"text A (shift)", text("A"), {'A'}},
      {"text ?", text("?"), {'?'}},
      {"text outside ASCII", text("\xC3\xA4"), {}},
      {"letter key itself", key_down(SDL_SCANCODE_A, SDLK_a), {}},
      {"ENTER", key_down(SDL_SCANCODE_RETURN, SDLK_RETURN), {13}},
      {"keypad ENTER", key_down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {13}},
      {"ESC", key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {27}},
      {"TAB", key_down(SDL_SCANCODE_TAB, SDLK_TAB), {9}},
      {"Backspace", key_down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), {8}},
      {"ctrl-L", key_down(SDL_SCANCODE_L, SDLK_l, KMOD_LCTRL), {12}},
      {"ctrl-A", key_down(SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL), {1}},
      {"ctrl-Z", key_down(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL), {26}},
      {"grey HOME", key_down(SDL_SCANCODE_HOME, SDLK_HOME), {224, 71}},
      {"grey UP", key_down(SDL_SCANCODE_UP, SDLK_UP), {224, 72}},
      {"grey PGUP", key_down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), {224, 73}},
      {"grey LEFT", key_down(SDL_SCANCODE_LEFT, SDLK_LEFT), {224, 75}},
      {"grey RIGHT", key_down(SDL_SCANCODE_RIGHT, SDLK_RIGHT), {224, 77}},
      {"grey END", key_down(SDL_SCANCODE_END, SDLK_END), {224, 79}},
      {"grey DOWN", key_down(SDL_SCANCODE_DOWN, SDLK_DOWN), {224, 80}},
      {"grey PGDN", key_down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), {224, 81}},
      {"grey INS", key_down(SDL_SCANCODE_INSERT, SDLK_INSERT), {224, 82}},
      {"grey DEL", key_down(SDL_SCANCODE_DELETE, SDLK_DELETE), {224, 83}},
      {"F1", key_down(SDL_SCANCODE_F1, SDLK_F1), {0, 59}},
      {"F9", key_down(SDL_SCANCODE_F9, SDLK_F9), {0, 67}},
      {"F10", key_down(SDL_SCANCODE_F10, SDLK_F10), {0, 68}},
      {"F11", key_down(SDL_SCANCODE_F11, SDLK_F11), {0, 133}},
      {"F12", key_down(SDL_SCANCODE_F12, SDLK_F12), {0, 134}},
      {"keypad HOME, num lock off", key_down(SDL_SCANCODE_KP_7, SDLK_KP_7), {0, 71}},
      {"keypad END, num lock off", key_down(SDL_SCANCODE_KP_1, SDLK_KP_1), {0, 79}},
      {"keypad DEL, num lock off", key_down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), {0, 83}},
      {"keypad 7, num lock on (text follows)",
       key_down(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM),
       {}},
      {"shift alone", key_down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(c.ev), c.want) << c.what;
}

// Only key-down and text events give bytes: a mouse event and the release of ENTER give none.
TEST(SdlKeys, OtherEventsGiveNoBytes) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_MOUSEMOTION;
  EXPECT_TRUE(bytes(ev).empty());
  ev.type = SDL_KEYUP;
  ev.key.keysym.scancode = SDL_SCANCODE_RETURN;
  EXPECT_TRUE(bytes(ev).empty());
}

SDL_Event of_type(Uint32 type) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = type;
  return ev;
}

// clicks carries SDL's count of quick presses; 2 marks the second press of a double click.
SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint8 clicks = 1) {
  SDL_Event ev = of_type(type);
  ev.button.button = which;
  ev.button.x = x;
  ev.button.y = y;
  ev.button.clicks = clicks;
  return ev;
}

SDL_Event motion(int x, int y) {
  SDL_Event ev = of_type(SDL_MOUSEMOTION);
  ev.motion.x = x;
  ev.motion.y = y;
  return ev;
}

// direction tells whether the desktop flips the sign of y; the conversion is expected to undo it.
SDL_Event wheel(int y, Uint32 direction, int x_at, int y_at) {
  SDL_Event ev = of_type(SDL_MOUSEWHEEL);
  ev.wheel.y = y;
  ev.wheel.direction = direction;
  ev.wheel.mouseX = x_at;
  ev.wheel.mouseY = y_at;
  return ev;
}

// The pointer events of a sequence of window events, as key-script texts.
std::vector<std::string> pointer_texts(const std::vector<SDL_Event>& events, bool shift = false) {
  // One gesture tracker serves the whole sequence, so a press and its later release are paired,
  // and the same shift flag goes with every event.
  PointerGestures g;
  std::deque<InputEvent> q;
  for (const SDL_Event& ev : events) sdl_pointer_events(ev, shift, &g, &q);
  std::vector<std::string> t;
  for (const InputEvent& e : q) t.push_back(pointer_text(e.pointer));
  return t;
}

TEST(SdlPointer, MouseEventsGiveThePointerEvents) {
  using V = std::vector<std::string>;
  const Uint32 down = SDL_MOUSEBUTTONDOWN, up = SDL_MOUSEBUTTONUP;
  // The release one pixel to the right stays within the drag slop, so the pair is a click at the
  // press position.
  EXPECT_EQ(
      pointer_texts({button(down, SDL_BUTTON_LEFT, 10, 20), button(up, SDL_BUTTON_LEFT, 11, 20)}),
      V{"click 10 20"});
  // A second press with clicks 2 gives a dclick after the click the first pair already gave.
  EXPECT_EQ(pointer_texts(
                {button(down, SDL_BUTTON_LEFT, 10, 20), button(up, SDL_BUTTON_LEFT, 10, 20),
                 button(down, SDL_BUTTON_LEFT, 10, 20, 2), button(up, SDL_BUTTON_LEFT, 10, 20, 2)}),
            (V{"click 10 20", "dclick 10 20"}));
  EXPECT_EQ(
      pointer_texts({button(down, SDL_BUTTON_RIGHT, 5, 6), button(up, SDL_BUTTON_RIGHT, 5, 6)}),
      V{"rclick 5 6"});
  // Motion while the left button is held is a drag; merged while not yet read.
  EXPECT_EQ(pointer_texts({button(down, SDL_BUTTON_LEFT, 100, 50), motion(120, 50), motion(150, 52),
                           button(up, SDL_BUTTON_LEFT, 160, 55)}),
            V{"drag 100 50 160 55"});
  // Motion without a button, the middle button: nothing.
  EXPECT_EQ(pointer_texts({motion(1, 2), button(down, SDL_BUTTON_MIDDLE, 3, 4),
                           button(up, SDL_BUTTON_MIDDLE, 3, 4)}),
            V{});
  // The wheel: steps away from the user positive, also on a desktop that flips them.
  EXPECT_EQ(pointer_texts({wheel(2, SDL_MOUSEWHEEL_NORMAL, 300, 200)}), V{"wheel 2 300 200"});
  // Flipped direction turns the raw 2 into -2, so away from the user stays positive.
  EXPECT_EQ(pointer_texts({wheel(2, SDL_MOUSEWHEEL_FLIPPED, 300, 200)}), V{"wheel -2 300 200"});
  // shift true makes the wheel an swheel.
  EXPECT_EQ(pointer_texts({wheel(-1, SDL_MOUSEWHEEL_NORMAL, 3, 4)}, true), V{"swheel -1 3 4"});
  // A wheel event with no steps gives no event at all.
  EXPECT_EQ(pointer_texts({wheel(0, SDL_MOUSEWHEEL_NORMAL, 3, 4)}), V{});
  // Keys give no pointer events.
  EXPECT_EQ(pointer_texts({key_down(SDL_SCANCODE_RETURN, SDLK_RETURN), text("a")}), V{});
}

}  // namespace
}  // namespace torve
