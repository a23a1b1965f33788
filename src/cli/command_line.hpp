#pragma once

#include <istream>
#include <ostream>
#include <string_view>

// The program with arguments: one of its commands ("check", "verify", "convert"; "--help" lists
// them all) or "--help" or "--version" (the dialogue is the program without any). The result is the
// exit status, an ExitStatus; usage errors go to err with kUsageError. Nothing here ends the
// process: main hands the status on.
int runCommandLine(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

// True for a command that stops between sentences at an interrupt and says what it decided: main
// hands it the interrupts, and the failed writes of a closed pipe in place of its signal.
bool stopsAtInterrupt(std::string_view command);
