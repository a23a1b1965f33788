#include <iostream>

#include "run/run_program.hpp"

int main() {
    std::ios::sync_with_stdio(false);
    return runProgram(std::cin, std::cout);
}
