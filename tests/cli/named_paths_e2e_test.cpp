// End-to-end rows of the paths a user names on the command line, run by bash
// as a shell user types them: inputs that are pipes, FIFOs or /dev/stdin;
// outputs that are links, FIFOs, devices made in a scratch directory and
// descriptors of the process's own standard output; and the language server
// started with its standard input closed. Each row states the exit status, the
// messages, the bytes written and the kinds of the entries afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/golden.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

namespace fs = std::filesystem;
using vf::testing::read_file;
using vf::testing::run_bash;
using vf::testing::run_vellumforge;
using vf::testing::TempDir;

// A source that every command accepts, Rust projection included.
const fs::path kSource = fs::path(VF_SOURCE_DIR) / "src" / "project" / "starters" / "rust" / "input.vfg";

// What an entry is afterwards: "file", "dir", "fifo", "chardev", or "link:"
// and the link's text.
std::string kind_of(const fs::path& path) {
    // The `error_code` overload makes an unreadable or absent entry return `"missing"` instead of
    // throwing.
    std::error_code ec;
    // `symlink_status` describes the link itself and not its target. So a dangling link, or one to
    // `/proc/self/fd/1`, shows as `"link:..."` rather than as missing or as what it points to.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return "missing";
    switch (status.type()) {
        case fs::file_type::symlink:
            return "link:" + fs::read_symlink(path).string();
        case fs::file_type::regular:
            return "file";
        case fs::file_type::directory:
            return "dir";
        case fs::file_type::fifo:
            return "fifo";
        case fs::file_type::character:
            return "chardev";
        // Any other kind, such as the Unix socket one row binds, is recorded as `"other"`.
        default:
            return "other";
    }
}

// The outputs of ordinary runs on regular files, which the rows must
// reproduce byte for byte: $REF/<name>.
class NamedPaths : public ::testing::Test {
protected:
    // Runs once before any test in the suite. It makes the reference outputs from ordinary runs on
    // regular files, which every row later compares against through `"@name"`. The directory lives
    // on the heap so it outlives this static function.
    static void SetUpTestSuite() {
        ref_ = new TempDir();
        const fs::path dir = ref_->path();
        fs::copy_file(kSource, dir / "s.vfg");
        // A one-file Cargo package to recover.
        fs::create_directories(dir / "c" / "src");
        // A minimal Cargo package, one manifest and one source file. `recover rust c` turns it
        // into `rec.json` and `rec.recovery.json`.
        vf::testing::write_file(dir / "c" / "Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\n");
        vf::testing::write_file(dir / "c" / "src" / "lib.rs", "pub struct S;\n");
        // Order matters: the `recover` run must come before the `project graph` run that reads
        // `rec.json` and `rec.recovery.json`. Each output name here is a name rows refer to as
        // `"@name"`.
        const std::vector<std::vector<std::string>> runs = {
            {"model", "s.vfg", "-o", "model.json"},
            {"project", "graph", "s.vfg", "--format", "text", "-o", "graph.txt", "--projection-json", "graph.json"},
            {"project", "graph", "s.vfg", "--format", "svg", "--svg-output", "graph.svg"},
            {"recover", "rust", "c", "-o", "rec.json", "--recovery-json", "rec.recovery.json"},
            {"project", "graph", "rec.json", "--format", "text", "--recovery-json", "rec.recovery.json", "-o",
             "prov.txt"},
            {"project", "rust", "s.vfg", "-o", "lib.rs", "--projection-json", "projection.json"},
            {"project", "html", "s.vfg", "-o", "page.html", "--base-json", "base.json"},
        };
        for (const auto& args : runs) {
            const auto run = run_vellumforge(args, dir);
            // `ASSERT_EQ` in a void function returns from `SetUpTestSuite` at the first failing
            // run, so later reference files are never made.
            ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
        }
        // `model --format text` and `validate` print to standard output, so their captured output
        // is saved as `model.txt` and `validate.txt` for rows to expand.
        for (const auto& [args, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
                 {{"model", "s.vfg", "--format", "text"}, "model.txt"}, {{"validate", "s.vfg"}, "validate.txt"}}) {
            const auto run = run_vellumforge(args, dir);
            ASSERT_EQ(run.status, 0) << run.err;
            vf::testing::write_file(dir / name, run.out);
        }
    }
    // Frees the reference directory object and clears the pointer once the whole suite has run.
    static void TearDownTestSuite() {
        delete ref_;
        ref_ = nullptr;
    }

    // "@name" stands for the bytes of $REF/name; anything else for itself.
    static std::string expand(const std::string& text) {
        // `"@model.json"` becomes the bytes of `$REF/model.json`. An empty string or any other
        // text is compared as written, so a literal expectation cannot begin with `@`.
        if (text.starts_with("@")) return read_file(ref_->path() / text.substr(1));
        return text;
    }

    // Static because the suite hooks are static; one reference directory is shared by every test
    // in the suite.
    static TempDir* ref_;
};

// The out-of-class definition the static data member needs, since it is not declared `inline`.
TempDir* NamedPaths::ref_ = nullptr;

struct Row {
    // Used as the trace label for failures and in the messages of skipped rows.
    const char* name;
    // Run by bash in a scratch directory holding s.vfg; the reference outputs
    // lie in $REF. Every run of the program is bounded by `timeout`, so a
    // wait that never ends fails the row instead of hanging the suite.
    const char* script;
    // The status of the whole bash script. Rows that expect the program to fail while the script
    // goes on use `|| echo "status $?"`, so the failure shows in `out` and the status stays 0.
    int status;
    const char* out;  // standard output ("@name": a reference file's bytes)
    // Exact standard error, never expanded through `"@name"`.
    const char* err;
    // Files afterwards and their bytes ("@name": a reference file's bytes).
    std::vector<std::pair<std::string, std::string>> files;
    // The scratch directory's entries afterwards and their kinds (s.vfg
    // included), all of them.
    std::map<std::string, std::string> tree;
    // Rows that make device nodes or change owners need root.
    bool needs_root = false;
    // A shell command that must succeed for the row to run (`unshare` may be
    // refused in a sandbox); the row is skipped with a message otherwise.
    const char* precondition = nullptr;
    // The row runs the program where /proc is not mounted, which a sanitized
    // build cannot: its run-time reads /proc at start and at exit.
    bool without_proc = false;
};

