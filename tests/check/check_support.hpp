#pragma once

// Running the command line in-process, with its console as strings.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.hpp"

struct CommandRun {
    int status = 0;
    std::string out;
    std::string err;
};

inline CommandRun runCommandOn(std::vector<std::string> arguments, std::istream& in) {
    arguments.insert(arguments.begin(), "lattice-horn");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    CommandRun run;
    run.status = runCommandLine(static_cast<int>(arguments.size()), argv.data(), in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline CommandRun runCommand(std::vector<std::string> arguments, const std::string& input = {}) {
    std::istringstream in(input);
    return runCommandOn(std::move(arguments), in);
}

// The text of a data file with the given lines, each ended by line end.
inline std::string linesOf(std::initializer_list<std::string_view> lines,
                           std::string_view lineEnd = "\n") {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}
