#pragma once

// Random sentences of the language as text: premises, equations, >=, 0 and 1, and operators
// without parentheses where precedence allows.

#include <random>
#include <string>
#include <vector>

struct RandomSentenceShape {
    int premiseChoices = 3;   // 0 .. premiseChoices-1 premises
    int premiseDepth = 2;     // nesting of a premise's sides
    int conclusionDepth = 3;  // nesting of the conclusion's sides
    std::vector<std::string> names{"a", "b", "c", "a_long_name", "b'"};
};

inline std::string randomTerm(std::mt19937& random, int depth, bool constants,
                              const RandomSentenceShape& shape = {}) {
    const int choice = static_cast<int>(random() % 10);
    if (depth == 0 || choice < 4) {
        if (constants && choice == 0) return "0";
        if (constants && choice == 1) return "1";
        return shape.names[random() % shape.names.size()];
    }
    const int operands = 2 + static_cast<int>(random() % 2);
    // Without parentheses where precedence allows: a*b + c is a join of a meet.
    const bool join = choice < 7;
    std::string term;
    for (int k = 0; k < operands; ++k) {
        if (k > 0) term += join ? " + " : "*";
        const std::string operand = randomTerm(random, depth - 1, constants, shape);
        const bool group = !join || random() % 2 == 0;
        term += group && operand.size() > 2 ? "(" + operand + ")" : operand;
    }
    return term;
}

inline std::string randomSentence(std::mt19937& random, bool constants,
                                  const RandomSentenceShape& shape = {}) {
    std::string text;
    const int premises = static_cast<int>(random() % static_cast<unsigned>(shape.premiseChoices));
    const char* relations[] = {" <= ", " >= ", " = ", " ≤ "};
    for (int p = 0; p < premises; ++p) {
        text += (p > 0 ? ", " : "") + randomTerm(random, shape.premiseDepth, constants, shape) +
                relations[random() % 4] + randomTerm(random, shape.premiseDepth, constants, shape);
    }
    if (premises > 0) text += " => ";
    return text + randomTerm(random, shape.conclusionDepth, constants, shape) +
           relations[random() % 4] + randomTerm(random, shape.conclusionDepth, constants, shape);
}
