#include "closure/closure_computation.hpp"

#include "report/details_report.hpp"
#include "run/fatal_report.hpp"

void computeClosures(ProblemStore& store) {
    if (store.premiseCount == 0) reportDesignError("1: bad prno");
    const int varCount = store.varCount;
    const int premiseCount = store.premiseCount;

    VarSet allVariables;
    for (int x = 1; x <= varCount; ++x) {
        VarSet& closure = store.closureOf(x);
        closure.makeEmpty();
        closure.include(static_cast<VarIndex>(x));
        allVariables.include(static_cast<VarIndex>(x));
    }
    store.stepCount = 0;
    if (store.allDetails) writeClosures(store, false);

    // Updates are made in place: a later premise in the same pass already sees the grown closure,
    // which saves passes but makes the pass count depend on the order of the premises.
    bool changed = true;
    while (changed) {
        changed = false;
        ++store.stepCount;
        for (int k = 1; k <= varCount; ++k) {
            VarSet& closure = store.closureOf(k);
            for (int i = 1; i <= premiseCount; ++i) {
                if (!store.meetSet(i).isSubsetOf(closure)) continue;
                VarSet aboveJoin = allVariables;
                const VarSet& joinSet = store.joinSet(i);
                for (int j = 1; j <= varCount; ++j) {
                    if (joinSet.contains(static_cast<VarIndex>(j))) {
                        aboveJoin.intersect(store.closureOf(j));
                    }
                }
                if (!aboveJoin.isSubsetOf(closure)) {
                    changed = true;
                    closure.unite(aboveJoin);
                }
            }
        }
        if (store.allDetails) writeClosures(store, !changed);
    }
}
