// Parsing a large model-shaped JSON document into vf::Json (ordered objects):
// our parser against nlohmann's own parse and its SAX interface.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/json.hpp"
#include "support/json_parse.hpp"

namespace {

// Zero-padded to six digits, so 42 gives "element-000042" and all 100,000 ids share one width; the
// 32-byte buffer holds that text with room to spare.
std::string element_id(std::size_t i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "element-%06zu", i);
    return buf;
}

// About 20 MB of pretty JSON shaped like a model document: an "elements" array,
// an "elements_by_id" index with one member per element, and relationships.
std::string make_model_json(std::size_t elements, bool with_index) {
    // Kinds cycle with i % 5 and predicates with i % 4, so each appears evenly through the
    // document.
    static const char* const kinds[] = {"system", "module", "function", "type", "requirement"};
    static const char* const predicates[] = {"contains", "uses", "depends-on", "satisfies"};
    std::string out;
    vf::JsonWriter w(out);
    w.begin_object();
    w.member("type", "vfg_canonical_system_model");
    w.member("root_id", element_id(0));
    w.key("elements").begin_array();
    for (std::size_t i = 0; i < elements; ++i) {
        w.begin_object();
        w.member("id", element_id(i));
        w.member("kind", kinds[i % 5]);
        // Every tenth element carries a name and three properties whose values are a string, a
        // float and a negative integer, so the parser meets each number type; for i = 30 they are
        // "team-13" (30 % 17), 0.75 (0.25 × 3) and -30.
        if (i % 10 == 0) {
            w.member("name", "Element number " + std::to_string(i));
            w.key("properties").begin_array();
            w.begin_object().member("name", "owner").member("value", "team-" + std::to_string(i % 17)).end_object();
            w.begin_object()
                .member("name", "weight")
                .key("value")
                .floating(0.25 * static_cast<double>(i % 9))
                .end_object();
            w.begin_object().member("name", "limit").key("value").integer(-static_cast<std::int64_t>(i)).end_object();
            w.end_array();
        }
        // Each element gets a five-line source span starting seven lines after the previous one: i
        // = 2 gives 15 to 19.
        w.key("source").begin_object().member("start_line", i * 7 + 1).member("end_line", i * 7 + 5).end_object();
        w.end_object();
    }
    w.end_array();
    if (with_index) {
        // One member per element in a single object, 100,000 members, the size at which a linear
        // search per inserted key turns quadratic.
        w.key("elements_by_id").begin_object();
        for (std::size_t i = 0; i < elements; ++i) w.member(element_id(i), i);
        w.end_object();
    }
    w.key("relationships").begin_array();
    // Relationships for i = 1, 5, 9 and so on, about one per four elements; the object is element
    // i and the subject (i × 7919) mod elements, so with 100,000 elements i = 5 points from 39,595
    // to 5.
    for (std::size_t i = 1; i < elements; i += 4) {
        const std::size_t subject = (i * 7919) % elements;
        w.begin_object();
        w.member("subject", subject).member("subject_id", element_id(subject));
        w.member("predicate", predicates[i % 4]);
        w.member("object", i).member("object_id", element_id(i));
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return out;
}

const std::string& model_json() {
    // Built on first call and kept for the process, shared by every benchmark on this input; each
    // benchmark calls it before its timed loop, so generation is never timed.
    static const std::string text = make_model_json(100000, true);
    return text;
}
const std::string& model_json_without_index() {
    static const std::string text = make_model_json(100000, false);
    return text;
}

// A SAX handler that builds vf::Json the linear way: members gathered in a plain
// list per object (a hash map finds repeated keys once an object is large),
// each finished container moved into its parent.
class LinearBuilder {
public:
    using number_integer_t = vf::Json::number_integer_t;
    using number_unsigned_t = vf::Json::number_unsigned_t;
    using number_float_t = vf::Json::number_float_t;
    using string_t = vf::Json::string_t;
    using binary_t = vf::Json::binary_t;

    // Each scalar is wrapped in a vf::Json and handed to put, which stores it where the innermost
    // open container expects it; binary data is kept as null.
    bool null() { return put(vf::Json()); }
    bool boolean(bool v) { return put(vf::Json(v)); }
    bool number_integer(number_integer_t v) { return put(vf::Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(vf::Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(vf::Json(v)); }
    bool string(string_t& v) { return put(vf::Json(std::move(v))); }
    bool binary(binary_t&) { return put(vf::Json()); }
    // Opens a frame on the stack; key and put fill its members until end_object closes it.
    bool start_object(std::size_t) {
        stack_.emplace_back().is_object = true;
        return true;
    }
    bool key(string_t& k) {
        Frame& f = stack_.back();
        // At 16 members the frame builds its hash index from the members so far; from then on each
        // key is found by hash, below that by a linear scan.
        if (f.members.size() >= 16 && f.index.empty()) {
            for (std::size_t i = 0; i < f.members.size(); ++i) f.index.emplace(f.members[i].first, i);
        }
        std::size_t found = f.members.size();
        if (f.index.empty()) {
            for (std::size_t i = 0; i < f.members.size(); ++i) {
                if (f.members[i].first == k) found = i;
            }
        } else if (auto it = f.index.find(k); it != f.index.end()) {
            found = it->second;
        }
        // A new key is appended with a null placeholder at position found (the old size) and, once
        // indexed, recorded there; a repeated key keeps its first position, and put overwrites the
        // earlier value with the later one.
        if (found == f.members.size()) {
            if (!f.index.empty()) f.index.emplace(k, found);
            f.members.emplace_back(std::move(k), vf::Json());
        }
        // put writes the next value into members[target].
        f.target = found;
        return true;
    }
    bool end_object() {
        // The frame is moved out before pop_back destroys it; its members are moved in order into
        // the ordered object's underlying container, reserved to the member count, and the
        // finished object goes to the parent.
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        vf::Json value(vf::Json::value_t::object);
        auto& list = static_cast<vf::Json::object_t::Container&>(value.get_ref<vf::Json::object_t&>());
        list.reserve(f.members.size());
        for (auto& m : f.members) list.emplace_back(std::move(m.first), std::move(m.second));
        return put(std::move(value));
    }
    bool start_array(std::size_t) {
        stack_.emplace_back().is_object = false;
        return true;
    }
    bool end_array() {
        // The gathered elements become the array value in one move.
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return put(vf::Json(std::move(f.elements)));
    }
    // Returning false makes sax_parse stop and return false, which the benchmarks report as a
    // skip.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // Set by put when a value completes with no frame open, that is, when the outermost container
    // closes.
    vf::Json result;

private:
    // is_object decides whether put writes into members at target or appends to elements; index
    // stays empty until the object reaches 16 members.
    struct Frame {
        bool is_object = false;
        std::vector<std::pair<std::string, vf::Json>> members;
        std::unordered_map<std::string, std::size_t> index;
        std::size_t target = 0;
        vf::Json::array_t elements;
    };
    bool put(vf::Json&& v) {
        if (stack_.empty()) {
            result = std::move(v);
        } else if (stack_.back().is_object) {
            stack_.back().members[stack_.back().target].second = std::move(v);
        } else {
            stack_.back().elements.push_back(std::move(v));
        }
        return true;
    }
    std::vector<Frame> stack_;
};

// A SAX handler that keeps nothing: what nlohmann's lexer and parser alone cost.
struct NullHandler {
    using number_integer_t = vf::Json::number_integer_t;
    using number_unsigned_t = vf::Json::number_unsigned_t;
    using number_float_t = vf::Json::number_float_t;
    using string_t = vf::Json::string_t;
    using binary_t = vf::Json::binary_t;
    // Every callback returns true so parsing runs to the end; only parse_error stops it.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(number_integer_t) { return true; }
    bool number_unsigned(number_unsigned_t) { return true; }
    bool number_float(number_float_t, const string_t&) { return true; }
    bool string(string_t&) { return true; }
    bool binary(binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// One untimed parse first, so that no run pays for the first touch of its memory.
void warm_up(const std::string& text) {
    // The warm-up always uses our own parser, whichever parser the benchmark then times.
    auto value = vf::parse_json(text);
    benchmark::DoNotOptimize(value);
}

void set_counters(benchmark::State& state, const std::string& text) {
    // Throughput is iterations times the document size; the MB counter is that size in millions of
    // bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

template <const std::string& (*Input)()>
void BM_Own(benchmark::State& state) {
    const std::string& text = Input();
    warm_up(text);
    for (auto _ : state) {
        auto value = vf::parse_json(text);
        if (!value.ok()) state.SkipWithError(value.error().message().c_str());
        benchmark::DoNotOptimize(value);
    }
    set_counters(state, text);
}

// Placing one error: the end position of the document's very last value, found
// on request by walking the tree and the text.
template <const std::string& (*Input)()>
void BM_OwnEndPositionOfLastValue(benchmark::State& state) {
    const std::string& text = Input();
    vf::Json value;
    vf::JsonPositions positions;
    if (!vf::parse_json(text, value, &positions).ok()) state.SkipWithError("parse failed");
    // The object_id of the last relationship is the last value in the text; parsing and recording
    // positions happen once, outside the timed loop, so only end_of is timed.
    const vf::Json& last = value["relationships"].back()["object_id"];
    for (auto _ : state) {
        auto end = positions.end_of(last);
        if (!end) state.SkipWithError("no position");
        benchmark::DoNotOptimize(end);
    }
    set_counters(state, text);
}

template <const std::string& (*Input)()>
void BM_NlohmannSaxLinearBuilder(benchmark::State& state) {
    const std::string& text = Input();
    warm_up(text);
    for (auto _ : state) {
        // A fresh builder each iteration, so every run starts with an empty stack and the built
        // tree is freed inside the timed loop.
        LinearBuilder builder;
        if (!vf::Json::sax_parse(text, &builder)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(builder.result);
    }
    set_counters(state, text);
}

template <const std::string& (*Input)()>
void BM_NlohmannSaxNoTree(benchmark::State& state) {
    const std::string& text = Input();
    warm_up(text);
    for (auto _ : state) {
        NullHandler handler;
        if (!vf::Json::sax_parse(text, &handler)) state.SkipWithError("parse failed");
    }
    set_counters(state, text);
}

template <const std::string& (*Input)()>
void BM_NlohmannParseOrderedJson(benchmark::State& state) {
    const std::string& text = Input();
    warm_up(text);
    for (auto _ : state) {
        // Json::parse reports a malformed document by throwing, not by a skip.
        vf::Json value = vf::Json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    set_counters(state, text);
}

BENCHMARK(BM_Own<model_json>)->Name("with_index/own_parser")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnEndPositionOfLastValue<model_json>)
    ->Name("with_index/own_end_position_of_last_value")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannSaxLinearBuilder<model_json>)
    ->Name("with_index/nlohmann_sax_linear_builder")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannSaxNoTree<model_json>)->Name("with_index/nlohmann_sax_no_tree")->Unit(benchmark::kMillisecond);
// ordered_json::parse inserts each member by a linear search of its object:
// quadratic on the 100,000-member index, so it runs once.
BENCHMARK(BM_NlohmannParseOrderedJson<model_json>)
    ->Name("with_index/nlohmann_parse_ordered_json")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Without the index no object is large, so the ordered_json parse runs with normal iteration
// counts; the end-position and no-tree runs are made only on the indexed document.
BENCHMARK(BM_Own<model_json_without_index>)->Name("without_index/own_parser")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannSaxLinearBuilder<model_json_without_index>)
    ->Name("without_index/nlohmann_sax_linear_builder")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParseOrderedJson<model_json_without_index>)
    ->Name("without_index/nlohmann_parse_ordered_json")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
