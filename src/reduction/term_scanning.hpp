#pragma once

#include <string_view>

#include "store/bounded_text.hpp"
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
