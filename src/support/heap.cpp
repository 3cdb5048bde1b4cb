#include "support/heap.hpp"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#if defined(__linux__)
#include <sys/resource.h>
#define VF_ADDRESS_SPACE_LIMIT 1
#endif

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
bool g_out_of_memory = false;
std::terminate_handler g_previous_terminate = nullptr;

#ifdef VF_ADDRESS_SPACE_LIMIT
// The address space this process has mapped, from /proc/self/statm (its first
// field, in pages); 0 when it cannot be read.
std::size_t mapped_bytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    std::size_t pages = 0;
    bool digits = false;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        pages = pages * 10 + static_cast<std::size_t>(text[i] - '0');
        digits = true;
    }
    if (!digits) return 0;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// Whether the exception being handled is a std::bad_alloc (or the kind
// thrown for an impossible array length).
bool handling_bad_alloc() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr && (*type == typeid(std::bad_alloc) || *type == typeid(std::bad_array_new_length));
}

[[noreturn]] void terminate_with_report() {
    if (g_out_of_memory || handling_bad_alloc()) {
        write_out_of_memory_report();
        ::_exit(1);
    }
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
}

}  // namespace

std::size_t address_space_headroom() {
#ifdef VF_ADDRESS_SPACE_LIMIT
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    const std::size_t used = mapped_bytes();
    if (used == 0 || used >= limit.rlim_cur) return 0;
    return static_cast<std::size_t>(limit.rlim_cur - used);
#else
    return SIZE_MAX;
#endif
}

std::size_t optional_reservation(std::size_t wanted) {
    const std::size_t headroom = address_space_headroom();
    if (headroom == SIZE_MAX) return wanted;
    return wanted < headroom / 4 ? wanted : headroom / 4;
}

void write_out_of_memory_report() noexcept {
    const char* text = kOutOfMemoryReport.data();
    std::size_t left = kOutOfMemoryReport.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void note_out_of_memory() noexcept { g_out_of_memory = true; }

void report_out_of_memory_on_terminate() { g_previous_terminate = std::set_terminate(terminate_with_report); }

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
    bytes = optional_reservation(bytes);
    if (bytes < 2 * kHugePage) return;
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
