#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vf {

// Positions of entries that the caller keeps in a list of its own, found by
// hash through open addressing over one array of 8-byte slots (the upper half
// of the hash and the position), so a large list costs no allocation per entry
// and the table stays small enough for the cache. The caller says whether the
// entry at a position is the one sought; at most half the slots are in use.
// Positions must stay below 2^32 - 1 (the inputs are far smaller).
class FlatIndex {
public:
    // The position filed under `hash` whose entry `matches` accepts.
    template <class Matches>
    std::optional<std::size_t> find(std::size_t hash, Matches&& matches) const {
        if (slots_.empty()) return std::nullopt;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) return std::nullopt;
            if ((slot >> 32) == tag(hash) && matches(position(slot))) return position(slot);
        }
    }

    // Files `position` under `hash` unless an entry filed there already
    // matches: returns that entry's position, or `position` when it was filed.
    // `hash_of(p)` gives the hash of the entry at p when the table grows.
    template <class Matches, class HashOf>
    std::size_t insert(std::size_t hash, std::size_t position, Matches&& matches, HashOf&& hash_of) {
        if ((used_ + 1) * 2 > slots_.size()) grow(hash_of);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                slots_[i] = (tag(hash) << 32) | (static_cast<std::uint64_t>(position) + 1);
                ++used_;
                return position;
            }
            if ((slot >> 32) == tag(hash) && matches(this->position(slot))) return this->position(slot);
        }
    }

private:
    static std::uint64_t tag(std::size_t hash) { return static_cast<std::uint64_t>(hash) >> 32; }
    static std::size_t position(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1; }

    template <class HashOf>
    void grow(HashOf& hash_of) {
        std::vector<std::uint64_t> old(slots_.empty() ? 16 : slots_.size() * 2, 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) continue;
            const std::size_t hash = hash_of(position(slot));
            std::size_t i = hash & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
};

}  // namespace vf
