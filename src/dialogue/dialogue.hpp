#pragma once

#include <istream>
#include <ostream>

#include "store/problem_store.hpp"

// One whole run on the given console; the result is the process's exit status.
int runProgram(std::istream& consoleInput, std::ostream& consoleOutput);

void announceVerdict(ProblemStore& store);
