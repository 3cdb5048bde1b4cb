/*
 * Turns each projection enumeration into its JSON spelling by indexing a names.hpp table with the
 * enumerator's value, so each table's order must follow its enumeration's declaration order.
 */
#include "rust_projection/model.hpp"

#include "rust_projection/names.hpp"

namespace vf::rust {

std::string_view visibility_text(RustVisibility visibility) {
    return kVisibilityNames[static_cast<std::size_t>(visibility)];
}

std::string_view receiver_text(RustReceiver receiver) { return kReceiverNames[static_cast<std::size_t>(receiver)]; }

std::string_view invocation_text(RustInvocation invocation) {
    return kInvocationNames[static_cast<std::size_t>(invocation)];
}

std::string_view scalar_text(RustType::Scalar scalar) { return kTypeKindNames[static_cast<std::size_t>(scalar)]; }

}  // namespace vf::rust
