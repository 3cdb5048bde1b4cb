/*
 * Turns a Json value into block-style YAML text by driving libyaml's event emitter. Emitter owns
 * one yaml_emitter_t whose output handler appends to a string, and it records the first failure,
 * so every later call returns false and result() hands back that error instead of the text. Events
 * must arrive in order: stream start and document start, the value's events, then document end,
 * stream end and a flush. emit_value walks nested objects and arrays with an explicit stack of
 * frames, writing each object key as a string scalar before its value.
 */
#include "support/yaml_write.hpp"

#include <yaml.h>

#include <cmath>
#include <vector>

#include "support/yaml.hpp"

namespace vf::yaml {

namespace {

// libyaml passes each chunk of written bytes here, with `data` being the string given to
// yaml_emitter_set_output; returning 1 reports the write as done.
int append_output(void* data, unsigned char* buffer, std::size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

// The const is cast away only to match libyaml's non-const parameter types.
yaml_char_t* chars(std::string_view text) { return reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data())); }

class Emitter {
public:
    // When initialization fails ok_ stays false, nothing else is set, and the destructor skips
    // yaml_emitter_delete. Unicode output keeps non-ASCII characters unescaped, and a negative
    // width stops libyaml from folding long lines.
    Emitter() {
        ok_ = yaml_emitter_initialize(&emitter_) != 0;
        if (!ok_) return;
        yaml_emitter_set_output(&emitter_, append_output, &out_);
        yaml_emitter_set_unicode(&emitter_, 1);
        yaml_emitter_set_width(&emitter_, -1);
        yaml_emitter_set_indent(&emitter_, 2);
        yaml_emitter_set_break(&emitter_, YAML_LN_BREAK);
    }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
    ~Emitter() {
        if (ok_) yaml_emitter_delete(&emitter_);
    }

    bool ok() const { return ok_; }

    // Once ok_ is false no further event reaches libyaml. On failure the emitter's own problem
    // text is kept when it has one.
    bool emit(yaml_event_t& event) {
        if (!ok_) return false;
        if (!yaml_emitter_emit(&emitter_, &event)) {
            ok_ = false;
            error_ = emitter_.problem ? emitter_.problem : "YAML emitter failed";
        }
        return ok_;
    }

    bool plain(std::string_view text) { return scalar(text, YAML_PLAIN_SCALAR_STYLE); }

    // A string scalar: quoted when its plain form would read as another kind,
    // literal when it spans lines; the emitter itself falls back to a quoted
    // style wherever the chosen one cannot hold the text.
    bool string(std::string_view text) {
        // Line feeds are checked first, so "a\nb" becomes a literal block whatever it contains,
        // while "true" or "12" goes double-quoted so it reads back as a string.
        if (text.find('\n') != std::string_view::npos) return scalar(text, YAML_LITERAL_SCALAR_STYLE);
        if (!plain_reads_as_string(text)) return scalar(text, YAML_DOUBLE_QUOTED_SCALAR_STYLE);
        return scalar(text, YAML_PLAIN_SCALAR_STYLE);
    }

    bool scalar(std::string_view text, yaml_scalar_style_t style) {
        yaml_event_t event;
        // The two 1s are plain_implicit and quoted_implicit, so no tag is written in any style.
        if (!yaml_scalar_event_initialize(&event, nullptr, nullptr, chars(text), static_cast<int>(text.size()), 1, 1,
                                          style)) {
            return fail("YAML emitter could not take a scalar");
        }
        return emit(event);
    }

    // Implicit 1: the collection is written without a tag.
    bool begin(bool mapping) {
        yaml_event_t event;
        const int made =
            mapping ? yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE)
                    : yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
        if (!made) return fail("YAML emitter could not open a collection");
        return emit(event);
    }

    bool end(bool mapping) {
        yaml_event_t event;
        const int made =
            mapping ? yaml_mapping_end_event_initialize(&event) : yaml_sequence_end_event_initialize(&event);
        if (!made) return fail("YAML emitter could not close a collection");
        return emit(event);
    }

    // The 1 on document start asks for an implicit start, with no "---" line.
    bool start_document() {
        yaml_event_t event;
        yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
        if (!emit(event)) return false;
        yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
        return emit(event);
    }

