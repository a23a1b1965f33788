#pragma once

// The checker's own reading of a sentence's terms. Every subterm is one node, shared by all the
// places where it occurs, so two terms are equal exactly when they are the same node.

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "store/problem_store.hpp"

struct CheckedNode {
    char op = 0;                // '*' a meet, '+' a join, 0 a variable
    int variable = -1;          // a variable: its place among the declared names, from 0
    std::vector<int> operands;  // a meet or a join: two or more node ids, each below this id
};

struct CheckedSides {
    int lhs = -1;  // node id of the left side
    int rhs = -1;  // node id of the right side
};

// The terms of one sentence (every subterm of its premises and of its conclusion).
struct CheckedSentence {
    std::vector<std::string> variableNames;               // the declared user variables, in order
    std::map<std::string, int, std::less<>> variableIds;  // a declared name's place, from 0
    std::vector<CheckedNode> nodes;  // ids 0..; operands stand before their term
    std::map<std::tuple<char, int, std::vector<int>>, int> nodeIds;  // a node's id by its content
    std::vector<CheckedSides> premises;                              // one per premise line
    CheckedSides conclusion;
};

// Parses the sentence's premise and conclusion lines (spaces already deleted); an empty fault
// when they are well formed, else what is wrong, naming the line.
std::string readCheckedSentence(const SentenceLines& lines, CheckedSentence& terms);

// "premise 2 (line 9)", "the conclusion (line 11)": by place from 1 and, when known, line.
std::string premiseLabel(const SentenceLines& lines, std::size_t premise);
std::string conclusionLabel(const SentenceLines& lines);

// Terms and names in messages are cut to this many bytes: a sentence of the language may be long.
constexpr std::size_t kShownTermLength = 60;

// The text as a message shows it: whole up to kShownTermLength bytes, else its first bytes (no
// character cut in two) and "...".
std::string shownText(std::string_view text);

// The term of a node as a message shows it, "(a+b)*c", cut as shownText cuts.
std::string shownTermText(const CheckedSentence& terms, int node);

// Finds the node of a term text of the sentence; the fault when the term is not well formed or
// is no term of the sentence (node is then -1). Adds nothing to terms.
std::string findCheckedTerm(const CheckedSentence& terms, std::string_view text, int& node);

// The same, adding the term and its subterms to terms where they are new.
std::string addCheckedTerm(CheckedSentence& terms, std::string_view text, int& node);
