// Threads that keep taking GLib's slice allocator lock and the C library's
// iconv (gconv) lock, as the threads of a desktop's libraries do beside the
// program's own: a process forked from this one without exec may inherit
// either lock held by a thread that it does not have.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace korvel::test {

class LockHammer {
 public:
  LockHammer();   // the threads start at once
  ~LockHammer();  // and stop here
  LockHammer(const LockHammer&) = delete;
  LockHammer& operator=(const LockHammer&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace korvel::test
