#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "recovery/report.hpp"
#include "support/diagnostics.hpp"

namespace vf::recovery {

// Every notice of the Rust recovery, under its code: its name and template.
// clang-format off
#define VF_RECOVERY_NOTICES(CODE, X) \
    CODE("RUST-R001") \
    /* Trait name. */ \
    X(TraitNotResolved, "trait implementation references trait '{}' not resolved within recovered sources") \
    CODE("RUST-R003") \
    /* Implementing type id. */ \
    X(ImplTargetNotDeclared, "trait implementation target '{}' was not declared in recovered source") \
    CODE("RUST-R004") \
    /* Crate name. */ \
    X(MemberWithoutSrc, "workspace member '{}' has no src directory")
// clang-format on

// The id enum, one constant per notice typed with its number of places, the
// table of templates and the codes.
VF_MESSAGE_FAMILY(VF_RECOVERY_NOTICES, NoticeId, std::uint8_t, Notice, kNotices);
inline constexpr std::string_view kNoticeCodes[] = VF_MESSAGE_CODES(VF_RECOVERY_NOTICES);

// The notice with its places filled, about `rust_path`.
template <std::size_t N>
RecoveryNotice make_notice(MessageRef<NoticeId, N> notice, const MessageArgs<N>& args,
                           std::optional<std::string> rust_path) {
    return RecoveryNotice{std::string(kNoticeCodes[kNotices.code_index(notice.id)]), kNotices.format(notice, args),
                          std::move(rust_path)};
}

}  // namespace vf::recovery
