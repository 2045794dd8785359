#pragma once

#include <cstddef>

namespace tolvane {

// Makes the whole pages inside [p, p + n) present and writable in one call, for a large buffer
// that is about to be filled anyway: a fresh page touched on its own costs a page fault, which
// on a virtual machine is a good part of the time of reading a few megabytes. The 2 MiB-aligned
// part is asked to be backed by huge pages. Only a hint: the content does not change, and
// nothing happens where the system cannot do it.
void prefault_pages(void* p, std::size_t n) noexcept;

// Readies this thread's heap for a burst of allocations of about `bytes` in all (at most 24 MiB
// are prepared): the heap grows once, with its pages present, instead of a page at a time, and
// blocks of up to that size come from the heap, so the pages of large buffers dropped during the
// burst serve the allocations after them. With glibc only (memory.cpp tells how); a hint
// that changes nothing a program can observe.
void prepare_heap(std::size_t bytes) noexcept;
// prepare_heap on the calling thread's first call only: for the threads of a parallel job,
// each of which calls it at the start of every range it takes.
void prepare_heap_once_per_thread(std::size_t bytes) noexcept;

// Gives the system back the pages of the heap that hold nothing, in every thread's heap: after
// a burst of work that freed much, so that what the process holds is what it uses. With glibc
// only; a hint that changes nothing a program can observe.
void release_free_heap_pages() noexcept;
// The same on a thread of its own (here when none can be started): it takes a few tens of
// milliseconds on a large heap.
void release_free_heap_pages_aside() noexcept;

}  // namespace tolvane
