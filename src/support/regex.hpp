#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace vf {

// A compiled regular expression (PCRE2, UTF-8 with Unicode classes: `\d` is any
// Unicode decimal digit, `\s` any Unicode white space; `$` matches only at the
// very end of the subject). Compile each pattern once and reuse it: a Regex owns
// its match scratch space, so it serves one thread at a time.
class Regex {
public:
    // Whether a subject still needs its UTF-8 checked. A caller that has
    // checked the whole text once passes `known_valid` for its parts and saves
    // the check on every match; passing it for text that is not valid UTF-8 is
    // a programming error.
    enum class Subject { check, known_valid };

    // Compiles `pattern` (JIT-compiled when the platform allows). A malformed
    // pattern gives "invalid regular expression '{}': {} at offset {}".
    static Result<Regex> compile(std::string_view pattern);

    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

    // True when the pattern matches `subject`. Anchoring is the pattern's own
    // (write ^...$ for a whole-subject match). A subject that is not valid
    // UTF-8 never matches.
    bool matches(std::string_view subject, Subject kind = Subject::check) const;

    // As `matches`, and on a match fills groups[k] with capture group k
    // (0 being the whole match) for every k below groups.size(); a group that
    // did not take part, or that the pattern does not have, is an empty view.
    // The views point into `subject`.
    bool match(std::string_view subject, std::span<std::string_view> groups, Subject kind = Subject::check) const;

    // Number of capture groups of the pattern (group 0 not counted).
    std::size_t group_count() const;
    const std::string& pattern() const;

private:
    struct Impl;
    explicit Regex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vf
