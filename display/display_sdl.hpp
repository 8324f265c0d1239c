// The desktop window: a fixed-size, non-resizable SDL2 window showing the canvas, its
// keyboard turned into the GETCH byte stream (prefix 0 for keypad and function keys,
// 224 for the grey navigation keys) and its mouse into pointer events, in one stream.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "display/display.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace torve {

// Appends the GETCH bytes that a keyboard event gives: printable text as typed, ENTER,
// ESC, TAB, Backspace, ctrl+letter, and prefix-and-code pairs for the extended keys.
// Other events give none.
void sdl_key_bytes(const SDL_Event& ev, std::deque<int>* out);

// Feeds a mouse event (buttons, motion, wheel) to the gestures, which append the pointer
// events it completes; `shift` tells whether Shift is held. Other events give none.
void sdl_pointer_events(const SDL_Event& ev, bool shift, PointerGestures* gestures,
                        std::deque<InputEvent>* out);

class SdlBackend : public Backend {
 public:
  // Null (and *err) when SDL cannot open the window.
  static std::unique_ptr<SdlBackend> open(int width, int height, std::string* err);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Shows the picture, then waits for a key or a pointer event. Closing the window throws
  // ProgramEnd{0}.
  InputEvent next_event(const Display& display) override;
  // The next key byte, pointer events before it passed over.
  int next_byte(const Display& display) override { return next_key_byte(display); }
  void present(const Display& display) override;
  // Handles pending events and shows the picture about 25 times a second, so that a
  // long computation stays visible and the window can be closed, at little cost.
  void poll(const Display& display) override;
  // A square tone when an audio device opens; silence otherwise.
  void beep(int hz, int ms) override;

 private:
  SdlBackend(int width, int height) : width_(width), height_(height) {}
  void handle(const SDL_Event& ev);
  void show();
  void paint(const Display& display);  // canvas to the window

  int width_, height_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> rgb_;
  std::deque<InputEvent> pending_;
  PointerGestures gestures_;
  unsigned audio_ = 0;
  bool audio_tried_ = false;
  std::chrono::steady_clock::time_point last_poll_show_{};
};

}  // namespace torve
