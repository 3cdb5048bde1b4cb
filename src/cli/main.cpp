#include "cli/app.hpp"
#include "cli/memory_policy.hpp"

int main(int argc, char** argv) {
    // One command per process: the heap is prepared for its large stages and
    // its trees may be left to the end of the process.
    vf::cli::set_memory_policy(vf::cli::MemoryPolicy::one_shot_command());
    return vf::cli::main_entry(argc, argv);
}
