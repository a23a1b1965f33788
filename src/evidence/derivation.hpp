#pragma once

// A derivation of a holding sentence's conclusion from its premises by the rules of lattices,
// over the sentence's terms only.

#include <string>
#include <string_view>
#include <vector>

#include "evidence/countermodel.hpp"
#include "store/problem_store.hpp"

enum class DerivationRule {
    Premise,       // lhs ≤ rhs is a premise
    Reflexivity,   // s ≤ s
    Transitivity,  // from s ≤ t and t ≤ u
    MeetLower,     // s1*...*sm ≤ si
    MeetGreatest,  // from u ≤ s1, ..., u ≤ sm
    JoinUpper,     // si ≤ s1+...+sm
    JoinLeast,     // from s1 ≤ u, ..., sm ≤ u
};

std::string_view ruleName(DerivationRule rule);

struct DerivationStep {
    int lhs = 0;  // term of the pool
    int rhs = 0;  // term of the pool
    DerivationRule rule = DerivationRule::Premise;
    std::vector<int> uses;  // ids of earlier steps, from 1
};

// The steps that the conclusion needs, numbered from 1 in order, the conclusion last; made from
// the closure reasons, reduced premise i read from store.reducedTexts. Throws std::logic_error
// when the reasons do not explain the closures. The steps are not checked here: the one check of
// them is the independent checker's.
std::vector<DerivationStep> deriveConclusion(ProblemStore& store, SentenceTerms& terms);