// Starts another user (nobody) watching `dir` in the background, as
// $watcher: python in which `created`, a function defined by `handler`, is
// called with the name of each entry made there. It returns once the watch
// is set; what the python prints goes to ./watch.
std::string watcher(const std::string& dir, const std::string& handler) {
    // `setpriv` runs the watcher as `nobody`/`nogroup` with no extra groups, so it has only
    // another user's rights. The handler text is pasted as top-level Python and must define
    // `created`. Each `os.read` may hold several inotify events, and the inner loop walks them one
    // by one, stripping the name's padding NULs. The closing `until` loop polls `./watch` for
    // `ready`, so the row's steps start only after the watch is in place. `$watcher` keeps the pid
    // for a later `kill`.
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '\n"
           "import ctypes, os, struct\n" +
           handler +
           "\nlibc = ctypes.CDLL(None, use_errno=True)\nfd = libc.inotify_init()\n"
           "libc.inotify_add_watch(fd, b\"" +
           dir +
           "\", 0x100)  # IN_CREATE\n"
           "print(\"ready\", flush=True)\nwhile True:\n    data = os.read(fd, 65536)\n    while data:\n"
           "        _, _, _, size = struct.unpack_from(\"iIII\", data)\n"
           "        created(data[16:16 + size].rstrip(b\"\\0\").decode())\n        data = data[16 + size:]\n"
           "' > watch &\nwatcher=$!\nuntil grep -qs ready watch; do sleep 0.05; done\n";
}

#if defined(__SANITIZE_ADDRESS__)
// True when built with AddressSanitizer, found through GCC's predefined macro or Clang's
// `__has_feature`. Compilers offering neither are taken as unsanitized.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Skips come first, in this order: root, `/proc`, precondition. Root rows are skipped silently,
// while the other two print why. Each remaining row gets a fresh scratch directory holding only
// `s.vfg`, and its script runs with `REF` pointing at the reference outputs. All five checks run
// even if an earlier one fails.
void run_rows(const std::vector<Row>& rows, const std::function<std::string(const std::string&)>& expand,
              const fs::path& ref) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that make device nodes or change owners run only as root, and are otherwise dropped
        // without a message.
        if (row.needs_root && ::geteuid() != 0) continue;
        if (row.without_proc && kSanitized) {
            std::printf("row skipped, %s: a sanitized program needs /proc\n", row.name);
            continue;
        }
        // The precondition runs in the test's working directory, before any scratch directory
        // exists, so it cannot rely on `s.vfg`.
        if (row.precondition != nullptr && run_bash(row.precondition, fs::current_path()).status != 0) {
            std::printf("row skipped, %s: `%s` is refused here\n", row.name, row.precondition);
            continue;
        }
        TempDir dir;
        fs::copy_file(kSource, dir / "s.vfg");
        // With `set -e`, any failing step ends the script with that step's status. So a `cmp`
        // mismatch or a failing `stat` shows as a wrong status, not as a hang or silent pass. `T`
        // wraps every program run in a 60-second `timeout`.
        const auto run =
            run_bash(std::string("set -e\nT='timeout 60'\n") + row.script, dir.path(), {"REF=" + ref.string()});
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, expand(row.out));
        EXPECT_EQ(run.err, row.err);
        for (const auto& [path, bytes] : row.files) {
            SCOPED_TRACE(path);
            EXPECT_EQ(read_file(dir / path), expand(bytes));
        }
        std::map<std::string, std::string> tree;
        // Every entry below the scratch directory is recorded by relative path. A link is recorded
        // as a link and never entered, so `link -> nd/` adds one entry and no directory contents.
        for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
            tree[it->path().lexically_relative(dir.path()).string()] = kind_of(it->path());
            if (it->is_symlink()) it.disable_recursion_pending();
        }
        // The tree must match exactly, so a leftover temporary, a replaced link or an extra file
        // fails the row.
        EXPECT_EQ(tree, row.tree);
    }
}

// Inputs named on the command line are read as the user asks: a pipe or a
// FIFO as a stream, once, whatever its size.
TEST_F(NamedPaths, InputsMayBePipes) {
    // The background `cat` feeds each FIFO and the final `wait` holds the script until it ends.
    // The FIFO is still listed as `fifo` afterwards, so the program read through it and never
    // replaced it. Process substitutions leave no entry in the scratch directory.
    const std::vector<Row> rows = {
        {"model of a process substitution",
         "$T $VF model --format text <(cat s.vfg)",
         0,
         "@model.txt",
         "",
         {},
         {{"s.vfg", "file"}}},
        {"validate /dev/stdin from a pipe",
         "cat s.vfg | $T $VF validate /dev/stdin",
         0,
         "@validate.txt",
         "",
         {},
         {{"s.vfg", "file"}}},
        {"a FIFO as the source",
         "mkfifo f.vfg\ncat s.vfg > f.vfg &\n$T $VF model f.vfg -o m.json\nwait",
         0,
         "",
         "",
         {{"m.json", "@model.json"}},
         {{"s.vfg", "file"}, {"f.vfg", "fifo"}, {"m.json", "file"}}},
        {"a model JSON through a FIFO",
         "mkfifo in.json\ncat \"$REF/model.json\" > in.json &\n$T $VF project graph in.json --format text -o g.txt\n"
         "wait",
         0,
         "",
         "",
         {{"g.txt", "@graph.txt"}},
         {{"s.vfg", "file"}, {"in.json", "fifo"}, {"g.txt", "file"}}},
        {"--recovery-json through a process substitution",
         "$T $VF project graph \"$REF/rec.json\" --format text --recovery-json <(cat \"$REF/rec.recovery.json\") -o "
         "p.txt",
         0,
         "",
         "",
         {{"p.txt", "@prov.txt"}},
         {{"s.vfg", "file"}, {"p.txt", "file"}}},
        {"init --source through a process substitution",
         "$T $VF init rust demo --source <(cat s.vfg)",
         0,
         "",
         "",
         {{"demo/demo.vfg", "@s.vfg"}},
         {{"s.vfg", "file"},
          {"demo", "dir"},
          {"demo/README.md", "file"},
          {"demo/demo.vfg", "file"},
          {"demo/vellumforge.toml", "file"}}},
        // The new project keeps a copy of the very text that was compiled:
        // the FIFO is read once.
        {"project rust creates a project around a FIFO source",
         "mkfifo spec.vfg\ncat s.vfg > spec.vfg &\n$T $VF project rust spec.vfg\nwait",
         0,
         "",
         "",
         {{"spec/spec.vfg", "@s.vfg"}, {"spec/projected/rust/src/lib.rs", "@lib.rs"}},
         {{"s.vfg", "file"},
          {"spec.vfg", "fifo"},
          {"spec", "dir"},
          {"spec/README.md", "file"},
          {"spec/spec.vfg", "file"},
          {"spec/vellumforge.toml", "file"},
          {"spec/projected", "dir"},
          {"spec/projected/rust", "dir"},
          {"spec/projected/rust/Cargo.toml", "file"},
          {"spec/projected/rust/projection.json", "file"},
          {"spec/projected/rust/src", "dir"},
          {"spec/projected/rust/src/lib.rs", "file"}}},
        {"project html of a process substitution",
         "$T $VF project html <(cat s.vfg) -o page.html",
         0,
         "",
         "",
         {{"page.html", "@page.html"}},
         {{"s.vfg", "file"}, {"page.html", "file"}}},
    };
    // The static `expand` converts to the `std::function` parameter. The reference path becomes
    // `REF` for the scripts.
    run_rows(rows, expand, ref_->path());
}

