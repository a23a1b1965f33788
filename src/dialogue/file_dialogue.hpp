#pragma once

#include "store/problem_store.hpp"

// Asks for the data file, the level of details and, at level A or P, the details file. Returns
// with the data file open at its start and the details file created empty.
void askFiles(ProblemStore& store);
