#include "app/read_campaign.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ordered_workers.hpp"
#include "input/inpspe.hpp"
#include "input/readspk.hpp"
#include "input/sorth.hpp"
#include "processing/baksub.hpp"

namespace torve {

namespace {

// The value of a range without points: (-1.4e9 - 1.4e9) * YSTEP * 1000.
float empty_range(float ystep) { return (-1.4e9f - 1.4e9f) * ystep * 1000.0f; }

// Smallest and largest of iw[from..to] (from <= to), folded into lo and hi.
void fold_range(const int32_t* iw, int from, int to, int32_t* lo, int32_t* hi) {
  int32_t a = *lo, b = *hi;
  for (int i = from; i <= to; ++i) {
    a = std::min(a, iw[i]);
    b = std::max(b, iw[i]);
  }
  *lo = a;
  *hi = b;
}

}  // namespace

void amplitude_profile(const int32_t* iw, int npts, int nskb, float ystep, float* ampseg) {
  if (npts < 1) {
    // No points of its own: every range that is not empty repeats point 1.
    for (int j = 1; j <= 7; ++j) {
      const long long start = static_cast<long long>(nskb) + 20 * (j - 4);
      if (start > npts) {
        ampseg[j] = empty_range(ystep);
      } else {
        const float v = static_cast<float>(iw[1]);
        ampseg[j] = (std::max(-1.4e9f, v) - std::min(1.4e9f, v)) * ystep * 1000.0f;
      }
    }
    return;
  }
  // The ranges all end at the last point and start later as j grows: one pass from the
  // end backwards extends the running extremes to each start in turn. A start at or
  // below point 1 takes the whole record (its leading points repeat point 1).
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  int covered = npts + 1;  // iw[covered..npts] is in lo and hi
  for (int j = 7; j >= 1; --j) {
    const long long start = static_cast<long long>(nskb) + 20 * (j - 4);
    if (start > npts) {
      ampseg[j] = empty_range(ystep);
      continue;
    }
    const int from = static_cast<int>(std::max(start, 1LL));
    if (from < covered) {
      fold_range(iw, from, covered - 1, &lo, &hi);
      covered = from;
    }
    // Converting to single precision keeps the order, so the extremes of the converted
    // points are the converted extremes; the range starts from +-1.4e9 as it is defined.
    const float amin = std::min(1.4e9f, static_cast<float>(lo));
    const float amax = std::max(-1.4e9f, static_cast<float>(hi));
    ampseg[j] = (amax - amin) * ystep * 1000.0f;
  }
}

void amplitude_profile(const SpectrumStore& st, float* ampseg) {
  amplitude_profile(st.IWORK.data(), st.NPTS, st.NSKB, st.YSTEP, ampseg);
}

namespace {

// One candidate file as a worker reads it: the file and, when it is a spectrum, the
// amplitude profile of its background-subtracted record.
struct ReadFile {
  SpectralFile file;
  std::array<float, 8> AMPSEG{};
};

// The work of one worker thread: read the file into room of the store, subtract the
// background from a copy of its points, measure the profile.
class ReadJob {
 public:
  ReadJob(SpectrumStore& st, const std::string& dir) : st_(st), dir_(dir) {}

  void operator()(int s, ReadFile& r) {
    const int status = read_spectral_file(dir_, st_.FILNAM[s], &r.file,
                                          [&](int held) { return st_.record_space(held); });
    if (status != kReadOk && status != kReadChopped) return;
    const SpectralFile& f = r.file;
    std::memcpy(IWORK_.data() + 1, f.points + 1, static_cast<size_t>(f.NPTS) * sizeof(int32_t));
    baksub_arrays(IWORK_.data(), f.points, f.NPTS, kProfileSmoothN);
    amplitude_profile(IWORK_.data(), f.NPTS, f.NSKB, f.YSTEP, r.AMPSEG.data());
  }

