/*
 * Holds the process-wide policy in g_policy, which keeps its all-zero default until
 * set_memory_policy replaces it; the helpers read it to reserve heap for an input or to give free
 * pages back.
 */
#include "cli/memory_policy.hpp"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "support/file_io.hpp"
#include "support/heap.hpp"

namespace vf::cli {

namespace {

// Not synchronized: it is set once, before any command reads it.
MemoryPolicy g_policy;

}  // namespace

MemoryPolicy MemoryPolicy::one_shot_command() {
    // 64 << 20 reserves 64 MiB for recovery.
    return MemoryPolicy{
        .heap_per_source_byte = 8,
        .heap_per_json_byte = 8,
        .recovery_heap_bytes = std::size_t{64} << 20,
        .relationship_arena_per_source_byte = 8,
        .return_pages_between_stages = true,
        .leave_trees_to_exit = true,
    };
}

void set_memory_policy(const MemoryPolicy& policy) {
    g_policy = policy;
    if (policy.leave_trees_to_exit) allow_exit_without_teardown();
}

const MemoryPolicy& memory_policy() { return g_policy; }

void prepare_heap_for_file(const std::string& path, std::size_t heap_per_byte) {
    if (heap_per_byte == 0) return;
    std::error_code unknown_size;
    const std::uintmax_t size = std::filesystem::file_size(path, unknown_size);
    // A 10 MB source at 8 bytes per byte reserves 80 MB; a file whose size cannot be read, or one
    // above kMaxInputBytes, gets no reservation.
    if (!unknown_size && size <= kMaxInputBytes) reserve_heap(static_cast<std::size_t>(size) * heap_per_byte);
}

void return_pages_between_stages() {
    if (g_policy.return_pages_between_stages) return_free_heap();
}

}  // namespace vf::cli
