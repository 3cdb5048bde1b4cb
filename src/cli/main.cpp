#include "cli/app.hpp"

int main(int argc, char** argv) { return vf::cli::main_entry(argc, argv); }
