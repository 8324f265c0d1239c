// TORVE: command line, choice of the window backend, start of the program driver.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/driver.hpp"
#include "app/find_lines.hpp"
#include "core/config.hpp"
#include "core/version.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "state/program_state.hpp"

namespace {

constexpr const char* kUsage =
    "usage: torve [--config FILE] [--headless [--keys TEXT | --keys-file FILE] [--snap-dir DIR]]\n"
    "             [--lines FILE] [--key-log FILE] [--min-snr X] [--doppler-ratio R]\n"
    "             [--version] [--help]\n"
    "       torve --find-lines [--min-snr X] [--doppler-ratio R]\n"
    "\n"
    "  --config FILE     configuration file to read instead of the default path\n"
    "  --headless        no window: the same picture in memory, keys from a script\n"
    "  --keys TEXT       the key script (headless)\n"
    "  --keys-file FILE  the key script from a file (headless; line ends are ignored)\n"
    "  --snap-dir DIR    where <snap NAME> writes NAME.png and NAME.txt (default: .)\n"
    "  --lines FILE      the line list of measured lines (default: torve_lines.txt in\n"
    "                    the spectra directory)\n"
    "  --key-log FILE    append every key code read by the screens to FILE\n"
    "  --find-lines      no window: catalogue the lines of the current directory into\n"
    "                    torve_catalogue.txt and print it\n"
    "  --min-snr X       signal-to-noise ratio a catalogued line reaches (default 6)\n"
    "  --doppler-ratio R Doppler splitting / frequency of the catalogue's doublets\n"
    "                    (default: learned from the spectra; 0: no doublets)\n";

struct Options {
  std::string config;
  bool headless = false;
  bool have_script = false;
  std::string script;
  std::string snap_dir = ".";
  std::string key_log;
  std::string lines;  // the line list instead of the spectra directory's
  bool find_lines = false;
  double min_snr = torve::kDefaultMinSnr;
  double doppler_ratio = torve::kLearnDopplerRatio;
};

// A number given on the command line: the whole text read, finite.
bool read_number(const std::string& text, double* v) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(x)) return false;
  *v = x;
  return true;
}

// The whole of a text file; false with the reason when it cannot be read (a directory
// included).
bool read_text_file(const std::string& path, std::string* text, std::string* why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *why = "it is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = std::strerror(errno);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    *why = "read error";
    return false;
  }
  *text = ss.str();
  return true;
}

int usage_error(const std::string& msg) {
  std::cerr << "torve: " << msg << "\n(torve --help lists the options)\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  opt.config = torve::default_config_path();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--version") {
      std::cout << "torve version " << torve::kVersion << "\n";
      return 0;
    } else if (a == "--headless") {
      opt.headless = true;
    } else if (a == "--config") {
      if (!value(&opt.config)) return usage_error("--config needs a file name");
      std::error_code ec;
      if (std::filesystem::is_directory(opt.config, ec)) {
        return usage_error("--config " + opt.config + " is a directory, not a configuration file");
      }
    } else if (a == "--keys") {
      if (opt.have_script) return usage_error("give the key script once (--keys or --keys-file)");
      if (!value(&opt.script)) return usage_error("--keys needs a key script");
      opt.have_script = true;
    } else if (a == "--keys-file") {
      if (opt.have_script) return usage_error("give the key script once (--keys or --keys-file)");
      std::string path, why;
      if (!value(&path)) return usage_error("--keys-file needs a file name");
      if (!read_text_file(path, &opt.script, &why)) {
        return usage_error("cannot read the key script " + path + ": " + why);
      }
      std::erase_if(opt.script, [](char c) { return c == '\n' || c == '\r'; });
      opt.have_script = true;
    } else if (a == "--snap-dir") {
      if (!value(&opt.snap_dir)) return usage_error("--snap-dir needs a directory");
      std::error_code ec;
      if (!std::filesystem::is_directory(opt.snap_dir, ec)) {
        return usage_error("--snap-dir " + opt.snap_dir + " is not a directory" +
                           (ec ? ": " + ec.message() : std::string()));
      }
    } else if (a == "--lines") {
      if (!value(&opt.lines)) return usage_error("--lines needs a file name");
      std::error_code ec;
      if (std::filesystem::is_directory(opt.lines, ec)) {
        return usage_error("--lines " + opt.lines + " is a directory, not a file");
      }
      // Absolute, so that choosing another spectra directory does not move the list.
      opt.lines = std::filesystem::absolute(opt.lines, ec).string();
    } else if (a == "--key-log") {
      if (!value(&opt.key_log)) return usage_error("--key-log needs a file name");
    } else if (a == "--find-lines") {
      opt.find_lines = true;
    } else if (a == "--min-snr") {
      std::string v;
      if (!value(&v) || !read_number(v, &opt.min_snr) || !(opt.min_snr > 0))
        return usage_error("--min-snr needs a signal-to-noise ratio above 0");
    } else if (a == "--doppler-ratio") {
      std::string v;
      // A splitting of a hundredth of the frequency would need a beam at 1500 km/s.
      if (!value(&v) || !read_number(v, &opt.doppler_ratio) || opt.doppler_ratio < 0 ||
          opt.doppler_ratio >= 0.01)
        return usage_error("--doppler-ratio needs a ratio of at least 0 and below 0.01");
    } else {
      return usage_error("unknown option " + a);
    }
  }
  if (opt.have_script && !opt.headless) return usage_error("a key script needs --headless");
  if (opt.find_lines && opt.headless) {
    return usage_error("--find-lines runs without a window: no --headless");
  }

  // The program state is large (the whole spectrum store): keep it off the stack.
  auto state = std::make_unique<torve::ProgramState>();
  state->catalogue.min_snr = opt.min_snr;
  state->catalogue.doppler_ratio = opt.doppler_ratio;
  if (opt.find_lines) return torve::find_lines_batch(*state, std::cout, std::cerr);

  torve::ConfigResult cfg = torve::read_config(opt.config);
  const bool cfg_ok =
      cfg.status == torve::ConfigStatus::kRead || cfg.status == torve::ConfigStatus::kMissing;
  torve::WindowConfig wc = cfg_ok ? cfg.window : torve::WindowConfig{};

  std::string err;
  std::unique_ptr<torve::Backend> backend =
      opt.headless ? torve::make_headless_backend(opt.script, opt.snap_dir, &err)
                   : torve::make_sdl_backend(wc.width, wc.height, &err);
  if (!backend) {
    std::cerr << "torve: " << err << "\n";
    return 1;
  }

  state->IFOUND = cfg.IFOUND;
  state->config_path = cfg.path;
  state->line_list_path = opt.lines;
  try {
    torve::Display display(*backend, wc);
    if (!opt.key_log.empty() && !display.set_key_log(opt.key_log)) {
      std::cerr << "torve: cannot write the key log " << opt.key_log << "\n";
      return 1;
    }
    if (!cfg_ok) {
      torve::report_config_error(display, cfg);
      return 1;
    }
    torve::run_driver(display, *state);
  } catch (const torve::ProgramEnd& end) {
    return end.status;
  }
  return 0;
}
