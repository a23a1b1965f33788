#pragma once

#include <string_view>

#include "store/problem_store.hpp"

// Enters a premise "meet of variables < join of variables" as the next PremiseTable entry.
void recordReducedPremise(ProblemStore& store, std::string_view premiseText);
