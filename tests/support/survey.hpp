// Generated line surveys for tests and benchmarks: overlapping scans through a cavity,
// random Doppler doublets whose splitting is proportional to their frequency, amplitudes
// from undetectable to strong, noise. The lines are drawn from a seed, so every run sees
// the same survey; the records are written with the mkspec writer, either straight into a
// spectrum store or as a description for a directory of files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/spectrum_store.hpp"
#include "tests/support/store_record.hpp"
#include "tools/mkspec_lib.hpp"

namespace torve::testing {

struct InjectedLine {
  double f = 0;      // MHz: the mean of the two components
  double amp = 0;    // FID amplitude of each component
  double split = 0;  // kHz: distance of the two components (0: a single line)
  double tau = 10;   // us: decay time
};

struct Survey {
  double first_pump = 20000;  // MHz
  double step = 0.5;          // MHz between pump frequencies
  int records = 200;
  int points = 4096;
  double noise = 20;    // standard deviation of the FID points
  double cavity = 1.0;  // MHz: full width of the cavity response
  double band = 1.5;    // MHz: the full band a record is searched over
  std::vector<InjectedLine> lines;

  double pump(int p) const { return first_pump + (p - 1) * step; }

  // The cavity weight of a component `off` MHz from the pump, as mkspec applies it.
  double weight(double off) const { return 1.0 / (1.0 + (2 * off / cavity) * (2 * off / cavity)); }

  // The records whose band holds both components of the line.
  std::vector<int> seen_by(const InjectedLine& l) const {
    std::vector<int> out;
    for (int p = 1; p <= records; ++p) {
      const double lo = l.f - l.split / 2000.0 - pump(p), hi = l.f + l.split / 2000.0 - pump(p);
      if (std::fabs(lo) <= band / 2 && std::fabs(hi) <= band / 2) out.push_back(p);
    }
    return out;
  }

  // The amplitude of the weaker component in record p, after the cavity.
  double weaker_amplitude(const InjectedLine& l, int p) const {
    return l.amp * std::min(weight(l.f - l.split / 2000.0 - pump(p)),
                            weight(l.f + l.split / 2000.0 - pump(p)));
  }

  // The amplitude signal-to-noise ratio of a line in the FID: the weaker component's
  // amplitude in the record that sees it best over the noise of the points.
  double fid_snr(const InjectedLine& l) const {
    double best = 0;
    for (int p : seen_by(l)) best = std::max(best, weaker_amplitude(l, p) / noise);
    return best;
  }

  mkspec::Settings settings() const {
    mkspec::Settings s;
    s.points = points;
    s.noise = noise;
    s.cavity_mhz = cavity;
    for (const InjectedLine& l : lines) s.lines.push_back({l.f, l.amp, l.split, l.tau});
    return s;
  }

  // The points of record p, its noise seeded with seed + p. Lines farther than `reach` MHz
  // from the pump are left out (with a cavity of 1 MHz it passes less than 1/250 of them).
  std::vector<int32_t> record(int p, uint64_t seed, double reach = 8.0) const {
    mkspec::Settings s = settings();
    std::erase_if(s.lines,
                  [&](const mkspec::Line& l) { return std::fabs(l.rest_mhz - pump(p)) > reach; });
    mkspec::Noise noise_of_record(seed + static_cast<uint64_t>(p));
    return mkspec::fid_points(s, pump(p), noise_of_record);
  }

  // The name of the file of record p.
  static std::string file_name(int p) { return "s" + std::to_string(p) + ".spk"; }

  // The records as spectral files in `dir`; false (and why) when one cannot be written.
  bool write_files(const std::string& dir, uint64_t seed, std::string* err) const {
    const mkspec::Settings s = settings();
    for (int p = 1; p <= records; ++p) {
      const int64_t mtime = s.mtime + (p - 1) * s.mtime_step;
      if (!mkspec::write_file(dir + "/" + file_name(p),
                              mkspec::file_image(s, pump(p), record(p, seed), mtime), mtime, err))
        return false;
    }
    return true;
  }

  // The records straight into a store, as reading them leaves it (cutoffs 0 and 5).
  void fill(SpectrumStore& st, uint64_t seed) const {
    for (int p = 1; p <= records; ++p) {
      put_record(st, p, pump(p), record(p, seed));
      st.FILNAM[p] = file_name(p);
    }
    st.NSPEC = records;
  }

  // A mkspec description of the same survey (one noise stream over all files).
  std::string description(uint64_t seed) const {
    std::ostringstream d;
    d.precision(10);
    d << "points " << points << "\nnoise " << noise << " " << seed << "\ncavity " << cavity << "\n";
    for (const InjectedLine& l : lines)
      d << "line " << l.f << " " << l.amp << " " << l.split << " " << l.tau << "\n";
    d << "series s###.spk " << first_pump << " " << step << " " << records << "\n";
    return d.str();
  }
};

// `count` doublets at random frequencies inside the scanned range, at least `apart` MHz
// from each other, splitting ratio * frequency, FID signal-to-noise ratios spread evenly
// on a logarithmic scale from snr_lo to snr_hi, decay times drawn from `taus`.
inline void add_random_doublets(Survey& s, uint64_t seed, int count, double ratio, double snr_lo,
                                double snr_hi, const std::vector<double>& taus,
                                double apart = 0.4) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double lo = s.pump(1) + 1.0, hi = s.pump(s.records) - 1.0;
  int added = 0;
  while (added < count) {
    const double f = lo + (hi - lo) * u(rng);
    const double snr = std::exp(std::log(snr_lo) + u(rng) * (std::log(snr_hi) - std::log(snr_lo)));
    const double tau =
        taus[static_cast<size_t>(u(rng) * static_cast<double>(taus.size())) % taus.size()];
    const bool free = std::none_of(s.lines.begin(), s.lines.end(), [&](const InjectedLine& l) {
      return std::fabs(l.f - f) < apart;
    });
    if (!free) continue;
    s.lines.push_back({f, snr * s.noise, ratio * f * 1000.0, tau});
    ++added;
  }
  std::sort(s.lines.begin(), s.lines.end(),
            [](const InjectedLine& a, const InjectedLine& b) { return a.f < b.f; });
}

}  // namespace torve::testing