// Outputs named on the command line are written into, never replaced, unless
// they are regular files (or new): a link stays a link, a device stays a device.
TEST_F(NamedPaths, OutputsAreWrittenIntoNeverReplaced) {
    // A link to `/proc/self/fd/1` resolves inside the program to its own standard output, so the
    // model appears in `run.out`. Directory names, and names ending in a slash, fail with `Is a
    // directory` and create nothing. The two device rows end with `true` for `needs_root`.
    const std::vector<Row> rows = {
        {"-o a private link to standard output",
         "ln -s /proc/self/fd/1 out\n$T $VF model s.vfg -o out",
         0,
         "@model.json",
         "",
         {},
         {{"s.vfg", "file"}, {"out", "link:/proc/self/fd/1"}}},
        {"-o /proc/self/fd/1 into a pipe",
         "$T $VF model s.vfg -o /proc/self/fd/1 | cat",
         0,
         "@model.json",
         "",
         {},
         {{"s.vfg", "file"}}},
        {"-o a FIFO",
         "mkfifo of\ncat of > got &\n$T $VF model s.vfg -o of\nwait",
         0,
         "",
         "",
         {{"got", "@model.json"}},
         {{"s.vfg", "file"}, {"of", "fifo"}, {"got", "file"}}},
        {"-o a link to an existing file",
         "echo old > real.json\nln -s real.json link.json\n$T $VF model s.vfg -o link.json",
         0,
         "",
         "",
         {{"real.json", "@model.json"}},
         {{"s.vfg", "file"}, {"real.json", "file"}, {"link.json", "link:real.json"}}},
        {"-o a dangling link creates its target",
         "mkdir sub\nln -s sub/new.json dangling.json\n$T $VF model s.vfg -o dangling.json",
         0,
         "",
         "",
         {{"sub/new.json", "@model.json"}},
         {{"s.vfg", "file"}, {"sub", "dir"}, {"sub/new.json", "file"}, {"dangling.json", "link:sub/new.json"}}},
        {"-o a relative link read from its own directory",
         "mkdir a\nln -s ../target.json a/link.json\nln -s a/link.json chain.json\n$T $VF model s.vfg -o chain.json",
         0,
         "",
         "",
         {{"target.json", "@model.json"}},
         {{"s.vfg", "file"},
          {"a", "dir"},
          {"a/link.json", "link:../target.json"},
          {"chain.json", "link:a/link.json"},
          {"target.json", "file"}}},
        {"-o a directory stays an error",
         "mkdir d\n$T $VF model s.vfg -o d",
         1,
         "",
         "Error: failed to write output file: d\n\nCaused by:\n    Is a directory\n",
         {},
         {{"s.vfg", "file"}, {"d", "dir"}}},
        {"-o a name only a directory may have, whatever it names",
         "echo x > f\nln -s nd/ link\nfor o in nd/ link f/; do $T $VF model s.vfg -o $o || echo \"status $?\"; done",
         0,
         "status 1\nstatus 1\nstatus 1\n",
         "Error: failed to write output file: nd/\n\nCaused by:\n    Is a directory\n"
         "Error: failed to write output file: link\n\nCaused by:\n    Is a directory\n"
         "Error: failed to write output file: f/\n\nCaused by:\n    Is a directory\n",
         {{"f", "x\n"}},
         {{"s.vfg", "file"}, {"f", "file"}, {"link", "link:nd/"}}},
        {"-o a character device",
         "mknod null c 1 3\n$T $VF model s.vfg -o null",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"null", "chardev"}},
         true},
        {"-o a full device reports the failed write",
         "mknod full c 1 7\n$T $VF model s.vfg -o full",
         1,
         "",
         "Error: failed to write output file: full\n\nCaused by:\n    No space left on device\n",
         {},
         {{"s.vfg", "file"}, {"full", "chardev"}},
         true},
        {"--svg-output and --projection-json of project graph",
         "mkfifo svg\ncat svg > got.svg &\nln -s g.json link.json\n"
         "$T $VF project graph s.vfg --format svg --svg-output svg --projection-json link.json\nwait",
         0,
         "",
         "",
         {{"got.svg", "@graph.svg"}, {"g.json", "@graph.json"}},
         {{"s.vfg", "file"}, {"svg", "fifo"}, {"got.svg", "file"}, {"link.json", "link:g.json"}, {"g.json", "file"}}},
        {"project rust -o and --projection-json",
         "ln -s /proc/self/fd/1 out\nln -s p.json link.json\n"
         "$T $VF project rust s.vfg -o out --projection-json link.json",
         0,
         "@lib.rs",
         "",
         {{"p.json", "@projection.json"}},
         {{"s.vfg", "file"}, {"out", "link:/proc/self/fd/1"}, {"link.json", "link:p.json"}, {"p.json", "file"}}},
        {"recover rust --recovery-json into a FIFO",
         "cp -r \"$REF/c\" .\nmkfifo report\ncat report > got.json &\n"
         "$T $VF recover rust c -o m.json --recovery-json report > summary.txt\nwait",
         0,
         "",
         "",
         {{"got.json", "@rec.recovery.json"}, {"m.json", "@rec.json"}},
         {{"s.vfg", "file"},
          {"c", "dir"},
          {"c/Cargo.toml", "file"},
          {"c/src", "dir"},
          {"c/src/lib.rs", "file"},
          {"report", "fifo"},
          {"got.json", "file"},
          {"m.json", "file"},
          {"summary.txt", "file"}}},
        {"project html -o and --base-json",
         "ln -s /proc/self/fd/1 out\nln -s b.json link.json\n"
         "$T $VF project html s.vfg -o out --base-json link.json | cat",
         0,
         "@page.html",
         "",
         {{"b.json", "@base.json"}},
         {{"s.vfg", "file"}, {"out", "link:/proc/self/fd/1"}, {"link.json", "link:b.json"}, {"b.json", "file"}}},
    };
    run_rows(rows, expand, ref_->path());
}