 private:
  SpectrumStore& st_;
  const std::string& dir_;
  std::vector<int32_t> IWORK_ = std::vector<int32_t>(MAXPTS + 1, 0);
};

// Slot k takes the file just read: its per-slot values from the current ones, its name,
// INDX and profile.
void keep_slot(SpectrumStore& st, int k, int s) {
  st.ICOLK[k] = 15;
  st.NPTSK[k] = static_cast<int16_t>(st.NPTS);
  st.NSKIPB[k] = static_cast<int16_t>(st.NSKB);
  st.NSKIPE[k] = static_cast<int16_t>(st.NSKE);
  st.XSTEPK[k] = st.XSTEP;
  st.YSTEPK[k] = st.YSTEP;
  st.NAVERK[k] = st.NAVER;
  if (k != s) st.FILNAM[k] = st.FILNAM[s];
  st.INDX[k] = k;
}

// IWORK and IWORK0 hold slot k's points; IWORK background-subtracted.
void load_subtracted(SpectrumStore& st, int k) {
  const size_t bytes = static_cast<size_t>(st.NPTS) * sizeof(int32_t);
  std::memcpy(st.IWORK.data() + 1, st.IDAT(k) + 1, bytes);
  std::memcpy(st.IWORK0.data() + 1, st.IWORK.data() + 1, bytes);
  BAKSUB(st, kProfileSmoothN);
}

}  // namespace

int read_listed(SpectrumStore& st, Console& con, const std::string& dir, int n, int threads) {
  int slot = 1;
  int longest = 0;
  threads = worker_threads(threads);
  if (threads <= 1 || n < 2) {
    for (int s = 1; s <= n; ++s) {
      const int status = READSPK(st, con, slot, dir, st.FILNAM[s]);
      if (status != kReadOk && status != kReadChopped) continue;
      keep_slot(st, slot, s);
      longest = std::max(longest, st.NPTS);
      load_subtracted(st, slot);
      amplitude_profile(st, st.AMPSEG[slot].data());
      ++slot;
    }
  } else {
    // Workers read and measure the files; this thread takes them in listing order, so
    // that the slots, the console and the current values come out as from one thread.
    st.ensure_slots(n);
    const uint64_t changes = st.IWORK_changes;
    int last = 0;  // the last slot kept
    {
      OrderedWorkers<ReadFile> workers(
          1, n, threads, [&] { return OrderedWorkers<ReadFile>::Job(ReadJob(st, dir)); });
      for (int s = 1; s <= n; ++s) {
        const ReadFile& r = workers.wait_for(s);
        show_read(con, st.FILNAM[s], r.file);
        store_read(st, slot, r.file);
        if (r.file.status == kReadOk || r.file.status == kReadChopped) {
          keep_slot(st, slot, s);
          longest = std::max(longest, st.NPTS);
          st.AMPSEG[slot] = r.AMPSEG;
          last = slot++;
        }
        workers.release(s);
      }
    }
    // The working record as one thread leaves it: the last spectrum kept, subtracted, and
    // counted as changed once for every spectrum kept.
    if (last > 0) {
      const int32_t npts = st.NPTS;
      st.NPTS = st.NPTSK[last];
      load_subtracted(st, last);
      st.NPTS = npts;
      st.IWORK_changes = changes + static_cast<uint64_t>(last);
    }
  }
  st.NSPEC = slot - 1;
  // The current cutoffs are those of the last record read (a file skipped after it may
  // have left others).
  if (st.NSPEC > 0) st.load_cutoffs(st.NSPEC);
  st.NPTS = longest;
  st.SRCDSC = "Spectra in local directory";
  return st.NSPEC;
}

int read_campaign(SpectrumStore& st, Console& con, const std::string& dir, std::string* err,
                  int threads) {
  const int n = INPSPE(st, con, dir, err);
  if (n < 0) return -1;
  st.NSPEC = 0;
  if (n == 0) return 0;
  const int nspec = read_listed(st, con, dir, n, threads);
  if (nspec > 1) SORTH(st);
  return nspec;
}

}  // namespace torve
