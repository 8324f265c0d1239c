// READSPK: reads one spectral file (512-byte header, then int32 points) into a slot of the
// spectrum store, showing its name on the console as it goes.
#pragma once

#include <string>
#include <string_view>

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
constexpr const char* kSignature = " @ SYS 5 @";

// Text of a file's 256-character text block as it is shown and written: every control
// character (codes 0-31 and 127) a blank, everything else as it stands.
std::string text_block_shown(std::string_view text);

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