// A descriptor the process holds (a private link to /proc/self/fd/N, or that
// name itself) is written where it stands, as a shell redirection to it
// writes: at its position, with its flags, never truncated or replaced. The
// shell's own file keeps what was there before and what comes after.
TEST_F(NamedPaths, DescriptorsAreWrittenWhereTheyStand) {
    // These rows pin the log's bytes through `cmp - log` under `set -e`, so a misplaced or
    // truncating write shows as a non-zero status. In the recovery row both outputs name `out`, so
    // the log holds the model, then the report, then the summary, in that order. A descriptor open
    // only for reading, or not open at all, gives `Bad file descriptor`.
    const std::vector<Row> rows = {
        {"-o standard output appended to a log",
         "printf 'earlier\\n' > log\nln -s /proc/self/fd/1 out\n$T $VF model s.vfg -o out >> log\n"
         "{ printf 'earlier\\n'; cat \"$REF/model.json\"; } | cmp - log",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"log", "file"}, {"out", "link:/proc/self/fd/1"}}},
        {"-o standard output between a group's other lines",
         "ln -s /proc/self/fd/1 out\n{ echo header; $T $VF model s.vfg -o out; echo footer; } > log\n"
         "{ echo header; cat \"$REF/model.json\"; echo footer; } | cmp - log",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"log", "file"}, {"out", "link:/proc/self/fd/1"}}},
        {"two outputs and the summary to one descriptor",
         "cp -r \"$REF/c\" .\nln -s /proc/self/fd/1 out\n$T $VF recover rust c -o out --recovery-json out > log\n"
         "{ cat \"$REF/rec.json\" \"$REF/rec.recovery.json\"\n"
         "  printf 'Rust architecture recovery successful\\nProject:  c\\nSources:  1\\nFacts:    2\\n"
         "Notices:  0\\nModel:    out\\nRecovery: out\\n'; } | cmp - log",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"},
          {"c", "dir"},
          {"c/Cargo.toml", "file"},
          {"c/src", "dir"},
          {"c/src/lib.rs", "file"},
          {"log", "file"},
          {"out", "link:/proc/self/fd/1"}}},
        {"-o standard error appended to an error log",
         "printf 'e1\\n' > errors.log\nln -s /proc/self/fd/2 err\n$T $VF model s.vfg -o err 2>> errors.log\n"
         "{ printf 'e1\\n'; cat \"$REF/model.json\"; } | cmp - errors.log",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"errors.log", "file"}, {"err", "link:/proc/self/fd/2"}}},
        {"-o /proc/self/fd/1 when standard output is a socket",
         "python3 -c '\nimport socket, subprocess, sys\nmine, theirs = socket.socketpair()\n"
         "run = subprocess.Popen(sys.argv[1:], stdout=theirs)\ntheirs.close()\ngot = b\"\"\nwhile True:\n"
         "    piece = mine.recv(65536)\n    if not piece: break\n    got += piece\n"
         "sys.stdout.buffer.write(got)\nsys.exit(run.wait())' $T $VF model s.vfg -o /proc/self/fd/1",
         0,
         "@model.json",
         "",
         {},
         {{"s.vfg", "file"}}},
        {"a descriptor open only for reading is refused, its file untouched",
         "ln -s /proc/self/fd/3 out\n$T $VF model s.vfg -o out 3< s.vfg",
         1,
         "",
         "Error: failed to write output file: out\n\nCaused by:\n    Bad file descriptor\n",
         {},
         {{"s.vfg", "file"}, {"out", "link:/proc/self/fd/3"}}},
        {"a closed descriptor is refused",
         "$T $VF model s.vfg -o /proc/self/fd/7",
         1,
         "",
         "Error: failed to write output file: /proc/self/fd/7\n\nCaused by:\n    Bad file descriptor\n",
         {},
         {{"s.vfg", "file"}}},
    };
    run_rows(rows, expand, ref_->path());
}

