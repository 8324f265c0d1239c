// Work on numbered items spread over threads and taken back in order: worker threads run
// a job for each item of first..last, each into a slot of a ring; the calling thread waits
// for the items one by one in their order and releases each slot when it is done with it.
// A worker waits while the ring is full, so at most ring-size items are in flight. Used
// where the result must be put together in item order (a sum, the console's lines) while
// the items themselves are independent.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace torve {

// The threads to use for `wanted` (0: one for each hardware thread).
inline int worker_threads(int wanted) {
  if (wanted > 0) return wanted;
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

template <class Slot>
class OrderedWorkers {
 public:
  // job(i, slot) fills the slot for item i; make_job() is called once on each worker
  // thread, so that every worker has its own job with its own work space.
  using Job = std::function<void(int, Slot&)>;

  OrderedWorkers(int first, int last, int threads, std::function<Job()> make_job)
      : next_(first), last_(last), done_(first - 1) {
    ring_.resize(static_cast<size_t>(2 * threads + 2));
    ready_.assign(ring_.size(), false);
    for (int t = 0; t < threads; ++t) workers_.emplace_back([this, make_job] { work(make_job); });
  }

  // Stops the workers (items in flight are finished, no new ones begun) and joins them.
  ~OrderedWorkers() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    to_workers_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // The slot of item i (the next one not yet released) once its job is done. An exception
  // thrown by a job comes out here.
  Slot& wait_for(int i) {
    std::unique_lock<std::mutex> lock(m_);
    const size_t at = index(i);
    to_main_.wait(lock, [&] { return ready_[at] || error_ != nullptr; });
    if (!ready_[at]) std::rethrow_exception(error_);
    return ring_[at];
  }

  // Item i is taken: its slot goes to a later item.
  void release(int i) {
    {
      std::lock_guard<std::mutex> lock(m_);
      ready_[index(i)] = false;
      done_ = i;
    }
    to_workers_.notify_all();
  }

 private:
  size_t index(int i) const { return static_cast<size_t>(i) % ring_.size(); }

  void work(const std::function<Job()>& make_job) {
    Job job;
    try {
      job = make_job();
    } catch (...) {
      fail();
      return;
    }
    for (;;) {
      int i;
      {
        std::unique_lock<std::mutex> lock(m_);
        to_workers_.wait(lock, [&] {
          return stop_ || next_ > last_ || next_ <= done_ + static_cast<int>(ring_.size());
        });
        if (stop_ || next_ > last_) return;
        i = next_++;
      }
      try {
        job(i, ring_[index(i)]);
      } catch (...) {
        fail();
        return;
      }
      {
        std::lock_guard<std::mutex> lock(m_);
        ready_[index(i)] = true;
      }
      to_main_.notify_all();
    }
  }

  void fail() {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!error_) error_ = std::current_exception();
    }
    to_main_.notify_all();
  }

  std::vector<Slot> ring_;
  std::vector<bool> ready_;
  std::mutex m_;
  std::condition_variable to_main_, to_workers_;
  int next_;  // the next item to begin
  int last_;
  int done_;  // the last item released
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
};

}  // namespace torve
