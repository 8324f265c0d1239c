#include "input/readspk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>

#include "core/fmt.hpp"
#include "core/regular_file.hpp"

namespace torve {

static_assert(std::endian::native == std::endian::little,
              "spectral files are little-endian and are read straight into memory");

namespace {

// Reads up to `len` bytes, retrying short reads; returns the number of bytes read
// (less than len only at end of file or on a read error).
size_t read_full(int fd, void* buf, size_t len) {
  auto* p = static_cast<unsigned char*>(buf);
  size_t got = 0;
  while (got < len) {
    ssize_t r = ::read(fd, p + got, len - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Closes the file on every way out of READSPK.
struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// The file name as READSPK shows it: whole names of up to 30 characters padded to 30,
// longer names in full so that the message still names the file.
std::string name_field(const std::string& name) {
  return fmt::A(name, std::max<int>(30, static_cast<int>(name.size())));
}

}  // namespace

std::string text_block_shown(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  return s;
}

bool spectral_signature(std::string_view first_bytes) {
  return begins_with_spectral_signature(first_bytes);
}

bool has_spectral_signature(const std::string& path) {
  const int fd = open_regular(path, O_RDONLY, nullptr);
  if (fd < 0) return false;
  char head[10];
  const size_t got = read_full(fd, head, sizeof head);
  ::close(fd);
  return spectral_signature(std::string_view(head, got));
}

int read_spectral_file(const std::string& dir, const std::string& name, SpectralFile* f,
                       const std::function<int32_t*(int)>& room) {
  f->stage = SpectralFile::kNothing;
  f->why.clear();
  const std::string path = dir.empty() ? name : dir + "/" + name;
  // Non-blocking open: a pipe or device under a spectral-looking name must not hang the
  // reading loop; it simply yields no data.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    f->why = std::strerror(errno);
    return f->status = kReadNoOpen;
  }
  FileCloser closer{fd};
  auto reject = [&](const std::string& why) {
    f->why = why;
    return f->status = kReadRejected;
  };
  // Only a regular file holds a record; a pipe or a device is passed over.
  struct stat fst {};
  if (::fstat(fd, &fst) != 0) return reject(std::strerror(errno));
  if (!S_ISREG(fst.st_mode))
    return reject("it is " + file_kind(fst.st_mode) + ", not a regular file");

  unsigned char head[kHeaderBytes];
  const size_t got = read_full(fd, head, sizeof head);
  if (got < 256) return reject("shorter than the 512-byte header");
  f->TBLOCK.assign(reinterpret_cast<const char*>(head), 256);
  f->stage = SpectralFile::kTextBlock;
  if (!spectral_signature(f->TBLOCK)) return reject("not a spectral file");
  if (got < static_cast<size_t>(kHeaderBytes)) return reject("shorter than the 512-byte header");

  std::memcpy(&f->KP[1], head + 256, 32 * sizeof(int16_t));
  std::memcpy(&f->RP[1], head + 320, 24 * sizeof(double));
  // Heading: characters 10-30 and a colon; sample: 57-76; date and time: 31-40, then
  // hh:mm:ss from characters 41-46.
  const std::string text = text_block_shown(f->TBLOCK);
  f->SPTITL = fmt::A(text.substr(9, 21) + ":", 50);
  f->SAMPLE = text.substr(56, 20);
  f->TMDATE = text.substr(30, 10) + "  " + text.substr(40, 2) + ":" + text.substr(42, 2) + ":" +
              text.substr(44, 2);
  f->DELAYK = f->RP[2];
  f->stage = SpectralFile::kHeader;

  f->NPTS = f->KP[5];
  f->stage = SpectralFile::kLength;
  if (f->NPTS < 50) return reject(std::to_string(f->NPTS) + " points, fewer than 50");
  f->NAVER = f->KP[3];
  f->stage = SpectralFile::kAverages;
  // The pump frequency must lie in 500..41000 MHz; a NaN lies in no range and would
  // break the ordering by frequency, so it is rejected as well.
  if (!(f->RP[1] >= 500.0 && f->RP[1] <= 41000.0)) {
    std::string fp = fmt::F(f->RP[1], 24, 4);
    fp.erase(0, fp.find_first_not_of(' '));
    return reject("pump frequency " + fp + " MHz outside 500..41000 MHz");
  }
  // Without a positive point spacing there is no time axis, no transform and no
  // frequency scale.
  if (f->KP[1] <= 0) return reject("point spacing of " + std::to_string(f->KP[1]) + " ns");
  f->NSKB = 0;
  f->NSKE = 5;
  f->YSTEP = f->TBLOCK.compare(10, 6, "FTMW2.") == 0 ? 1.0e-9f : 1.0e-6f;
  f->XSTEP = static_cast<float>(f->KP[1] * 1.0e-9);
  f->FPUMP = f->RP[1];
  f->stage = SpectralFile::kSteps;

  // The points held go straight into their room; any beyond MAXPTS are read and dropped.
  f->held = std::min(f->NPTS, MAXPTS);
  f->points = room(f->held);
  int32_t* idat = f->points;
  const size_t want = static_cast<size_t>(f->held) * sizeof(int32_t);
  if (read_full(fd, idat + 1, want) < want) return reject("ends before its last point");
  for (int extra = f->NPTS - f->held; extra > 0;) {
    int32_t sink[2048];
    const int n = std::min(extra, 2048);
    const size_t bytes = static_cast<size_t>(n) * sizeof(int32_t);
    if (read_full(fd, sink, bytes) < bytes) return reject("ends before its last point");
    extra -= n;
  }

  int32_t lo = 1000000000, hi = -1000000000;
  for (int i = 1; i <= f->held; ++i) {
    lo = std::min(lo, idat[i]);
    hi = std::max(hi, idat[i]);
  }
  f->IDMIN = lo;
  f->IDMAX = hi;
  f->stage = SpectralFile::kPoints;

  f->status = kReadOk;
  if (f->NPTS > MAXPTS) {
    f->status = kReadChopped;
    f->NSKE = std::max(1, 5 - (f->NPTS - MAXPTS));
    f->NPTS = MAXPTS;
  }
  return f->status;
}

void show_read(Console& con, const std::string& name, const SpectralFile& f) {
  con.write("    " + fmt::A(name, 12));
  if (f.status == kReadNoOpen) {
    con.report("Cannot open file: " + name + " (" + f.why + ")");
    con.back_colour(12);
    con.text_colour(15);
    con.write(" \n ***** Cannot open file: " + name_field(name));
    con.back_colour(7);
    con.text_colour(0);
    con.write(" \n");
  } else if (f.status == kReadRejected) {
    // Unusable files are skipped without a word on the screen; scripted runs learn why.
    con.report("skipped " + name + ": " + f.why);
  }
}

void store_read(SpectrumStore& st, int k, const SpectralFile& f) {
  st.ensure_slots(k);
  if (f.stage >= SpectralFile::kTextBlock) st.TBLOCK[k] = f.TBLOCK;
  if (f.stage >= SpectralFile::kHeader) {
    st.KP[k] = f.KP;
    st.RP[k] = f.RP;
    st.SPTITL[k] = f.SPTITL;
    st.SAMPLE[k] = f.SAMPLE;
    st.TMDATE[k] = f.TMDATE;
    st.DELAYK[k] = f.DELAYK;
  }
  if (f.stage >= SpectralFile::kLength) st.NPTS = f.NPTS;
  if (f.stage >= SpectralFile::kAverages) st.NAVER = f.NAVER;
  if (f.stage >= SpectralFile::kSteps) {
    st.NSKB = f.NSKB;
    st.NSKE = f.NSKE;
    st.YSTEP = f.YSTEP;
    st.XSTEP = f.XSTEP;
    st.FPUMP[k] = f.FPUMP;
  }
  if (f.stage >= SpectralFile::kPoints) {
    st.place_record(k, f.points, f.held);
    st.IDMIN[k] = f.IDMIN;
    st.IDMAX[k] = f.IDMAX;
  }
}

int READSPK(SpectrumStore& st, Console& con, int k, const std::string& dir,
            const std::string& name) {
  st.ensure_slots(k);
  SpectralFile f;
  read_spectral_file(dir, name, &f, [&](int held) { return st.record_of(k, held); });
  show_read(con, name, f);
  store_read(st, k, f);
  return f.status;
}

}  // namespace torve
