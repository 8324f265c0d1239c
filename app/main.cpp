// TORVE: command line, choice of the window backend, start of the program driver.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/driver.hpp"
#include "app/find_lines.hpp"
#include "core/config.hpp"
#include "core/file_writer.hpp"
#include "core/regular_file.hpp"
#include "core/version.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "state/program_state.hpp"

namespace {

namespace fs = std::filesystem;

// More threads than this would only wait for one another on any machine this runs on.
constexpr int kMostThreads = 256;

struct Options {
  std::string config;
  bool config_given = false;  // --config: a file of the user's choice, not the usual place
  bool headless = false;
  bool have_script = false;
  std::string script;
  std::string snap_dir = ".";
  std::string key_log;
  std::string lines;  // the line list instead of the spectra directory's
  bool help = false;
  bool version = false;
  bool init_config = false;
  bool find_lines = false;
  double min_snr = torve::kDefaultMinSnr;
  double doppler_ratio = torve::kLearnDopplerRatio;
  int max_spectra = torve::MAXSPC;
  int threads = 0;  // 0: every core
};

// A key script larger than this is refused rather than read into memory.
constexpr size_t kMaxKeyScript = 16 * 1024 * 1024;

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

// The whole of a key script file; false with the reason when it cannot be read (it is not
// a regular file, or is larger than any script).
bool read_text_file(const std::string& path, std::string* text, std::string* why) {
  bool more = false;
  if (!torve::read_regular_file(path, kMaxKeyScript, text, &more, why)) return false;
  if (more) {
    *why = "it is larger than " + std::to_string(kMaxKeyScript / (1024 * 1024)) + " MiB";
    return false;
  }
  return true;
}

bool set_key_script(Options& o, const std::string& script, std::string* msg) {
  if (o.have_script) {
    *msg = "give the key script once (--keys or --keys-file)";
    return false;
  }
  o.script = script;
  o.have_script = true;
  return true;
}

// A whole number from lo to hi, written in full; false otherwise.
bool read_count(const std::string& v, int lo, int hi, int* out) {
  int n = 0;
  const char* end = v.data() + v.size();
  const auto r = std::from_chars(v.data(), end, n);
  if (v.empty() || r.ec != std::errc() || r.ptr != end || n < lo || n > hi) return false;
  *out = n;
  return true;
}

// A switch: sets its flag.
template <bool Options::*flag>
bool set_flag(Options& o, const std::string&, std::string*) {
  o.*flag = true;
  return true;
}

// One entry per option: --help prints them in this order, one line each, and the
// command line is read with them. An option with a value names it (FILE, DIR, TEXT)
// and says what is missing when the value is not there.
struct OptionSpec {
  const char* name;
  const char* value;  // nullptr: the option takes no value
  const char* needs;  // the message's words for a missing value
  const char* help;
  // Takes the option (value: its value, or empty); false with a message when it cannot.
  bool (*apply)(Options& o, const std::string& value, std::string* msg);
};

const OptionSpec kOptions[] = {
    {"--config", "FILE", "a file name", "configuration file to read instead of the default path",
     [](Options& o, const std::string& v, std::string* msg) {
       std::error_code ec;
       if (fs::is_directory(v, ec)) {
         *msg = "--config " + v + " is a directory, not a configuration file";
         return false;
       }
       o.config = v;
       o.config_given = true;
       return true;
     }},
    {"--headless", nullptr, nullptr, "no window: the same picture in memory, keys from a script",
     set_flag<&Options::headless>},
    {"--keys", "TEXT", "a key script", "the key script (headless)",
     [](Options& o, const std::string& v, std::string* msg) { return set_key_script(o, v, msg); }},
    {"--keys-file", "FILE", "a file name",
     "the key script from a file (headless; line ends are ignored)",
     [](Options& o, const std::string& v, std::string* msg) {
       std::string script, why;
       if (!read_text_file(v, &script, &why)) {
         *msg = "cannot read the key script " + v + ": " + why;
         return false;
       }
       std::erase_if(script, [](char c) { return c == '\n' || c == '\r'; });
       return set_key_script(o, script, msg);
     }},
    {"--snap-dir", "DIR", "a directory",
     "where <snap NAME> writes NAME.png and NAME.txt (default: .)",
     [](Options& o, const std::string& v, std::string* msg) {
       std::error_code ec;
       if (!fs::is_directory(v, ec)) {
         *msg =
             "--snap-dir " + v + " is not a directory" + (ec ? ": " + ec.message() : std::string());
         return false;
       }
       o.snap_dir = v;
       return true;
     }},
    {"--lines", "FILE", "a file name", "the line list (default: torve_lines.txt with the spectra)",
     [](Options& o, const std::string& v, std::string* msg) {
       std::error_code ec;
       if (fs::is_directory(v, ec)) {
         *msg = "--lines " + v + " is a directory, not a file";
         return false;
       }
       // Absolute, so that choosing another spectra directory does not move the list.
       o.lines = fs::absolute(v, ec).string();
       return true;
     }},
    {"--key-log", "FILE", "a file name", "append every key code read by the screens to FILE",
     [](Options& o, const std::string& v, std::string*) {
       o.key_log = v;
       return true;
     }},
    {"--find-lines", nullptr, nullptr,
     "no window: write the line catalogue of the current directory",
     set_flag<&Options::find_lines>},
    {"--min-snr", "X", "a signal-to-noise ratio above 0",
     "signal-to-noise ratio a catalogued line reaches (default 6)",
     [](Options& o, const std::string& v, std::string* msg) {
       if (!read_number(v, &o.min_snr) || !(o.min_snr > 0)) {
         *msg = "--min-snr needs a signal-to-noise ratio above 0";
         return false;
       }
       return true;
     }},
    {"--doppler-ratio", "R", "a ratio of at least 0 and below 0.01",
     "Doppler splitting / frequency (default: learned; 0: none)",
     [](Options& o, const std::string& v, std::string* msg) {
       // A splitting of a hundredth of the frequency would need a beam at 1500 km/s.
       if (!read_number(v, &o.doppler_ratio) || o.doppler_ratio < 0 || o.doppler_ratio >= 0.01) {
         *msg = "--doppler-ratio needs a ratio of at least 0 and below 0.01";
         return false;
       }
       return true;
     }},
    {"--max-spectra", "N", "a number of spectra",
     "read at most N spectral files (1 to 100000, default 1000)",
     [](Options& o, const std::string& v, std::string* msg) {
       if (read_count(v, 1, torve::kMostSpectra, &o.max_spectra)) return true;
       *msg = "--max-spectra " + v + ": give a whole number from 1 to " +
              std::to_string(torve::kMostSpectra);
       return false;
     }},
    {"--threads", "N", "a number of threads",
     "read and transform on N threads (default: one a core)",
     [](Options& o, const std::string& v, std::string* msg) {
       if (read_count(v, 1, kMostThreads, &o.threads)) return true;
       *msg = "--threads " + v + ": give a whole number from 1 to " + std::to_string(kMostThreads);
       return false;
     }},
    {"--init-config", nullptr, nullptr, "write a configuration file to start from, then end",
     set_flag<&Options::init_config>},
    {"--version", nullptr, nullptr, "the version of TORVE and of the libraries it runs with",
     set_flag<&Options::version>},
    {"--help", nullptr, nullptr, "this list of options", set_flag<&Options::help>},
};

const OptionSpec* find_option(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

void print_usage() {
  std::cout << "usage: torve [OPTION]...\n"
               "Without options the window opens in the current directory. Options:\n";
  for (const OptionSpec& spec : kOptions) {
    std::string head = std::string("  ") + spec.name;
    if (spec.value != nullptr) head += std::string(" ") + spec.value;
    head.resize(std::max<size_t>(head.size() + 1, 20), ' ');
    std::cout << head << spec.help << "\n";
  }
  std::cout << "The configuration file is " << torve::default_config_path() << "; see torve(1).\n";
}

void print_version() {
  std::cout << "torve version " << torve::kVersion << "\n";
  for (const torve::LibraryVersion& lib : torve::library_versions()) {
    std::cout << lib.name << " " << lib.version << "\n";
  }
}

// Creates the missing directories of dir with access for the user alone, as the
// configuration directories of the desktop are made.
bool make_private_directories(const fs::path& dir, std::string* err) {
  std::error_code ec;
  if (dir.empty() || fs::is_directory(dir, ec)) return true;
  if (!make_private_directories(dir.parent_path(), err)) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *err = "cannot make the directory " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// --init-config: writes the configuration template at the path the program reads, never
// over an existing file.
int write_initial_config(const Options& opt) {
  const std::string& path = opt.config;
  auto exists = [&]() {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
  };
  if (exists()) {
    std::cerr << "torve: " << path << " exists already; it is left as it is\n";
    return 1;
  }
  std::string err;
  // The usual place may not exist yet on a new account; a file named with --config goes
  // into a directory the user already has.
  if (!opt.config_given && !make_private_directories(fs::path(path).parent_path(), &err)) {
    std::cerr << "torve: " << err << "\n";
    return 1;
  }
  torve::FileWriter w(path);
  if (w.open(&err)) {
    w.write(torve::config_template());
    if (w.commit_new(&err)) {
      std::error_code ec;
      const fs::path shown = fs::absolute(path, ec);
      std::cout << "torve: wrote the configuration file " << (ec ? path : shown.string()) << "\n";
      return 0;
    }
  }
  if (exists()) {
    std::cerr << "torve: " << path << " exists already; it is left as it is\n";
  } else {
    std::cerr << "torve: cannot write the configuration file " << path << ": " << err << "\n";
  }
  return 1;
}

int usage_error(const std::string& msg) {
  std::cerr << "torve: " << msg << "\n(torve --help lists the options)\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the window backend, which then leaves the handlers in place: an interrupted
  // run leaves no temporary file, and the file-size limit is a write failure.
  torve::install_file_signal_handlers();
  Options opt;
  opt.config = torve::default_config_path();
  std::string beside_init;  // an option given with --init-config that it has no use for
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const OptionSpec* spec = find_option(a);
    if (spec == nullptr) return usage_error("unknown option " + a);
    if (a != "--config" && a != "--init-config" && a != "--help" && a != "--version") {
      beside_init = a;
    }
    std::string value, msg;
    if (spec->value != nullptr) {
      if (i + 1 >= argc) return usage_error(a + " needs " + spec->needs);
      value = argv[++i];
    }
    if (!spec->apply(opt, value, &msg)) return usage_error(msg);
    if (opt.help) {
      print_usage();
      return 0;
    }
    if (opt.version) {
      print_version();
      return 0;
    }
  }
  if (opt.init_config) {
    // It writes the file and ends: anything else asked for would silently not happen.
    if (!beside_init.empty()) {
      return usage_error("--init-config writes the configuration file and ends; " + beside_init +
                         " does not go with it (only --config FILE does)");
    }
    return write_initial_config(opt);
  }
  if (opt.have_script && !opt.headless) return usage_error("a key script needs --headless");
  if (opt.find_lines && opt.headless) {
    return usage_error("--find-lines runs without a window: no --headless");
  }

  // The program state is large (the whole spectrum store): keep it off the stack.
  auto state = std::make_unique<torve::ProgramState>();
  state->catalogue.min_snr = opt.min_snr;
  state->catalogue.doppler_ratio = opt.doppler_ratio;
  state->store.max_spectra = opt.max_spectra;
  state->synth.threads = opt.threads;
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
  state->config_problem = cfg.unreadable.empty() ? cfg.size_problem : cfg.unreadable;
  state->config_line = cfg.size_line;
  state->line_list_path = opt.lines;
  try {
    torve::Display display(*backend, wc);
    std::string why;
    if (!opt.key_log.empty() && !display.set_key_log(opt.key_log, &why)) {
      std::cerr << "torve: cannot write the key log " << opt.key_log << ": " << why << "\n";
      return 1;
    }
    if (!cfg_ok) {
      torve::report_config_error(display, cfg);
      return 1;
    }
    if (!state->config_problem.empty()) {
      // The title screen's notice, for scripted runs.
      const std::string line =
          cfg.size_line > 0 ? ", line " + std::to_string(cfg.size_line) : std::string();
      display.report("configuration file " + cfg.path + line + ": " + state->config_problem +
                     "; the default window of 800x540 pixels is used");
    }
    torve::run_driver(display, *state);
  } catch (const torve::ProgramEnd& end) {
    return end.status;
  }
  return 0;
}
