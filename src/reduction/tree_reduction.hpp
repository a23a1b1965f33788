#pragma once

#include "reduction/term_tree.hpp"
#include "store/problem_store.hpp"

// The reduction of a line read by readTermTree, over its nodes: the same reduced premises in the
// same order, and the same auxiliary variables with the same names and terms, as reducePremise
// makes of the line's text, without making a text. Used where the reduction leaves no trace and
// keeps no texts.

// True when the store may be reduced this way: no details file, no texts of reduced premises.
bool reducesOnNodes(const ProblemStore& store);

// Reduces the line of tree as reducePremise would. False, with the store as it was, when the
// reduction would pass a limit (premises, variables, nesting, a text longer than 255 characters):
// reducePremise then makes the report.
bool reduceTermTree(ProblemStore& store, const TermTree& tree);

// The variable of one side of a conclusion line read by readTermTree, as the reader makes it: the
// side's variable when the side is a name, else a new auxiliary variable tied to the side by
// @n<side and side<@n. False, with the store as it was, when that would pass a limit or make a
// premise longer than 255 characters: the reader's own way then makes the report.
bool conclusionVariableOfTree(ProblemStore& store, const TermTree& tree, bool leftSide,
                              VarIndex& variable);
