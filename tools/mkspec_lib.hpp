// Writer of spectral files: a 512-byte header (256 text characters, 32 int16, 24 float64,
// little-endian) followed by int32 points. The points are a synthetic free-induction decay
// of Doppler-doubled lines mixed down to the 30 MHz intermediate frequency, plus a slow
// baseline and Gaussian noise. Header-only so that the mkspec tool, the tests and the
// benchmarks share one implementation. The description language is documented in
// tools/README.md and at the top of tools/mkspec.cpp.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <istream>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace torve::mkspec {

// One rotational line: rest frequency (MHz), amplitude of each Doppler component (sample
// units), Doppler splitting (kHz; the components lie at +-split/2), decay time (us).
struct Line {
  double rest_mhz = 0;
  double amp = 0;
  double split_khz = 0;
  double tau_us = 1;
};

struct Settings {
  int points = 4096;                     // points in the record: KP(4) and KP(5)
  int missing = 0;                       // points left out of the file although KP(5) counts them
  int trailing = 0;                      // bytes appended after the last point
  int spacing_ns = 10;                   // KP(1)
  int averages = 100;                    // KP(3) and KP(16)
  std::string signature = " @ SYS 5 @";  // characters 1-10
  std::string marker = "FTMW2.";         // characters 11-16: "FTMW2." means 1 nV per unit
  std::string title = "synthetic";       // characters 17-30
  std::string sample;                    // characters 57-76
  std::string date;         // characters 31-40; empty: the file's timestamp (dd.mm.yyyy, UTC)
  std::string time;         // characters 41-46; empty: the file's timestamp (hhmmss, UTC)
  double delay_us = 0;      // RP(2) and RP(4)
  double cavity_mhz = 1.0;  // cavity full width; 0: no weighting
  std::vector<Line> lines;
  double noise = 0;  // standard deviation of the Gaussian noise (sample units)
  uint64_t seed = 1;
  double base0 = 0, base1 = 0, base2 = 0;  // baseline c0 + c1 t + c2 t^2 (t in us)
  double drift_amp = 0, drift_tau_us = 1;  // baseline drift_amp exp(-t / tau)
  int64_t mtime = 1648123200;              // timestamp of the next file (2022-03-24 12:00:00 UTC)
  int64_t mtime_step = 60;                 // seconds added after each file written
};

// Deterministic Gaussian noise: splitmix64 uniforms through the Box-Muller transform.
class Noise {
 public:
  explicit Noise(uint64_t seed = 1) : state_(seed) {}
  double gauss() {
    if (have_spare_) {
      have_spare_ = false;
      return spare_;
    }
    double u1 = uniform(), u2 = uniform();
    while (u1 <= 0.0) u1 = uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double a = 2.0 * std::numbers::pi * u2;
    spare_ = r * std::sin(a);
    have_spare_ = true;
    return r * std::cos(a);
  }

 private:
  double uniform() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  uint64_t state_;
  double spare_ = 0;
  bool have_spare_ = false;
};

// The record of `s.points` points for pump frequency `pump` (MHz). A component at f MHz
// appears at the intermediate frequency 30 MHz + (f - pump); point i is taken at
// t = (i - 1) * spacing.
inline std::vector<int32_t> fid_points(const Settings& s, double pump, Noise& noise) {
  std::vector<int32_t> pts(s.points > 0 ? static_cast<size_t>(s.points) : 0);
  struct Comp {
    double amp, omega, rate;
  };
  std::vector<Comp> comps;
  for (const Line& l : s.lines) {
    for (int sign : {-1, 1}) {
      if (l.split_khz == 0 && sign > 0) break;
      const double f = l.rest_mhz + sign * l.split_khz / 2000.0;
      const double off = f - pump;
      double w = 1.0;
      if (s.cavity_mhz > 0) w = 1.0 / (1.0 + (2 * off / s.cavity_mhz) * (2 * off / s.cavity_mhz));
      const double if_hz = 30e6 + off * 1e6;
      comps.push_back({l.amp * w, 2 * std::numbers::pi * if_hz, 1.0 / (l.tau_us * 1e-6)});
    }
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    const double t = static_cast<double>(i) * s.spacing_ns * 1e-9;
    const double tus = t * 1e6;
    double v = s.base0 + s.base1 * tus + s.base2 * tus * tus;
    if (s.drift_amp != 0) v += s.drift_amp * std::exp(-tus / s.drift_tau_us);
    for (const Comp& c : comps) v += c.amp * std::exp(-t * c.rate) * std::cos(c.omega * t);
    if (s.noise > 0) v += s.noise * noise.gauss();
    v = std::round(v);
    if (v > 2147483647.0) v = 2147483647.0;
    if (v < -2147483648.0) v = -2147483648.0;
    pts[i] = static_cast<int32_t>(v);
  }
  return pts;
}

namespace detail {

inline void put_text(std::string& tb, int first_char, int width, std::string_view text) {
  for (int i = 0; i < width; ++i) {
    tb[static_cast<size_t>(first_char - 1 + i)] =
        i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ';
  }
}

template <class T>
void put_le(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the writer runs on little-endian hosts, as the reader
  out.append(b, sizeof(T));
}

}  // namespace detail

