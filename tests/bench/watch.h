// Watching the program's process from a thread of its own during a click:
// resident memory of the process and of the processes it started (the Access
// reader, forked or run as a program of its own) at the same moment, and the
// temporary files the process holds open after deleting them (the row store's
// scratch file). The thread's own CPU time is kept apart, so that it can be
// taken out of the process's.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvel::bench {

class ClickWatch {
 public:
  struct Peaks {
    // The process's resident size plus, of each process below it, the pages
    // that process alone holds (its private resident pages: a forked child's
    // pages still shared with its parent are counted once, in the parent).
    long togetherKb = 0;
    long childrenKb = 0;  // the part of togetherKb that the processes below held
    long scratchKb = 0;   // space taken by the deleted files held open
  };

  explicit ClickWatch(std::chrono::milliseconds every = std::chrono::milliseconds(5));
  ~ClickWatch();
  ClickWatch(const ClickWatch&) = delete;
  ClickWatch& operator=(const ClickWatch&) = delete;

  // The highest values seen since the last mark (the present ones included);
  // the watch then starts over from the present.
  Peaks mark();
  // CPU seconds the watching thread has used so far.
  double cpuSeconds() const;

 private:
  void run();
  void look();  // one look, under the lock

  std::chrono::milliseconds every_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  Peaks peaks_;
  std::thread thread_;
  clockid_t clock_{};
};

}  // namespace korvel::bench
