#include "output/line_list.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "core/version.hpp"
#include "display/text_window.hpp"
#include "output/text_columns.hpp"

namespace torve {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Numbers never overflow into asterisks: the list is read by programs.
using columns::Column;
using columns::file_column;
using columns::num;

std::string left(std::string_view text, int w) { return fmt::A(text, w); }

const char* kind_word(LineEntry::Kind k) {
  switch (k) {
    case LineEntry::Kind::kPeak:
      return "peak";
    case LineEntry::Kind::kMarker:
      return "marker";
    case LineEntry::Kind::kMean:
      return "mean";
    case LineEntry::Kind::kWeightedMean:
      return "wmean";
  }
  return "?";
}

std::tm now_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The columns of a data line, in order; the file name stands last.
constexpr Column kColumns[] = {
    {"kind", 6, true},        {"line/MHz", 11, false}, {"IF/kHz", 9, false},  {"err/Hz", 12, false},
    {"FWHH/kHz", 10, false},  {"height", 12, false},   {"f1/MHz", 11, false}, {"f2/MHz", 11, false},
    {"split/MHz", 10, false}, {"pump/MHz", 11, false}, {"flags", 15, true},   {"date", 10, true},
    {"time", 8, true},        {"file", 0, true},
};
constexpr int kFields = static_cast<int>(std::size(kColumns));

}  // namespace

LineEntry::LineEntry()
    : err_hz(kNan), fwhh(kNan), height(kNan), f1(kNan), f2(kNan), split(kNan), when(now_local()) {}

LineEntry peak_entry(const PeakResult& r, double FPUMP, const std::string& file) {
  LineEntry e;
  e.kind = LineEntry::Kind::kPeak;
  e.pos = r.FLINE;
  e.line = line_frequencies(r.FLINE, FPUMP).f;
  e.err_hz = r.FERR * 1000.0f;
  e.height = r.HPK;
  if (r.edge) {
    e.flags = "edge";
  } else if (r.flat) {
    e.flags = "flat";
  } else {
    e.fwhh = r.FHHI - r.FHLO;
  }
  e.pump = FPUMP;
  e.file = file;
  return e;
}

LineEntry marker_entry(float pos, double FPUMP, const std::string& file) {
  LineEntry e;
  e.kind = LineEntry::Kind::kMarker;
  e.pos = pos;
  e.line = line_frequencies(pos, FPUMP).f;
  e.pump = FPUMP;
  e.file = file;
  return e;
}

LineEntry mean_entry(const PeakMean& m, const PeakState& ps, double FPUMP,
                     const std::string& file) {
  LineEntry e;
  e.kind = m.weighted ? LineEntry::Kind::kWeightedMean : LineEntry::Kind::kMean;
  e.pos = m.xbar;
  e.line = m.fbar - 30.0;
  e.f1 = ps.prev.fabs - 30.0;
  e.f2 = ps.last.fabs - 30.0;
  e.split = m.split;
  if (m.uses_unusable) e.flags = "failed";
  if (m.weights_zero) e.flags += e.flags.empty() ? "noweight" : ",noweight";
  e.pump = FPUMP;
  e.file = file;
  return e;
}

std::string line_list_header() {
  std::string h;
  h += "! TORVE line list, written by torve version " + std::string(kVersion) + "\n";
  h += "! One line per measurement on the FFT screen: kind peak (key O), marker (key 9, the\n";
  h += "! marker taken as a line), mean (key =) or wmean (key -, weighted by the square roots\n";
  h += "! of the heights). Frequencies in MHz; IF: position on the intermediate-frequency axis\n";
  h += "! in kHz (the pump at 30000 kHz); err: fit error in Hz; FWHH: full width at half\n";
  h += "! height in kHz; f1, f2: the two lines of a mean; flags: edge (the search reached the\n";
  h += "! end of the spectrum), flat (no peak), failed (a mean over such a result), noweight\n";
  h += "! (both heights 0: the plain mean), - for none. nan: the column does not apply.\n";
  return h + columns::column_names(kColumns) + "\n";
}

