#include <iostream>

#include "cli/command_line.hpp"
#include "run/run_program.hpp"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc <= 1) return runProgram(std::cin, std::cout);
    return runCommandLine(argc, argv, std::cin, std::cout, std::cerr);
}
