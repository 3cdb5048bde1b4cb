#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vf {

// A working list for work done many times in a row on one thread (one YAML
// text after another): it takes the thread's spare list of its element type
// when made and leaves its own behind, emptied, when destroyed, so the runs
// after the first allocate nothing for it. A list that grew beyond
// `kKeepLimit` elements is freed instead, so one large run does not pin its
// memory for the rest of a long-lived process. Nested lists of one type are
// fine: the inner one simply starts without the spare.
template <class T>
class ScratchVector {
public:
    static constexpr std::size_t kKeepLimit = 4096;

    ScratchVector() { items.swap(spare()); }
    ~ScratchVector() {
        items.clear();
        if (items.capacity() <= kKeepLimit) items.swap(spare());
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T> items;

private:
    static std::vector<T>& spare() {
        thread_local std::vector<T> list;
        return list;
    }
};

}  // namespace vf
