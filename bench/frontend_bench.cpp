// The front end against its floor, in one run, on generated model sources:
//   (a) libyaml's event parser alone over every declaration region (no tree),
//   (b) `validate SOURCE` with no output file (the report goes to stdout),
//   (c) `model SOURCE -o OUTPUT` writing the envelope,
// each in this process and as a fresh process (the real binary for (b) and
// (c); this program re-run with --floor for (a), which then also reads and
// scans the file). Prints the best of --runs times, the ratios to (a), the peak
// resident memory of every fresh process (the child's own ru_maxrss, from
// wait4) and the time per MB at 1, 2, 4, 8 MB and the main size.
//
// Three variants of the source are measured: "plain" as generated, "comments"
// with a comment line at the top of every declaration body, and "quoted" with
// every string value written in double quotes. --before=PROGRAM (or
// VF_BENCH_BEFORE) measures a second build of the program in the same run,
// its fresh processes taking turns with the first one's, and checks that both
// write the same `validate` report and `model` envelope.
//
//   build/bench/frontend_bench [--mb=20] [--runs=5] [--no-scale] [--keep=DIR]
//                              [--variants=plain,comments,quoted] [--before=PROGRAM]
// and the stages of `model` one by one: frontend_bench --stages SOURCE
// VF_BENCH_BINARY chooses another build of the program to measure.
#include <sys/resource.h>
#include <unistd.h>
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "extraction/extract.hpp"
#include "extraction/scan.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"
#include "model_source.hpp"
#include "support/file_io.hpp"
#include "support/yaml.hpp"
#include "validator/validator.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string binary() { return vf::bench::measured_program(VF_BINARY); }

std::string self_path;

// Every event of one region, added to `events` (so nothing is optimised away).
void yaml_events(const vf::extraction::SemanticRegion& region, std::size_t& events) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(region.text.data()),
                                 region.text.size());
    for (;;) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            std::cerr << "libyaml failed on the region at line " << region.start_line << "\n";
            std::exit(1);
        }
        const bool end = event.type == YAML_STREAM_END_EVENT;
        yaml_event_delete(&event);
        ++events;
        if (end) break;
    }
    yaml_parser_delete(&parser);
}

std::size_t yaml_events(const std::vector<vf::extraction::SemanticRegion>& regions) {
    std::size_t events = 0;
    for (const auto& region : regions) yaml_events(region, events);
    return events;
}

// The fresh-process floor: read the file, then visit its regions as the
// extraction does, every region's events as it comes.
int floor_process(const std::string& path) {
    auto text = vf::read_text_file(path);
    if (!text) return 1;
    std::size_t events = 0;
    const auto status = vf::extraction::for_each_mixed_region(*text, nullptr, [&events](const auto& region) {
        yaml_events(region, events);
        return vf::Status{};
    });
    return status.ok() && events > 0 ? 0 : 1;
}

struct ProcessRun {
    double seconds = 0;      // wall time
    double cpu_seconds = 0;  // user plus system time of the child
    long peak_kib = 0;
};

// Runs a program to its end with its standard output discarded, from a small
// process of its own: a child's peak resident memory starts from its parent's
// at fork, so the large parent must not be the one that forks it.
int measure_process(char** argv) {
    std::vector<std::string> args;
    for (char** a = argv; *a != nullptr; ++a) args.emplace_back(*a);
    const auto run = vf::bench::run_child(std::move(args), vf::bench::ChildOutput::DiscardStdout);
    if (!run) return 1;
    std::printf("%.6f %.6f %ld\n", run->wall_seconds, run->cpu_seconds, run->max_rss_kib);
    return 0;
}

std::optional<ProcessRun> run_process(const std::vector<std::string>& args) {
    std::string command = "'" + self_path + "' --measure";
    for (const auto& a : args) command += " '" + a + "'";
    std::fflush(stdout);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    ProcessRun run;
    const int read = std::fscanf(pipe, "%lf %lf %ld", &run.seconds, &run.cpu_seconds, &run.peak_kib);
    if (::pclose(pipe) != 0 || read != 3) return std::nullopt;
    return run;
}

