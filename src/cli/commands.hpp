#pragma once

// What the file of each command gives the table of commands (command_line.cpp): a function that
// adds the command's arguments to its subcommand and returns what runs the command with them.

#include <CLI/CLI.hpp>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

// Runs a command once its arguments are parsed; the result is the exit status, an ExitStatus.
using CommandRun = std::function<int(std::istream& in, std::ostream& out, std::ostream& err)>;

CommandRun addCheckArguments(CLI::App& check);
CommandRun addVerifyArguments(CLI::App& verify);
CommandRun addConvertArguments(CLI::App& convert);

// What --version shows: "lattice-horn" and the version of the dialogue's help.
std::string versionText();
