#pragma once

// A sentence of the language as a DAG of its subterms: equal subterms are one node, however often
// and wherever they occur, so that a term repeated in a premise and in the conclusion is decided
// once. A meet or a join keeps its operands as the parser gave them (a*b*c one meet of three,
// (a*b)*c a meet whose first operand is a meet), so that every node is a term the user wrote and
// every step shown to the user is in the user's terms.
//
// Nothing here has a fixed limit: names, nodes, operands and premises grow as memory allows, and
// nothing recurses along a term, so that a term nested a million deep is built like a flat one.
//
// What this header offers:
//   subtermDagOf              the DAG of a parsed sentence, with its premises and goals;
//   internVariable, internConstant, internOperation   nodes one at a time, each found again when
//                             it exists (for sentences built by a program, as the benchmarks do);
//   languageTermOf            a node as the parser's term again, for printing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/language_parser.hpp"

using SubtermId = std::uint32_t;  // a node of a SubtermDag, 0..nodes.size()-1

enum class SubtermKind : std::uint8_t { Variable, Least, Greatest, Meet, Join };

struct SubtermNode {
    SubtermKind kind = SubtermKind::Variable;
    std::uint32_t name = 0;          // Variable: index into SubtermDag::names; 0 otherwise
    std::uint32_t firstOperand = 0;  // Meet, Join: where its operands start in operandList
    std::uint32_t operandCount = 0;  // Meet, Join: two or more, as written; 0 otherwise
};

// lhs <= rhs between two nodes; an equation is two of them.
struct SubtermInequality {
    SubtermId lhs = 0;
    SubtermId rhs = 0;
    int userRelation = -1;  // premises: index into the sentence's premises; -1 for a goal
};

struct SubtermDag {
    static constexpr SubtermId kNoSubterm = ~SubtermId{0};

    std::vector<SubtermNode> nodes;           // every operand comes before the term that holds it
    std::vector<SubtermId> operandList;       // the operands of every meet and join, in order
    std::vector<std::string> names;           // names[k]: the k-th variable's name as written
    std::vector<SubtermInequality> premises;  // the premises' inequalities, in order
    std::vector<SubtermInequality> goals;     // the conclusion's: one, or two for an equation
    bool bounded = false;                     // 0 or 1 occurs: decided over bounded lattices

    // For finding a node again: names to their node, and an open-addressing table of the
    // compound nodes hashed by kind and operands (kNoSubterm marks a free slot).
    std::unordered_map<std::string, SubtermId> variableNodes;
    std::vector<SubtermId> operationSlots;
    SubtermId leastNode = kNoSubterm;     // 0, once it occurs
    SubtermId greatestNode = kNoSubterm;  // 1, once it occurs

    std::span<const SubtermId> operandsOf(SubtermId node) const {
        const SubtermNode& n = nodes[node];
        return {operandList.data() + n.firstOperand, n.operandCount};
    }
    bool isCompound(SubtermId node) const {
        return nodes[node].kind == SubtermKind::Meet || nodes[node].kind == SubtermKind::Join;
    }
};

SubtermId internVariable(SubtermDag& dag, std::string_view name);
// Least (0) or Greatest (1); the DAG becomes bounded.
SubtermId internConstant(SubtermDag& dag, SubtermKind kind);
// A meet or a join of two or more operands, which must be nodes of the DAG already.
SubtermId internOperation(SubtermDag& dag, SubtermKind kind, std::span<const SubtermId> operands);
// A whole term of the parser, without recursion.
SubtermId internTerm(SubtermDag& dag, const LanguageTerm& term);

// The sentence's DAG: the premises' inequalities (two for an equation, >= turned round) and the
// conclusion's as goals.
SubtermDag subtermDagOf(const LanguageSentence& sentence);

// The node as the parser's term: the tree it stands for, shared parts written out again.
LanguageTerm languageTermOf(const SubtermDag& dag, SubtermId node);
