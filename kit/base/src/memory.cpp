#include "base/memory.h"

#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/thread.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// The sanitizers bring their own allocator, which none of this helps.
#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define TOLVANE_OWN_ALLOCATOR 1
#endif
#endif

namespace tolvane {

namespace {

// Gives the system `advice` for the whole units of `unit` bytes inside [p, p + n).
void advise_inside(void* p, std::size_t n, std::uintptr_t unit, int advice) noexcept {
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  if (n < unit || begin > UINTPTR_MAX - n) return;
  const std::uintptr_t first = (begin + unit - 1) / unit * unit;
  const std::uintptr_t last = (begin + n) / unit * unit;
  if (first >= last) return;
  (void)::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void prefault_pages(void* p, std::size_t n) noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Where the system allows, the 2 MiB-aligned part is backed by huge pages: one fault each
  // instead of 512, and the buffer is filled wholly anyway. On a virtual machine that is most of
  // the time of reading a file of tens of megabytes.
  advise_inside(p, n, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
  advise_inside(p, n, page, MADV_POPULATE_WRITE);
}

void prepare_heap(std::size_t bytes) noexcept {
#if defined(__GLIBC__) && !defined(TOLVANE_OWN_ALLOCATOR)
  // How glibc's malloc behaves (mallopt(3)): a block above the mmap threshold (128 KiB in a new
  // process) gets a mapping of its own, unmapped when freed; freeing such a block of up to
  // 32 MiB raises the threshold to its size and the trim threshold to twice that. A thread's
  // heap otherwise grows by the few pages each new allocation lacks, every step one mprotect
  // and every page one fault.
  //
  // So: free one mapped block a little larger than `bytes`, which lets blocks of `bytes` come
  // from the heap; then take one such block from the heap, make its pages present and free it.
  // It merges into the top of the heap, which stays below the trim threshold and so keeps its
  // pages for the allocations that follow.
  constexpr std::size_t kMostPrepared = 24u << 20;
  bytes = std::min(bytes, kMostPrepared);
  if (bytes == 0) return;
  // Volatile, so that neither pair is optimised away as a block nobody uses.
  void* volatile mapped = std::malloc(bytes + (64u << 10));
  std::free(mapped);
  void* volatile block = std::malloc(bytes);
  if (block == nullptr) return;
  prefault_pages(block, bytes);
  std::free(block);
#else
  (void)bytes;
#endif
}

void prepare_heap_once_per_thread(std::size_t bytes) noexcept {
  thread_local bool prepared = false;
  if (prepared) return;
  prepared = true;
  prepare_heap(bytes);
}

void release_free_heap_pages() noexcept {
#if defined(__GLIBC__) && !defined(TOLVANE_OWN_ALLOCATOR)
  (void)::malloc_trim(0);
#endif
}

void release_free_heap_pages_aside() noexcept {
  try {
    if (spawn_detached("ambrel-trim", [] { release_free_heap_pages(); })) return;
  } catch (...) {
  }
  release_free_heap_pages();
}

}  // namespace tolvane
