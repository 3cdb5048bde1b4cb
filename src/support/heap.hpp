#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace vf {

// Prepares the process heap for a run that will allocate about `bytes` in
// many small pieces (a document tree built from a large input). The memory is
// only reserved: the allocator keeps it once freed and the kernel is advised to
// back it with huge pages, so the run takes a few large page faults instead of
// one for every 4 KiB it touches. Costs nothing but address space; does nothing
// where the platform offers no such advice, nor under mimalloc, which takes
// large pages itself. For short-lived commands only: the
// heap is not given back to the system before the process ends.
// Takes no more than a share of the address space left under the process's
// limit (see address_space_headroom), so that the run itself still fits.
void reserve_heap(std::size_t bytes);

// The address space this process may still map under its limit
// (RLIMIT_AS): SIZE_MAX when no limit is set, 0 when the space in use cannot
// be read.
std::size_t address_space_headroom();

// The part of `wanted` bytes that a reservation made for speed alone (memory
// the run could do without) may take: all of it when no limit is set, else
// no more than a quarter of the address space left, so that the run's own
// allocations keep the rest.
std::size_t optional_reservation(std::size_t wanted);

// Gives the whole free pages inside the heap back to the system. For a run that
// frees a large part of its memory before it grows again: the pages it touches
// anew are then counted once, not on top of the freed ones that the heap's
// fragmentation keeps from being reused. Does nothing where the platform
// offers no such call, nor under mimalloc, which keeps the freed pieces for
// reuse by size class.
void return_free_heap();

// Lets this process end without tearing down the large trees that
// leave_to_exit() is given: freeing millions of small pieces one by one costs
// a one-shot command a good part of its run, and the system takes the whole
// heap back at exit anyway. Called once, when the command-line program's main
// sets its memory policy; a process that serves many requests (the language
// server inside the same program) never reaches leave_to_exit() and frees as
// usual. Does nothing in the sanitizer and fuzzing builds, whose leak checks
// must see every tree freed.
void allow_exit_without_teardown();
bool exit_without_teardown_allowed();

// Hands `value` over to the end of the process when allowed (the moved-from
// object left behind costs nothing to destroy); otherwise leaves it where it
// is, to be destroyed as usual.
template <class T>
void leave_to_exit(T& value) {
    if (exit_without_teardown_allowed()) {
        // Deliberately never deleted: the process ends right after.
        static_cast<void>(new T(std::move(value)));
    }
}

// What a run that has run out of memory writes to standard error: one error
// line in the layout of every other error report.
inline constexpr std::string_view kOutOfMemoryReport = "Error: out of memory\n";

// Writes kOutOfMemoryReport to standard error without taking any memory.
void write_out_of_memory_report() noexcept;

// Marks that an allocation of the program failed and is being reported as
// std::bad_alloc; the terminate handler below then knows what ended the run.
void note_out_of_memory() noexcept;

// Makes a run that ends by std::terminate while out of memory (a std::bad_alloc
// that no handler catches, one thrown where none may leave, or one that could
// not even be thrown) end with kOutOfMemoryReport and exit status 1 instead of
// a signal. Other causes of termination keep the handler in force before.
// Called once by the command-line program's main.
void report_out_of_memory_on_terminate();

}  // namespace vf
