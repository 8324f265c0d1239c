#include "display/display_sdl.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "display/backends.hpp"

namespace torve {

namespace {

constexpr int kPrefixFunction = 0;
constexpr int kPrefixGrey = 224;

// A key that reaches GETCH as a prefix byte and a second byte.
struct ExtendedKey {
  SDL_Scancode scancode;
  int prefix;
  int code;
};

constexpr ExtendedKey kGreyAndFunctionKeys[] = {
    {SDL_SCANCODE_F1, kPrefixFunction, 59},   {SDL_SCANCODE_F2, kPrefixFunction, 60},
    {SDL_SCANCODE_F3, kPrefixFunction, 61},   {SDL_SCANCODE_F4, kPrefixFunction, 62},
    {SDL_SCANCODE_F5, kPrefixFunction, 63},   {SDL_SCANCODE_F6, kPrefixFunction, 64},
    {SDL_SCANCODE_F7, kPrefixFunction, 65},   {SDL_SCANCODE_F8, kPrefixFunction, 66},
    {SDL_SCANCODE_F9, kPrefixFunction, 67},   {SDL_SCANCODE_F10, kPrefixFunction, 68},
    {SDL_SCANCODE_F11, kPrefixFunction, 133}, {SDL_SCANCODE_F12, kPrefixFunction, 134},
    {SDL_SCANCODE_HOME, kPrefixGrey, 71},     {SDL_SCANCODE_UP, kPrefixGrey, 72},
    {SDL_SCANCODE_PAGEUP, kPrefixGrey, 73},   {SDL_SCANCODE_LEFT, kPrefixGrey, 75},
    {SDL_SCANCODE_RIGHT, kPrefixGrey, 77},    {SDL_SCANCODE_END, kPrefixGrey, 79},
    {SDL_SCANCODE_DOWN, kPrefixGrey, 80},     {SDL_SCANCODE_PAGEDOWN, kPrefixGrey, 81},
    {SDL_SCANCODE_INSERT, kPrefixGrey, 82},   {SDL_SCANCODE_DELETE, kPrefixGrey, 83},
};

// Keypad keys with num lock off act as navigation keys (prefix 0); with num lock on
// they type digits, which arrive as text input.
constexpr ExtendedKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, kPrefixFunction, 71}, {SDL_SCANCODE_KP_8, kPrefixFunction, 72},
    {SDL_SCANCODE_KP_9, kPrefixFunction, 73}, {SDL_SCANCODE_KP_4, kPrefixFunction, 75},
    {SDL_SCANCODE_KP_6, kPrefixFunction, 77}, {SDL_SCANCODE_KP_1, kPrefixFunction, 79},
    {SDL_SCANCODE_KP_2, kPrefixFunction, 80}, {SDL_SCANCODE_KP_3, kPrefixFunction, 81},
    {SDL_SCANCODE_KP_0, kPrefixFunction, 82}, {SDL_SCANCODE_KP_PERIOD, kPrefixFunction, 83},
};

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::open(int width, int height, std::string* err) {
  auto fail = [&](const char* what) {
    if (err) *err = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  // Pixels are shown one to one; a lost focus must not hide the window. The two clicks of
  // a double click must fall on one spot: a click acts where it lands.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The same size adjustment as the canvas makes (at least one pixel per text cell).
  width = std::clamp(width, Display::kNCols, 8192);
  height = std::clamp(height, Display::kNRows, 8192);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot open a window");
  // Without a desktop SDL falls back to drivers that show nothing (offscreen, dummy);
  // a program nobody can see would wait for keys forever.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string video = driver != nullptr ? driver : "";
  if (video != "x11" && video != "wayland") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (err) {
      *err =
          "cannot open a window: no desktop display (DISPLAY and WAYLAND_DISPLAY are not"
          " set or not reachable); use --headless to run without a window";
    }
    return nullptr;
  }
  // One window from start to end. An OpenGL renderer (or the OpenGL texture SDL puts
  // behind a window surface) makes SDL destroy the window it has and create another,
  // after a small probe window; on X11 the pixels are copied one to one into the window
  // (shared memory) instead, which needs no OpenGL. SDL_RENDER_DRIVER and
  // SDL_FRAMEBUFFER_ACCELERATION in the environment still win over these defaults.
  if (video == "x11") {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  std::unique_ptr<SdlBackend> b(new SdlBackend(width, height));
  // Hidden until it is set up and has its first picture: the desktop maps it once, at
  // its final size (fixed, not resizable).
  b->window_ = SDL_CreateWindow("TORVE", 0, 0, width, height, SDL_WINDOW_HIDDEN);
  if (!b->window_) return fail("cannot open a window");
  b->renderer_ = SDL_CreateRenderer(b->window_, -1, 0);
  if (!b->renderer_) return fail("cannot draw into the window");
  b->texture_ = SDL_CreateTexture(b->renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!b->texture_) return fail("cannot draw into the window");
  b->rgb_.assign(static_cast<size_t>(width) * height, 0xFF000000u);
  b->show();
  SDL_ShowWindow(b->window_);
  SDL_StartTextInput();
  b->show();
  return b;
}

// The window and the connection to the desktop are left to the end of the process, which
// takes both down at once. Each event SDL queues while it waits for one also sends a wake-up
// message to the window over a second connection to the X server; the server may take that
// message after the window is destroyed on the first connection, and the error it answers
// with ends the program with status 1 (a window closed by the desktop ended so in 3 of 18
// runs on a busy machine). A message that reaches a closed connection is simply lost.
// The shared memory behind the picture is already marked for removal and goes with the
// process.
SdlBackend::~SdlBackend() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
}

