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

}  // namespace vf