// An output's name is judged on what the system opens for it, never on the
// text of /proc's links: another process's descriptor is written into where
// it stands, a name the system does not resolve is refused, the process's own
// descriptors are known in any pid namespace, and FIFOs and devices need no
// /proc.
TEST_F(NamedPaths, OutputNamesAreAskedOfTheSystem) {
    // `/proc/$$/fd/N` names the shell's descriptor, not the program's, so these rows write into
    // another process's pipe, appended file or deleted file. `fd/01` is not resolved by the system
    // and fails. The `unshare` rows pass `false` for root and carry a precondition. The last two
    // rows set `without_proc` and are skipped in sanitized builds.
    const std::vector<Row> rows = {
        {"another process's pipe",
         "exec 3> >(cat > got)\n$T $VF model s.vfg -o /proc/$$/fd/3\nexec 3>&-\nwait $!\ncmp got \"$REF/model.json\"",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"got", "file"}}},
        {"another process's file is written at its end",
         "exec 4>>build.log\necho start >&4\n$T $VF model s.vfg -o /proc/$$/fd/4\necho end >&4\nexec 4>&-\n"
         "{ echo start; cat \"$REF/model.json\"; echo end; } | cmp - build.log",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"build.log", "file"}}},
        {"another process's deleted file is written, no file is made",
         "exec 4<>gone\nrm gone\n$T $VF model s.vfg -o /proc/$$/fd/4\ncmp /proc/$$/fd/4 \"$REF/model.json\"",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}}},
        {"a descriptor name the system does not resolve",
         "$T $VF model s.vfg -o /proc/self/fd/01",
         1,
         "",
         "Error: failed to write output file: /proc/self/fd/01\n\nCaused by:\n    No such file or directory\n",
         {},
         {{"s.vfg", "file"}}},
        {"standard output in a pid namespace that shares /proc",
         "echo A > log\nunshare --pid --fork sh -c \"$T $VF model s.vfg -o /proc/self/fd/1; echo B\" >> log\n"
         "{ echo A; cat \"$REF/model.json\"; echo B; } | cmp - log",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"log", "file"}},
         false,
         "unshare --pid --fork true"},
        {"a pipe in a pid namespace that shares /proc",
         "unshare --pid --fork sh -c \"$T $VF model s.vfg -o /proc/self/fd/1\" | cat",
         0,
         "@model.json",
         "",
         {},
         {{"s.vfg", "file"}},
         false,
         "unshare --pid --fork true"},
        {"a FIFO without /proc",
         "mkfifo of\ncat of > got &\nunshare --mount --propagation private sh -c \"umount -l /proc && $T $VF model "
         "s.vfg "
         "-o of\"\nwait",
         0,
         "",
         "",
         {{"got", "@model.json"}},
         {{"s.vfg", "file"}, {"of", "fifo"}, {"got", "file"}},
         false,
         "unshare --mount --propagation private umount -l /proc",
         true},
        {"a device without /proc",
         "mknod full c 1 7\nunshare --mount --propagation private sh -c \"umount -l /proc && $T $VF model s.vfg -o "
         "full\"",
         1,
         "",
         "Error: failed to write output file: full\n\nCaused by:\n    No space left on device\n",
         {},
         {{"s.vfg", "file"}, {"full", "chardev"}},
         true,
         "unshare --mount --propagation private umount -l /proc",
         true},
    };
    run_rows(rows, expand, ref_->path());
}

// A regular file written again is replaced by a file with its owner, group
// and permissions; links are followed as far as the system follows them.
TEST_F(NamedPaths, ReplacedFilesKeepTheirModes) {
    // Modes and owners are checked through `stat`'s output on standard output. The link-chain rows
    // remove the links with `rm l*`, so only `t.json` (or nothing) remains in the tree. A chain of
    // 40 links is followed, and 41 is refused with the system's loop error.
    const std::vector<Row> rows = {
        {"a private output stays private",
         "echo old > m.json\nchmod 600 m.json\n$T $VF model s.vfg -o m.json\nstat -c %a m.json",
         0,
         "600\n",
         "",
         {{"m.json", "@model.json"}},
         {{"s.vfg", "file"}, {"m.json", "file"}}},
        {"a link's target keeps its mode",
         "echo old > t.json\nchmod 640 t.json\nln -s t.json l.json\n$T $VF model s.vfg -o l.json\nstat -c %a t.json",
         0,
         "640\n",
         "",
         {{"t.json", "@model.json"}},
         {{"s.vfg", "file"}, {"t.json", "file"}, {"l.json", "link:t.json"}}},
        {"a new file takes the usual mode",
         "umask 022\n$T $VF model s.vfg -o m.json\nstat -c %a m.json",
         0,
         "644\n",
         "",
         {{"m.json", "@model.json"}},
         {{"s.vfg", "file"}, {"m.json", "file"}}},
        {"a replaced file keeps its owner",
         "echo x > f.json\nchown nobody f.json\nchmod 600 f.json\n$T $VF model s.vfg -o f.json\nstat -c '%U %a' f.json",
         0,
         "nobody 600\n",
         "",
         {{"f.json", "@model.json"}},
         {{"s.vfg", "file"}, {"f.json", "file"}},
         true},
        {"a file shared with a group stays shared",
         "echo x > f.json\nchgrp nogroup f.json\nchmod 660 f.json\nln -s f.json l.json\n$T $VF model s.vfg -o l.json\n"
         "stat -c '%U:%G %a' f.json",
         0,
         "root:nogroup 660\n",
         "",
         {{"f.json", "@model.json"}},
         {{"s.vfg", "file"}, {"f.json", "file"}, {"l.json", "link:f.json"}},
         true},
        {"a chain of 40 links is followed",
         "ln -s t.json l0\nfor i in $(seq 1 39); do ln -s l$((i - 1)) l$i; done\n$T $VF model s.vfg -o l39\n"
         "cmp t.json \"$REF/model.json\"\nrm l*",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"t.json", "file"}}},
        {"a chain of 41 links is a loop",
         "ln -s t.json l0\nfor i in $(seq 1 40); do ln -s l$((i - 1)) l$i; done\n"
         "$T $VF model s.vfg -o l40 || echo \"status $?\"\nrm l*",
         0,
         "status 1\n",
         "Error: failed to write output file: l40\n\nCaused by:\n    Too many levels of symbolic links\n",
         {},
         {{"s.vfg", "file"}}},
    };
    run_rows(rows, expand, ref_->path());
}

