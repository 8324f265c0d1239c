/*
 * Runs the line search over every spectrum, writes the catalogue file and then browses the found
 * lines in an 80-column text window centred on the display. The browsing state (highlighted row,
 * first shown row, file path, write error and the catalogue itself) lives in ps.catalogue, so the
 * screen object is thrown away on ESC and a later visit finds the same highlight. Keys and mouse
 * only move c_.row; draw() then pulls row and top back into range before each drawing. ENTER hands
 * the best sighting of the highlighted line to open_spectrum_at.
 */
#include "screens/catalogue_screen.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "display/text_window.hpp"
#include "output/catalogue_file.hpp"
#include "output/picture.hpp"
#include "output/write_failure.hpp"
#include "screens/open_spectrum.hpp"
#include "screens/screen_common.hpp"

namespace torve {
namespace {

// Keys.
constexpr int kEnter = 13, kEsc = 27, kHome = -71, kUp = -72, kPgUp = -73, kEnd = -79, kDown = -80,
              kPgDn = -81;

// Rows of the screen: the list runs from kFirstRow to the third row from the bottom.
constexpr int kTitleRow = 2, kPathRow = 4, kSummaryRow = 5, kHeadRow = 7, kFirstRow = 8;
// During the search rows 4 and 5 carry the announcement, this row the running count and the row
// below it a write failure; on the list screen it lies between the summary and the column heads.
constexpr int kCountRow = 6;  // the running count of the search

const char* const kTitle =
    "_____L I N E   C A T A L O G U E_______________________________________________";

const char* const kHelp[] = {
    "",
    "_____L I N E   C A T A L O G U E  screen commands_______________________________",
    "",
    "",
    "             UP/DOWN  - highlight the line below/above",
    "           PGUP/PGDN  - a page up/down",
    "          <HOME><END> - the first/last line",
    "",
    "             <ENTER>  - the highlighted line on the FFT screen, in the spectrum",
    "                        that shows it best, centred on the line with the marker",
    "                        on it (ENTER or ESC there comes back here)",
    "               <ESC>  - back to the SUMMARY screen, where the catalogued lines",
    "                        stand as green ticks on the frequency axis",
    "              ctrl P  - picture of the window: torve_catalogue.png",
    "",
    "         click a line - highlight it",
    "  double click a line - highlight it and open it (ENTER)",
    "                wheel - move the highlight, three lines a step",
    "",
    "     One line a row: its frequency (a Doppler doublet: the mean of the two",
    "     components), fit error, splitting of a doublet, signal-to-noise ratio, full",
    "     width at half height, the number of spectra that saw it and the spectrum",
    "     that shows it best. All lines are in the file named at the top.",
    "",
    "",
    "               Press ENTER to exit this HELP screen",
};

// Left margin that centres the 80 columns: 100 columns give 10, so text starts at column 11.
int c0_of(const Display& d) { return (d.NCOLS() - 80) / 2; }

void row_text(Display& d, int row, const std::string& text) {
  d.WTXPOS(row, c0_of(d) + 1);
  d.WTXOUT(fmt::A(text, 80));
}

// The path of the file, shortened at its start to fit after the indent.
std::string shown_path(const std::string& path, size_t room) {
  // The error_code overload keeps absolute() from throwing; on failure the path is shown as given.
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).string();
  if (ec) full = path;
  // Keeps the last room-3 characters behind "...", so the result is exactly room long: room 40 and
  // a 55-character path give "..." plus its last 37. room must be at least 3.
  return full.size() <= room ? full : "..." + full.substr(full.size() - (room - 3));
}

// Off and NotFound, like any value the switch does not name, fall through to the closing text.
std::string ratio_text(const LineCatalogue& cat) {
  switch (cat.ratio_source) {
    case RatioSource::kGiven:
      return "Doppler ratio" + fmt::E(cat.ratio, 10, 3) + " given";
    case RatioSource::kLearned:
      return "Doppler ratio" + fmt::E(cat.ratio, 10, 3) + " learned";
    case RatioSource::kOff:
    case RatioSource::kNotFound:
      break;
  }
  return "no Doppler pairs formed";
}

class CatalogueScreen {
 public:
  CatalogueScreen(ProgramState& ps, Display& d) : ps_(ps), d_(d), c_(ps.catalogue) {}

