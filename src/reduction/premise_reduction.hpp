#pragma once

#include <string_view>

#include "store/problem_store.hpp"

// Nested reductions deeper than this end the run instead of exhausting the stack. A premise of 255
// characters cannot come near it; it guards the recursion, not the language.
constexpr int kMaxReductionNesting = 1000;

// Replaces a premise by reduced premises, with auxiliary variables for compound operands.
void reducePremise(ProblemStore& store, std::string_view premiseText);