// An output's links are followed through the directories that hold them,
// and the file judged there must be the one the system opens for the name:
// every later step (the temporary, its owner, the rename) happens in that
// directory, and a name that changes meanwhile is refused, never appended to.
TEST_F(NamedPaths, OutputsAreReplacedInTheDirectoryJudged) {
    // The lines a refused run prints, which the race rows allow.
    const std::string refusals =
        "grep -v -x -e '' -e 'Caused by:' -e '    the file changed while it was being opened' "
        "-e \"Error: failed to write output file: $1\" errs || true\nrm -f errs\n";
    // A Python loop swaps `out` between a link to `fifo` and a link to `victim` for three seconds
    // while the program runs again and again. After each run, `victim` must hold either `old` or
    // exactly the model; anything else counts as appended, and the row expects `appended 0`. The
    // reader opens the FIFO read-write, so opens for writing never block and the reader never sees
    // end of file. `refusals` prints any error line other than the allowed refusal, so unexpected
    // messages reach `out` and fail the row.
    const std::string race_link = "refusals() {\n" + refusals +
                                  "}\n"
                                  "mkfifo fifo\necho old > victim\n"
                                  "( exec cat <&3 > got ) 3<>fifo &\nreader=$!\n"
                                  "python3 -c '\nimport os, time\nend = time.time() + 3\nwhile time.time() < end:\n"
                                  "    for t in (\"fifo\", \"victim\"):\n"
                                  "        os.symlink(t, \"o.tmp\"); os.replace(\"o.tmp\", \"out\")\n' &\n"
                                  "flipper=$!\nappended=0\n"
                                  "while kill -0 $flipper 2>/dev/null; do\n"
                                  "  $T $VF model s.vfg -o out 2>>errs || true\n"
                                  "  if ! cmp -s victim \"$REF/model.json\" && [ \"$(cat victim)\" != old ]; then\n"
                                  "    appended=$((appended + 1)); echo old > victim\n  fi\ndone\n"
                                  "kill $reader\nwait\n"
                                  "echo \"appended $appended\"\nrefusals out\nrm -f out got";
    // `nobody` owns `D` and keeps exchanging `D/sub` with `D/lnk`, a link to `../R`, while root
    // writes `D/sub/out.json`. Afterwards nothing in `R` may belong to `nobody`, no temporary may
    // remain in `R` or `D`, and `R/out.json` must still be root's. So the only expected output
    // line is `root` from `stat`.
    const std::string exchanged = "refusals() {\n" + refusals +
                                  "}\n"
                                  "chmod 755 .\nmkdir -p D/sub R\necho root > R/out.json\necho mine > D/sub/out.json\n"
                                  "ln -s ../R D/lnk\nchown -hR nobody:nogroup D\n"
                                  "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '\n"
                                  "import ctypes, time\nlibc = ctypes.CDLL(None, use_errno=True)\n"
                                  "end = time.time() + 3\nwhile time.time() < end:\n"
                                  "    libc.renameat2(-100, b\"D/sub\", -100, b\"D/lnk\", 2)\n' &\n"
                                  "flipper=$!\n"
                                  "while kill -0 $flipper 2>/dev/null; do $T $VF model s.vfg -o D/sub/out.json 2>>errs "
                                  "|| true; done\nwait\n"
                                  "find R -user nobody\nfind R D -name '.*tmp*'\nstat -c '%U' R/out.json\n"
                                  "refusals D/sub/out.json\nrm -rf D R";
    // The loop swaps `out` between a link to `victim` and a freshly written regular file. Every
    // run must either write or print only the allowed refusal, which `refusals` filters out, so
    // the expected output is empty. The final `rm` leaves only `s.vfg` in the tree, so no
    // temporary may survive.
    const std::string flipped = "refusals() {\n" + refusals + "}\n" + R"sh(python3 -c '
import os, time
end = time.time() + 3
while time.time() < end:
    os.symlink("victim", "l.tmp"); os.replace("l.tmp", "out")
    with open("f.tmp", "w") as f: f.write("file\n")
    os.replace("f.tmp", "out")
' &
flipper=$!
while kill -0 $flipper 2>/dev/null; do $T $VF model s.vfg -o out 2>>errs || true; done
wait
refusals out
rm -f out victim)sh";
    // Another user who watches the directory opens every new file there as
    // it appears, for writing if it can, else for reading, and keeps it.
    const std::string watched = R"sh(chmod 755 .
echo secret > out.json
chmod 600 out.json
)sh" + watcher(".", R"py(held = []
def created(name):
    for flags in (os.O_RDWR, os.O_RDONLY):
        try:
            held.append(os.open(name, flags))
            print("opened", flush=True)
            if flags == os.O_RDWR:
                os.write(held[-1], b"theirs")
            return
        except OSError:
            pass)py") + R"sh(for mask in 022 000; do
  for i in $(seq 20); do (umask $mask; $T $VF model s.vfg -o out.json); done
done
kill $watcher
wait $watcher || true
echo "opened $(grep -c opened watch || true)"
rm watch
stat -c '%U %a' out.json)sh";
    // Files bound over their names are written in place from their
    // temporaries: root's private file, whose temporary another user renames
    // a file of their own over as it appears (the directory is anyone's to
    // write), and a user's write-only file, which that user writes.
    const std::string mounted_swap = R"sh(chmod 755 .
