#include "cli/app.hpp"
#include "cli/memory_policy.hpp"
#include "support/heap.hpp"

int main(int argc, char** argv) {
    // A run that runs out of memory where no error can be returned still ends
    // with an error line and status 1.
    vf::report_out_of_memory_on_terminate();
    // One command per process: the heap is prepared for its large stages and
    // its trees may be left to the end of the process.
    vf::cli::set_memory_policy(vf::cli::MemoryPolicy::one_shot_command());
    return vf::cli::main_entry(argc, argv);
}