  void run() {
    // The list is drawn again after every key, except after ctrl-P, whose message stands on
    // the window until the next one.
    bool draw_again = true;
    for (;;) {
      if (draw_again) draw();
      draw_again = true;
      const Input in = d_.read_input();
      if (!in.is_key) {
        pointer(in.pointer);
        continue;
      }
      const int key = in.key;
      // With an empty list DOWN and END set the row to -1; draw() clamps it back to 0 before the
      // next key is read.
      const int n = lines();
      const int page = visible();
      switch (key) {
        case kEsc:
          return;
        case kEnter:
          // Guarded because open_line indexes the list at c_.row.
          if (n > 0) open_line();
          break;
        case kUp:
          c_.row = std::max(0, c_.row - 1);
          break;
        case kDown:
          c_.row = std::min(n - 1, c_.row + 1);
          break;
        case kPgUp:
          c_.row = std::max(0, c_.row - page);
          break;
        case kPgDn:
          c_.row = std::min(n - 1, c_.row + page);
          break;
        case kHome:
          c_.row = 0;
          break;
        case kEnd:
          c_.row = n - 1;
          break;
        case 'H':
        case 'h':
          show_help_rows(d_, c0_of(d_), kHelp);
          break;
        case kPictureKey:
          save_picture(d_, ps_.DIRNAM, kCataloguePicture);
          draw_again = false;
          break;
        default:
          break;  // other keys are ignored
      }
    }
  }

 private:
  // The mouse on the list: a click highlights a line, a double click highlights it and
  // opens it (as ENTER), the wheel moves the highlight.
  void pointer(const Pointer& p) {
    const int n = lines();
    if (n == 0) return;
    // Only rows that hold a line can be picked: visible 20, n 25 and top 10 leave 15 clickable
    // rows.
    const ListPick k = pick_list_entry(d_, p, kFirstRow, std::min(visible(), n - c_.top));
    switch (k.action) {
      case ListPick::Action::kNone:
        return;
      case ListPick::Action::kSelect:
        c_.row = c_.top + k.entry;
        return;
      case ListPick::Action::kActivate:
        c_.row = c_.top + k.entry;
        open_line();
        return;
      case ListPick::Action::kScroll:
        c_.row = std::clamp(c_.row + k.rows, 0, n - 1);
        return;
    }
  }

  int lines() const { return static_cast<int>(c_.last.lines.size()); }
  // The list starts at row 8 and stops two rows short of the two bottom text rows: 30 rows give 20
  // list rows.
  int visible() const { return d_.NROWS() - 2 - kFirstRow; }

  void draw() {
    const int n = lines();
    // The row is clamped first (0 when empty), then top moves just enough to show it, then top is
    // clamped so the last page is full: n 50, visible 20, row 35 and top 10 give top 16, rows 16
    // to 35.
    c_.row = std::clamp(c_.row, 0, std::max(0, n - 1));
    if (c_.row < c_.top) c_.top = c_.row;
    if (c_.row >= c_.top + visible()) c_.top = c_.row - visible() + 1;
    c_.top = std::clamp(c_.top, 0, std::max(0, n - visible()));

    clear_text_window(d_);
    row_text(d_, kTitleRow, kTitle);
    // A failed write replaces the path row with the error, so the catalogue is still browsable
    // though no file holds it.
    if (c_.write_error.empty()) {
      row_text(d_, kPathRow, "     ");
      d_.WTXCOL(12);
      d_.WTXPOS(kPathRow, c0_of(d_) + 6);
      d_.WTXOUT(shown_path(c_.path, 74));
    } else {
      d_.WTXCOL(15);
      d_.WBKCOL(12);
      row_text(d_, kPathRow,
               " ***** not written: " + shown_path(c_.path, 40) + ": " + c_.write_error);
    }
    // Colours set back for the summary, since the failure branch left its own.
    d_.WTXCOL(0);
    d_.WBKCOL(7);
    const LineCatalogue& cat = c_.last;
    row_text(d_, kSummaryRow,
             "     " + std::to_string(n) + (n == 1 ? " line, " : " lines, ") +
                 std::to_string(cat.records) + (cat.records == 1 ? " spectrum" : " spectra") +
                 ", SNR at least" + fmt::F(cat.settings.min_snr, 5, 1) + ", " + ratio_text(cat));
    if (n == 0) {
      row_text(d_, kFirstRow, "     No line reaches the threshold in these spectra.");
    } else {
      row_text(d_, kHeadRow, "    #    freq/MHz  err/kHz split/kHz     SNR FWHH/kHz  seen  file");
      // Stops at the window height or the end of the list, whichever comes first.
      for (int i = 0; i < visible() && c_.top + i < n; ++i) {
        const bool hi = c_.top + i == c_.row;
        d_.WTXCOL(hi ? 15 : 0);
        d_.WBKCOL(hi ? 1 : 7);
        row_text(d_, kFirstRow + i, catalogue_row(ps_, c_.top + i));
      }
      d_.WTXCOL(0);
      d_.WBKCOL(7);
    }
    row_text(d_, d_.NROWS() - 1,
             "     UP DOWN PGUP PGDN HOME END move   ENTER: FFT screen   ESC: back");
    row_text(d_, d_.NROWS(), fmt::X(69) + "H = help");
  }

