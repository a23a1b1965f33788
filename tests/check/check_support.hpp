#pragma once

// Running the command line in-process, with its console as strings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// A data file of two sentences with CR LF line ends: the join bound, which holds, and the
// modular law, which does not.
inline const std::string kTwoSentences =
    linesOf({"\\name", "Join bound", "\\variables", "a b c", "\\premises", "a<c", "b<c",
             "\\conclusion", "a+b<c", "\\end", "\\name", "Modular law", "\\variables", "a b c",
             "\\premises", "a<c", "\\conclusion", "(a+b)*c<a+(b*c)", "\\end"},
            "\r\n");

// The bytes of a file; empty when there is none.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// How often part occurs in text, overlaps counted.
inline std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}
