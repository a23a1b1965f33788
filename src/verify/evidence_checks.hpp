#pragma once

// The two halves of the checker, one for each kind of evidence, and the careful reading of JSON
// that both need: evidence may come from anywhere, so no field is trusted to exist or to have
// its type.
//
// Every check of the checker reports in one way: it returns the fault as a text for a person,
// empty when all is well, and hands what it finds through its last parameter.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/problem_store.hpp"
#include "verify/checked_sentence.hpp"

// Larger countermodels are refused before their order is built: the order takes elements² bits
// three times over, and the lattice test looks at every pair with sets of elements bits, so the
// time grows with the cube. No countermodel that check writes is larger.
constexpr std::int64_t kMaxCountermodelElements = 1024;

// A failing sentence whose countermodel was too large to build is written without one: its
// verdict cannot be checked, and verify says why in so many words.
inline constexpr const char* kNoCountermodelGiven =
    "countermodel: none is given (the sentence's lattice was too large to build), so the verdict "
    "cannot be checked";

// The member of an object, or nullptr when value is no object or has no such member.
const nlohmann::json* jsonMember(const nlohmann::json& value, const char* name);
// True, with index set, when value is a whole number in 0..bound-1.
bool readJsonIndex(const nlohmann::json& value, std::int64_t bound, std::int64_t& index);
// A value as it stands in the JSON, cut short for a message.
std::string shownJson(const nlohmann::json& value);

// Empty when the evidence is an object with the verdict "holds" or "does not hold", else why not.
std::string verdictFault(const nlohmann::json& evidence);
// For evidence with a verdict: empty when it has the derivation of "holds" or the countermodel of
// "does not hold", and not the other; else why not.
std::string evidenceKindFault(const nlohmann::json& evidence);

// Empty when the countermodel is a lattice in which every premise holds and the conclusion
// fails, else the first fault.
std::string verifyCountermodel(const SentenceLines& lines, const CheckedSentence& terms,
                               const nlohmann::json& countermodel);
// What a derivation must reach besides the sentence's premises, which it may use.
struct DerivationGoal {
    std::vector<CheckedSides> conclusion;  // one inequality, or the two of an equation
    bool bounded = false;  // the variables named 0 and 1 are the least and the greatest element
};

// The one check of a derivation, for a data file's sentence and for one of the language, over the
// checker's terms: empty when every step follows by its rule from earlier steps, the last is an
// inequality of the conclusion and every inequality of the conclusion is a step. The rules:
//   premise        lhs <= rhs is a premise
//   reflexivity    lhs and rhs are one term
//   transitivity   from s <= t and t <= u, s <= u
//   meet-lower     lhs is a meet, and rhs or every operand of the meet rhs is an operand of lhs
//   meet-greatest  rhs is a meet; each used step has lhs on its left, and every operand of rhs
//                  is its right side or an operand of its right side
//   join-upper, join-least   the same with the order turned round
//   least          lhs is 0;   greatest: rhs is 1 (only in a bounded sentence)
// sideFaults[k], when not empty, is what the reading of the sides of step k + 1 into the
// checker's terms found wrong; it is reported where those sides are read.
std::string verifyDerivation(const CheckedSentence& terms, const DerivationGoal& goal,
                             const nlohmann::json& derivation,
                             const std::vector<std::string>& sideFaults = {});