  // Precondition: at least one line, and c_.row valid, which the callers and draw() ensure.
  void open_line() {
    const LineSighting& best = c_.last.lines[static_cast<size_t>(c_.row)].best;
    open_spectrum_at(ps_, d_, best.position, best.freq);
  }

  ProgramState& ps_;
  Display& d_;
  CatalogueState& c_;
};

}  // namespace

// The splitting of a single line is not finite and shows as a dash, right-aligned in a field as
// wide as the number's. The number is i + 1, so the list counts from 1.
std::string catalogue_row(const ProgramState& ps, int i) {
  const CatalogueLine& line = ps.catalogue.last.lines[static_cast<size_t>(i)];
  const LineSighting& b = line.best;
  const std::string split = std::isfinite(b.split) ? fmt::F(b.split, 10, 2) : fmt::X(9) + "-";
  const std::string row = fmt::I(i + 1, 5) + fmt::F(b.freq, 12, 4) + fmt::F(b.err, 9, 3) + split +
                          fmt::F(b.snr, 8, 1) + fmt::F(b.fwhh, 9, 2) + fmt::I(line.sightings, 6) +
                          fmt::X(2) + ps.store.FILNAM[b.position];
  return fmt::A(row, 80);
}

void line_catalogue(ProgramState& ps, Display& d, const std::string& DIRNAM) {
  CatalogueState& c = ps.catalogue;
  LineSearchSettings settings = line_search_settings(ps);
  // Makes the search write its count on the row reserved for it between the announcement and the
  // failure message.
  settings.progress_row = kCountRow;
  clear_text_window(d);
  d.WCURSOR(0);
  row_text(d, kTitleRow, kTitle);
  row_text(d, kPathRow, "     Searching every spectrum for lines with a signal-to-noise ratio");
  row_text(d, kPathRow + 1, "     of at least " + fmt::F(settings.min_snr, 4, 1) + " ...");
  c.last = find_lines(ps.store, ps.fft, ps.spec, settings, d);
  c.row = c.top = 0;
  c.path = catalogue_path(DIRNAM);
  c.write_error.clear();
  // Puts the text position below the running count before the write.
  d.WTXPOS(kCountRow + 1, 1);
  if (!write_file(c.path, catalogue_text(c.last, ps.store, DIRNAM), &c.write_error)) {
    // An empty error would make draw() show the path as if the write had worked, so a generic text
    // stands in.
    if (c.write_error.empty()) c.write_error = "write failed";
    show_write_failure(d, c.path, c.write_error);
  }
  catalogue_screen(ps, d);
}

void catalogue_screen(ProgramState& ps, Display& d) { CatalogueScreen(ps, d).run(); }

// Only each line's best sighting frequency is marked, and only within fleft..fright inclusive.
void draw_catalogue_ticks(Display& d, const LineCatalogue& cat, double fleft, double fright,
                          double y0, double y1) {
  d.WGRCOL(kCatalogueTickColour);
  for (const CatalogueLine& line : cat.lines) {
    const double f = line.best.freq;
    if (f < fleft || f > fright) continue;
    d.WMOVEW(f, y0);
    d.WLINEW(f, y1);
  }
  d.WGRCOL(15);
}

}  // namespace torve
