// A console for tests: collects everything written (with colour changes marked) and
// answers read_line() and read_answer() from a list of prepared lines; the line kEsc
// stands for ESC pressed (read_answer gives up, read_line gets an empty line).
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/console.hpp"

namespace torve::testing {

class RecordingConsole : public Console {
 public:
  std::string text;                  // everything written, '\n' for line ends
  std::string coloured;              // the same with "{t15}" / "{b12}" marks at colour changes
  std::deque<std::string> answers;   // lines handed out by read_line()
  std::vector<std::string> reports;  // messages for scripted runs (report())
  int reads = 0;
  static constexpr const char* kEsc = "\x1b";

  void write(std::string_view s) override {
    text.append(s);
    coloured.append(s);
  }
  std::string read_line() override {
    std::string a;
    read_answer(&a);
    return a;
  }
  bool read_answer(std::string* line) override {
    ++reads;
    if (answers.empty()) throw std::runtime_error("RecordingConsole: no answer left");
    std::string a = answers.front();
    answers.pop_front();
    const bool esc = a == kEsc;
    if (esc) a.clear();
    text += a + "\n";
    coloured += a + "\n";
    *line = a;
    return !esc;
  }
  int text_colour(int index) override {
    int old = tc_;
    tc_ = index;
    coloured += "{t" + std::to_string(index) + "}";
    return old;
  }
  int back_colour(int index) override {
    int old = bc_;
    bc_ = index;
    coloured += "{b" + std::to_string(index) + "}";
    return old;
  }
  void report(std::string_view message) override { reports.emplace_back(message); }
  void text_pos(int row, int col) override {
    coloured += "{@" + std::to_string(row) + "," + std::to_string(col) + "}";
  }

 private:
  int tc_ = 0, bc_ = 7;
};

}  // namespace torve::testing
