#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "store/problem_store.hpp"

// A line of terms read once into nodes, for the reduction that carries variables instead of
// texts. Only the common form is taken: each side an operand or operands joined by one operator,
// an operand a known variable's name or a side in parentheses.

enum class TreeNodeKind : std::uint8_t { Name, Parentheses, Meet, Join };

struct TreeNode {
    TreeNodeKind kind;
    VarIndex variable;    // Name: the variable it names; 0 for the other kinds
    std::uint8_t from;    // the node's first character in the line, from 0
    std::uint8_t length;  // characters of the node's text, 1..255
    std::int16_t inner;   // Parentheses: the term inside; Meet, Join: the first operand
    std::int16_t next;    // the next operand of the meet or join above; -1 for the last
    std::int16_t core;    // the node left when every enclosing pair is taken off: itself or
                          // a Name, Meet or Join inside
    bool namesOnly;       // Meet, Join: every operand is a Name (no parentheses on the level)
};

struct TermTree {
    static constexpr int kMaxNodes = 256;  // a node takes at least one character of the line
    std::array<TreeNode, kMaxNodes> nodes;
    int nodeCount = 0;           // nodes 0..nodeCount-1, each operand before the node above it
    std::int16_t leftRoot = 0;   // the term before the line's "<"
    std::int16_t rightRoot = 0;  // the term after it
    std::string_view line;       // the line the positions count in, spaces deleted
};

// Reads a premise or conclusion line, spaces deleted, into tree. True only when the line is
// "side<side" in the common form: names of 1..4 characters that name known variables, no "@",
// one "<", parentheses paired on each side, never "()" or ")(" or a name against a parenthesis,
// every operator between two operands, and one operator on each level. Such a line passes
// checkTermLine. False for any other line, which is left to checkTermLine and the reduction on
// texts, which make its reports.
bool readTermTree(const ProblemStore& store, std::string_view line, TermTree& tree);
