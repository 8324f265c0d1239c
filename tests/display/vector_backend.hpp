// A backend for tests: GETCH bytes from a list; an optional look at the display each
// time the program waits for a key.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "display/display.hpp"

namespace torve::testing {

class VectorBackend : public Backend {
 public:
  explicit VectorBackend(std::vector<int> b = {}) : bytes(std::move(b)) {}
  std::vector<int> bytes;
  size_t next = 0;
  int presents = 0;
  std::vector<std::pair<int, int>> tones;
  std::function<void(const Display&)> on_wait;

  int next_byte(const Display& d) override {
    if (on_wait) on_wait(d);
    if (next >= bytes.size()) throw ProgramEnd{3};
    return bytes[next++];
  }
  void present(const Display&) override { ++presents; }
  void beep(int hz, int ms) override { tones.emplace_back(hz, ms); }
};

inline std::vector<int> keys(std::string_view s) {
  std::vector<int> v;
  for (char c : s) v.push_back(static_cast<unsigned char>(c));
  return v;
}

}  // namespace torve::testing
