#pragma once

namespace vf::cli {

// Parses the arguments, runs the chosen command and returns the exit status.
int main_entry(int argc, char** argv);

}  // namespace vf::cli
