// Recovery evidence attached to graph nodes.

#include "graph/provenance.hpp"

#include <gtest/gtest.h>

namespace vf::graph {
namespace {

using recovery::RustFact;
using recovery::RustFactKind;

// Each "::" is replaced left to right by " / ". In ":::x::" the first two colons become " / ",
// leaving ":x", and the trailing pair gives " / ". Text without "::", including the empty string,
// is returned unchanged.
TEST(ReadableRustPath, EveryDoubleColonBecomesASlash) {
    EXPECT_EQ(readable_rust_path("a::b::c"), "a / b / c");
    EXPECT_EQ(readable_rust_path("plain"), "plain");
    EXPECT_EQ(readable_rust_path(":::x::"), " / :x / ");
    EXPECT_EQ(readable_rust_path(""), "");
}

// An aggregated node gathers one entry per member in source_ids order (x, y, z), not report order.
// A plain node gets its facts in report order, so crate gets crate and then trait_implementation.
// readable_path is the fact's path with "::" turned into " / ", and the span is copied field by
// field. The fact "nowhere" matches no node and is dropped, and "lonely" gets nothing.
TEST(AttachRecoveryProvenance, MembersInOrderEachFactInReportOrder) {
    GraphProjectionModel model;
    model.nodes.push_back(GraphNode{"aggregate:type:S", "type", std::string("S"), 3, {"x.S", "y.S", "z.S"}, {}});
    model.nodes.push_back(GraphNode{"crate", "system", std::nullopt, 1, {}, {}});
    model.nodes.push_back(GraphNode{"lonely", "module", std::nullopt, 1, {}, {}});

    recovery::RustRecoveryReport report;
    report.facts = {
        RustFact{RustFactKind::Struct, "z.S", "z::S", "src/z.rs", recovery::RustSourceSpan{3, 1, 3, 12}, {}, {}},
        RustFact{RustFactKind::Crate, "crate", "crate", "Cargo.toml", std::nullopt, {}, {}},
        RustFact{RustFactKind::Struct, "x.S", "x::S", "src/x.rs", std::nullopt, {}, {}},
        RustFact{RustFactKind::Module, "nowhere", "n", "src/n.rs", std::nullopt, {}, {}},
        RustFact{RustFactKind::Enum, "y.S", "y::S", "src/y.rs", std::nullopt, {}, {}},
        RustFact{RustFactKind::TraitImplementation, "crate", "impl T for S", "src/lib.rs", std::nullopt, {}, {}},
    };
    attach_recovery_provenance(model, report);

    const auto& merged = model.nodes[0].provenance;
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0], (GraphNodeProvenance{"x.S", "x / S", "src/x.rs", std::nullopt, "struct", "x::S"}));
    EXPECT_EQ(merged[1], (GraphNodeProvenance{"y.S", "y / S", "src/y.rs", std::nullopt, "enum", "y::S"}));
    EXPECT_EQ(merged[2],
              (GraphNodeProvenance{"z.S", "z / S", "src/z.rs", GraphSourceSpan{3, 1, 3, 12}, "struct", "z::S"}));
    const auto& crate = model.nodes[1].provenance;
    ASSERT_EQ(crate.size(), 2u);
    EXPECT_EQ(crate[0].evidence_kind, "crate");
    EXPECT_EQ(crate[1].evidence_kind, "trait_implementation");
    EXPECT_EQ(crate[1].readable_path, "impl T for S");
    EXPECT_TRUE(model.nodes[2].provenance.empty());
}

}  // namespace
}  // namespace vf::graph
