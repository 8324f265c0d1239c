// mkspec DESC OUTDIR: writes spectral files described by the text file DESC into OUTDIR.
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

#include "tools/mkspec_lib.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkspec DESC OUTDIR\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "mkspec: cannot open %s\n", argv[1]);
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "mkspec: cannot create %s: %s\n", argv[2], ec.message().c_str());
    return 1;
  }
  torve::mkspec::Campaign c(argv[2]);
  std::string err;
  if (!c.run(in, &err)) {
    std::fprintf(stderr, "mkspec: %s: %s\n", argv[1], err.c_str());
    return 1;
  }
  std::printf("mkspec: %d files written to %s\n", c.files(), argv[2]);
  return 0;
}