// The bytes of a spectral file holding `pts` (KP(5) = pts.size(); the last s.missing
// points left out; s.trailing bytes appended), stamped with `mtime` when date and time are
// not given.
inline std::string file_image(const Settings& s, double pump, const std::vector<int32_t>& pts,
                              int64_t mtime) {
  std::string tb(256, ' ');
  detail::put_text(tb, 1, 10, s.signature);
  detail::put_text(tb, 11, 6, s.marker);
  detail::put_text(tb, 17, 14, " " + s.title);
  std::string date = s.date, time = s.time;
  if (date.empty() || time.empty()) {
    const std::time_t tt = static_cast<std::time_t>(mtime);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    if (date.empty()) {
      std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1,
                    tm.tm_year + 1900);
      date = buf;
    }
    if (time.empty()) {
      std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
      time = buf;
    }
  }
  detail::put_text(tb, 31, 10, date);
  detail::put_text(tb, 41, 6, time);
  detail::put_text(tb, 57, 20, s.sample);

  int16_t kp[33] = {};
  const int n = static_cast<int>(pts.size());
  kp[1] = static_cast<int16_t>(s.spacing_ns);
  kp[3] = static_cast<int16_t>(s.averages);
  kp[4] = static_cast<int16_t>(n);
  kp[5] = static_cast<int16_t>(n);
  kp[8] = 1;
  kp[13] = 1;
  kp[14] = 0;
  kp[15] = 1;
  kp[16] = static_cast<int16_t>(s.averages);
  double rp[25] = {};
  rp[1] = pump;
  rp[2] = s.delay_us;
  rp[4] = s.delay_us;
  rp[7] = 293.0;
  rp[11] = 30.0;

  std::string out = tb;
  out.reserve(512 + 4 * pts.size() + static_cast<size_t>(s.trailing));
  for (int i = 1; i <= 32; ++i) detail::put_le(out, kp[i]);
  for (int i = 1; i <= 24; ++i) detail::put_le(out, rp[i]);
  const int written = n - s.missing > 0 ? n - s.missing : 0;
  for (int i = 0; i < written; ++i) detail::put_le(out, pts[static_cast<size_t>(i)]);
  for (int i = 0; i < s.trailing; ++i) out.push_back(static_cast<char>(0x5A));
  return out;
}

// Writes `bytes` to `path` and sets its modification time to `mtime` (seconds since 1970).
inline bool write_file(const std::string& path, const std::string& bytes, int64_t mtime,
                       std::string* err) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (err) *err = path + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    if (err) *err = path + ": write failed";
    return false;
  }
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(mtime);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0) {
    if (err) *err = path + ": cannot set the time: " + std::strerror(errno);
    return false;
  }
  return true;
}

// Runs a description, one directive per line, writing into `outdir`.
class Campaign {
 public:
  explicit Campaign(std::string outdir) : outdir_(std::move(outdir)) {}

  // Number of files written so far.
  int files() const { return files_; }
  const Settings& settings() const { return s_; }

