// A window without a screen: keys and pointer events come from a key script, pictures go
// to snapshot files (NAME.png, the canvas; NAME.txt, the text grid).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "display/display.hpp"
#include "display/key_script.hpp"

namespace torve {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(std::vector<KeyEvent> events, std::string snap_dir);

  // Writes the snapshots due before the next key or pointer event, then hands it out.
  // When the script is used up, writes snapshot "end" and throws ProgramEnd{3}. A
  // snapshot that cannot be written ends the program with status 1 (message on stderr).
  InputEvent next_event(const Display& display) override;
  // The next key byte, pointer events before it passed over.
  int next_byte(const Display& display) override { return next_key_byte(display); }
  void present(const Display&) override {}
  void beep(int hz, int ms) override { beeps_.emplace_back(hz, ms); }
  // Scripted runs see the message on standard error, one line "torve: MESSAGE".
  void report(std::string_view message) override;
  // Results of scripted runs go to standard output, one line each.
  void output_line(std::string_view line) override;

  // Writes NAME.png and NAME.txt into the snap directory.
  bool snapshot(const Display& display, const std::string& name, std::string* err) const;
  // Writes the snapshots left at the end of the script (a run that ended normally).
  bool flush_snapshots(const Display& display, std::string* err);
  // At the end of the program: the remaining snapshots, failures reported on stderr.
  void finish(const Display& display) override;

  const std::vector<std::pair<int, int>>& beeps() const { return beeps_; }
  bool exhausted() const { return next_ >= events_.size(); }

 private:
  void take_snapshot_or_end(const Display& display, const std::string& name);

  std::vector<KeyEvent> events_;
  size_t next_ = 0;
  std::string snap_dir_;
  std::vector<std::pair<int, int>> beeps_;
};

}  // namespace torve
