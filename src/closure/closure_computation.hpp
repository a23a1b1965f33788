#pragma once

#include "store/problem_store.hpp"

// Fills the ClosureTable: closure(x) is the set of variables that the reduced premises place
// above x. At level A every pass is written to the details file. At levels P and N no pass is
// written, and once the passes grow costly (kPassBudget) the closures are completed from where
// the passes stopped, by more passes that are not counted or by propagation; stepCount then holds
// the passes made before that and means nothing more, and passesCounted is false (true when the
// passes reached the fixed point within the budget).
// Every way below fills store.closureReasons when it is set.
void computeClosures(ProblemStore& store);

// Below this many premise examinations the passes run to their end at every level, so that a
// small sentence gets its true pass count; beyond it, at levels P and N, propagation is cheaper.
// The passes count as examined every premise for every variable examined in a pass, and stop
// before the pass that would take the count above the budget.
constexpr long kPassBudget = 1L << 14;

// The verdict once the closures are computed: the sentence holds exactly when the conclusion's
// right side lies in the closure of its left side.
inline bool conclusionHolds(ProblemStore& store) {
    return store.closureOf(store.conclusionLeft).contains(store.conclusionRight);
}

// The passes alone, whatever the level: repeated passes over all variables and all premises,
// each closure updated in place, until a pass changes nothing; stepCount counts the passes.
void computeClosuresByPasses(ProblemStore& store);

// The same closures by propagation from the initial ones: every member that enters a closure is
// followed to the premises it completes, and every grown closure to the premises whose join side
// holds it. The closures are the least fixed point whatever the order of the updates; stepCount is
// set to 0.
void computeClosuresByPropagation(ProblemStore& store);