// The best of the runs: on a machine shared with other work the fastest run
// is the one least disturbed.
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double cpu_now() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Timing {
    double seconds = 0;
    double cpu_seconds = 0;
    double peak_mb = 0;  // fresh processes only
};

Timing time_in_process(int runs, const std::function<void()>& work) {
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const double cpu_start = cpu_now();
        work();
        cpu.push_back(cpu_now() - cpu_start);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return {best(times), best(cpu), 0};
}

Timing time_process(int runs, const std::vector<std::string>& args) {
    std::vector<double> times, cpu;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const auto run = run_process(args);
        if (!run) {
            std::cerr << "failed: " << args[0] << " " << args[1] << "\n";
            std::exit(1);
        }
        times.push_back(run->seconds);
        cpu.push_back(run->cpu_seconds);
        peak = std::max(peak, run->peak_kib);
    }
    return {best(times), best(cpu), static_cast<double>(peak) * 1024.0 / 1e6};
}

struct SourceFile {
    std::string path;
    std::size_t bytes = 0;
};

// The lines of the declaration bodies of a generated source, each given to
// `edit` (which may change it or add lines after it); other lines are kept.
std::string edit_bodies(const std::string& text, const std::function<void(std::string&, bool)>& edit) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    bool in_region = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const bool header = vf::extraction::is_declaration_header(line, "  ");
        if (header) {
            in_region = true;
        } else if (!line.starts_with("    ")) {
            in_region = false;
        }
        if (in_region) edit(line, header);
        out += line;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// A comment line opening every declaration body.
std::string with_comments(const std::string& text) {
    return edit_bodies(text, [](std::string& line, bool header) {
        if (header) line += "\n    # generated declaration";
    });
}

// Every value that reads as a string written in double quotes (the generated
// values hold neither quotes nor backslashes).
std::string with_quoted_strings(const std::string& text) {
    return edit_bodies(text, [](std::string& line, bool header) {
        if (header) return;
        std::size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.back() == ':') return;  // a key whose block follows
        if (line.compare(at, 2, "- ") == 0) at += 2;
        if (const std::size_t colon = line.find(": ", at); colon != std::string::npos) at = colon + 2;
        const std::string value = line.substr(at);
        if (vf::yaml::plain_reads_as_string(value)) line.replace(at, std::string::npos, "\"" + value + "\"");
    });
}

enum class Variant { Plain, Comments, Quoted };

const char* variant_name(Variant v) {
    switch (v) {
        case Variant::Comments:
            return "comments";
        case Variant::Quoted:
            return "quoted";
        default:
            return "plain";
    }
}

SourceFile write_source(const std::string& dir, std::size_t megabytes, Variant variant = Variant::Plain) {
    std::string text = vf::bench::generate_model_source(megabytes << 20);
    if (variant == Variant::Comments) text = with_comments(text);
    if (variant == Variant::Quoted) text = with_quoted_strings(text);
    SourceFile file{dir + "/model-" + std::to_string(megabytes) + "mb-" + variant_name(variant) + ".vfg", text.size()};
    if (!vf::write_file(file.path, text).ok()) {
        std::cerr << "cannot write " << file.path << "\n";
        std::exit(1);
    }
    return file;
}

struct Figures {
    Timing floor, validate, model;
    Timing validate_before, model_before;  // when a second program is measured
};

