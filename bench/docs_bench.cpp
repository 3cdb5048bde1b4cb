// project html on a generated 20 MB documentation source against parse of the
// same source, both as fresh runs of the real program:
//   build/bench/docs_bench
// The page build should stay within twice the time of parse.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "support/file_io.hpp"

namespace {

constexpr std::size_t kSourceBytes = 20u * 1024 * 1024;

// A documentation source: a cover, then sections and subsections with prose
// (links, bare domains, version numbers), lists and two declarations each.
std::string generate_documentation(std::size_t target) {
    std::string s =
        "Generated Handbook\nA large documentation source\n\nThe handbook of a generated system.\n\n"
        "  Author: Bench\n  Version: v2026.01.01\n\n";
    for (std::size_t i = 1; s.size() < target; ++i) {
        const std::string n = std::to_string(i);
        s += n + " Part " + n + " & its <modules>\n\n";
        s += "Part " + n + " keeps the records of shard " + n + ". See https://example.com/parts/" + n +
             " or the mirror at docs.example.org/p" + n + "/ for the\nfull history; version 1.2." + n +
             " changed the layout (see e.g. the notes).\n\n";
        s += "Each record is written once and read many times; the readers never lock, and the writer\n"
             "appends to the end of the log, so \"old\" readers keep their view.\n\n";
        s += "- capture the record\n- store the record\n  - on disk\n  - in memory\n- ship it\n\n";
        s += "  module:\n    id: mod_" + n + "\n    name: Module " + n +
             "\n    language: rust\n    layer: " + std::to_string(i % 5) + "\n\n";
        s += n + ".1 Details of part " + n + "\n\n1) read the order\n2) pack it\n3) send it\n\n";
        s += "  requirement:\n    id: REQ-" + n + "\n    text: 'Records of part " + n +
             " are never lost: \"never\".'\n    priority: high\n\n";
    }
    return s;
}

struct Source {
    std::string path;
    std::size_t bytes = 0;
    Source() {
        char name[] = "/tmp/vf-docs-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        path = name;
        const std::string text = generate_documentation(kSourceBytes);
        bytes = text.size();
        if (!vf::write_file(path, text).ok()) std::abort();
    }
    ~Source() {
        std::remove(path.c_str());
        std::remove((path + ".json").c_str());
        std::remove((path + ".html").c_str());
    }
};

const Source& source() {
    static const Source s;
    return s;
}

// Runs a program to its end and adds its user and system CPU seconds to
// `cpu` (the wall time of a loaded machine says little; the CPU time does).
bool run_process(std::vector<std::string> args, double& cpu) {
    const auto run = vf::bench::run_child(std::move(args));
    if (run) cpu += run->cpu_seconds;
    return run.has_value();
}

void BM_ParseProcess(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        if (!run_process({VF_BINARY, "parse", source().path, "-o", source().path + ".json"}, cpu)) {
            state.SkipWithError("parse failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().bytes));
    state.counters["child_cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ParseProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ProjectHtmlProcess(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        if (!run_process({VF_BINARY, "project", "html", source().path, "-o", source().path + ".html"}, cpu)) {
            state.SkipWithError("project html failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().bytes));
    state.counters["child_cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ProjectHtmlProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
