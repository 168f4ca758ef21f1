#include "tests/support/lockhammer.h"

#include <glib.h>
#include <iconv.h>

namespace korvel::test {

namespace {

// Blocks of a few sizes taken and given back in batches, so that the thread's
// own magazines keep going back to the shared depot and its lock.
void takeSliceLock(const std::atomic<bool>& stop) {
  constexpr int kBatch = 256;
  void* blocks[kBatch];
  while (!stop.load(std::memory_order_relaxed)) {
    for (int i = 0; i < kBatch; ++i) blocks[i] = g_slice_alloc(gsize(16 + 16 * (i % 8)));
    for (int i = 0; i < kBatch; ++i) g_slice_free1(gsize(16 + 16 * (i % 8)), blocks[i]);
    GPtrArray* array = g_ptr_array_new();
    g_ptr_array_free(array, TRUE);
  }
}

void takeIconvLock(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) {
    const iconv_t converter = iconv_open("UTF-8", "UCS-2LE");
    if (converter != iconv_t(-1)) iconv_close(converter);
  }
}

}  // namespace

LockHammer::LockHammer() {
  threads_.emplace_back(takeSliceLock, std::cref(stop_));
  threads_.emplace_back(takeIconvLock, std::cref(stop_));
}

LockHammer::~LockHammer() {
  stop_ = true;
  for (std::thread& thread : threads_) thread.join();
}

}  // namespace korvel::test
