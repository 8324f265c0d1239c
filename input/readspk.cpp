#include "input/readspk.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "core/fmt.hpp"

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

int READSPK(SpectrumStore& st, Console& con, int k, const std::string& dir,
            const std::string& name) {
  int status = kReadOk;
  st.ensure_slots(k);
  con.write("    " + fmt::A(name, 12));

  const std::string path = dir.empty() ? name : dir + "/" + name;
  // Non-blocking open: a pipe or device under a spectral-looking name must not hang the
  // reading loop; it simply yields no data.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    con.report("Cannot open file: " + name + " (" + std::strerror(errno) + ")");
    con.back_colour(12);
    con.text_colour(15);
    con.write(" \n ***** Cannot open file: " + name_field(name));
    con.back_colour(7);
    con.text_colour(0);
    con.write(" \n");
    return kReadNoOpen;
  }
  FileCloser closer{fd};
  // Unusable files are skipped without a word on the screen; scripted runs learn why.
  auto reject = [&](const std::string& why) {
    con.report("skipped " + name + ": " + why);
    return kReadRejected;
  };

  unsigned char head[kHeaderBytes];
  const size_t got = read_full(fd, head, sizeof head);
  if (got < 256) return reject("shorter than the 512-byte header");
  std::string& tb = st.TBLOCK[k];
  tb.assign(reinterpret_cast<const char*>(head), 256);
  if (tb.compare(0, 10, kSignature) != 0) return reject("not a spectral file");
  if (got < static_cast<size_t>(kHeaderBytes)) return reject("shorter than the 512-byte header");

  auto& kp = st.KP[k];
  auto& rp = st.RP[k];
  std::memcpy(&kp[1], head + 256, 32 * sizeof(int16_t));
  std::memcpy(&rp[1], head + 320, 24 * sizeof(double));

  // Heading: characters 10-30 and a colon; sample: 57-76; date and time: 31-40, then
  // hh:mm:ss from characters 41-46.
  const std::string text = text_block_shown(tb);
  st.SPTITL[k] = fmt::A(text.substr(9, 21) + ":", 50);
  st.SAMPLE[k] = text.substr(56, 20);
  st.TMDATE[k] = text.substr(30, 10) + "  " + text.substr(40, 2) + ":" + text.substr(42, 2) + ":" +
                 text.substr(44, 2);
  st.DELAYK[k] = rp[2];

  st.NPTS = kp[5];
  if (st.NPTS < 50) return reject(std::to_string(st.NPTS) + " points, fewer than 50");
  st.NAVER = kp[3];
  // The pump frequency must lie in 500..41000 MHz; a NaN lies in no range and would
  // break the ordering by frequency, so it is rejected as well.
  if (!(rp[1] >= 500.0 && rp[1] <= 41000.0)) {
    std::string f = fmt::F(rp[1], 24, 4);
    f.erase(0, f.find_first_not_of(' '));
    return reject("pump frequency " + f + " MHz outside 500..41000 MHz");
  }
  // Without a positive point spacing there is no time axis, no transform and no
  // frequency scale.
  if (kp[1] <= 0) return reject("point spacing of " + std::to_string(kp[1]) + " ns");
  st.NSKB = 0;
  st.NSKE = 5;
  st.YSTEP = tb.compare(10, 6, "FTMW2.") == 0 ? 1.0e-9f : 1.0e-6f;
  st.XSTEP = static_cast<float>(kp[1] * 1.0e-9);
  st.FPUMP[k] = rp[1];

  // The points held go straight into the slot; any beyond MAXPTS are read and dropped.
  const int held = std::min(st.NPTS, MAXPTS);
  int32_t* idat = st.record_of(k, held);
  const size_t want = static_cast<size_t>(held) * sizeof(int32_t);
  if (read_full(fd, idat + 1, want) < want) return reject("ends before its last point");
  for (int extra = st.NPTS - held; extra > 0;) {
    int32_t sink[2048];
    const int n = std::min(extra, 2048);
    const size_t bytes = static_cast<size_t>(n) * sizeof(int32_t);
    if (read_full(fd, sink, bytes) < bytes) return reject("ends before its last point");
    extra -= n;
  }

  int32_t lo = 1000000000, hi = -1000000000;
  for (int i = 1; i <= held; ++i) {
    lo = std::min(lo, idat[i]);
    hi = std::max(hi, idat[i]);
  }
  st.IDMIN[k] = lo;
  st.IDMAX[k] = hi;

  if (st.NPTS > MAXPTS) {
    status = kReadChopped;
    st.NSKE = std::max(1, 5 - (st.NPTS - MAXPTS));
    st.NPTS = MAXPTS;
  }
  return status;
}

}  // namespace torve
