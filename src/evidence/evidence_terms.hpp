#pragma once

// Terms of a sentence as trees, each distinct tree held once, so that two terms are equal exactly
// when their numbers are.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class TreeKind : std::uint8_t { Variable, Meet, Join };

struct TermNode {
    TreeKind kind = TreeKind::Variable;
    std::string name;           // a variable's name as written; empty for a compound term
    std::vector<int> operands;  // two or more terms for a meet or a join; none for a variable
};

// Every term made so far; a term's operands always have smaller numbers than the term itself.
struct TermPool {
    std::vector<TermNode> nodes;                 // nodes[t]: term t
    std::unordered_map<std::string, int> index;  // a term's key to its number
};

int variableTerm(TermPool& pool, std::string_view name);
int compoundTerm(TermPool& pool, TreeKind kind, std::vector<int> operands);

// Reads a term: "+" join, "*" meet, one operator per parenthesis level, enclosing parentheses
// dropped, names of letters, digits and "@". Throws std::invalid_argument for anything else.
int parseTerm(TermPool& pool, std::string_view text);

// The term with every variable named in substitutes replaced by its term.
int substituteTerms(TermPool& pool, int term,
                    const std::unordered_map<std::string, int>& substitutes);

// Operands separated by the operator, compound operands in parentheses, no spaces.
std::string termText(const TermPool& pool, int term);

// Every subterm of term, term included, each once, operands before the terms they build.
std::vector<int> subtermsOf(const TermPool& pool, int term);

// The names of the variables that occur in term, each once, in the order of first occurrence.
std::vector<std::string> variablesOf(const TermPool& pool, int term);
