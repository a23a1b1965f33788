#pragma once

// The checker of the evidence of a sentence of the language. It reads the sentence with the
// language's parser and nothing else of the decision: the translation into data files, the
// reduction and the closures play no part.
//
// Both halves of the checker are those of a data file's sentence, on the sentence's own terms in
// the checker's form, with 0 and 1 as two more names: a countermodel's elements of 0 and 1 must
// be its least and its greatest element, a derivation may use the rules least (0 <= t) and
// greatest (t <= 1), its terms are read modulo associativity (a*(b*c) is a*b*c), and every
// inequality of the conclusion (two for an equation) must be a step.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "input/language_parser.hpp"

// Empty when the evidence holds for the sentence, else the first fault.
std::string checkLanguageEvidence(const LanguageSentence& sentence, const nlohmann::json& evidence);

// The evidence is of a sentence of the language: it has the field "sentence".
bool isLanguageEvidence(const nlohmann::json& evidence);
