// mkspec DESC OUTDIR: writes spectral files described by the text file DESC into OUTDIR.
// mkspec --demo DIR: writes the demo campaign (tools/demo.desc, built in) into DIR.
//
// The description holds one directive per line; "#" at the start of a line or after a
// blank starts a comment. Settings stay in force until changed and apply to every file
// written after them. TEXT values run to the end of the line (trimmed), or are given
// exactly between double quotes.
//
//   points N           points in the record, KP(4) and KP(5) (1..32767; default 4096)
//   spacing NS         point spacing in ns, KP(1) (default 10)
//   averages N         averaged cycles, KP(3) and KP(16) (default 100)
//   unit nV|uV         characters 11-16 "FTMW2." (1 nV per unit, default) or "FTMW1." (1 uV)
//   marker TEXT        characters 11-16 as given
//   signature TEXT     characters 1-10 (default " @ SYS 5 @")
//   title TEXT         characters 17-30 (after one blank)
//   sample TEXT        characters 57-76
//   date TEXT          characters 31-40 (default: the file's timestamp as dd.mm.yyyy, UTC)
//   time HHMMSS        characters 41-46 (default: the file's timestamp, UTC)
//   delay US           delay time RP(2) and RP(4)
//   kp I V, rp I V     header word KP(I) (int16) or RP(I) (float64) set to V, over the
//                      values above
//   cavity MHZ         cavity full width: a component D MHz from the pump is weighted
//                      1 / (1 + (2D / MHZ)^2); 0 turns the weighting off (default 1.0)
//   line REST AMP SPLIT TAU
//                      a line at REST MHz; two Doppler components at +-SPLIT/2 kHz, each
//                      of amplitude AMP (sample units), decaying with TAU us (SPLIT 0: one)
//   nolines            removes all lines
//   noise SIGMA SEED   Gaussian noise of standard deviation SIGMA, deterministic from SEED
//   baseline C0 C1 C2  slow baseline C0 + C1 t + C2 t^2, t in us
//   drift A TAU        slow baseline A exp(-t / TAU), TAU in us
//   missing N          leave the last N points out of the file (a truncated file)
//   trailing N         append N bytes after the last point
//   mtime EPOCH [STEP] modification time of the next file (seconds since 1970, UTC);
//                      each file written advances it by STEP seconds (default 60)
//   file NAME PUMP     write one spectral file NAME for pump frequency PUMP MHz
//   series TEMPLATE START STEP COUNT
//                      COUNT files for pumps START, START + STEP, ... MHz; the last run of
//                      "#" in TEMPLATE becomes the file number, zero-padded
//   foreign NAME TEXT  write a file that is not a spectral file, holding TEXT
//   reset              all settings back to their defaults
//
// A component at f MHz appears at the intermediate frequency 30 MHz + (f - pump):
// point i (t = (i - 1) * spacing) holds the sum of AMP exp(-t / TAU) cos(2 pi IF t) over
// the components, plus baseline and noise, rounded to the nearest integer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/demo_desc.hpp"
#include "tools/mkspec_lib.hpp"

namespace {

namespace fs = std::filesystem;

// The name the tool was started by (mkspec in the build, torve-mkspec installed).
std::string program_name(const char* argv0) {
  const std::string name = fs::path(argv0).filename().string();
  return name.empty() ? "mkspec" : name;
}

int usage(const std::string& name, int status) {
  std::FILE* out = status == 0 ? stdout : stderr;
  std::fprintf(out,
               "usage: %s DESC OUTDIR   write the spectral files that DESC describes into OUTDIR\n"
               "       %s --demo DIR    write the demo campaign into DIR (new or empty)\n",
               name.c_str(), name.c_str());
  return status;
}

// Runs a description into outdir, made if missing.
int write_campaign(const std::string& name, std::istream& desc, const std::string& desc_name,
                   const std::string& outdir) {
  std::error_code ec;
  fs::create_directories(outdir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot create %s: %s\n", name.c_str(), outdir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  torve::mkspec::Campaign c(outdir);
  std::string err;
  if (!c.run(desc, &err)) {
    std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), desc_name.c_str(), err.c_str());
    return 1;
  }
  std::printf("%s: %d files written to %s\n", name.c_str(), c.files(), outdir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = program_name(argc > 0 ? argv[0] : "");
  if (argc == 2 && std::string(argv[1]) == "--help") return usage(name, 0);
  if (argc != 3) return usage(name, 2);
  if (std::string(argv[1]) == "--demo") {
    // The demo's file names are common ones (ft0001.spk ...): it never writes over files
    // of a directory in use.
    const std::string dir = argv[2];
    std::error_code ec;
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
      std::fprintf(stderr,
                   "%s: %s is not empty; the demo campaign goes into a new or empty directory\n",
                   name.c_str(), dir.c_str());
      return 1;
    }
    std::istringstream desc(torve::mkspec::kDemoDescription);
    return write_campaign(name, desc, "demo description", dir);
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open %s\n", name.c_str(), argv[1]);
    return 1;
  }
  return write_campaign(name, in, argv[1], argv[2]);
}
