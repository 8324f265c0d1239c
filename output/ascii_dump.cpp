/*
 * Writes the current interferogram or FFT spectrum as commented multi-column text to a file named
 * after the spectrum's FILNAM, then shows a confirmation screen that waits for ENTER.
 * dump_interferogram and dump_spectrum build the text from ProgramState (store, view limits, FFT
 * output) and hand it to write_dump. write_dump writes the file and shows either the confirmation
 * or a write-failure screen. The text builders only read state, so they can also be called on
 * their own.
 */
#include "output/ascii_dump.hpp"

#include <algorithm>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "display/text_window.hpp"
#include "output/write_failure.hpp"

namespace torve {
namespace {

const std::string kRule = "!" + std::string(50, '-');
// The column that does not apply to a point.
constexpr std::string_view kStar = "         *     ";

}  // namespace

// The extension is appended, not substituted: "x.spk" with ".int" gives "x.spk.int".
std::string dump_path(const std::string& dir, const SpectrumStore& st, int position,
                      std::string_view extension) {
  std::string name = st.FILNAM[static_cast<size_t>(position)];
  name.append(extension);
  return dir.empty() ? name : dir + "/" + name;
}

void show_dump_confirmation(Display& d, const std::string& file_name, std::string_view what) {
  const std::string ten(10, ' ');
  clear_text_window(d);
  d.write(" \n_____A S C I I  output" + std::string(58, '_') + "\n\n\n\n");
  d.write(ten + "Data has been written to file:  ");
  d.WTXCOL(12);
  // A name longer than its 16-character field is shown whole.
  d.write(fmt::A(file_name, std::max<int>(16, static_cast<int>(file_name.size()))));
  d.WTXCOL(0);
  d.write(" \n\n");
  d.write(ten + "This file contains the current " + std::string(what) + " as a simple multi-\n");
  d.write(ten + "column ASCII printout.\n\n");
  d.write(ten + "Any plotting program reads this file (gnuplot, numpy); lines\n");
  d.write(ten + "beginning with \"!\" are comments.\n\n\n\n\n");
  d.write(ten + "Press ENTER to continue  ");
  d.WCURSOR(1);
  wait_for_enter(d);
  d.WCURSOR(0);
  d.WCLEAR(0);
}

std::string interferogram_dump_text(const SpectrumStore& st, int position, int32_t IMIN,
                                    int32_t IMAX) {
  using fmt::F;
  // Clamping keeps the loop inside IWORK, which holds MAXPTS + 1 elements.
  const int32_t npts = std::clamp(st.NPTS, 0, MAXPTS);
  // The last NSKE points are cut off: NPTS 4096 with NSKE 5 leaves 4091 as the last point used.
  const int32_t last_used = npts - st.NSKE;
  // A point spacing of 50 ns gives XSTEP 5e-8 and tau 0.05, so point 3 is written at 0.15.
  const float tau = st.XSTEP * 1e6f;                        // microseconds per point
  const double u = static_cast<double>(st.YSTEP) * 1000.0;  // millivolts per data unit
  std::string t;
  t.reserve(static_cast<size_t>(npts + 20) * 40);
  t += "! Interferogram from file:  " + st.filnam12(position) + "\n";
  t += "!\n" + kRule + "\n!\n";
  t += "!     Pump frequency/MHz =" + F(st.FPUMP[static_cast<size_t>(position)], 15, 6) + "\n";
  t += "! Point spacing/microsec =" + F(st.XSTEP / 1e-6f, 15, 6) + "\n";
  t += "! Cutoff points/microsec =" + F(static_cast<float>(st.NSKB) * tau, 15, 6) + "," +
       F(static_cast<float>(last_used) * tau, 15, 6) + "\n";
  t += "!    Last point/microsec =" + F(static_cast<float>(npts) * tau, 15, 6) + "\n";
  t += "!" + fmt::X(7) + "Intensity limits = " + F(u * IMIN, 15, 6) + "," + F(u * IMAX, 15, 6) +
       "\n";
  t += "!\n";
  t += "!      used for FFT\n";
  t += "!           |         excluded\n";
  t += "!           |         |\n";
  t += "! Time/us   Voltage/mV\n";
  t += "!\n";
  const int32_t* IWORK = st.IWORK.data();
  for (int32_t k = 1; k <= npts; ++k) {
    const std::string time = F(static_cast<float>(k) * tau, 6, 2);
    const std::string v = F(static_cast<double>(IWORK[k]) * u, 15, 5);
    t += time;
    // The two cutoff points carry their value in both columns. With NSKB 10, point 9 goes in the
    // excluded column only, point 10 in both, and point 11 in the used column.
    if (k == st.NSKB || k == last_used) {
      t += v + v;
    } else if (k < st.NSKB || k > last_used) {
      t += std::string(kStar) + v;
    } else {
      t += v + std::string(kStar);
    }
    t += "\n";
  }
  t += kRule + "\n";
  return t;
}

// Prefers the limits already measured for the interferogram view; otherwise it measures the
// record's points inside the cutoffs.
PointRange interferogram_range(const ProgramState& ps) {
  if (ps.intview.measured) return {ps.intview.IMIN, ps.intview.IMAX};
  const SpectrumStore& st = ps.store;
  return range_of_points_in_use(st.IWORK.data(), std::clamp(st.NPTS, 0, MAXPTS), st.NSKB, st.NSKE);
}

float spectrum_dump_scale(const ProgramState& ps, bool scaled) {
  if (!scaled) return 1.0f;
  float m = 0;
  for (int i = 1; i <= ps.fft.NSP; ++i) m = std::max(m, ps.spec.SPEC[static_cast<size_t>(i)]);
  // A spectrum without any signal stays at zero rather than becoming NaN or infinite.
  if (m == 0) return 0.0f;
  const PointRange r = interferogram_range(ps);
  // The difference is widened to 64 bits so IMAX - IMIN cannot overflow before conversion.
  const float range = static_cast<float>(static_cast<int64_t>(r.IMAX) - r.IMIN);
  // The factor makes the spectrum maximum print as the intensity range in mV: YSTEP 1e-6, range
  // 2000 and maximum 4 give 0.5, so the peak prints as 2.
  return ps.store.YSTEP * 1000.0f * range / m;
}

std::string spectrum_dump_text(const ProgramState& ps, int position, float s) {
  static const char* const kHeading[] = {"!  Power", "!  Amplitude", "!  Amplitude modified"};
  static const char* const kWord[] = {"  Power", "Amplitude", "Amplitude modified"};
  const SpectrumStore& st = ps.store;
  const FftView& v = ps.fftview;
  // A DMODE outside 1..3 takes the nearest heading.
  const int mode = std::clamp(v.DMODE, 1, 3) - 1;
  const double FPUMP = st.FPUMP[static_cast<size_t>(position)];
  std::string t;
  t += std::string(kHeading[mode]) + " FFT of interferogram from:  " + st.filnam12(position) + "\n";
  t += "!\n" + kRule + "\n!\n";
  t += "! Pump frequency    =" + fmt::F(FPUMP, 15, 6) + "\n";
  t += "! Display maximum   =" + fmt::F(v.VMAX, 15, 6) + "\n";
  t += "!\n";
  t += "! Frequency   " + std::string(kWord[mode]) + "\n";
  t += "!\n";
  const FftState& fs = ps.fft;
  for (int i = 1; i <= fs.NSP; ++i) {
    const double x = (i - 1) * fs.DFFT;
    // Only points inside XLEFT..XRIGHT are written; the loop ends at the first point past XRIGHT.
    if (x < v.XLEFT) continue;
    if (x > v.XRIGHT) break;
    // With FPUMP 10000 and x 25000, the printed frequency is 25 + 10000 - 30 = 9995.
    t += fmt::F(x * 0.001 + FPUMP - 30, 11, 4) +
         fmt::E(s * ps.spec.SPEC[static_cast<size_t>(i)], 12, 4) + "\n";
  }
  t += kRule + "\n";
  return t;
}

namespace {

// Writes one dump and names it on the confirmation screen, or reports why it could not.
bool write_dump(Display& d, const ProgramState& ps, int position, std::string_view extension,
                const std::string& text, std::string_view what) {
  const std::string path = dump_path(ps.DIRNAM, ps.store, position, extension);
  std::string err;
  // On failure the window is left cleared and false goes back to the caller.
  if (!write_file(path, text, &err)) {
    clear_text_window(d);
    show_write_failure(d, path, err);
    d.WCLEAR(0);
    return false;
  }
  // The confirmation shows the file name without the directory.
  show_dump_confirmation(d, dump_path("", ps.store, position, extension), what);
  return true;
}

}  // namespace

bool dump_spectrum(Display& d, const ProgramState& ps, int position, bool scaled) {
  return write_dump(d, ps, position, ".fre",
                    spectrum_dump_text(ps, position, spectrum_dump_scale(ps, scaled)), "FFT");
}

bool dump_interferogram(Display& d, const ProgramState& ps, int position) {
  // The header's intensity limits come from intview as they stand, not from interferogram_range.
  return write_dump(d, ps, position, ".int",
                    interferogram_dump_text(ps.store, position, ps.intview.IMIN, ps.intview.IMAX),
                    "interferogram");
}

}  // namespace torve
