#pragma once

// The checker of the evidence of a sentence of the language. It reads the sentence with the
// language's parser and nothing else of the decision: the translation into data files, the
// reduction and the closures play no part.
//
// A countermodel is checked by the countermodel half of the checker on the sentence's own terms,
// with 0 and 1 as two more names whose elements must be the least and the greatest element.
// A derivation is checked step by step on terms read modulo associativity (a*(b*c) is a*b*c), so
// that the rules read:
//   premise        lhs <= rhs is one inequality of a premise (an equation gives two)
//   reflexivity    lhs and rhs are one term
//   transitivity   from s <= t and t <= u, s <= u
//   meet-lower     lhs is a meet, and rhs or every operand of the meet rhs is an operand of lhs
//   meet-greatest  rhs is a meet; each used step has lhs on its left, and every operand of rhs
//                  is its right side or an operand of its right side
//   join-upper, join-least   the same with the order turned round
//   least          lhs is 0;   greatest: rhs is 1 (only in a sentence that has 0 or 1)
// and every inequality of the conclusion (two for an equation) must be a step.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "input/language_parser.hpp"

// Empty when the evidence holds for the sentence, else the first fault.
std::string checkLanguageEvidence(const LanguageSentence& sentence, const nlohmann::json& evidence);

// The evidence is of a sentence of the language: it has the field "sentence".
bool isLanguageEvidence(const nlohmann::json& evidence);