mkdir shared
chmod 777 shared
echo secret > root-only
chmod 600 root-only
touch shared/out.json
)sh" + watcher("shared", R"py(def created(name):
    if not name.startswith(".out.json.tmp-"):
        return
    with open("shared/theirs", "w") as f:
        f.write("theirs\n")
    try:
        os.rename("shared/theirs", "shared/" + name)
    except OSError:
        pass)py") + R"sh(echo old > mine
chown 1000:1000 mine
chmod 200 mine
touch shared/mine.json
unshare --mount --propagation private sh -c "
mount --bind root-only shared/out.json && mount --bind mine shared/mine.json
kept=0
for i in \$(seq 10); do
  $T $VF model s.vfg -o shared/out.json
  if cmp -s root-only \"\$REF/model.json\"; then kept=\$((kept + 1)); fi
  echo secret > root-only
done
echo \"kept \$kept\"
setpriv --reuid=1000 --regid=1000 --clear-groups $T $VF model s.vfg -o shared/mine.json
"
kill $watcher
wait $watcher || true
rm watch
find shared -user nobody -delete
ls -A shared
stat -c '%u %a' root-only mine)sh";
    // Expected results: `"opened 0"` means the watching user never opened a temporary, even under
    // umask 000, and `"root 600"` means the private mode survived. In the long-name row, filtering
    // out the links leaves only `out.json`, so no temporary remains. In the unmapped-owner row,
    // the child enters a new user namespace and waits on the pipe. The parent spins until the
    // child's namespace differs, writes the maps, then releases it. `"kept 10"` means every one of
    // the ten runs wrote `root-only` through the bind mount; `mine` gets the model despite mode
    // 200; and `shared` keeps only the two mount points once `nobody`'s files are deleted.
    const std::vector<Row> rows = {
        {"a link retargeted between a FIFO and a file while it is judged",
         race_link.c_str(),
         0,
         "appended 0\n",
         "",
         {},
         {{"s.vfg", "file"}, {"fifo", "fifo"}, {"victim", "file"}},
         false,
         "python3 -c ''"},
        {"links whose joined texts pass the longest name",
         "L=$(printf 'd%.0s' $(seq 250))\nmkdir \"$L\"\necho old > \"$L/out.json\"\n"
         "for i in $(seq 0 18); do ln -s \"../$L/l$((i + 1))\" \"$L/l$i\"; done\n"
         "ln -s \"../$L/out.json\" \"$L/l19\"\n$T $VF model s.vfg -o \"$L/l0\"\n"
         "cmp \"$L/out.json\" \"$REF/model.json\"\nls -A \"$L\" | grep -v '^l[0-9]*$'\nrm -r \"$L\"",
         0,
         "out.json\n",
         "",
         {},
         {{"s.vfg", "file"}}},
        {"a directory exchanged with a link by its owner",
         exchanged.c_str(),
         0,
         "root\n",
         "",
         {},
         {{"s.vfg", "file"}},
         true,
         "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c 'import ctypes'"},
        {"an owner this user namespace does not map",
         "mkdir w\necho x > w/f.json\nchown 1000:1000 w\nchown 5000:5000 w/f.json\nchmod 666 w/f.json\n"
         "python3 - \"$VF\" <<'PY'\nimport ctypes, os, sys\nlibc = ctypes.CDLL(None, use_errno=True)\n"
         "r, w = os.pipe()\npid = os.fork()\nif pid == 0:\n    os.close(w)\n"
         "    if libc.unshare(0x10000000) != 0:  # a new user namespace\n        os._exit(3)\n"
         "    os.read(r, 1)\n    os.setresgid(0, 0, 0)\n    os.setresuid(0, 0, 0)\n"
         "    os.execv(sys.argv[1], [sys.argv[1], \"model\", \"s.vfg\", \"-o\", \"w/f.json\"])\n"
         "os.close(r)\nwhile os.readlink(f\"/proc/{pid}/ns/user\") == os.readlink(\"/proc/self/ns/user\"):\n"
         "    pass\nfor name in (\"uid_map\", \"gid_map\"):\n"
         "    with open(f\"/proc/{pid}/{name}\", \"w\") as f:\n"
         "        f.write(\"0 1000 1\\n1 100000 65536\\n\")\n"
         "os.write(w, b\"x\")\nsys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))\nPY\n"
         "stat -c '%u:%g %a' w/f.json",
         0,
         "1000:1000 666\n",
         "",
         {{"w/f.json", "@model.json"}},
         {{"s.vfg", "file"}, {"w", "dir"}, {"w/f.json", "file"}},
         true,
         "unshare --user true && setpriv --reuid=1000 --regid=1000 --clear-groups \"$VF\" --version"},
        {"a file mounted over its name",
         "echo old > out.json\nchmod 640 out.json\nchgrp nogroup out.json\nmkdir data\n"
         "unshare --mount --propagation private sh -c \"touch data/out.json && mount --bind out.json data/out.json "
         "&& $T $VF model s.vfg -o data/out.json\"\nstat -c '%U:%G %a' out.json",
         0,
         "root:nogroup 640\n",
         "",
         {{"out.json", "@model.json"}, {"data/out.json", ""}},
         {{"s.vfg", "file"}, {"out.json", "file"}, {"data", "dir"}, {"data/out.json", "file"}},
         true,
         "unshare --mount --propagation private true"},
        {"a name flipped between a link and a file by its directory's owner",
         flipped.c_str(),
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}},
         false,
         "python3 -c ''"},
        {"a replaced file's temporary opened by another user as it appears",
         watched.c_str(),
         0,
         "opened 0\nroot 600\n",
         "",
         {{"out.json", "@model.json"}},
         {{"s.vfg", "file"}, {"out.json", "file"}},
         true,
         "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c 'import ctypes'"},
        {"a mounted file's temporary replaced by another user",
         mounted_swap.c_str(),
         0,
         "kept 10\nmine.json\nout.json\n0 600\n1000 200\n",
         "",
         {{"mine", "@model.json"}, {"root-only", "secret\n"}},
         {{"s.vfg", "file"},
          {"shared", "dir"},
          {"shared/out.json", "file"},
          {"shared/mine.json", "file"},
          {"root-only", "file"},
          {"mine", "file"}},
         true,
         "unshare --mount --propagation private true && "
         "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c 'import ctypes' && "
         "setpriv --reuid=1000 --regid=1000 --clear-groups \"$VF\" --version"},
    };
    run_rows(rows, expand, ref_->path());
}

