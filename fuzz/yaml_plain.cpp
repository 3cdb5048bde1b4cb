// The line scanner for plain block texts, checked two ways. Against libyaml's
// own events with every plain scalar resolved by a separate core-schema
// reading (tests/support/core_schema.hpp), so that a resolution fault shared by
// the scanner and the full reader cannot hide; and against the full reader,
// node for node, so that whatever the scanner takes the full reader reads too
// (repeated keys and limits included). Besides, the whole input read as one
// plain scalar resolves alike both ways.
#include <yaml.h>

#include <string>
#include <utility>
#include <vector>

#include "core_schema.hpp"
#include "fuzz_support.hpp"
#include "support/yaml.hpp"
#include "yaml_trace.hpp"

namespace {

using namespace vf::yaml;

std::string_view text_of(const yaml_char_t* text) {
    return text == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(text));
}

// libyaml's events of `text` delivered to `out`: collections, marks, places and
// key shapes as the reader gives them, untagged plain scalars resolved by the
// core-schema oracle and every other scalar a string. Tags, anchors and aliases
// are passed on in a raw form (the scanner takes none of them, so any one is a
// difference). Gives libyaml's problem, or nothing when it reads the text.
std::string read_by_events(std::string_view text, TraceBuilder& out) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    struct Open {
        bool mapping = false;
        std::size_t items = 0;
    };
    std::vector<Open> open;
    std::size_t documents = 0, anchors = 0;
    std::string problem;
    const auto finished = [&open] {
        if (!open.empty()) ++open.back().items;
    };
    for (bool more = true; more && problem.empty();) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            problem = parser.problem != nullptr ? parser.problem : "libyaml failed";
            break;
        }
        const Place place{open.size(), !open.empty() && open.back().mapping && open.back().items % 2 == 0};
        const Mark mark{static_cast<std::uint32_t>(event.start_mark.line + 1),
                        static_cast<std::uint32_t>(event.start_mark.column + 1)};
        switch (event.type) {
            case YAML_STREAM_END_EVENT:
                more = false;
                break;
            case YAML_DOCUMENT_START_EVENT:
                if (++documents > 1) problem = "more than one document";
                break;
            case YAML_SCALAR_EVENT: {
                const auto& s = event.data.scalar;
                const std::string_view value(reinterpret_cast<const char*>(s.value), s.length);
                Value::Data data = s.style == YAML_PLAIN_SCALAR_STYLE && s.tag == nullptr
                                       ? core_schema::resolve(value)
                                       : Value::Data(std::string(value));
                if (place.key) out.key(scalar_shape(data, false), place.depth);
                out.scalar(std::move(data), text_of(s.tag), mark, place);
                if (s.anchor != nullptr) out.anchor(anchors++);
                finished();
                break;
            }
            case YAML_ALIAS_EVENT:
                out.alias(0, mark, place);
                finished();
                break;
            case YAML_SEQUENCE_START_EVENT:
            case YAML_MAPPING_START_EVENT: {
                const bool mapping = event.type == YAML_MAPPING_START_EVENT;
                const yaml_char_t* tag = mapping ? event.data.mapping_start.tag : event.data.sequence_start.tag;
                if (place.key) out.key(KeyShape{KeyKind::Collection, tag != nullptr}, place.depth);
                out.begin(mapping, text_of(tag), mark, place);
                open.push_back(Open{mapping, 0});
                break;
            }
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                open.pop_back();
                out.end();
                finished();
                break;
            default:
                break;
        }
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return problem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    vf::fuzz::require(core_schema::same(resolve_plain(text), core_schema::resolve(text)),
                      "plain scalar resolved differently by the core-schema oracle", text);

    TraceBuilder plain;
    if (!read_plain(text, plain)) return 0;

    TraceBuilder events;
    const std::string problem = read_by_events(text, events);
    vf::fuzz::require(problem.empty(), "plain text libyaml rejects", problem);
    vf::fuzz::require(plain.trace == events.trace, "plain reading and libyaml events with core-schema values differ",
                      plain.trace + "---\n" + events.trace);

    TraceBuilder full;
    const auto status = read(text, full);
    vf::fuzz::require(status.ok(), "plain text the full reader rejects", vf::fuzz::message_of(status));
    vf::fuzz::require(plain.trace == full.trace, "plain and full readings differ", plain.trace + "---\n" + full.trace);
    return 0;
}
