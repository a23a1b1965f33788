#include <csignal>
#include <iostream>
#include <string_view>

#include "base/interruptible_input.hpp"
#include "base/interruption.hpp"
#include "cli/command_line.hpp"
#include "dialogue/dialogue.hpp"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A write past the file-size limit fails as any write that cannot be made, with its report,
    // instead of ending the program with a file cut short.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc <= 1) return runProgram(std::cin, std::cout);
    // The check mode stops between sentences at an interrupt and says what it decided.
    if (stopsAtInterrupt(argv[1])) {
        installInterruptHandlers();
        // An output pipe closed by its reader (check | head) fails the write, and the run stops
        // there, as at an interrupt, rather than ending with output files half named.
        std::signal(SIGPIPE, SIG_IGN);
    }
    InterruptibleInput standardInput;
    std::istream in(&standardInput);
    return runCommandLine(argc, argv, in, std::cout, std::cerr);
}