// Fresh processes, the runs of every measurement taking turns so that a busy
// moment of the machine falls on all of them alike.
Figures measure_processes(const SourceFile& file, int runs, const std::string& before) {
    const std::string output = file.path + ".canonical_system_model.json";
    std::vector<std::pair<std::vector<std::string>, Timing*>> jobs;
    Figures f;
    jobs.push_back({{self_path, "--floor", file.path}, &f.floor});
    if (!before.empty()) jobs.push_back({{before, "validate", file.path}, &f.validate_before});
    jobs.push_back({{binary(), "validate", file.path}, &f.validate});
    if (!before.empty()) jobs.push_back({{before, "model", file.path, "-o", output}, &f.model_before});
    jobs.push_back({{binary(), "model", file.path, "-o", output}, &f.model});
    std::vector<std::vector<Timing>> samples(jobs.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t j = 0; j < jobs.size(); ++j) samples[j].push_back(time_process(1, jobs[j].first));
    }
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        Timing& t = *jobs[j].second;
        t = samples[j].front();
        for (const Timing& s : samples[j]) {
            t.seconds = std::min(t.seconds, s.seconds);
            t.cpu_seconds = std::min(t.cpu_seconds, s.cpu_seconds);
            t.peak_mb = std::max(t.peak_mb, s.peak_mb);
        }
    }
    std::remove(output.c_str());
    return f;
}

std::string file_bytes(const std::string& path) {
    auto text = vf::read_text_file(path);
    return text ? std::move(*text) : std::string("(unreadable)");
}

// Whether two programs write the same `validate` report and `model` envelope.
bool same_outputs(const SourceFile& file, const std::string& before) {
    const auto outputs = [&file](const std::string& program, const std::string& tag) {
        const std::string report = file.path + "." + tag + ".validate.txt";
        const std::string model = file.path + "." + tag + ".model.json";
        const std::string command = "'" + program + "' validate '" + file.path + "' > '" + report + "' && '" + program +
                                    "' model '" + file.path + "' -o '" + model + "'";
        if (std::system(command.c_str()) != 0) std::cerr << "failed: " << command << "\n";
        std::pair<std::string, std::string> texts{file_bytes(report), file_bytes(model)};
        std::remove(report.c_str());
        std::remove(model.c_str());
        return texts;
    };
    return outputs(before, "before") == outputs(binary(), "after");
}

struct VariantResult {
    Variant variant;
    double source_mb = 0;
    Timing floor_in;
    Figures processes;
    bool identical = true;
};

VariantResult measure_variant(const std::string& dir, std::size_t megabytes, Variant variant, int runs,
                              const std::string& before, bool keep) {
    const SourceFile file = write_source(dir, megabytes, variant);
    std::printf("== %s: %s, %.1f MB, program %s\n\n", variant_name(variant), file.path.c_str(), file.bytes / 1e6,
                binary().c_str());

    // In this process: (a) over regions scanned beforehand; (b) and (c) from
    // the file on, as the commands run them (the report and envelope text are
    // produced but not written).
    auto text = vf::read_text_file(file.path);
    if (!text) std::exit(1);
    const auto regions = vf::extraction::scan_mixed_source(*text).regions;
    const Timing floor_in = time_in_process(runs, [&] {
        volatile std::size_t events = yaml_events(regions);
        (void)events;
    });
    const Timing validate_in = time_in_process(runs, [&] {
        auto run = vf::cli::load_source(file.path, false);
        if (!run) std::exit(1);
        volatile std::size_t bytes = vf::cli::validation_report_text(*run).size();
        (void)bytes;
    });
    const Timing model_in = time_in_process(runs, [&] {
        auto run = vf::cli::load_source(file.path, false);
        if (!run) std::exit(1);
        auto build = vf::cli::require_valid_build(std::move(run).value());
        if (!build) std::exit(1);
        std::size_t bytes = 0;
        const auto written = vf::model_json::write_json_pieces(*build, [&bytes](std::string_view piece) {
            bytes += piece.size();
            return vf::Status{};
        });
        if (!written) std::exit(1);
        volatile std::size_t sink = bytes;
        (void)sink;
    });

    VariantResult result{variant, file.bytes / 1e6, floor_in, measure_processes(file, runs, before), true};
    const Figures& p = result.processes;
    std::printf("best of %d runs; ratios to (a) of the same kind, in CPU time (user + system)\n\n", runs);
    std::printf("%-34s %21s %8s %27s %8s %8s %9s\n", "", "in-process wall/cpu", "ratio", "fresh process wall/cpu",
                "ratio", "peak MB", "x source");
    const auto row = [&](const char* name, const Timing* in, const Timing& proc) {
        if (in != nullptr) {
            std::printf("%-34s %8.0f /%7.0f ms %7.2fx", name, in->seconds * 1e3, in->cpu_seconds * 1e3,
                        in->cpu_seconds / floor_in.cpu_seconds);
        } else {
            std::printf("%-34s %21s %8s", name, "", "");
        }
        std::printf(" %11.0f /%9.0f ms %7.2fx %8.1f %8.2fx\n", proc.seconds * 1e3, proc.cpu_seconds * 1e3,
                    proc.cpu_seconds / p.floor.cpu_seconds, proc.peak_mb, proc.peak_mb / result.source_mb);
    };
    row("(a) libyaml events, every region", &floor_in, p.floor);
    row("(b) validate, no output file", &validate_in, p.validate);
    row("(c) model, envelope written", &model_in, p.model);
    if (!before.empty()) {
        row("(b) validate, before", nullptr, p.validate_before);
        row("(c) model, before", nullptr, p.model_before);
        result.identical = same_outputs(file, before);
        std::printf("\noutputs of the two programs: %s\n", result.identical ? "identical" : "DIFFERENT");
    }
    std::printf("\nfresh process against the in-process floor (CPU): (b)/(a) %.2fx, (c)/(a) %.2fx\n\n",
                p.validate.cpu_seconds / floor_in.cpu_seconds, p.model.cpu_seconds / floor_in.cpu_seconds);
    std::fflush(stdout);
    if (!keep) std::remove(file.path.c_str());
    return result;
}