// Inputs whose names the user did not choose (a pipe, /dev/stdin) are judged
// by their text, have no directory of their own and give no default output
// names; a FIFO the user made keeps its default names beside it.
TEST_F(NamedPaths, PipedInputsHaveNoNameToJudgeBy) {
    // A process substitution shows to the program as `/dev/fd/63`, the name quoted in the errors.
    // The `wc -c` checks prove the program consumed none of the piped input before refusing. A
    // FIFO the user made by name keeps the default output name beside it, which a pipe or
    // descriptor never gets.
    const std::vector<Row> rows = {
        {"a model JSON through a process substitution",
         "$T $VF project graph <(cat \"$REF/model.json\") --format text -o g.txt",
         0,
         "",
         "",
         {{"g.txt", "@graph.txt"}},
         {{"s.vfg", "file"}, {"g.txt", "file"}}},
        {"a model JSON on /dev/stdin",
         "cat \"$REF/model.json\" | $T $VF project graph /dev/stdin --format text -o g.txt",
         0,
         "",
         "",
         {{"g.txt", "@graph.txt"}},
         {{"s.vfg", "file"}, {"g.txt", "file"}}},
        {"a VFG source on /dev/stdin is still compiled",
         "cat s.vfg | $T $VF project graph /dev/stdin --format text -o g.txt",
         0,
         "",
         "",
         {{"g.txt", "@graph.txt"}},
         {{"s.vfg", "file"}, {"g.txt", "file"}}},
        {"a piped recovery report's evidence lies under the working directory",
         "cp \"$REF/rec.json\" \"$REF/rec.recovery.json\" .\n"
         "$T $VF project graph rec.json --format svg --source-links file --recovery-json rec.recovery.json "
         "--svg-output want.svg\n"
         "$T $VF project graph rec.json --format svg --source-links file --recovery-json <(cat rec.recovery.json) "
         "--svg-output got.svg\ncmp want.svg got.svg\ngrep -o \"file://$PWD/[^\\\"]*\" got.svg | sort -u | sed "
         "\"s|$PWD|.|\"",
         0,
         "file://./Cargo.toml\nfile://./src/lib.rs\n",
         "",
         {},
         {{"s.vfg", "file"},
          {"rec.json", "file"},
          {"rec.recovery.json", "file"},
          {"want.svg", "file"},
          {"got.svg", "file"}}},
        {"model of /dev/stdin needs -o, and reads nothing",
         "cat s.vfg | { $T $VF model /dev/stdin || echo \"status $?\"; test \"$(wc -c)\" = \"$(wc -c < s.vfg)\"; }",
         0,
         "status 1\n",
         "Error: cannot derive output name from input path /dev/stdin, which names a file descriptor: give an "
         "output path with -o\n",
         {},
         {{"s.vfg", "file"}}},
        {"parse of a process substitution needs -o",
         "$T $VF parse <(cat s.vfg) || echo \"status $?\"",
         0,
         "status 1\n",
         "Error: cannot derive output name from input path /dev/fd/63, which names a file descriptor: give an "
         "output path with -o\n",
         {},
         {{"s.vfg", "file"}}},
        {"project graph of a process substitution needs --svg-output",
         "$T $VF project graph <(cat s.vfg) --format svg || echo \"status $?\"",
         0,
         "status 1\n",
         "Error: cannot derive output name from input path /dev/fd/63, which names a file descriptor: give an "
         "output path with --svg-output\n",
         {},
         {{"s.vfg", "file"}}},
        {"with -o a process substitution needs no default",
         "$T $VF validate <(cat s.vfg) --format json -o v.json",
         0,
         "",
         "",
         {},
         {{"s.vfg", "file"}, {"v.json", "file"}}},
        {"project rust of a descriptor needs -o, and reads nothing",
         "cat s.vfg | { $T $VF project rust /proc/self/fd/0 || echo \"status $?\"; test \"$(wc -c)\" = \"$(wc -c < "
         "s.vfg)\"; }",
         0,
         "status 1\n",
         "Error: cannot derive output name from input path /proc/self/fd/0, which names a file descriptor: give an "
         "output path with -o\n",
         {},
         {{"s.vfg", "file"}}},
        {"project rust of a process substitution needs -o",
         "$T $VF project rust <(cat s.vfg) || echo \"status $?\"",
         0,
         "status 1\n",
         "Error: cannot derive output name from input path /dev/fd/63, which names a file descriptor: give an "
         "output path with -o\n",
         {},
         {{"s.vfg", "file"}}},
        {"a recovery report through a FIFO in the crate keeps the crate's directory",
         "cp -r \"$REF/c\" .\n$T $VF recover rust c > /dev/null\n"
         "$T $VF project graph c/recovered.canonical_system_model.json --format svg --svg-output want.svg "
         "--source-links file\nmkfifo c/r.fifo\ncat c/rust.recovery.json > c/r.fifo &\n"
         "$T $VF project graph c/recovered.canonical_system_model.json --format svg --svg-output got.svg "
         "--source-links file --recovery-json c/r.fifo\nwait\ncmp want.svg got.svg\n"
         "grep -o \"file://$PWD/[^\\\"]*\" got.svg | sort -u | sed \"s|$PWD|.|\"",
         0,
         "file://./c/Cargo.toml\nfile://./c/src/lib.rs\n",
         "",
         {},
         {{"s.vfg", "file"},
          {"c", "dir"},
          {"c/Cargo.toml", "file"},
          {"c/src", "dir"},
          {"c/src/lib.rs", "file"},
          {"c/recovered.canonical_system_model.json", "file"},
          {"c/rust.recovery.json", "file"},
          {"c/r.fifo", "fifo"},
          {"want.svg", "file"},
          {"got.svg", "file"}}},
        {"project html of a descriptor open on a deleted file",
         "cp s.vfg t.vfg\nexec 5< t.vfg\nrm t.vfg\n$T $VF project html /dev/stdin -o page.html <&5",
         0,
         "",
         "",
         {{"page.html", "@page.html"}},
         {{"s.vfg", "file"}, {"page.html", "file"}}},
        {"init --source of a descriptor open on a deleted file",
         "cp s.vfg t.vfg\nexec 5< t.vfg\nrm t.vfg\n$T $VF init rust d --source /dev/stdin <&5",
         0,
         "",
         "",
         {{"d/d.vfg", "@s.vfg"}},
         {{"s.vfg", "file"},
          {"d", "dir"},
          {"d/README.md", "file"},
          {"d/d.vfg", "file"},
          {"d/vellumforge.toml", "file"}}},
        {"model of a device needs -o",
         "mknod tty c 1 3\n$T $VF model tty || echo \"status $?\"",
         0,
         "status 1\n",
         "Error: cannot derive output name from input path tty, which names a character device: give an output path "
         "with -o\n",
         {},
         {{"s.vfg", "file"}, {"tty", "chardev"}},
         true},
        {"validate of a socket needs -o for its JSON",
         "python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"sock\")'\n"
         "$T $VF validate sock --format json || echo \"status $?\"",
         0,
         "status 1\n",
         "Error: cannot derive output name from input path sock, which names a socket: give an output path with -o\n",
         {},
         {{"s.vfg", "file"}, {"sock", "other"}}},
        {"a FIFO the user made keeps its default names",
         "mkfifo f.vfg\ncat s.vfg > f.vfg &\n$T $VF model f.vfg\nwait",
         0,
         "",
         "",
         {{"f.canonical_system_model.json", "@model.json"}},
         {{"s.vfg", "file"}, {"f.vfg", "fifo"}, {"f.canonical_system_model.json", "file"}}},
    };
    run_rows(rows, expand, ref_->path());
}

// A language server whose standard input is closed fails with the reason
// instead of ending as if the editor had closed it.
TEST_F(NamedPaths, LanguageServerWithClosedInput) {
    // Standard input closed, or redirected from a directory, makes the server fail with the read
    // error. `:` gives an empty pipe, which ends the session with status 0.
    const std::vector<Row> rows = {
        {"lsp <&-",
         "$T $VF lsp <&-",
         1,
         "",
         "Error: failed to read standard input\n\nCaused by:\n    Bad file descriptor\n",
         {},
         {{"s.vfg", "file"}}},
        {"lsp < a directory",
         "mkdir d\n$T $VF lsp < d",
         1,
         "",
         "Error: failed to read standard input\n\nCaused by:\n    Is a directory\n",
         {},
         {{"s.vfg", "file"}, {"d", "dir"}}},
        {"lsp with empty input ends cleanly", ": | $T $VF lsp", 0, "", "", {}, {{"s.vfg", "file"}}},
    };
    run_rows(rows, expand, ref_->path());
}

}  // namespace
}  // namespace vf::cli
