#pragma once

// What the two ways to the closures share: the passes and propagation. Nothing outside the
// closure computation includes this.

#include <memory>

#include "store/problem_store.hpp"

struct ClosureLines;

// The words of a VarSet that can hold variables 1..varCount.
inline int wordsFor(int varCount) { return varCount / 64 + 1; }

// Notes premise as the reason of every member of added, all of which have just entered
// closure(x).
void recordEntries(ClosureReasons& reasons, int x, const VarSet& added, int premise, int words);

// closure(x) := closure(x) ∪ added, where added holds members new to closure(x) that premise puts
// there with the closures as they stand: they only grow, so the reason stays valid whatever
// follows.
inline void growClosure(ProblemStore& store, int x, const VarSet& added, int premise, int words) {
    store.closureOf(x).unite(added);
    if (store.closureReasons != nullptr) {
        recordEntries(*store.closureReasons, x, added, premise, words);
    }
}

constexpr long kNoBudget = -1;

// How the passes ended.
enum class PassesEnd {
    kFixedPoint,  // within the budget: stepCount is the number of passes
    // The budget ran out, and the passes went on uncounted to the fixed point: stepCount holds the
    // passes made within the budget.
    kClosedPastBudget,
    // The budget ran out: stepCount holds the passes made within it, and the closures are lower
    // bounds of the result.
    kStopped,
};

// A sentence whose variables fit in one word is cheap to pass over: its passes go on past the
// budget, uncounted, until they have examined this many times the budget, before propagation
// takes over. Most such sentences reach their fixed point in a pass or two more, far cheaper than
// propagation; on one that makes many passes this bounds what the passes past the budget cost.
constexpr long kPastBudgetFactor = 2;

// Passes over the closures in the store until one changes nothing, each counted in stepCount and,
// when written is set, written after it. budget bounds the premise examinations that are counted
// (kNoBudget: no bound): the passes stop before the pass that would exceed it, or for a sentence
// in one word go on uncounted as far as kPastBudgetFactor times it.
PassesEnd runPasses(ProblemStore& store, const VarSet& allVariables, ClosureLines* written,
                    long budget);

// The propagation's tables. The store keeps them with the passes' state from one computation to
// the next, made when first needed: a sentence does not pay for making them.
struct Propagation;
std::unique_ptr<Propagation, void (*)(Propagation*)>& keptPropagation(ProblemStore& store);

// Completes the closures in the store, which must be lower bounds of the result (each holding its
// own variable at least), by propagation from every member they hold.
void propagateClosures(ProblemStore& store, const VarSet& allVariables);
