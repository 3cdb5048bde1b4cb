#include "cli/app.hpp"

#include <iostream>

namespace vf::cli {

int main_entry(int, char**) {
    std::cerr << "command line not wired yet\n";
    return 2;
}

}  // namespace vf::cli
