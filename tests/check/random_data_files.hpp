#pragma once

// Random data files for the check mode: small sentences with CR LF line ends, some of them broken
// on purpose so that reports are common too.

#include <random>
#include <string>
#include <vector>

#include "properties/lattice_sentences.hpp"

inline Term randomTerm(std::mt19937& rng, int variableCount, int depth) {
    auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); };
    if (depth == 0 || below(5) < 2) return var(below(variableCount));
    std::vector<Term> operands;
    for (int i = 0, arity = 2 + below(2); i < arity; ++i) {
        operands.push_back(randomTerm(rng, variableCount, depth - 1));
    }
    return below(2) == 0 ? meet(std::move(operands)) : join(std::move(operands));
}

// A random sentence's data file; one in three has one character or line changed.
inline std::string randomDataFile(std::mt19937& rng) {
    auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); };
    Sentence sentence;
    const int variableCount = 2 + below(4);
    for (int v = 0; v < variableCount; ++v) sentence.names.emplace_back(1, char('a' + v));
    for (int i = 0, count = below(5); i < count; ++i) {
        sentence.premises.push_back(
            {randomTerm(rng, variableCount, 2), randomTerm(rng, variableCount, 2)});
    }
    sentence.conclusion = {randomTerm(rng, variableCount, 2), randomTerm(rng, variableCount, 2)};
    Layout layout;
    layout.spaces = below(2) == 0;
    layout.seed = static_cast<unsigned>(below(1000));
    std::string file = dataFileOf(sentence, layout);
    const std::string strange = "<=>{}()*+ ,@\\x\x1a";
    switch (below(6)) {
        case 0: {  // a character changed
            std::size_t at = static_cast<std::size_t>(below(static_cast<int>(file.size())));
            if (file[at] != '\r' && file[at] != '\n') {
                file[at] = strange[static_cast<std::size_t>(below(int(strange.size())))];
            }
            break;
        }
        case 1: {  // a line left out
            std::vector<std::string> lines;
            for (std::size_t from = 0; from < file.size();) {
                std::size_t end = file.find("\r\n", from) + 2;
                lines.push_back(file.substr(from, end - from));
                from = end;
            }
            lines.erase(lines.begin() + below(static_cast<int>(lines.size())));
            file.clear();
            for (const std::string& line : lines) file += line;
            break;
        }
        default:
            break;
    }
    return file;
}
