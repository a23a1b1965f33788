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

// Passes over the closures in the store until one changes nothing, each counted in stepCount and,
// when written is set, written after it. budget bounds the premise examinations (kNoBudget: no
// bound); returns false when it ran out, before the pass that would have exceeded it.
bool runPasses(ProblemStore& store, const VarSet& allVariables, ClosureLines* written, long budget);

// The propagation's tables. The store keeps them with the passes' state from one computation to
// the next, made when first needed: a sentence does not pay for making them.
struct Propagation;
std::unique_ptr<Propagation, void (*)(Propagation*)>& keptPropagation(ProblemStore& store);

// Completes the closures in the store, which must be lower bounds of the result (each holding its
// own variable at least), by propagation from every member they hold.
void propagateClosures(ProblemStore& store, const VarSet& allVariables);