    // The `||` turns a failed flush into a recorded error and a false return. The flush pushes
    // libyaml's buffer through append_output.
    bool end_document() {
        yaml_event_t event;
        yaml_document_end_event_initialize(&event, 1);
        if (!emit(event)) return false;
        yaml_stream_end_event_initialize(&event);
        if (!emit(event)) return false;
        return yaml_emitter_flush(&emitter_) != 0 || fail("YAML emitter could not flush");
    }

    bool fail(std::string message) {
        ok_ = false;
        error_ = std::move(message);
        return false;
    }

    // Rvalue-qualified, so the text is moved out only from an emitter that is being discarded.
    // error_ is still empty when initialization itself failed.
    Result<std::string> result() && {
        if (!ok_) return Error(error_.empty() ? std::string("YAML emitter failed") : error_);
        return std::move(out_);
    }

private:
    yaml_emitter_t emitter_{};
    std::string out_;
    std::string error_;
    bool ok_ = false;
};

// Unsigned is tested first so values above the int64 range keep their value. NaN and the
// infinities use YAML's ".nan", ".inf" and "-.inf", which read back as floats.
bool emit_number(Emitter& e, const Json& value) {
    if (value.is_number_unsigned()) return e.plain(std::to_string(value.get<std::uint64_t>()));
    if (value.is_number_integer()) return e.plain(std::to_string(value.get<std::int64_t>()));
    const double d = value.get<double>();
    if (std::isnan(d)) return e.plain(".nan");
    if (std::isinf(d)) return e.plain(d < 0 ? "-.inf" : ".inf");
    return e.plain(format_float(d));
}

// One open collection of the walk: the value and the next member to write.
struct Frame {
    const Json* value;
    Json::const_iterator member;
};

// Emits `root` without recursion: nesting costs heap, not stack.
bool emit_value(Emitter& e, const Json& root) {
    std::vector<Frame> stack;
    // Scalars are written at once; a collection writes only its start event and pushes a frame,
    // and the loop below writes its members.
    auto open = [&](const Json& v) -> bool {
        if (v.is_object() || v.is_array()) {
            if (!e.begin(v.is_object())) return false;
            stack.push_back(Frame{&v, v.cbegin()});
            return true;
        }
        if (v.is_null()) return e.plain("null");
        if (v.is_boolean()) return e.plain(v.get<bool>() ? "true" : "false");
        if (v.is_number()) return emit_number(e, v);
        if (v.is_string()) return e.string(v.get_ref<const std::string&>());
        return e.plain("null");  // binary values never come from YAML or JSON text
    };
    if (!open(root)) return false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        // An exhausted collection is popped before its end event is written.
        if (top.member == top.value->cend()) {
            const bool mapping = top.value->is_object();
            stack.pop_back();
            if (!e.end(mapping)) return false;
            continue;
        }
        // The iterator is advanced before open(), because open() may push a frame and reallocate
        // the stack, leaving `top` dangling.
        const Json::const_iterator current = top.member++;
        // Keys go through string(), so a key such as "null" or "1" is quoted and reads back as a
        // string.
        if (top.value->is_object() && !e.string(current.key())) return false;
        if (!open(*current)) return false;
    }
    return true;
}

}  // namespace

Result<std::string> write_json_as_yaml(const Json& value) {
    Emitter e;
    if (!e.ok()) return Error("YAML emitter could not start");
    // Each step runs only after the previous one succeeded. end_document()'s result is not needed
    // here, because any failure is recorded in the emitter and result() reports it.
    if (e.start_document() && emit_value(e, value)) e.end_document();
    return std::move(e).result();
}

Result<std::string> write_single_entry_mapping(std::string_view key, const Json& value) {
    Emitter e;
    if (!e.ok()) return Error("YAML emitter could not start");
    // Events nest as mapping start, the key scalar, the value's events, then mapping end.
    if (e.start_document() && e.begin(true) && e.string(key) && emit_value(e, value) && e.end(true)) e.end_document();
    return std::move(e).result();
}

}  // namespace vf::yaml