  bool run(std::istream& in, std::string* err) {
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
      ++lineno;
      std::string why;
      if (!directive(line, &why)) {
        if (err) *err = "line " + std::to_string(lineno) + ": " + why;
        return false;
      }
    }
    return true;
  }

  // Writes one spectral file `name` for pump `pump` with the current settings.
  bool spectrum(const std::string& name, double pump, std::string* err) {
    const std::vector<int32_t> pts = fid_points(s_, pump, noise_);
    return emit(name, file_image(s_, pump, pts, s_.mtime), err);
  }

  bool directive(const std::string& raw, std::string* err) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t hash = line.find('#');
    std::string_view body = line;
    // A comment starts at a '#' preceded by a blank or at the start of the line; '#'
    // inside a word (a name template) is kept.
    for (size_t p = hash; p != std::string::npos; p = line.find('#', p + 1)) {
      if (p == 0 || line[p - 1] == ' ' || line[p - 1] == '\t') {
        if (!quoted_at(line, p)) {
          body = std::string_view(line).substr(0, p);
          break;
        }
      }
    }
    std::istringstream ss{std::string(body)};
    std::string key;
    if (!(ss >> key)) return true;
    auto fail = [&](const std::string& why) {
      if (err) *err = key + ": " + why;
      return false;
    };
    auto text = [&]() { return rest_text(ss); };

    if (key == "points") {
      long v;
      if (!(ss >> v) || v < 1 || v > 32767) return fail("expected a count 1..32767");
      s_.points = static_cast<int>(v);
    } else if (key == "missing") {
      if (!(ss >> s_.missing) || s_.missing < 0) return fail("expected a count >= 0");
    } else if (key == "trailing") {
      if (!(ss >> s_.trailing) || s_.trailing < 0) return fail("expected a count >= 0");
    } else if (key == "spacing") {
      // 0 and negative spacings make damaged files for tests.
      if (!(ss >> s_.spacing_ns) || s_.spacing_ns < -32768 || s_.spacing_ns > 32767)
        return fail("expected nanoseconds -32768..32767");
    } else if (key == "averages") {
      if (!(ss >> s_.averages) || s_.averages < 0 || s_.averages > 32767)
        return fail("expected a count 0..32767");
    } else if (key == "unit") {
      std::string u;
      ss >> u;
      if (u == "nV") {
        s_.marker = "FTMW2.";
      } else if (u == "uV") {
        s_.marker = "FTMW1.";
      } else {
        return fail("expected nV or uV");
      }
    } else if (key == "marker") {
      s_.marker = text();
    } else if (key == "signature") {
      s_.signature = text();
    } else if (key == "title") {
      s_.title = text();
    } else if (key == "sample") {
      s_.sample = text();
    } else if (key == "date") {
      s_.date = text();
    } else if (key == "time") {
      s_.time = text();
    } else if (key == "delay") {
      if (!(ss >> s_.delay_us)) return fail("expected microseconds");
    } else if (key == "cavity") {
      if (!(ss >> s_.cavity_mhz) || s_.cavity_mhz < 0) return fail("expected a width in MHz");
    } else if (key == "line") {
      Line l;
      if (!(ss >> l.rest_mhz >> l.amp >> l.split_khz >> l.tau_us) || l.tau_us <= 0)
        return fail("expected REST_MHZ AMP SPLIT_KHZ TAU_US (TAU_US > 0)");
      s_.lines.push_back(l);
    } else if (key == "nolines") {
      s_.lines.clear();
    } else if (key == "noise") {
      if (!(ss >> s_.noise >> s_.seed) || s_.noise < 0) return fail("expected SIGMA SEED");
      noise_ = Noise(s_.seed);
    } else if (key == "baseline") {
      if (!(ss >> s_.base0 >> s_.base1 >> s_.base2)) return fail("expected C0 C1 C2");
    } else if (key == "drift") {
      if (!(ss >> s_.drift_amp >> s_.drift_tau_us) || s_.drift_tau_us <= 0)
        return fail("expected AMP TAU_US (TAU_US > 0)");
    } else if (key == "mtime") {
      long long t;
      if (!(ss >> t)) return fail("expected seconds since 1970");
      s_.mtime = t;
      long long step;
      if (ss >> step) s_.mtime_step = step;
    } else if (key == "file") {
      std::string name;
      double pump;
      if (!(ss >> name >> pump)) return fail("expected NAME PUMP_MHZ");
      return spectrum(name, pump, err);
    } else if (key == "series") {
      std::string tmpl;
      double start, step;
      int count;
      if (!(ss >> tmpl >> start >> step >> count) || count < 0)
        return fail("expected TEMPLATE START_MHZ STEP_MHZ COUNT");
      for (int i = 1; i <= count; ++i) {
        if (!spectrum(expand(tmpl, i), start + (i - 1) * step, err)) return false;
      }
    } else if (key == "foreign") {
      std::string name;
      if (!(ss >> name)) return fail("expected NAME [TEXT]");
      return emit(name, text() + "\n", err);
    } else if (key == "reset") {
      s_ = Settings{};
      noise_ = Noise(s_.seed);
    } else {
      return fail("unknown directive");
    }
    return true;
  }

  // The name for file i of a series: the last run of '#' replaced by i with that many
  // digits (zero-padded); without '#', the number is appended.
  static std::string expand(const std::string& tmpl, int i) {
    const size_t last = tmpl.rfind('#');
    if (last == std::string::npos) return tmpl + std::to_string(i);
    size_t first = last;
    while (first > 0 && tmpl[first - 1] == '#') --first;
    std::string num = std::to_string(i);
    const size_t width = last - first + 1;
    if (num.size() < width) num.insert(0, width - num.size(), '0');
    return tmpl.substr(0, first) + num + tmpl.substr(last + 1);
  }

 private:
  static bool quoted_at(const std::string& line, size_t p) {
    size_t quotes = 0;
    for (size_t i = 0; i < p; ++i) quotes += line[i] == '"';
    return quotes % 2 == 1;
  }

  // The rest of the line as text: within double quotes exactly, else trimmed.
  static std::string rest_text(std::istringstream& ss) {
    std::string rest;
    std::getline(ss, rest);
    const size_t a = rest.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    rest = rest.substr(a);
    if (rest[0] == '"') {
      const size_t b = rest.rfind('"');
      return b > 0 ? rest.substr(1, b - 1) : rest.substr(1);
    }
    const size_t b = rest.find_last_not_of(" \t");
    return rest.substr(0, b + 1);
  }

  bool emit(const std::string& name, const std::string& bytes, std::string* err) {
    if (name.find('/') != std::string::npos) {
      if (err) *err = name + ": a file name without directory part is expected";
      return false;
    }
    if (!write_file(outdir_ + "/" + name, bytes, s_.mtime, err)) return false;
    s_.mtime += s_.mtime_step;
    ++files_;
    return true;
  }

  std::string outdir_;
  Settings s_;
  Noise noise_{1};
  int files_ = 0;
};

}  // namespace torve::mkspec
