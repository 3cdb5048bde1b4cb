// The memory allocator's options for this program, set before any library
// starts.
//
// A run builds its document and model trees out of millions of small pieces
// and grows a few large buffers to tens of megabytes. The allocator takes its
// memory in 2 MiB pages where the system allows it, so a large input faults
// its memory in a few thousand steps instead of tens of thousands; a small run
// touches no more memory than with the default pages. The allocator reads its
// options while it starts, before any constructor of this program runs; an
// entry of the executable's pre-initialisation array runs earlier still.
#include <mimalloc.h>

namespace {

void set_allocator_options(int, char**, char**) { mi_option_enable(mi_option_large_os_pages); }

[[gnu::section(".preinit_array"), gnu::used]] void (*const allocator_options_entry)(int, char**,
                                                                                    char**) = set_allocator_options;

}  // namespace
