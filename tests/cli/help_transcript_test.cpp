// Every text the command-line parser writes by itself (help and long help of
// every command, usage, version and argument errors), run through the real
// program and compared whole, with the exit status and the stream, against one
// transcript.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/golden.hpp"
#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using vf::testing::run_vellumforge;

using Args = std::vector<std::string>;

// The commands as typed, aliases included.
const std::vector<Args> kCommands = {
    {},
    {"init"},
    {"validate"},
    {"analyze"},
    {"model"},
    {"project"},
    {"project", "graph"},
    {"project", "rust"},
    {"project", "html"},
    {"project", "doc"},
    {"project", "pdf"},
    {"implement"},
    {"implement", "rust"},
    {"recover"},
    {"recover", "rust"},
    {"lsp"},
    {"build"},
    {"build-pdf"},
    {"parse"},
    {"parse-narrative"},
    {"build-semantic"},
    {"extract"},
};

// Argument errors and the other texts the parser ends a run with.
const std::vector<Args> kOtherRuns = {
    {"-V"},
    {"--version"},
    {"help"},
    {"help", "help"},
    {"help", "nope"},
    {"help", "project", "nope"},
    {"project", "help", "help"},
    {"help", "project", "graph", "extra"},
    {"--bogus"},
    {"-x"},
    {"Validate", "a"},
    {"valid", "a"},
    {"validate", "--version"},
    {"validate", "-V"},
    {"validate", "--help=x"},
    {"validate", "-hx"},
    {"validate", "spec.vfg", "--format", "JSON"},
    {"validate", "spec.vfg", "--format=yaml"},
    {"validate", "spec.vfg", "--format"},
    {"validate", "spec.vfg", "--format", "-o"},
    {"validate", "spec.vfg", "--o", "out.json"},
    {"validate", "a", "-o", "x", "--output", "y"},
    {"validate", "a", "-ox", "-o=y"},
    {"validate", "a", "--standalone=yes"},
    {"validate", "a", "b"},
    {"validate", "a", "-q"},
    {"validate", "a", "-qx"},
    {"parse", "spec.vfg", "--output", "out.json"},
    {"parse", "a", "b"},
    {"parse"},
    {"parse", "-o"},
    {"lsp", "extra"},
    {"init"},
    {"validate"},
    {"analyze"},
    {"model"},
    {"project", "pdf"},
    {"parse-narrative"},
    {"build-semantic"},
    {"build"},
    {"build-pdf"},
    {"init", "a", "b", "c"},
    {"init", "demo", "--force=true"},
    {"init", "a", "--force", "--force"},
    {"init", "demo", "--template", "Rust"},
    {"init", "demo", "--template"},
    {"project", "graph"},
    {"project", "graph", "a", "--format", "svg", "--format", "text"},
    {"project", "graph", "a", "--edges", "ON"},
    {"project", "graph", "a", "--layout", "grid"},
    {"project", "graph", "a", "--sidecar", "s"},
    {"project", "graph", "a", "--output", "o"},
    {"project", "graph", "a", "--show"},
    {"project", "html"},
    {"project", "svg", "a"},
    {"project", "-o"},
    {"implement", "rust", "a", "b"},
    {"recover", "rust"},
    {"recover", "rust", "p", "--recovery-json"},
    {"build", "p", "--profile"},
    {"build-pdf", "p", "--profile", "x"},
    {"extract", "--standalone"},
};

// Renders the line that heads each run in the transcript; an argument that is empty or holds a
// space is wrapped in single quotes so it stays visible, e.g. {"help", ""} becomes "$ vellumforge
// help ''".
std::string quoted(const Args& args) {
    std::string line = "$ vellumforge";
    for (const auto& arg : args)
        line += arg.empty() || arg.find(' ') != std::string::npos ? " '" + arg + "'" : " " + arg;
    return line;
}

// Runs the program once and appends one block: the command line, the exit status, then stdout and
// stderr each after its own marker as received, and a closing marker with a blank line. The stream
// texts are appended unchanged, so their trailing newlines are part of what the golden file pins.
void append_run(std::string& transcript, const Args& args) {
    const auto r = run_vellumforge(args);
    transcript += quoted(args) + "\nstatus " + std::to_string(r.status) + "\n--- stdout\n" + r.out + "--- stderr\n" +
                  r.err + "--- end\n\n";
}

// The runs go into one string in a fixed order and are compared as a whole, so adding, removing or
// reordering any run changes the expected transcript.
TEST(HelpTranscript, EveryParserTextIsUnchanged) {
    std::string transcript;
    for (const auto& command : kCommands) {
        // Both help flags are appended after the command words, e.g. {"project", "graph"} gives
        // "project graph -h" and then "project graph --help".
        for (const char* help : {"-h", "--help"}) {
            Args args = command;
            args.push_back(help);
            append_run(transcript, args);
        }
        // The help command is followed by the same command words; for the empty entry of kCommands
        // this is plain "help", which kOtherRuns also runs.
        Args help_of{"help"};
        help_of.insert(help_of.end(), command.begin(), command.end());
        append_run(transcript, help_of);
    }
    // The groups show their help on the error stream when given nothing.
    for (const Args& group : {Args{"project"}, Args{"implement"}, Args{"recover"}}) append_run(transcript, group);
    // These run after all the help runs, in list order; entries such as {"init"} or {"project",
    // "graph"} are run here bare, with no help flag.
    for (const auto& args : kOtherRuns) append_run(transcript, args);
    // The transcript lives under the fixtures directory given at build time as VF_FIXTURES_DIR.
    vf::testing::expect_golden(fs::path(VF_FIXTURES_DIR) / "cli" / "help_transcript.txt", transcript);
}

}  // namespace
