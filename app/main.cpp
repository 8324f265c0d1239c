// TORVE: command line, choice of the window backend, start of the program driver.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/driver.hpp"
#include "core/config.hpp"
#include "core/file_writer.hpp"
#include "core/regular_file.hpp"
#include "core/version.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "state/program_state.hpp"

namespace {

constexpr const char* kUsage =
    "usage: torve [--config FILE] [--headless [--keys TEXT | --keys-file FILE] [--snap-dir DIR]]\n"
    "             [--lines FILE] [--key-log FILE] [--version] [--help]\n"
    "\n"
    "  --config FILE     configuration file to read instead of the default path\n"
    "  --headless        no window: the same picture in memory, keys from a script\n"
    "  --keys TEXT       the key script (headless)\n"
    "  --keys-file FILE  the key script from a file (headless; line ends are ignored)\n"
    "  --snap-dir DIR    where <snap NAME> writes NAME.png and NAME.txt (default: .)\n"
    "  --lines FILE      the line list of measured lines (default: torve_lines.txt in\n"
    "                    the spectra directory)\n"
    "  --key-log FILE    append every key code read by the screens to FILE\n";

struct Options {
  std::string config;
  bool headless = false;
  bool have_script = false;
  std::string script;
  std::string snap_dir = ".";
  std::string key_log;
  std::string lines;  // the line list instead of the spectra directory's
};

// A key script larger than this is refused rather than read into memory.
constexpr size_t kMaxKeyScript = 16 * 1024 * 1024;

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
    } else {
      return usage_error("unknown option " + a);
    }
  }
  if (opt.have_script && !opt.headless) return usage_error("a key script needs --headless");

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

  // The program state is large (the whole spectrum store): keep it off the stack.
  auto state = std::make_unique<torve::ProgramState>();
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
