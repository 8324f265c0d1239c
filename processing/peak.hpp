// Line frequency measurement on the display spectrum: PF finds the local maximum nearest
// a start frequency, cuts the line at 20 heights below its top, fits a straight line to
// the midpoints of the two flanks (the bisector) and extrapolates it to the top. The FFT
// screen keeps the last two measured peaks for the mean and splitting of a Doppler
// doublet. Everything here is computation; the screen prints and draws the results.
//
// Use from the FFT screen:
//   key O       PeakResult r = measure_peak(ps, ds, fs, XMARK, FPUMP);
//               rows: peak_row1(r, FPUMP); unless r.edge, fwhh_row2(r) and the drawing
//               peak_construction(r, dx, dy, YTOP).
//   key 9 / (   float x = set_line_from_marker(ps, XMARK, FPUMP); marker_row1(x, FPUMP),
//               pump_field(FPUMP).
//   key = / -   PeakMean m = mean_of_last_two(ps, weighted); mean_row1(m).
//   key 0 / )   each typed answer through read_qcut_answer(line, &ps.QCUT).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/display_spectrum.hpp"
#include "processing/fft_state.hpp"

namespace torve {

constexpr int kNCut = 20;  // cut heights per measurement

// One slot of the peak history.
struct PeakSlot {
  double pos = 0;         // position on the IF axis, kHz
  double fabs = 0;        // FPUMP + pos/1000: absolute frequency plus 30, MHz
  float height = 0;       // peak height in display units
  bool unusable = false;  // edge exit or flat peak: error is the whole spectrum width
};

// The measurement state kept for the life of the program (over visits and spectra).
struct PeakState {
  float QCUT = 0.5f;  // the lowest cut is at (1 - QCUT) times the peak height
  // Working arrays, 1-based (r = 1..20): cut heights, left and right crossings (kHz),
  // bisector points. A crossing a flank never reaches keeps its earlier value.
  std::array<float, kNCut + 1> LEV{}, XLO{}, XHI{}, XMID{};
  PeakSlot prev, last;
  int lines = 0;  // lines measured into the history (O or 9), counted up to 2
};

// Result of one PF run.
struct PeakResult {
  // The search reached point 1 or NSP - 1: HPK is SPEC there, FLINE its frequency and
  // FERR the whole spectrum width (NSP - 1) * DFFT. F40, FHLO, FHHI and the construction
  // are not measured (0) and must not be shown.
  bool edge = false;
  // All cut heights equal (a peak of height 0 or less): nothing to fit. FLINE is the mean
  // bisector position and FERR the whole spectrum width, marking the result unusable.
  bool flat = false;
  int crossings_missing = 0;  // crossings not found on a flank (kept from before)
  int ipk = 0;                // index of the top, or of the point where the search stopped
  float HPK = 0;              // peak height
  float FLINE = 0;            // line frequency, kHz: the bisector extrapolated to the top
  float FERR = 0;             // standard error of FLINE, kHz
  float F40 = 0;              // bisector at 40 % of the peak height, kHz
  float FHLO = 0;             // left half-height position, kHz
  float FHHI = 0;             // right half-height position, kHz
  double slope = 0;           // fitted bisector slope b, kHz per display unit
  // Copies of the working arrays after this run, for the drawing (1-based).
  std::array<float, kNCut + 1> LEV{}, XLO{}, XHI{}, XMID{};
};

// PF: measures the line nearest F0 (kHz) in SPEC[1..NSP] with spacing DFFT kHz, using the
// working arrays of ps. A fitted slope of exactly 0 (bisector points all at one position,
// as on a symmetric line) gives that position and an error of 0.
PeakResult PF(PeakState& ps, const std::vector<float>& SPEC, int NSP, double DFFT, double F0,
              float QCUT);

// Key O: shifts the history (previous <- last), runs PF at the marker with ps.QCUT and
// stores the result as the last peak (an edge exit is stored flagged as such).
PeakResult measure_peak(PeakState& ps, const DisplaySpectrum& ds, const FftState& fs, double XMARK,
                        double FPUMP);

// Key 9: the marker taken as a line frequency. Shifts the positions only (heights stay as
// they are); the last position becomes XMARK held in single precision, which is returned.
float set_line_from_marker(PeakState& ps, double XMARK, double FPUMP);

// Mean of the last two peaks: plain, or weighted by sqrt(height).
struct PeakMean {
  float xbar = 0;    // mean position, kHz (single precision)
  double fbar = 0;   // mean absolute frequency plus 30, MHz
  double split = 0;  // |x_prev - x_last| / 1000, MHz (unweighted in both cases)
  bool weighted = false;
  // Weighted mean asked for with both heights 0 (as before any measurement, or two peaks
  // of height 0): the plain mean.
  bool weights_zero = false;
  bool uses_unusable = false;  // one of the two slots holds an edge-exit or flat result
};
PeakMean mean_of_last_two(const PeakState& ps, bool weighted);
// Whether the history holds two measured lines, so that a mean means something.
inline bool has_two_lines(const PeakState& ps) { return ps.lines >= 2; }

// Reads an answer of the height-cutoff dialog: a field of 7, the number at face value
// ("0.3"; a typed 1 is 1.0). Accepts values strictly between 0 and 1 that show as a
// number other than 0.00 in the dialog's F6.2 field; an empty answer keeps the cutoff;
// anything else, an answer longer than the field included, asks again. q changes only
// when accepted.
inline constexpr std::pair<int, int> kQcutShown = {6, 2};  // the field showing QCUT
enum class CutoffAnswer { kAccepted, kKeep, kAskAgain };
CutoffAnswer read_qcut_answer(std::string_view line, float* q);

// The construction drawn after a measurement, in window coordinates (kHz, display units).
// dx, dy: the half-axes of the ellipses; YTOP: the top of the plot.
struct PeakSegment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct PeakConstruction {
  bool drawn = false;  // false after an edge exit: nothing to draw
  // Colour 9: ellipses around the bisector points that fit below YTOP.
  int n_ellipses = 0;
  std::array<double, kNCut> ex{}, ey{};  // centres
  double hx = 0, hy = 0;                 // half-axes
  bool has_fit = false;                  // colour 12: the fitted bisector
  PeakSegment fit;
  bool has_top = false;  // colour 14: vertical line from the top to 0 and the top bar
  PeakSegment vertical, top_bar;
  PeakSegment zero_bar;   // colour 14: always (after a real measurement)
  bool has_half = false;  // colour 14: the half-height line
  PeakSegment half;
};
PeakConstruction peak_construction(const PeakResult& r, double dx, double dy, double YTOP);

// The frequencies of a line at IF position `pos` (kHz) as the result rows show them: the
// offset from the pump (single precision) and the absolute frequency in MHz.
struct LineFrequencies {
  float off = 0;  // pos / 1000 - 30, MHz
  double f = 0;   // FPUMP + pos / 1000 - 30, MHz
};
LineFrequencies line_frequencies(float pos, double FPUMP);

// Screen rows of the measurement results.
// Key O, row 1: FLINE, "peak", offset from the pump, frequency, error in Hz, height.
std::string peak_row1(const PeakResult& r, double FPUMP);
// Key O, row 2: the full width at half height.
std::string fwhh_row2(const PeakResult& r);
// Key 9, row 1: the marker line without error and height.
std::string marker_row1(float pos, double FPUMP);
// Key 9, row 1 at column c0+51 (15 characters): the pump frequency.
std::string pump_field(double FPUMP);
// Keys = and -, row 1: mean position, offset, frequency and splitting.
std::string mean_row1(const PeakMean& m);
// Key -, row 2 at column c0+1.
inline constexpr std::string_view kWeightedNote = "      intensity weighted";

}  // namespace torve
