#include "input/spectrum_store.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace torve {

namespace {

// Points per chunk of record storage (8 MiB): a thousand records of 4096 points take 2.
constexpr size_t kChunkPoints = size_t{1} << 21;
// Chunks start on this boundary so that the system can back them with large pages.
constexpr size_t kLargePage = size_t{2} << 20;

// What a slot without a record reads as.
const std::array<int32_t, MAXPTS + 1> kNoPoints{};

}  // namespace

// The chunk is mapped from the system (zeroed), aligned to a large page and asked to be
// backed by large pages: reading thousands of records then costs one page fault for
// every 2 MiB instead of every 4 KiB.
SpectrumStore::Chunk::Chunk(size_t points) {
  const size_t want = points * sizeof(int32_t);
  bytes_ = want + kLargePage;
  base_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base_ == MAP_FAILED) {
    base_ = nullptr;
    throw std::bad_alloc();
  }
  const uintptr_t at = reinterpret_cast<uintptr_t>(base_);
  const uintptr_t aligned = (at + kLargePage - 1) & ~(kLargePage - 1);
  data_ = reinterpret_cast<int32_t*>(aligned);
  // Hints only: where the system does not take them the memory is used as it comes.
#ifdef MADV_HUGEPAGE
  ::madvise(data_, want, MADV_HUGEPAGE);
#endif
}

SpectrumStore::Chunk::~Chunk() {
  if (base_ != nullptr) ::munmap(base_, bytes_);
}

SpectrumStore::SpectrumStore() : IWORK(MAXPTS + 1, 0), IWORK0(MAXPTS + 1, 0) {
  ensure_slots(MAXSPC);
}

SpectrumStore::SpectrumStore(const SpectrumStore& other) { *this = other; }

SpectrumStore& SpectrumStore::operator=(const SpectrumStore& o) {
  if (this == &o) return *this;
  max_spectra = o.max_spectra;
  TBLOCK = o.TBLOCK;
  KP = o.KP;
  RP = o.RP;
  NPTSK = o.NPTSK;
  NSKIPB = o.NSKIPB;
  NSKIPE = o.NSKIPE;
  XSTEPK = o.XSTEPK;
  YSTEPK = o.YSTEPK;
  NAVERK = o.NAVERK;
  SPTITL = o.SPTITL;
  SAMPLE = o.SAMPLE;
  TMDATE = o.TMDATE;
  DELAYK = o.DELAYK;
  IDMIN = o.IDMIN;
  IDMAX = o.IDMAX;
  FPUMP = o.FPUMP;
  INDX = o.INDX;
  FILNAM = o.FILNAM;
  AMPSEG = o.AMPSEG;
  ICOLK = o.ICOLK;
  NSPEC = o.NSPEC;
  SRCDSC = o.SRCDSC;
  YSTEP = o.YSTEP;
  XSTEP = o.XSTEP;
  NPTS = o.NPTS;
  NSKB = o.NSKB;
  NSKE = o.NSKE;
  NAVER = o.NAVER;
  IWORK = o.IWORK;
  IWORK0 = o.IWORK0;
  IWORK_changes = o.IWORK_changes;
  cutoffs_slot = o.cutoffs_slot;
  chunks_.clear();
  chunk_left_ = 0;
  chunk_next_ = nullptr;
  idat_.assign(o.idat_.size(), nullptr);
  idat_room_.assign(o.idat_room_.size(), 0);
  for (size_t k = 0; k < o.idat_.size(); ++k) {
    if (o.idat_[k] == nullptr) continue;
    const int room = o.idat_room_[k];
    int32_t* p = record_space(room);
    std::copy(o.idat_[k], o.idat_[k] + room + 1, p);
    idat_[k] = p;
    idat_room_[k] = room;
  }
  return *this;
}

void SpectrumStore::ensure_slots(int n) {
  const size_t want = static_cast<size_t>(std::max(n, 0)) + 1;
  if (FPUMP.size() >= want) return;
  // Grow by half again at least, so that reading many spectra one by one stays linear.
  const size_t size = std::max(want, FPUMP.size() + FPUMP.size() / 2);
  TBLOCK.resize(size, std::string(256, ' '));
  KP.resize(size, std::array<int16_t, 33>{});
  RP.resize(size, std::array<double, 25>{});
  NPTSK.resize(size, 0);
  NSKIPB.resize(size, 0);
  NSKIPE.resize(size, 0);
  XSTEPK.resize(size, 0.0f);
  YSTEPK.resize(size, 0.0f);
  NAVERK.resize(size, 0);
  SPTITL.resize(size, std::string(50, ' '));
  SAMPLE.resize(size, std::string(20, ' '));
  TMDATE.resize(size, std::string(20, ' '));
  DELAYK.resize(size, 0.0);
  IDMIN.resize(size, 0);
  IDMAX.resize(size, 0);
  FPUMP.resize(size, 0.0);
  INDX.resize(size, 0);
  FILNAM.resize(size);
  AMPSEG.resize(size, std::array<float, 8>{});
  ICOLK.resize(size, 0);
  idat_.resize(size, nullptr);
  idat_room_.resize(size, 0);
}

int32_t* SpectrumStore::record_space(int npts) {
  const size_t need = static_cast<size_t>(std::max(npts, 0)) + 1;
  std::lock_guard<std::mutex> lock(chunks_mutex_);
  if (need > chunk_left_) {
    const size_t size = std::max(need, kChunkPoints);
    chunks_.emplace_back(size);
    chunk_next_ = chunks_.back().data();
    chunk_left_ = size;
  }
  int32_t* p = chunk_next_;
  chunk_next_ += need;
  chunk_left_ -= need;
  return p;
}

void SpectrumStore::place_record(int k, int32_t* points, int npts) {
  ensure_slots(k);
  idat_[static_cast<size_t>(k)] = points;
  idat_room_[static_cast<size_t>(k)] = npts;
}

int32_t* SpectrumStore::record_of(int k, int npts) {
  ensure_slots(k);
  if (idat_[static_cast<size_t>(k)] == nullptr || idat_room_[static_cast<size_t>(k)] < npts) {
    place_record(k, record_space(npts), npts);
  }
  return idat_[static_cast<size_t>(k)];
}

int32_t* SpectrumStore::IDAT(int k) {
  ensure_slots(k);
  if (idat_[static_cast<size_t>(k)] == nullptr) place_record(k, record_space(MAXPTS), MAXPTS);
  return idat_[static_cast<size_t>(k)];
}

const int32_t* SpectrumStore::IDAT(int k) const {
  if (k < 0 || static_cast<size_t>(k) >= idat_.size() || idat_[static_cast<size_t>(k)] == nullptr) {
    return kNoPoints.data();
  }
  return idat_[static_cast<size_t>(k)];
}

void SpectrumStore::restore_IWORK() {
  const int32_t n = std::clamp(NPTS, 0, MAXPTS);
  // A record that already stands as loaded is not counted as changed.
  if (std::equal(IWORK0.begin() + 1, IWORK0.begin() + 1 + n, IWORK.begin() + 1)) return;
  std::copy(IWORK0.begin() + 1, IWORK0.begin() + 1 + n, IWORK.begin() + 1);
  IWORK_changed();
}

void SpectrumStore::load_cutoffs(int k) {
  NSKB = NSKIPB[k];
  NSKE = NSKIPE[k];
  cutoffs_slot = k;
}

std::string SpectrumStore::filnam12(int p) const {
  std::string s = FILNAM[p].substr(0, 12);
  s.resize(12, ' ');
  return s;
}

}  // namespace torve
