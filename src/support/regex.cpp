#include "support/regex.hpp"

#include <pcre2.h>

namespace vf {

struct Regex::Impl {
    std::string pattern;
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    std::size_t groups = 0;
    bool jit = false;

    ~Impl() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
    // Runs one match; returns the number of filled group pairs, or 0 for no match.
    int run(std::string_view subject, Subject kind) const {
        // An empty view may carry no pointer at all; PCRE2 wants one.
        const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data() ? subject.data() : "");
        // The JIT entry point skips the checks of pcre2_match, the UTF-8 check
        // among them, so it serves only subjects already known to be valid.
        int rc = kind == Subject::known_valid && jit
                     ? pcre2_jit_match(code, bytes, subject.size(), 0, 0, data, nullptr)
                     : pcre2_match(code, bytes, subject.size(), 0,
                                   kind == Subject::known_valid ? PCRE2_NO_UTF_CHECK : 0, data, nullptr);
        // The JIT code runs on a small fixed stack that a long subject can use up
        // (a group repeated thousands of times); the interpreter keeps its
        // backtracking state on the heap and finishes such a match.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            rc = pcre2_match(code, bytes, subject.size(), 0,
                             PCRE2_NO_JIT | (kind == Subject::known_valid ? PCRE2_NO_UTF_CHECK : 0), data, nullptr);
        }
        return rc > 0 ? rc : 0;
    }
};

Regex::Regex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

Result<Regex> Regex::compile(std::string_view pattern) {
    auto impl = std::make_unique<Impl>();
    impl->pattern = std::string(pattern);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                               PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error_code, &error_offset, nullptr);
    if (!impl->code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error_code, buffer, sizeof buffer);
        return Error("invalid regular expression '" + impl->pattern + "': " + reinterpret_cast<const char*>(buffer) +
                     " at offset " + std::to_string(error_offset));
    }
    // Without JIT support the interpreter runs the same pattern; nothing to report.
    impl->jit = pcre2_jit_compile(impl->code, PCRE2_JIT_COMPLETE) == 0;
    impl->data = pcre2_match_data_create_from_pattern(impl->code, nullptr);
    if (!impl->data) return Error("out of memory while preparing regular expression '" + impl->pattern + "'");
    std::uint32_t count = 0;
    pcre2_pattern_info(impl->code, PCRE2_INFO_CAPTURECOUNT, &count);
    impl->groups = count;
    return Regex(std::move(impl));
}

bool Regex::matches(std::string_view subject, Subject kind) const { return impl_->run(subject, kind) > 0; }

bool Regex::match(std::string_view subject, std::span<std::string_view> groups, Subject kind) const {
    const int filled = impl_->run(subject, kind);
    if (filled == 0) return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl_->data);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        groups[k] = {};
        if (k >= static_cast<std::size_t>(filled)) continue;
        const PCRE2_SIZE start = ovector[2 * k];
        const PCRE2_SIZE end = ovector[2 * k + 1];
        if (start == PCRE2_UNSET || end < start) continue;
        groups[k] = subject.substr(start, end - start);
    }
    return true;
}

std::size_t Regex::group_count() const { return impl_->groups; }
const std::string& Regex::pattern() const { return impl_->pattern; }

}  // namespace vf