void SdlBackend::show() {
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), width_ * 4);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlBackend::present(const Display& display) {
  // The second byte of an extended key follows at once: nothing new to show.
  if (!pending_.empty()) return;
  paint(display);
}

void SdlBackend::poll(const Display& display) {
  // About 25 pictures a second: often enough to watch, rare enough to cost nothing.
  constexpr auto kPollFrame = std::chrono::milliseconds(40);
  SDL_Event ev;
  while (SDL_PollEvent(&ev) != 0) handle(ev);
  const auto now = std::chrono::steady_clock::now();
  if (now - last_poll_show_ < kPollFrame) return;
  last_poll_show_ = now;
  paint(display);
}

void SdlBackend::paint(const Display& display) {
  const Canvas& c = display.canvas();
  const int w = std::min(width_, c.width()), h = std::min(height_, c.height());
  const std::vector<uint8_t>& px = c.pixels();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = px.data() + static_cast<size_t>(y) * c.width();
    uint32_t* dst = rgb_.data() + static_cast<size_t>(y) * width_;
    for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | kPalette[src[x] & (kPaletteSize - 1)];
  }
  show();
}

void sdl_key_bytes(const SDL_Event& ev, std::deque<int>* out) {
  if (ev.type == SDL_TEXTINPUT) {
    // Printable characters as typed; letters outside ASCII have no code here.
    for (const char* p = ev.text.text; *p; ++p) {
      const unsigned char u = static_cast<unsigned char>(*p);
      if (u >= 32 && u < 127) out->push_back(u);
    }
    return;
  }
  if (ev.type != SDL_KEYDOWN) return;
  // Keys that type text come through SDL_TEXTINPUT only, so none is counted twice.
  const SDL_Keysym& k = ev.key.keysym;
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      out->push_back(13);
      return;
    case SDL_SCANCODE_ESCAPE:
      out->push_back(27);
      return;
    case SDL_SCANCODE_TAB:
      out->push_back(9);
      return;
    case SDL_SCANCODE_BACKSPACE:
      out->push_back(8);
      return;
    default:
      break;
  }
  for (const ExtendedKey& e : kGreyAndFunctionKeys) {
    if (e.scancode == k.scancode) {
      out->push_back(e.prefix);
      out->push_back(e.code);
      return;
    }
  }
  if ((k.mod & KMOD_NUM) == 0) {
    for (const ExtendedKey& e : kKeypadKeys) {
      if (e.scancode == k.scancode) {
        out->push_back(e.prefix);
        out->push_back(e.code);
        return;
      }
    }
  }
  // Control with a letter gives 1..26; no text input comes with it.
  if ((k.mod & KMOD_CTRL) != 0 && (k.mod & KMOD_ALT) == 0 && k.sym >= SDLK_a && k.sym <= SDLK_z) {
    out->push_back(static_cast<int>(k.sym - SDLK_a) + 1);
  }
}

void sdl_pointer_events(const SDL_Event& ev, bool shift, PointerGestures* gestures,
                        std::deque<InputEvent>* out) {
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
      gestures->press(ev.button.button, ev.button.x, ev.button.y, ev.button.clicks, out);
      return;
    case SDL_MOUSEBUTTONUP:
      gestures->release(ev.button.button, ev.button.x, ev.button.y, out);
      return;
    case SDL_MOUSEMOTION:
      gestures->motion(ev.motion.x, ev.motion.y, out);
      return;
    case SDL_MOUSEWHEEL: {
      // Steps away from the user are positive, whatever the desktop's scroll direction.
      const int steps = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
      gestures->wheel(steps, ev.wheel.mouseX, ev.wheel.mouseY, shift, out);
      return;
    }
    default:
      return;
  }
}

void SdlBackend::handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      throw ProgramEnd{0};
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramEnd{0};
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SHOWN ||
          ev.window.event == SDL_WINDOWEVENT_RESTORED) {
        show();
      }
      return;
    default: {
      std::deque<int> bytes;
      sdl_key_bytes(ev, &bytes);
      for (int b : bytes) pending_.push_back(InputEvent::of_byte(b));
      sdl_pointer_events(ev, (SDL_GetModState() & KMOD_SHIFT) != 0, &gestures_, &pending_);
      return;
    }
  }
}

InputEvent SdlBackend::next_event(const Display&) {
  while (pending_.empty()) {
    SDL_Event ev;
    if (SDL_WaitEvent(&ev) == 0) throw ProgramEnd{1};
    handle(ev);
  }
  const InputEvent e = pending_.front();
  pending_.pop_front();
  return e;
}

void SdlBackend::beep(int hz, int ms) {
  if (!audio_tried_) {
    audio_tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = 44100;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 1024;
      audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
  }
  if (audio_ == 0 || hz <= 0 || ms <= 0) return;  // no sound card: the beep is skipped
  const int n = 44100 * std::min(ms, 5000) / 1000;
  const double half_period = 44100.0 / (2.0 * hz);
  std::vector<int16_t> samples(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    samples[i] = (static_cast<long>(std::floor(i / half_period)) % 2 == 0) ? 6000 : -6000;
  }
  SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  SDL_PauseAudioDevice(audio_, 0);
}

std::unique_ptr<Backend> make_sdl_backend(int width, int height, std::string* err) {
  return SdlBackend::open(width, height, err);
}

std::string sdl_version() {
  SDL_version v;
  SDL_GetVersion(&v);  // the library loaded, which needs no SDL_Init
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace torve
