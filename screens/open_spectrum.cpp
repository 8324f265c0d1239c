/*
 * Opens a stored spectrum on the FFT screen. open_spectrum_at first places ps.fftview's window and
 * marker around a frequency and then calls open_spectrum. open_spectrum takes the spectrum's
 * spacings into the store, marks its entry visited and runs LOOKSP.
 */
#include "screens/open_spectrum.hpp"

#include <algorithm>

#include "screens/fft_screen.hpp"

namespace torve {
namespace {

constexpr double kPumpIF = 30000.0;      // kHz: the pump frequency on the IF axis
constexpr double kFirstWidth = 10000.0;  // kHz: the window of a first visit

}  // namespace

void open_spectrum(ProgramState& ps, Display& d, int position) {
  SpectrumStore& st = ps.store;
  const int k = st.INDX[position];
  st.YSTEP = st.YSTEPK[k];
  st.XSTEP = st.XSTEPK[k];
  st.ICOLK[position] = 11;
  LOOKSP(ps, d, position, k);
}

void open_spectrum_at(ProgramState& ps, Display& d, int position, double f_mhz) {
  const SpectrumStore& st = ps.store;
  FftView& v = ps.fftview;
  // FPUMP + 2 MHz gives 2000 + 30000 = 32000 kHz.
  const double x = (f_mhz - st.FPUMP[position]) * 1000.0 + kPumpIF;
  const double fnyq = 0.0005f / st.XSTEPK[st.INDX[position]];
  // XMARK 0 counts as no earlier visit.
  const double width = v.XMARK == 0 ? kFirstWidth : v.XRIGHT - v.XLEFT;
  v.XLEFT = x - width / 2;
  v.XRIGHT = x + width / 2;
  // x = 3000 with width 10000 gives -2000..8000, moved to 0..10000; the right edge is then cut at
  // the Nyquist frequency.
  if (v.XLEFT < 0) {
    v.XRIGHT -= v.XLEFT;
    v.XLEFT = 0;
  }
  if (v.XRIGHT > fnyq) {
    v.XLEFT = std::max(0.0, v.XLEFT - (v.XRIGHT - fnyq));
    v.XRIGHT = fnyq;
  }
  v.XMARK = std::clamp(x, v.XLEFT, v.XRIGHT);
  open_spectrum(ps, d, position);
}

}  // namespace torve
