#pragma once

#include <istream>
#include <ostream>

// The program with arguments: "check", "--help" or "--version" (the dialogue is the program
// without any). The result is the exit status; usage errors go to err with status 2.
int runCommandLine(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);
