// Keyboard events of the desktop window turned into GETCH bytes (no window needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "display/display_sdl.hpp"

namespace torve {
namespace {

SDL_Event key_down(SDL_Scancode sc, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.scancode = sc;
  ev.key.keysym.sym = sym;
  ev.key.keysym.mod = mod;
  return ev;
}

SDL_Event text(const char* s) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_TEXTINPUT;
  std::strncpy(ev.text.text, s, sizeof ev.text.text - 1);
  return ev;
}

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

TEST(SdlKeys, OtherEventsGiveNoBytes) {
  SDL_Event ev;
  std::memset(&ev, 0, sizeof ev);
  ev.type = SDL_MOUSEMOTION;
  EXPECT_TRUE(bytes(ev).empty());
  ev.type = SDL_KEYUP;
  ev.key.keysym.scancode = SDL_SCANCODE_RETURN;
  EXPECT_TRUE(bytes(ev).empty());
}

}  // namespace
}  // namespace torve