// One line per variant: CPU milliseconds of the fresh processes and their
// ratios to the fresh-process floor.
void print_summary(const std::vector<VariantResult>& results, bool with_before) {
    std::printf("summary: fresh processes, best CPU ms (ratio to the floor (a))\n");
    std::printf("%-10s %10s", "variant", "(a) floor");
    if (with_before) std::printf(" %20s", "validate before");
    std::printf(" %20s", "validate");
    if (with_before) std::printf(" %20s", "model before");
    std::printf(" %20s", "model");
    if (with_before) std::printf(" %10s", "outputs");
    std::printf("\n");
    for (const VariantResult& r : results) {
        const Figures& p = r.processes;
        const auto cell = [&p](const Timing& t) {
            std::printf(" %10.0f (%5.2fx)", t.cpu_seconds * 1e3, t.cpu_seconds / p.floor.cpu_seconds);
        };
        std::printf("%-10s %10.0f", variant_name(r.variant), p.floor.cpu_seconds * 1e3);
        if (with_before) cell(p.validate_before);
        cell(p.validate);
        if (with_before) cell(p.model_before);
        cell(p.model);
        if (with_before) std::printf(" %10s", r.identical ? "identical" : "DIFFERENT");
        std::printf("\n");
    }
}

// The stages of `model` one by one in this process, for locating the cost.
int stages(const std::string& path) {
    const auto start = Clock::now();
    auto last = start;
    const auto lap = [&last](const char* name) {
        const auto now = Clock::now();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%-22s %8.1f ms %8.1f MB peak\n", name, std::chrono::duration<double>(now - last).count() * 1e3,
                    static_cast<double>(usage.ru_maxrss) / 1024.0 * 1.048576);
        last = now;
    };
    auto text = vf::cli::read_input_file(path);  // as the commands read it (heap prepared)
    if (!text) return 1;
    lap("read");
    auto document = vf::extraction::extract_semantics(*text);
    if (!document) return 1;
    lap("extract");
    auto validation = vf::validator::Validator::validate(*document);
    lap("validate");
    auto result = vf::model_build::CanonicalModelBuilder{}.build(std::move(*document));
    lap("build");
    auto* build = std::get_if<vf::model::CanonicalBuild>(&result);
    if (build == nullptr) return 1;
    std::size_t bytes = 0;
    const auto written = vf::model_json::write_json_pieces(*build, [&bytes](std::string_view piece) {
        bytes += piece.size();
        return vf::Status{};
    });
    if (!written) return 1;
    lap("envelope");
    result = vf::model_build::ModelBuildFailure{};
    document = vf::extraction::SemanticDocument{};
    lap("teardown");
    std::printf("%-22s %8.1f ms\n", "total", std::chrono::duration<double>(last - start).count() * 1e3);
    return validation.is_valid() ? 0 : 1;
}

}  // namespace

