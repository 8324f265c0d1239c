#include "app/driver.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/read_campaign.hpp"
#include "core/fmt.hpp"
#include "core/version.hpp"
#include "screens/summary.hpp"

namespace torve {
namespace {

constexpr const char* kCredit = "TORVE for Linux";  // 15 characters
constexpr int kTitleMargin = 10;  // pixels between the title texts and the window edges
constexpr int kNoticeLine = 20;   // pixels from one line of the configuration notice to the next

// Three copies one pixel apart give the shadowed title lettering.
void shadowed(Display& d, int x, int y, std::string_view text) {
  const int colours[3] = {11, 9, 1};
  for (int i = 0; i < 3; ++i) {
    d.WGRCOL(colours[i]);
    d.WMOVE(x + i, y + i);
    d.WGTEXT(text);
  }
}

void hline(Display& d, int colour, int y) {
  d.WGRCOL(colour);
  d.WMOVE(0, y);
  d.WLINE(d.XMAX(), y);
}

// The last line of a screen after which the program ends: waits for ENTER.
void end_on_enter(Display& d) {
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.write("\n        Press ENTER to end the program  ");
  d.read_line();
}

// Splits text into lines that WGTEXT draws at most room pixels wide in the current font,
// breaking after a "/" or a blank where one falls in the line.
std::vector<std::string> wrapped(const Display& d, const std::string& text, int room) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    size_t n = rest.size();
    while (n > 1 && d.gtext_width(std::string_view(rest).substr(0, n)) > room) --n;
    if (n < rest.size()) {
      const size_t brk = rest.find_last_of("/ ", n - 1);
      if (brk != std::string::npos && brk > 0) n = brk + 1;
    }
    lines.push_back(rest.substr(0, n));
    rest.erase(0, n);
  }
  return lines;
}

// The notice under the title bands that the default window is in use: the lines of
// `what` in bold from x = 100 (a long one continues on the next lines), then the window
// size and the hint, if any, in italics. The console text below it moves down as far as
// it reaches.
void draw_config_notice(Display& d, int colour, const std::vector<std::string>& what,
                        const std::string& hint = "") {
  d.WGRCOL(colour);
  d.WFONT("t'Arial'h18w9e");
  int y = 220;
  for (const std::string& text : what) {
    for (const std::string& line : wrapped(d, text, d.XMAX() - kTitleMargin - 100)) {
      d.WMOVE(100, y);
      d.WGTEXT(line);
      y += kNoticeLine;
    }
  }
  d.WFONT("t'Arial'h18w9i");
  d.WMOVE(250, y);
  d.WGTEXT("default sized window of 800x540 pixels will be used");
  if (!hint.empty()) {
    y += kNoticeLine;
    d.WMOVE(250, y);
    d.WGTEXT(hint);
  }
  // The console text below starts three rows under the text position; it keeps at least
  // a row's height of space under the notice.
  const int bottom = y + kNoticeLine + d.CHRHGT();
  int row = 15;
  while (row + 3 < d.NROWS() && d.row_top(row + 3) < bottom) ++row;
  d.WTXPOS(row, 1);
}

// Lists, reads and measures the current directory; false when nothing was accepted.
bool read_directory(Display& d, ProgramState& ps) {
  std::string err;
  // A current directory removed after start-up has no path any more.
  int n = -1;
  if (ps.DIRNAM.empty()) {
    err = "the current directory no longer exists";
  } else {
    // The current directory is read as itself, not by its absolute path, which may be
    // longer than the system accepts for opening a file.
    n = read_campaign(ps.store, d, "", &err, ps.synth.threads);
  }
  if (n < 0) {
    d.WBKCOL(12);
    d.WTXCOL(15);
    std::string msg = " ***** ERROR: Cannot list the directory " + ps.DIRNAM + ": " + err;
    d.write(" \n" + msg + "\n");
    std::cerr << "torve: cannot list the directory " << ps.DIRNAM << ": " << err << "\n";
    end_on_enter(d);
    throw ProgramEnd{1};
  }
  if (n > 0) return true;
  d.write(" \n\n  ----> The directory ");
  d.WTXCOL(12);
  d.write(" " + fmt::without_trailing_blanks(ps.DIRNAM) + "\n");
  d.WTXCOL(0);
  d.write("        appears to contain NO FTMW spectral files\n\n        Press ENTER to continue  ");
  d.read_line();
  return false;
}

}  // namespace

