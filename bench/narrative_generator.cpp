/*
 * Produces a deterministic prose source of numbered sections, each followed by three subsections,
 * all filled with words from a fixed pseudo-random stream. A single `Words` generator is shared by
 * every section, so the body text follows one continuous sequence. The generator starts from the
 * same seed on each call, so the same target always yields identical text.
 */
#include "narrative_generator.hpp"

namespace vf::bench {

namespace {

constexpr const char* kWords[] = {"order",   "service",  "payment", "ledger",  "request", "shall",   "validate",
                                  "the",     "customer", "record",  "within",  "limits",  "and",     "report",
                                  "through", "queue",    "status",  "message", "handler", "timeout", "retry"};
// Derived from the array itself, so adding a word widens the range `next()` draws from.
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Deterministic words: the same source on every run.
class Words {
public:
    std::string line(std::size_t words) {
        std::string out;
        for (std::size_t i = 0; i < words; ++i) {
            if (i) out.push_back(' ');
            out += kWords[next()];
        }
        return out;
    }

private:
    std::size_t next() {
        // A linear congruential step on wrapping unsigned arithmetic. The low bits of such a
        // generator repeat quickly, so only the bits from 33 upward choose the word.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(state_ >> 33) % kWordCount;
    }
    unsigned long long state_ = 42;
};

void section_body(std::string& out, Words& words) {
    out += "The " + words.line(9) + ".\n" + words.line(11) + "\n" + words.line(8) + ".\n\n";
    out += "- " + words.line(5) + "\n  - " + words.line(4) + "\n    - " + words.line(3) + "\n  - " + words.line(4) +
           "\n- " + words.line(6) + "\n\n";
    out += "1) " + words.line(6) + "\n2) " + words.line(5) + "\n3) " + words.line(7) + "\n\n";
    out += "Closing " + words.line(10) + ".\n\n";
}

}  // namespace

std::string generate_narrative(std::size_t target_bytes) {
    std::string out =
        "Generated Specification\nA benchmark source\n\nThis text is generated for measuring the parser.\n\n"
        "  Author: Bench Generator\n  Version: v2024.01.05\n  Language: en\n  generated, not edited\n\n";
    out.reserve(target_bytes + 4096);
    Words words;
    // The size is checked only before each top-level section, so the text can exceed the target by
    // one section and its three subsections. With a target of 0, only the header is produced.
    for (std::size_t top = 1; out.size() < target_bytes; ++top) {
        out += std::to_string(top) + ". " + words.line(3) + "\n\n";
        section_body(out, words);
        for (std::size_t sub = 1; sub <= 3; ++sub) {
            out += std::to_string(top) + "." + std::to_string(sub) + " " + words.line(4) + "\n\n";
            section_body(out, words);
        }
    }
    return out;
}

}  // namespace vf::bench
