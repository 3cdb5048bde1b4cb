#include "cli/app.hpp"
#include "support/heap.hpp"

int main(int argc, char** argv) {
    // One command per process: its large trees may be left to the end of the process.
    vf::allow_exit_without_teardown();
    return vf::cli::main_entry(argc, argv);
}
