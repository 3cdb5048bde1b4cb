#include "support/json_arena.hpp"

#include <algorithm>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define VF_ARENA_MAPPING 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VF_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VF_ARENA_ASAN 1
#endif
#endif
#ifdef VF_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace vf {

namespace json_arena_detail {

constinit thread_local bool t_active = false;
std::uintptr_t g_begin = 0;
std::uintptr_t g_size = 0;

}  // namespace json_arena_detail

namespace {

constexpr std::size_t kChunk = std::size_t{2} << 20;  // one huge page
constexpr std::size_t kLargest = kChunk / 16;
#ifdef VF_ARENA_ASAN
// Poisoned bytes after every piece: an overrun is reported as with heap memory.
constexpr std::size_t kRedZone = 16;
#else
constexpr std::size_t kRedZone = 0;
#endif
// Sessions of this many chunks ask for huge pages: a few large page faults
// instead of one per 4 KiB; smaller ones would pay a whole huge page for little.
constexpr std::size_t kHugePageChunks = 4;

void poison([[maybe_unused]] void* piece, [[maybe_unused]] std::size_t bytes) {
#ifdef VF_ARENA_ASAN
    ASAN_POISON_MEMORY_REGION(piece, bytes);
#endif
}

void unpoison([[maybe_unused]] void* piece, [[maybe_unused]] std::size_t bytes) {
#ifdef VF_ARENA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(piece, bytes);
#endif
}

std::size_t footprint(std::size_t bytes) {
    constexpr std::size_t mask = json_arena_detail::kAlignment - 1;
    return ((std::max<std::size_t>(bytes, 1) + mask) & ~mask) + kRedZone;
}

// The process's arena. Trivially destructible, so that values freed while
// the process ends still find it.
struct Arena {
    char* base = nullptr;
    std::size_t chunks = 0;  // reserved
    // Per chunk: minus the bytes freed, plus the bytes taken once the chunk is
    // left (sealed); the chunk goes back when it comes to zero after the seal.
    std::int64_t* balance = nullptr;
    // A session is open or some chunk has not gone back yet.
    bool busy = false;
    // Chunks started and not yet given back, plus one while the session is open.
    std::size_t pending = 0;

    // The taking side, used only on the session's thread.
    std::size_t limit = 0;  // chunks of this session
    std::size_t next = 0;   // the next chunk to start
    std::size_t current = 0;
    bool filling = false;  // `current` is being filled
    bool exhausted = false;
    char* top = nullptr;
    char* end = nullptr;
    std::int64_t taken = 0;  // bytes of `current` handed out
};

constinit Arena g_arena;
// The open session made on this thread.
constinit thread_local const JsonArenaSession* t_session = nullptr;

void finish_if_done(Arena& a) {
    if (--a.pending == 0) a.busy = false;
}

// Every piece of chunk `c` has been freed: its pages go back to the system.
void give_back(Arena& a, std::size_t c) {
    char* chunk = a.base + c * kChunk;
    poison(chunk, kChunk);
#ifdef VF_ARENA_MAPPING
    (void)madvise(chunk, kChunk, MADV_DONTNEED);
#endif
    finish_if_done(a);
}

void seal(Arena& a) {
    if (!a.filling) return;
    a.filling = false;
    const std::int64_t taken = a.taken;
    if ((a.balance[a.current] += taken) == 0) give_back(a, a.current);
}

bool start_chunk(Arena& a) {
    if (a.next >= a.limit) {
        a.exhausted = true;
        return false;
    }
    const std::size_t c = a.next++;
    ++a.pending;
    a.balance[c] = 0;
    a.current = c;
    a.filling = true;
    a.top = a.base + c * kChunk;
    a.end = a.top + kChunk;
    a.taken = 0;
    return true;
}

bool reserve(Arena& a, std::size_t chunks) {
#ifdef VF_ARENA_MAPPING
    const std::size_t bytes = chunks * kChunk;
    // One chunk more, so that the range can start on a chunk boundary.
    void* mapped =
        mmap(nullptr, bytes + kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const auto aligned = (start + kChunk - 1) & ~(std::uintptr_t{kChunk} - 1);
    if (aligned > start) (void)munmap(mapped, aligned - start);
    if (const std::size_t tail = kChunk - (aligned - start); tail > 0) {
        (void)munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    }
    a.base = reinterpret_cast<char*>(aligned);
    a.chunks = chunks;
    // Deliberately never freed, like the range itself (see Arena).
    a.balance = new std::int64_t[chunks]{};
    poison(a.base, bytes);
#ifdef VF_ARENA_ASAN
    // Heap memory that only arena values point to is not leaked.
    __lsan_register_root_region(a.base, bytes);
#endif
    json_arena_detail::g_begin = aligned;
    json_arena_detail::g_size = bytes;
    return true;
#else
    (void)a;
    (void)chunks;
    return false;
#endif
}

}  // namespace

JsonArenaSession::JsonArenaSession(std::size_t capacity) {
    Arena& a = g_arena;
    if (a.busy) return;
    a.busy = true;
    const std::size_t chunks = std::max<std::size_t>(1, (capacity + kChunk - 1) / kChunk);
    if (a.base == nullptr && !reserve(a, chunks)) {
        a.busy = false;
        return;
    }
    t_session = this;
    a.limit = std::min(chunks, a.chunks);
    a.next = 0;
    a.filling = false;
    a.exhausted = false;
    a.top = a.end = nullptr;
    a.taken = 0;
    a.pending = 1;
#ifdef VF_ARENA_MAPPING
    if (a.limit >= kHugePageChunks) (void)madvise(a.base, a.limit * kChunk, MADV_HUGEPAGE);
#endif
    open_ = true;
}

JsonArenaSession::~JsonArenaSession() {
    if (!open_) return;
    Arena& a = g_arena;
    if (t_session == this) t_session = nullptr;
    seal(a);
    finish_if_done(a);
}

JsonArenaUse::JsonArenaUse(const JsonArenaSession& session) {
    if (!session.open() || t_session != &session) return;
    active_ = true;
    json_arena_detail::t_active = true;
}

JsonArenaUse::~JsonArenaUse() {
    if (active_) json_arena_detail::t_active = false;
}

bool json_arena_idle() { return !g_arena.busy; }

namespace json_arena_detail {

void* allocate(std::size_t bytes) noexcept {
    Arena& a = g_arena;
    if (bytes > kLargest || a.exhausted) return nullptr;
    const std::size_t need = footprint(bytes);
    if (static_cast<std::size_t>(a.end - a.top) < need) {
        seal(a);
        if (!start_chunk(a)) return nullptr;
    }
    char* piece = a.top;
    a.top += need;
    a.taken += static_cast<std::int64_t>(need);
    unpoison(piece, bytes);
    return piece;
}

void free(void* piece, std::size_t bytes) noexcept {
    Arena& a = g_arena;
    char* p = static_cast<char*>(piece);
    const std::size_t need = footprint(bytes);
    poison(p, need);
    const std::size_t c = static_cast<std::size_t>(p - a.base) / kChunk;
    if (t_active && a.filling && c == a.current && p + need == a.top) {
        // The last piece handed out (a working value of the one reading): taken back.
        a.top = p;
        a.taken -= static_cast<std::int64_t>(need);
        return;
    }
    const auto n = static_cast<std::int64_t>(need);
    if ((a.balance[c] -= n) == 0) give_back(a, c);
}

}  // namespace json_arena_detail

}  // namespace vf
