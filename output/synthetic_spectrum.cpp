#include "output/synthetic_spectrum.hpp"

#include <algorithm>
#include <cmath>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "display/text_window.hpp"
#include "output/text_columns.hpp"
#include "output/write_failure.hpp"

namespace torve {

namespace {

// Lines are collected in blocks of about this size before they go to the file.
constexpr size_t kBlock = 1 << 20;
// The most decimals a fine spacing is written with (typed reals carry no more).
constexpr int kMostDecimals = 10;

// Fw.d, or the narrowest wider field that shows v: more digits before the point where
// Fw.d would be asterisks, and for a value that Fw.d would show as zero as many more
// decimals (up to kMostDecimals) as it takes to write it exactly, or as closely as that
// allows.
std::string F_shown(double v, int w, int d) {
  if (v != 0 && std::fabs(v) < 0.5 * std::pow(10.0, -d)) {
    const int extra_from = d;
    while (d < kMostDecimals) {
      ++d;
      const double scaled = v * std::pow(10.0, d);
      if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::fabs(scaled)) break;
    }
    w += d - extra_from;
  }
  std::string s = fmt::F(v, w, d);
  if (s.find('*') == std::string::npos) return s;
  s = fmt::F(v, 40, d);
  return s.substr(s.find_first_not_of(' '));
}

// Iw, or a wider field where the value does not fit.
std::string I_shown(long long v, int w) {
  const std::string s = fmt::I(v, w);
  return s.find('*') == std::string::npos ? s : std::to_string(v);
}

}  // namespace

std::string synthesis_header(const SynthesisState& sy, const SynthesisOutcome& done,
                             int32_t SMODE) {
  using fmt::I;
  return "SPECTRUM SYNTHESIS:  df=" + F_shown(sy.SDF, 5, 3) + " BW=" + F_shown(sy.SBW, 5, 2) +
         " use[" + I(done.NSKB, 4) + "," + I(done.last_used, 4) +
         "] decay=" + I_shown(done.decay, 5) + " n=" + I(done.n, 1) + "," + smode_label(SMODE);
}

std::string synthetic_spectrum_path(const std::string& DIRNAM) {
  return file_in_directory(DIRNAM, kSyntheticSpectrumName);
}

bool write_synthetic_spectrum(const std::string& path, const std::string& header,
                              const SynthesisState& sy, std::string* err) {
  FileWriter w(path);
  if (!w.open(err)) return false;
  w.write(header + "\n");
  // Lines of 23 characters, F10.4 and 1PE12.4, gathered into blocks.
  constexpr size_t kLine = 23;
  std::string block(kBlock / kLine * kLine, ' ');
  size_t used = 0;
  const int64_t nsyn = std::min<int64_t>(sy.NSYN, MAXSYN);
  double f = sy.SF0 - sy.SDF;
  for (int64_t k = 1; k <= nsyn; ++k) {
    f = f + sy.SDF;
    char* line = block.data() + used;
    fmt::put_F(line, f, 10, 4);
    fmt::put_E(line + 10, sy.SYN[static_cast<size_t>(k)], 12, 4);
    line[22] = '\n';
    used += kLine;
    if (used == block.size()) {
      w.write(block);
      used = 0;
    }
  }
  w.write(std::string_view(block.data(), used));
  return w.commit(err);
}

bool write_synthesis_file(const ProgramState& ps, const SynthesisOutcome& done,
                          const std::string& path, std::string* err) {
  const std::string header = synthesis_header(ps.synth, done, ps.SMODE);
  return write_synthetic_spectrum(path, header, ps.synth, err);
}

bool synthetic_spectrum_output(ProgramState& ps, Display& d, const std::string& DIRNAM,
                               const SynthesisOutcome& done) {
  const std::string path = synthetic_spectrum_path(DIRNAM);
  std::string err;
  if (!write_synthesis_file(ps, done, path, &err)) {
    show_write_failure(d, path, err);
    return false;
  }
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.write(" \n\n     Output has been written to:\n     ");
  d.WTXCOL(12);
  d.write(path + "\n\n");
  d.WTXCOL(0);
  d.write("     which any plotting program reads (gnuplot, numpy).\n");
  if (done.left_out > 0) {
    // Manual cutoffs that start beyond the end of a record leave nothing of it to use.
    d.WTXCOL(12);
    d.write("\n     " + std::to_string(done.left_out) + " of " +
            std::to_string(done.left_out + done.used) +
            " spectra left out: their records end before point " + std::to_string(ps.synth.ICUT1) +
            ".\n");
    d.WTXCOL(0);
  }
  d.write("\n     Press V to see it on the Broadband screen\n     Press ENTER to continue  ");
  for (;;) {
    const int k = d.INKEY();
    if (k == 13) return false;
    if (k == 'V' || k == 'v') return true;
  }
}

}  // namespace torve
