// The in-memory spectrum store: per-slot data in reading order, per-position data in
// ascending pump-frequency order, and the current spectrum with its working record.
// Arrays are 1-based like the quantities they hold (element 0 unused). The store grows
// with what is read: room for MAXSPC spectra's header values at first, more as needed up
// to max_spectra, and each record's points only as many as its file holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace torve {

constexpr int MAXSPC = 1000;          // spectra read unless --max-spectra says otherwise
constexpr int kMostSpectra = 100000;  // the largest --max-spectra accepted
constexpr int MAXPTS = 4096;

struct SpectrumStore {
  SpectrumStore();
  // A copy holds copies of the records.
  SpectrumStore(const SpectrumStore& other);
  SpectrumStore& operator=(const SpectrumStore& other);

  // How many spectral files a directory is read for (1..kMostSpectra).
  int32_t max_spectra = MAXSPC;

  // Per slot k = 1..NSPEC (reading order).
  std::vector<std::string> TBLOCK;          // 256 characters
  std::vector<std::array<int16_t, 33>> KP;  // KP[k][1..32]
  std::vector<std::array<double, 25>> RP;   // RP[k][1..24]
  std::vector<int16_t> NPTSK, NSKIPB, NSKIPE;
  std::vector<float> XSTEPK, YSTEPK;
  std::vector<int32_t> NAVERK;
  std::vector<std::string> SPTITL, SAMPLE, TMDATE;  // 50, 20, 20 characters
  std::vector<double> DELAYK;
  std::vector<int32_t> IDMIN, IDMAX;

  // Per position p = 1..NSPEC (pump-frequency order after ordering).
  std::vector<double> FPUMP;
  std::vector<int32_t> INDX;
  std::vector<std::string> FILNAM;           // full file name as found in the directory
  std::vector<std::array<float, 8>> AMPSEG;  // AMPSEG[p][1..7]
  std::vector<int16_t> ICOLK;

  // Store-wide values and the current spectrum.
  int32_t NSPEC = 0;
  std::string SRCDSC;
  float YSTEP = 0, XSTEP = 0;
  int32_t NPTS = 0, NSKB = 0, NSKE = 0, NAVER = 0;
  std::vector<int32_t> IWORK, IWORK0;  // IWORK[1..MAXPTS]
  // How often IWORK was changed (loaded, weighted, background-subtracted, restored): a
  // spectrum transformed from it can tell whether the record still stands as it was.
  uint64_t IWORK_changes = 0;
  // The slot whose stored cutoffs NSKIPB, NSKIPE were last taken as the current NSKB,
  // NSKE (0: none yet).
  int cutoffs_slot = 0;

  // The points of slot k, IDAT(k)[1..NPTSK[k]]. A slot without a record yet is given room
  // for MAXPTS points (zeros); read-only, such a slot reads as zeros.
  int32_t* IDAT(int k);
  const int32_t* IDAT(int k) const;
  // Slot k's record with room for at least npts points: the room it has, or new room.
  int32_t* record_of(int k, int npts);
  // Room for npts points (1-based, element 0 unused), for a record about to be read; safe
  // to call from several threads at once. The room stays the store's.
  int32_t* record_space(int npts);
  // Slot k's record is the one in `points` (from record_space), npts points long.
  void place_record(int k, int32_t* points, int npts);

  // Every per-slot and per-position array holds at least index n.
  void ensure_slots(int n);

  // The 12-character file-name field: the first 12 characters, blank-padded.
  std::string filnam12(int p) const;
  // IWORK(1..NPTS) back to the record as loaded, IWORK0 (undoing background subtraction
  // and decay weighting).
  void restore_IWORK();
  // Counts a change of IWORK made from outside the store's own operations.
  void IWORK_changed() { ++IWORK_changes; }
  // The current cutoffs NSKB, NSKE from the stored ones of slot k.
  void load_cutoffs(int k);

 private:
  // Records live in large chunks, each record whole within one; slots point into them.
  std::vector<int32_t*> idat_;
  std::vector<int32_t> idat_room_;  // points each slot's record has room for
  // A block of memory from the system, zeroed, returned on destruction.
  class Chunk {
   public:
    explicit Chunk(size_t points);
    Chunk(Chunk&& o) noexcept : base_(o.base_), bytes_(o.bytes_), data_(o.data_) {
      o.base_ = nullptr;
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    Chunk& operator=(Chunk&&) = delete;
    ~Chunk();
    int32_t* data() const { return data_; }

   private:
    void* base_ = nullptr;
    size_t bytes_ = 0;
    int32_t* data_ = nullptr;
  };
  std::vector<Chunk> chunks_;
  size_t chunk_left_ = 0;
  int32_t* chunk_next_ = nullptr;
  std::mutex chunks_mutex_;
};

}  // namespace torve
