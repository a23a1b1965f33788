#pragma once

#include "store/problem_store.hpp"

// Fills the ClosureTable: closure(x) is the set of variables that the reduced premises place
// above x. At level A every pass is written to the details file.
void computeClosures(ProblemStore& store);
