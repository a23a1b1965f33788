#include "closure/closure_computation.hpp"

#include <memory>

#include "closure/closure_internals.hpp"
#include "details/details_file.hpp"

namespace {

// Every closure holds its own variable alone, and no reason is recorded yet; stepCount is 0.
// Returns the set of all variables.
VarSet startClosures(ProblemStore& store) {
    if (store.closureReasons != nullptr) {
        for (auto& enteredBy : store.closureReasons->enteredBy) enteredBy.fill(0);
    }
    VarSet allVariables;
    for (int x = 1; x <= store.varCount; ++x) {
        VarSet& closure = store.closureOf(x);
        closure.makeEmpty();
        closure.include(static_cast<VarIndex>(x));
        allVariables.include(static_cast<VarIndex>(x));
    }
    store.stepCount = 0;
    return allVariables;
}

}  // namespace

void recordEntries(ClosureReasons& reasons, int x, const VarSet& added, int premise, int words) {
    std::array<std::int16_t, kMaxVariables + 1>& enteredBy = reasons.enteredBy[x];
    forEachMember(added, words, [&enteredBy, premise](int y) {
        enteredBy[y] = static_cast<std::int16_t>(premise);
    });
}

void computeClosures(ProblemStore& store) {
    if (store.allDetails) {
        computeClosuresByPasses(store);
        return;
    }
    VarSet allVariables = startClosures(store);
    const PassesEnd end = runPasses(store, allVariables, nullptr, kPassBudget);
    store.passesCounted = end == PassesEnd::kFixedPoint;
    if (end != PassesEnd::kStopped) return;
    // The closures the passes reached are lower bounds of the result: propagation goes on from
    // them, and stepCount keeps the passes made.
    propagateClosures(store, allVariables);
}

void computeClosuresByPasses(ProblemStore& store) {
    VarSet allVariables = startClosures(store);
    std::unique_ptr<ClosureLines> written;
    if (store.allDetails) {
        written = std::make_unique<ClosureLines>();
        writeClosures(store, false, *written);
    }
    runPasses(store, allVariables, written.get(), kNoBudget);
    store.passesCounted = true;
}

void computeClosuresByPropagation(ProblemStore& store) {
    VarSet allVariables = startClosures(store);
    propagateClosures(store, allVariables);
    store.passesCounted = false;
}