std::string format_line_entry(const LineEntry& e) {
  char date[16], time[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &e.when);
  std::strftime(time, sizeof time, "%H:%M:%S", &e.when);
  std::string s = left(kind_word(e.kind), 6);
  s += " " + num(e.line, 11, 4);
  s += " " + num(e.pos, 9, 1);
  s += " " + num(e.err_hz, 12, 1);
  s += " " + num(e.fwhh, 10, 2);
  s += " " + (std::isfinite(e.height) ? fmt::E(e.height, 12, 4) : num(kNan, 12, 0));
  s += " " + num(e.f1, 11, 4);
  s += " " + num(e.f2, 11, 4);
  s += " " + num(e.split, 10, 4);
  s += " " + num(e.pump, 11, 4);
  s += " " + left(e.flags.empty() ? "-" : e.flags, 15);
  s += " " + left(date, 10);
  s += " " + left(time, 8);
  s += " " + file_column(e.file);
  return s;
}

bool append_to_line_list(const std::string& path, const std::string& line, std::string* err) {
  namespace fs = std::filesystem;
  std::string content;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    // A list kept from earlier work is extended, never replaced: if it cannot be read,
    // nothing is written.
    if (fs::is_directory(path, ec)) {
      if (err) *err = "it is a directory";
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    if (!in || in.bad()) {
      if (err) *err = "the existing list cannot be read";
      return false;
    }
    content = ss.str();
  }
  if (content.empty()) content = line_list_header();
  if (content.back() != '\n') content += '\n';
  content += line;
  content += '\n';
  return write_file(path, content, err);
}

namespace {

// The lines of a list as the screen shows them: the columns that matter at a glance.
std::string view_line(const std::string& line) {
  std::istringstream ss(line);
  std::vector<std::string> f;
  for (std::string w; ss >> w;) f.push_back(w);
  // A line of another layout is shown as it stands.
  if (static_cast<int>(f.size()) != kFields) return fmt::A(line, 80);
  auto value = [&](int i, int w, int d) {
    char* end = nullptr;
    const double v = std::strtod(f[static_cast<size_t>(i)].c_str(), &end);
    if (end == f[static_cast<size_t>(i)].c_str() || !std::isfinite(v))
      return fmt::A("", w - 1) + "-";
    return num(v, w, d);
  };
  std::string s = left(f[0], 6);
  s += " " + value(1, 11, 4);
  s += " " + value(2, 9, 1);
  s += " " + value(3, 9, 1);
  s += " " + value(4, 9, 2);
  s += " " + value(8, 9, 4);
  s += " " + left(f[10], 8);
  s += " " + f[13];
  return fmt::A(s, 80);
}

}  // namespace

void show_line_list(Display& d, const std::string& path) {
  const int c0 = (d.NCOLS() - 80) / 2;
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.WCLEAR(0);
  d.WTXPOS(2, c0 + 1);
  d.WTXOUT("_____L I N E   L I S T" + std::string(58, '_'));
  d.WTXPOS(4, c0 + 1);
  d.WTXOUT("     ");
  d.WTXCOL(12);
  // The list's full path; a long one keeps its end, which names the file.
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).string();
  if (ec) full = path;
  const std::string shown = full.size() <= 75 ? full : "..." + full.substr(full.size() - 72);
  d.WTXOUT(shown);
  d.WTXCOL(0);

  const int first = 8, last = d.NROWS() - 3;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; in && std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l[0] == '!') continue;
    lines.push_back(l);
  }
  if (lines.empty()) {
    d.WTXPOS(first, c0 + 1);
    d.WTXOUT("     No line has been measured into this list yet.");
  } else {
    d.WTXPOS(6, c0 + 1);
    d.WTXOUT("kind      line/MHz    IF/kHz    err/Hz  FWHH/kHz split/MHz flags    file");
    const size_t room = static_cast<size_t>(last - first + 1);
    const size_t from = lines.size() > room ? lines.size() - room : 0;
    int row = first;
    for (size_t i = from; i < lines.size(); ++i) {
      d.WTXPOS(row++, c0 + 1);
      d.WTXOUT(view_line(lines[i]));
    }
  }
  d.WTXPOS(d.NROWS() - 1, c0 + 1);
  d.WTXOUT(fmt::X(17) + "Press ENTER to return to the FFT screen  ");
  wait_for_enter(d);
}

}  // namespace torve
