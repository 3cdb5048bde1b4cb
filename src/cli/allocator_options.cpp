// The memory allocator's options for this program, set before any library
// starts, and the program's operator new on top of it.
//
// A run builds its document and model trees out of millions of small pieces
// and grows a few large buffers to tens of megabytes. The allocator takes its
// memory in 2 MiB pages where the system allows it, so a large input faults
// its memory in a few thousand steps instead of tens of thousands; a small run
// touches no more memory than with the default pages. The allocator reads its
// options while it starts, before any constructor of this program runs; an
// entry of the executable's pre-initialisation array runs earlier still.
#include <mimalloc.h>

#include <cstddef>
#include <new>

#include "support/heap.hpp"

namespace {

void set_allocator_options(int, char**, char**) { mi_option_enable(mi_option_large_os_pages); }

[[gnu::section(".preinit_array"), gnu::used]] void (*const allocator_options_entry)(int, char**,
                                                                                    char**) = set_allocator_options;

// An allocation the allocator could not serve: the new-handler gets its
// turns, as the language asks, and then the failure is a std::bad_alloc, which
// the command reports as an error. (The allocator's own operator new cannot
// see this program's new-handler and aborts instead.)
[[gnu::cold, gnu::noinline]] void* allocate_after_failure(std::size_t bytes, std::size_t alignment) {
    for (;;) {
        void* piece = alignment == 0 ? mi_malloc(bytes) : mi_malloc_aligned(bytes, alignment);
        if (piece != nullptr) return piece;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            vf::note_out_of_memory();
            throw std::bad_alloc();
        }
        handler();
    }
}

}  // namespace

void* operator new(std::size_t bytes) {
    if (void* piece = mi_malloc(bytes)) [[likely]]
        return piece;
    return allocate_after_failure(bytes, 0);
}

void* operator new[](std::size_t bytes) {
    if (void* piece = mi_malloc(bytes)) [[likely]]
        return piece;
    return allocate_after_failure(bytes, 0);
}

void* operator new(std::size_t bytes, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    if (void* piece = mi_malloc_aligned(bytes, align)) [[likely]]
        return piece;
    return allocate_after_failure(bytes, align);
}

void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    if (void* piece = mi_malloc_aligned(bytes, align)) [[likely]]
        return piece;
    return allocate_after_failure(bytes, align);
}
