#pragma once

#include <string_view>

#include "base/bounded_text.hpp"
#include "store/problem_store.hpp"

// Positions in a premise text count from 1; 0 means none.

struct Token {
    VarName text;       // an operator character, a name of one to four characters, or empty
    VarIndex variable;  // 0 for an operator token and at the end of the text
    int endPosition;    // position of the token's last character
};

int findRelationSign(std::string_view text);
Token nextToken(const ProblemStore& store, std::string_view text, int start);
int findTopOperator(std::string_view text, int from, int to);
int outerParenDepth(std::string_view text, int from, int to);
void stripOuterParens(Text& text);
bool isPlainSide(std::string_view text, int from, int to, char sideOperator);

// Refuses a premise or conclusion line, spaces deleted, that could not be reduced as it is
// written: an "@" (the auxiliary names are the program's own), a name of more than four
// characters, parentheses that do not pair up on either side of the first "<", a name written
// against a parenthesis with no operator between them, "()", or a "+" or "*" with no operand
// before it (first on a side, right after "(" or right after another operator).
void checkTermLine(std::string_view line);
// The number of pairs of parentheses that enclose the whole range from..to, each "(" matched by
// the ")" at the other end; 0 when the range is not one term in parentheses.
int enclosingPairs(std::string_view text, int from, int to);
