// READSPK: reads one spectral file (512-byte header, then int32 points) into a slot of the
// spectrum store, showing its name on the console as it goes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/spectral_signature.hpp"
#include "display/console.hpp"
#include "input/spectrum_store.hpp"

namespace torve {

// Results of READSPK.
constexpr int kReadOk = 1;         // read into slot k
constexpr int kReadChopped = 2;    // read, more than MAXPTS points, chopped to MAXPTS
constexpr int kReadNoOpen = 0;     // the file cannot be opened (message shown)
constexpr int kReadRejected = -1;  // not a spectral file, or it ends early

// Size of the file header and the signature that opens it.
constexpr int kHeaderBytes = 512;

// Text of a file's 256-character text block as it is shown and written: every control
// character (codes 0-31 and 127) a blank, everything else as it stands.
std::string text_block_shown(std::string_view text);

// What reading one spectral file found, kept outside the store so that files can be read
// on several threads and put into the store in their order afterwards.
struct SpectralFile {
  // How far the reading got: what of the fields below holds the file's values.
  enum Stage {
    kNothing,    // not opened, or shorter than the text block
    kTextBlock,  // TBLOCK
    kHeader,     // KP, RP, SPTITL, SAMPLE, TMDATE, DELAYK
    kLength,     // NPTS
    kAverages,   // NAVER
    kSteps,      // NSKB, NSKE, YSTEP, XSTEP, FPUMP
    kPoints,     // points[1..held], IDMIN, IDMAX
  };
  int status = kReadRejected;
  Stage stage = kNothing;
  std::string why;  // the system's reason a file cannot be opened, or why it is skipped
  std::string TBLOCK;
  std::array<int16_t, 33> KP{};
  std::array<double, 25> RP{};
  std::string SPTITL, SAMPLE, TMDATE;
  double DELAYK = 0;
  int32_t NPTS = 0, NAVER = 0, NSKB = 0, NSKE = 0;
  float YSTEP = 0, XSTEP = 0;
  double FPUMP = 0;
  int32_t* points = nullptr;  // from `room` below
  int held = 0;
  int32_t IDMIN = 0, IDMAX = 0;
};

// Reads file `name` of directory `dir` (dir + "/" + name; an empty dir means the current
// directory) without touching the store or the console; room(held) gives the place for
// the points (1-based). Returns the status, also left in f->status.
int read_spectral_file(const std::string& dir, const std::string& name, SpectralFile* f,
                       const std::function<int32_t*(int)>& room);

// What READSPK shows of a file read: its name in 12 characters after four blanks (no line
// end), then the red message for a file that cannot be opened; a skipped file's reason is
// reported to scripted runs only.
void show_read(Console& con, const std::string& name, const SpectralFile& f);

// What READSPK keeps of a file read, as far as the reading got: slot k's header values
// and points, FPUMP(k), and the current values NPTS, NAVER, NSKB, NSKE, XSTEP, YSTEP.
void store_read(SpectrumStore& st, int k, const SpectralFile& f);

// Reads file `name` of directory `dir` (opened as dir + "/" + name; an empty dir means the
// current directory) into slot k. On status 1 or 2 slot k holds the header blocks, points,
// heading, sample, date and time (taken from the text block, text_block_shown), delay,
// IDMIN and IDMAX; FPUMP(k) holds the pump
// frequency; NPTS, NSKB, NSKE, XSTEP, YSTEP and NAVER describe the file just read.
int READSPK(SpectrumStore& st, Console& con, int k, const std::string& dir,
            const std::string& name);

// Whether the bytes that open a file carry the signature READSPK requires of a spectral
// file.
bool spectral_signature(std::string_view first_bytes);
// Whether the file at `path` is a regular file that opens with that signature: a raw
// record the program must never write over.
bool has_spectral_signature(const std::string& path);

}  // namespace torve
