/*
 * Test helpers that run the built program, or a bash script, as a child process and capture what
 * it writes. Standard input comes from /dev/null, and standard output and error go to files in a
 * fresh TempDir. The results come back as a RunResult with the exit status and the captured text.
 * TempDir gives each test its own directory and deletes it on destruction. run_process forks by
 * hand only when an address-space limit is asked for, and uses posix_spawn otherwise.
 */
#include "run_binary.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

// The parent's environment, passed on unchanged to run_vellumforge children and extended in
// run_bash.
extern char** environ;

namespace vf::testing {

namespace fs = std::filesystem;

// VF_BINARY is a macro supplied at compile time.
std::string vellumforge_binary() { return VF_BINARY; }

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so sorting makes the list comparable across runs.
    std::sort(names.begin(), names.end());
    return names;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The pid keeps concurrent test processes apart, and the shared counter keeps dirs within one
    // process apart; for example, the third TempDir of pid 4242 is vf_test_4242_2.
    path_ = fs::temp_directory_path() / ("vf_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears anything left at that path by an earlier process that had the same pid.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

fs::path TempDir::copy_in(const fs::path& tree) const {
    const fs::path copy = path_ / tree.filename();
    fs::copy(tree, copy, fs::copy_options::recursive);
    return copy;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

namespace {

// Starts `argv` as posix_spawn would, with RLIMIT_AS set in the child first;
// the child ends with status 127 when it cannot be started.
pid_t start_limited(char* const* argv, char* const* envp, const fs::path& cwd, const std::string& out_path,
                    const std::string& err_path, std::size_t address_space_bytes) {
    // fork returns 0 in the child, and the child continues below; the parent gets the pid, or -1,
    // which run_process turns into an exception.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child uses _exit so it skips the parent's atexit handlers and stdio buffers.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    // Soft and hard limits are equal, so the started program cannot raise its own limit.
    const rlimit limit{address_space_bytes, address_space_bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

// Runs `argv_in` with the given environment, standard input from /dev/null and
// standard output and error into files; `stdout_path` receives standard output
// when given. A nonzero `address_space_bytes` limits the child's address space.
RunResult run_process(const std::vector<std::string>& argv_in, char* const* envp, const fs::path& cwd,
                      const std::string& stdout_path, std::size_t address_space_bytes) {
    TempDir io;
    // With a caller-given path, output stays in that file and result.out is left empty.
    const std::string out_path = stdout_path.empty() ? (io / "stdout").string() : stdout_path;
    const std::string err_path = (io / "stderr").string();

    // The copy provides the mutable char* that argv needs and outlives the spawn call.
    std::vector<std::string> argv_storage = argv_in;
    std::vector<char*> argv;
    for (auto& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (address_space_bytes > 0) {
        pid = start_limited(argv.data(), envp, cwd, out_path, err_path, address_space_bytes);
        if (pid < 0) throw std::runtime_error("cannot start " + argv_storage[0]);
    } else {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        const int rc = posix_spawn(&pid, argv_storage[0].c_str(), &actions, nullptr, argv.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + argv_storage[0]);
    }
    int wstatus = 0;
    // The files are read only after the child ends, so they hold its complete output.
    waitpid(pid, &wstatus, 0);

    RunResult result;
    // Follows the shell convention for signals: a child killed by SIGKILL (9) reports 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (stdout_path.empty()) result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace

RunResult run_vellumforge(const std::vector<std::string>& args, const fs::path& cwd, const std::string& stdout_path) {
    std::vector<std::string> argv{vellumforge_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    // A limit of 0 selects the posix_spawn path.
    return run_process(argv, environ, cwd, stdout_path, 0);
}

RunResult run_vellumforge_limited(std::size_t address_space_bytes, const std::vector<std::string>& args,
                                  const fs::path& cwd) {
    std::vector<std::string> argv{vellumforge_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, environ, cwd, {}, address_space_bytes);
}

RunResult run_bash(const std::string& script, const fs::path& cwd, const std::vector<std::string>& env) {
    // Lets the script refer to the binary as $VF; entries must stay alive until the spawn, since
    // envp points into them.
    std::vector<std::string> entries{"VF=" + vellumforge_binary()};
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    return run_process({"/bin/bash", "-c", script}, envp.data(), cwd, {}, 0);
}

}  // namespace vf::testing
