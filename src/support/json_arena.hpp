#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace vf {

// The JSON arena: one reserved range of address space, cut into chunks of
// 2 MiB, from which the JSON values made under a `JsonArenaUse` take their
// memory one after another instead of from the heap. It is meant for many
// small trees that are made together and die together long before the rest
// of the run: their pieces do not end up scattered between longer-lived ones,
// where the heap could keep but never reuse them.
//
// A chunk's memory goes back to the system once every piece taken from it has
// been freed and the arena has moved past it, so nothing that is still alive
// (a value moved elsewhere included) ever loses its memory; values that never
// die keep their chunks for the rest of the process. The process has one
// arena, used by one session at a time; a session opened while the previous
// one still has live values is inert and its values come from the heap.
// The arena is for the program's one thread: values of a session are made and
// freed on the thread that opened it. In the sanitizer builds the
// freed pieces and the returned chunks are poisoned, so that a use after
// either is reported like one of heap memory.
class JsonArenaSession {
public:
    // Opens a session that may take up to `capacity` bytes (rounded up to
    // whole chunks; the first session fixes the reservation for the process).
    explicit JsonArenaSession(std::size_t capacity);
    // Ends the taking: the last chunk goes back once its values are freed.
    ~JsonArenaSession();
    JsonArenaSession(const JsonArenaSession&) = delete;
    JsonArenaSession& operator=(const JsonArenaSession&) = delete;

    // Whether the session got the arena.
    bool open() const { return open_; }

private:
    bool open_ = false;
};

// While alive, the JSON values made on this thread take their memory from the
// open session's arena (pieces larger than a sixteenth of a chunk, and all of
// them once the reservation is used up, still come from the heap). Does
// nothing for an inert session or on another thread than the session's. Uses
// do not nest.
class JsonArenaUse {
public:
    explicit JsonArenaUse(const JsonArenaSession& session);
    ~JsonArenaUse();
    JsonArenaUse(const JsonArenaUse&) = delete;
    JsonArenaUse& operator=(const JsonArenaUse&) = delete;

private:
    bool active_ = false;
};

// Whether no session is open and no value of the last one is alive: the
// arena holds no memory.
bool json_arena_idle();

namespace json_arena_detail {

// The alignment of every piece: enough for all parts of a JSON value.
inline constexpr std::size_t kAlignment = 8;

// Set on the thread of an open session while a JsonArenaUse is alive.
extern constinit thread_local bool t_active;
// The reserved range ([begin, begin + size)); size is 0 until one is reserved.
// A range once reserved stays so for the life of the process.
extern std::uintptr_t g_begin;
extern std::uintptr_t g_size;

// A piece of `bytes` from the arena, or nothing (then the heap serves it).
void* allocate(std::size_t bytes) noexcept;
void free(void* piece, std::size_t bytes) noexcept;

inline bool owns(const void* piece) noexcept { return reinterpret_cast<std::uintptr_t>(piece) - g_begin < g_size; }

}  // namespace json_arena_detail

// The allocator of every JSON value: the heap, or the arena under a
// JsonArenaUse. Stateless, so containers pay nothing for it.
template <class T>
struct JsonAllocator {
    using value_type = T;

    JsonAllocator() noexcept = default;
    template <class U>
    JsonAllocator(const JsonAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= json_arena_detail::kAlignment);
        if (json_arena_detail::t_active) [[unlikely]] {
            if (n <= SIZE_MAX / sizeof(T)) {
                if (void* piece = json_arena_detail::allocate(n * sizeof(T))) return static_cast<T*>(piece);
            }
        }
        // Not through std::allocator<T>: for a JSON object's member type that is
        // this allocator (see json.hpp).
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* piece, std::size_t n) noexcept {
        if (json_arena_detail::owns(piece)) [[unlikely]] {
            json_arena_detail::free(piece, n * sizeof(T));
            return;
        }
#ifdef __cpp_sized_deallocation
        ::operator delete(piece, n * sizeof(T));
#else
        (void)n;
        ::operator delete(piece);
#endif
    }

    template <class U>
    friend bool operator==(const JsonAllocator&, const JsonAllocator<U>&) noexcept {
        return true;
    }
};

}  // namespace vf
