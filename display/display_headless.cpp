/*
 * Replays a parsed key script as a Display's input stream and writes snapshots where the script
 * asks for them. One cursor, next_, walks the events: next_event takes the snapshot entries at the
 * cursor before handing out the next key byte or pointer event, and finish writes any trailing
 * ones when the Display is destroyed. When the script runs out, an "end" snapshot is written and
 * the program ends. A failed snapshot moves the cursor past every event, so nothing further is
 * attempted.
 */
#include "display/display_headless.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/file_writer.hpp"
#include "display/backends.hpp"
#include "display/png_writer.hpp"

namespace torve {

HeadlessBackend::HeadlessBackend(std::vector<KeyEvent> events, std::string snap_dir)
    : events_(std::move(events)), snap_dir_(std::move(snap_dir)) {}

// Writes name.png from the canvas and name.txt from the text grid into the snapshot directory, or
// the current directory when none is given.
bool HeadlessBackend::snapshot(const Display& display, const std::string& name,
                               std::string* err) const {
  namespace fs = std::filesystem;
  const fs::path dir = snap_dir_.empty() ? fs::path(".") : fs::path(snap_dir_);
  const fs::path png = dir / (name + ".png");
  const fs::path txt = dir / (name + ".txt");
  if (!write_png(png.string(), display.canvas(), err)) return false;
  std::string why;
  if (!write_file(txt.string(), display.grid_text(), &why)) {
    if (err) *err = "cannot write " + txt.string() + ": " + why;
    return false;
  }
  return true;
}

void HeadlessBackend::take_snapshot_or_end(const Display& display, const std::string& name) {
  std::string err;
  if (!snapshot(display, name, &err)) {
    std::cerr << "torve: snapshot " << name << ": " << err << '\n';
    // The program ends here: no snapshot after this one is attempted.
    next_ = events_.size();
    // Status 1 marks a failed snapshot, unlike the 3 used when the script runs out.
    throw ProgramEnd{1};
  }
}

bool HeadlessBackend::flush_snapshots(const Display& display, std::string* err) {
  // Only the snapshot entries directly at the cursor are written here; a key or pointer entry
  // stops the loop.
  while (next_ < events_.size() && events_[next_].kind == KeyEvent::Kind::kSnap) {
    const std::string& name = events_[next_++].name;
    if (!snapshot(display, name, err)) {
      next_ = events_.size();
      return false;
    }
  }
  return true;
}

void HeadlessBackend::finish(const Display& display) {
  std::string err;
  if (!flush_snapshots(display, &err)) std::cerr << "torve: snapshot: " << err << '\n';
}

InputEvent HeadlessBackend::next_event(const Display& display) {
  // Snapshots queued before this input show the picture the Display presented while it waited for
  // it.
  while (next_ < events_.size() && events_[next_].kind == KeyEvent::Kind::kSnap) {
    take_snapshot_or_end(display, events_[next_++].name);
  }
  if (next_ >= events_.size()) {
    // If this last snapshot fails, the program ends with status 1 instead of 3.
    take_snapshot_or_end(display, "end");
    throw ProgramEnd{3};
  }
  const KeyEvent& e = events_[next_++];
  if (e.kind == KeyEvent::Kind::kPointer) return InputEvent::of_pointer(e.pointer);
  return InputEvent::of_byte(e.byte);
}

void HeadlessBackend::report(std::string_view message) {
  std::cerr << "torve: " << message << '\n' << std::flush;
}

void HeadlessBackend::output_line(std::string_view line) {
  std::cout << line << '\n' << std::flush;
}

std::unique_ptr<Backend> make_headless_backend(const std::string& script,
                                               const std::string& snap_dir, std::string* err) {
  std::vector<KeyEvent> events;
  // A script that does not parse gives no backend, with the parser's message in err.
  if (!parse_key_script(script, &events, err)) return nullptr;
  return std::make_unique<HeadlessBackend>(std::move(events), snap_dir);
}

}  // namespace torve