int usage() {
    std::cerr << "usage: frontend_bench [--mb=20] [--runs=5] [--no-scale] [--keep=DIR]"
                 " [--variants=plain,comments,quoted] [--before=PROGRAM]\n";
    return 2;
}

int main(int argc, char** argv) {
    // The commands run here prepare memory as in the program; their trees are
    // torn down, since each runs many times in this process.
    auto policy = vf::cli::MemoryPolicy::one_shot_command();
    policy.leave_trees_to_exit = false;
    vf::cli::set_memory_policy(policy);
    self_path = argv[0];
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) return floor_process(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--measure") == 0) return measure_process(argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "--stages") == 0) return stages(argv[2]);

    std::size_t megabytes = 20;
    int runs = 5;
    bool scale = true;
    std::string keep;
    std::vector<Variant> variants = {Variant::Plain, Variant::Comments, Variant::Quoted};
    std::string before;
    if (auto chosen = vf::bench::before_program()) before = *chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--mb=", 0) == 0) {
            megabytes = std::strtoull(arg.c_str() + 5, nullptr, 10);
        } else if (arg.rfind("--runs=", 0) == 0) {
            runs = std::max(1, std::atoi(arg.c_str() + 7));
        } else if (arg == "--no-scale") {
            scale = false;
        } else if (arg.rfind("--keep=", 0) == 0) {
            keep = arg.substr(7);
        } else if (arg.rfind("--before=", 0) == 0) {
            before = arg.substr(9);
        } else if (arg.rfind("--variants=", 0) == 0) {
            variants.clear();
            std::string list = arg.substr(11) + ",";
            for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
                 start = comma + 1) {
                const std::string name = list.substr(start, comma - start);
                if (name == "plain")
                    variants.push_back(Variant::Plain);
                else if (name == "comments")
                    variants.push_back(Variant::Comments);
                else if (name == "quoted")
                    variants.push_back(Variant::Quoted);
                else if (!name.empty())
                    return usage();
            }
        } else {
            return usage();
        }
    }
    std::string dir = keep;
    if (dir.empty()) {
        char name[] = "/tmp/vf-frontend-bench-XXXXXX";
        if (::mkdtemp(name) == nullptr) return 1;
        dir = name;
    }
    if (!before.empty()) std::printf("before: program %s\n\n", before.c_str());

    std::vector<VariantResult> results;
    for (const Variant variant : variants) {
        results.push_back(measure_variant(dir, megabytes, variant, runs, before, !keep.empty()));
    }
    print_summary(results, !before.empty());

    if (scale) {
        std::printf("\nscale (plain, fresh processes, CPU ms per MB of source):\n%8s %10s %10s %10s\n", "MB", "(a)",
                    "(b)", "(c)");
        std::vector<std::size_t> sizes = {1, 2, 4, 8};
        for (const std::size_t mb : sizes) {
            const SourceFile file = write_source(dir, mb);
            const Figures f = measure_processes(file, runs, {});
            const double size = file.bytes / 1e6;
            std::printf("%8zu %10.1f %10.1f %10.1f\n", mb, f.floor.cpu_seconds * 1e3 / size,
                        f.validate.cpu_seconds * 1e3 / size, f.model.cpu_seconds * 1e3 / size);
            std::fflush(stdout);
            if (keep.empty()) std::remove(file.path.c_str());
        }
    }
    if (keep.empty()) ::rmdir(dir.c_str());
    bool identical = true;
    for (const VariantResult& r : results) identical = identical && r.identical;
    return identical ? 0 : 1;
}
