#pragma once

// Evidence of a sentence of the language, written out by hand for the checker's tests.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

// A step of a derivation.
inline nlohmann::json step(int id, const char* lhs, const char* rhs, const char* rule,
                           nlohmann::json uses) {
    return {{"id", id}, {"lhs", lhs}, {"rhs", rhs}, {"rule", rule}, {"uses", std::move(uses)}};
}

// The evidence that the sentence holds by the steps, at line 1 of laws.txt. Steps as a vector:
// a braced list of one json would be that json itself, not a list of it.
inline nlohmann::json derivationEvidence(const std::string& sentence,
                                         std::vector<nlohmann::json> steps) {
    return {{"verdict", "holds"},
            {"file", "laws.txt"},
            {"line", 1},
            {"name", sentence},
            {"sentence", sentence},
            {"bounded", false},
            {"derivation", nlohmann::json(std::move(steps))}};
}
