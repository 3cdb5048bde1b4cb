#pragma once

#include <cstddef>

namespace vf {

// Prepares the process heap for a run that will allocate about `bytes` in
// many small pieces (a document tree built from a large input). The memory is
// only reserved: the allocator keeps it once freed and the kernel is advised to
// back it with huge pages, so the run takes a few large page faults instead of
// one for every 4 KiB it touches. Costs nothing but address space; does nothing
// where the platform offers no such advice. For short-lived commands only: the
// heap is not given back to the system before the process ends.
void reserve_heap(std::size_t bytes);

// Gives the whole free pages inside the heap back to the system. For a run that
// frees a large part of its memory before it grows again: the pages it touches
// anew are then counted once, not on top of the freed ones that the heap's
// fragmentation keeps from being reused. Does nothing where the platform
// offers no such call.
void return_free_heap();

}  // namespace vf
