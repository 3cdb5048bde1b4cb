#include "support/heap.hpp"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#define VF_HEAP_ADVICE 1
#endif

// Sanitizers bring their own allocator; the advice would not reach it.
#if defined(__SANITIZE_ADDRESS__)
#undef VF_HEAP_ADVICE
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef VF_HEAP_ADVICE
#endif
#endif

// Builds whose leak checks must see every tree freed.
#if defined(__SANITIZE_ADDRESS__) || defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
#define VF_KEEP_TEARDOWN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VF_KEEP_TEARDOWN 1
#endif
#endif

// Present when the program runs on mimalloc (the command-line program links
// it): it takes large pages itself and keeps freed pieces for reuse, and the
// C library's heap stays empty, so there is nothing to prepare or trim.
extern "C" int mi_version() __attribute__((weak));

namespace vf {

namespace {
bool g_exit_without_teardown = false;
}  // namespace

void allow_exit_without_teardown() {
#ifndef VF_KEEP_TEARDOWN
    g_exit_without_teardown = true;
#endif
}

bool exit_without_teardown_allowed() { return g_exit_without_teardown; }

void reserve_heap(std::size_t bytes) {
#ifdef VF_HEAP_ADVICE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    constexpr int kKeep = 1 << 30;
    if (bytes < 2 * kHugePage || mi_version != nullptr) return;
    // Large blocks come from the heap too and freed memory stays in it, so the
    // advised range below is what later allocations are carved from.
    mallopt(M_MMAP_THRESHOLD, kKeep);
    mallopt(M_TRIM_THRESHOLD, kKeep);
    auto* block = static_cast<char*>(std::malloc(bytes));
    if (block == nullptr) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    // Advice only: a kernel without huge pages refuses it and nothing changes.
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
#else
    (void)bytes;
#endif
}

void return_free_heap() {
#ifdef VF_HEAP_ADVICE
    if (mi_version != nullptr) return;
    (void)malloc_trim(0);
#endif
}

}  // namespace vf
