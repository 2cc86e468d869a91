/*
 * Replaces the global operator new with one that counts and refuses requests at or above an armed
 * size, and leaves the others to malloc.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> failFrom{0};  // 0: never
std::atomic<long> failed{0};
}  // namespace

void FailAllocationsOfAtLeast(std::size_t bytes) {
  failed = 0;
  failFrom = bytes;
}
void StopFailingAllocations() { failFrom = 0; }
long FailedAllocations() { return failed.load(); }

#ifndef KESTRUM_SANITIZED
void* operator new(std::size_t size) {
  const std::size_t from = failFrom.load(std::memory_order_relaxed);
  if (from != 0 && size >= from) {
    failed.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would be mistaken here for exhausted memory.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