void report_config_error(Display& d, const ConfigResult& cfg) {
  d.WBKCOL(7);
  d.WTXCOL(0);
  std::string msg;
  if (cfg.status == ConfigStatus::kIllegalCode) {
    msg = " Extended font attribute from " + cfg.path + " is" + fmt::I(cfg.bad_code, 5) +
          ", which is illegal (1-15 allowed)";
    d.write(" \n\n" + msg + "\n\n **** TRY AGAIN! *****\n\n\n");
  } else {
    const std::string where = cfg.line > 0 ? "line " + std::to_string(cfg.line) + ": " : "";
    msg = " ***** Cannot read the configuration file " + cfg.path + ", " + where + cfg.problem;
    d.write(" \n\n ***** Cannot read the configuration file\n ***** " + cfg.path + "\n ***** " +
            where + cfg.problem + "\n\n **** TRY AGAIN! *****\n\n\n");
  }
  std::cerr << "torve:" << msg << "\n";
  end_on_enter(d);
}

void draw_title_screen(Display& d, ProgramState& ps) {
  d.WFONT("t'Arial'h75w25ei");
  d.WBKCOL(7);
  d.WCLEAR(0);
  const int xmax = d.XMAX();
  hline(d, 15, 120);
  hline(d, 15, 0);
  d.WGRCOL(8);
  d.WFILL(1, 1, 15);
  shadowed(d, 28, 22, "TORVE -");
  d.WFONT("t'Arial'h60w20ei");
  shadowed(d, 248, 33, "Viewer for Vesk FTMW");
  hline(d, 15, 152);
  d.WGRCOL(8);
  d.WFILL(1, 150, 15);
  hline(d, 0, 152);
  hline(d, 7, 121);
  d.WFONT("t'Arial'h20w10");
  // The credit line stands 169 pixels from the right edge, or further left when the
  // typeface makes it wider, so that it ends as far from the edge as the version text
  // starts from the left one.
  const int credit_x = xmax - std::max(169, d.gtext_width(kCredit) + kTitleMargin);
  const int colours[2] = {0, 15};
  for (int i = 0; i < 2; ++i) {
    d.WGRCOL(colours[i]);
    d.WMOVE(11 - i, 127 - i);
    d.WGTEXT(std::string("version ") + kVersion);
    d.WMOVE(credit_x - i, 127 - i);
    d.WGTEXT(kCredit);
  }

  const int r =
      static_cast<int>(fmt::nint(152.0 / (static_cast<double>(d.YMAX()) / d.NROWS()))) + 2;
  d.WTXCOL(0);
  d.WTXPOS(r, 45);
  d.write("up to" + fmt::I(1000, 5) + " spectra");
  d.WTXPOS(r + 1, 45);
  d.write("up to" + fmt::I(4096, 5) + " points in each spectrum");
  d.WTXPOS(11, 1);

  const std::string cfg = "Configuration file " + ps.config_path;
  if (!ps.config_problem.empty() && ps.config_line > 0) {
    draw_config_notice(d, 12,
                       {cfg + ", line " + std::to_string(ps.config_line) + ":", ps.config_problem});
  } else if (!ps.config_problem.empty()) {
    draw_config_notice(d, 12, {cfg + " cannot be read: " + ps.config_problem});
  } else if (ps.IFOUND == 0) {
    // The normal case of a first start: said in the ordinary text colour.
    draw_config_notice(d, 0, {cfg + " was not found:"},
                       "(torve --init-config writes one to start from)");
  }

  ps.DIRNAM = d.GETDIR();
  d.write(" \n\n\n  ----> The current directory is:\n");
  d.WTXCOL(12);
  d.write("        " + fmt::without_trailing_blanks(ps.DIRNAM) + "\n");
  d.WTXCOL(0);
  d.write(
      " \n        Press ENTER to read files from this directory, or\n"
      "        Press ESC   to navigate to a different directory (select any file)");
}

void run_driver(Display& d, ProgramState& ps) {
  d.WFONTINIT();
  for (;;) {
    draw_title_screen(d, ps);
    d.WCURSOR(0);
    for (;;) {
      int key = d.INKEY();
      if (key == 13) break;
      if (key != 27) continue;
      std::string path;
      if (!d.pick_file(&path)) continue;  // cancelled: the prompt stays
      // The chosen file's whole directory is read; the file itself is not used.
      std::string dir = std::filesystem::path(path).parent_path().string();
      d.CHDIR(dir);  // on failure the current directory is read
      break;
    }
    ps.DIRNAM = d.GETDIR();
    if (!read_directory(d, ps)) continue;
    SUMMAR(ps, d, 1, ps.DIRNAM);
    return;
  }
}

}  // namespace torve
