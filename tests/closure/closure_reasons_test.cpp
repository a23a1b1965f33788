// The reasons the closure computation records on request, on every way to the closures: each
// member of each closure must be explained by a premise that applied, through members that were
// explained before it, and nothing else may be explained.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "closure/closure_computation.hpp"
#include "closure/reduced_sentences.hpp"
#include "input/data_file_reader.hpp"
#include "properties/lattice_sentences.hpp"

namespace {

// The first fault of the reasons against the closures in the store, or "" when there is none:
// - enteredBy[x][y] is set exactly for the members y != x of closure(x);
// - its premise applies to x and puts y there: meetSet(i) within closure(x), y in closure(j) for
//   every j of joinSet(i);
// - following the reasons back always ends: an entry counts as explained once the entries its
//   premise needs are, starting from the closures' own variables, and every entry gets explained.
std::string reasonFault(ProblemStore& store, const ClosureReasons& reasons) {
    const int varCount = store.varCount;
    for (int x = 1; x <= varCount; ++x) {
        const VarSet& closure = store.closureOf(x);
        for (int y = 0; y <= kMaxVariables; ++y) {
            const int premise = reasons.enteredBy[x][y];
            const bool member = closure.contains(static_cast<VarIndex>(y));
            const std::string entry = "entry " + std::to_string(x) + "," + std::to_string(y);
            if ((premise != 0) != (member && y != x)) {
                return entry + ": reason " + std::to_string(premise) +
                       (member ? " for a member" : " for no member");
            }
            if (premise == 0) continue;
            if (premise > store.premiseCount)
                return entry + ": no premise " + std::to_string(premise);
            if (!store.meetSet(premise).isSubsetOf(closure)) {
                return entry + ": premise " + std::to_string(premise) + " does not apply";
            }
            for (int j = 1; j <= varCount; ++j) {
                if (store.joinSet(premise).contains(static_cast<VarIndex>(j)) &&
                    !store.closureOf(j).contains(static_cast<VarIndex>(y))) {
                    return entry + ": premise " + std::to_string(premise) + " does not reach it";
                }
            }
        }
    }

    // Each entry waits for the entries its premise needs; it is explained when none is left.
    const int row = varCount + 1;
    auto entryOf = [row](int x, int y) { return x * row + y; };
    std::vector<std::vector<int>> waiting(static_cast<std::size_t>(row * row));
    std::vector<int> unexplainedNeeds(waiting.size());
    std::vector<int> ready;
    for (int x = 1; x <= varCount; ++x) {
        for (int y = 1; y <= varCount; ++y) {
            const int premise = reasons.enteredBy[x][y];
            if (premise == 0) continue;
            std::vector<int> needs;
            forEachMember(store.meetSet(premise), 4, [&](int m) {
                if (m != x) needs.push_back(entryOf(x, m));
            });
            forEachMember(store.joinSet(premise), 4, [&](int j) {
                if (j != y) needs.push_back(entryOf(j, y));
            });
            for (int need : needs) waiting[need].push_back(entryOf(x, y));
            unexplainedNeeds[entryOf(x, y)] = static_cast<int>(needs.size());
            if (needs.empty()) ready.push_back(entryOf(x, y));
        }
    }
    std::vector<VarSet> explained(static_cast<std::size_t>(varCount) + 1);
    for (int x = 1; x <= varCount; ++x) explained[x].include(static_cast<VarIndex>(x));
    while (!ready.empty()) {
        const int entry = ready.back();
        ready.pop_back();
        explained[entry / row].include(static_cast<VarIndex>(entry % row));
        for (int waiter : waiting[entry]) {
            if (--unexplainedNeeds[waiter] == 0) ready.push_back(waiter);
        }
    }
    for (int x = 1; x <= varCount; ++x) {
        if (!(explained[x] == store.closureOf(x))) {
            return "closure(" + std::to_string(x) + ") holds members whose reasons go round";
        }
    }
    return "";
}

enum class Way { LevelN, LevelA, ByPasses, ByPropagation };
const Way kWays[] = {Way::LevelN, Way::LevelA, Way::ByPasses, Way::ByPropagation};
const char* const kWayNames[] = {"level N", "level A", "passes alone", "propagation alone"};

void computeBy(Way way, ProblemStore& store) {
    switch (way) {
        case Way::LevelN:
        case Way::LevelA:
            computeClosures(store);
            return;
        case Way::ByPasses:
            computeClosuresByPasses(store);
            return;
        case Way::ByPropagation:
            computeClosuresByPropagation(store);
            return;
    }
}

// Reasons left from an earlier computation, which each one must clear.
void fillWithGarbage(ClosureReasons& reasons) {
    for (auto& enteredBy : reasons.enteredBy) enteredBy.fill(499);
}

TEST(ClosureReasons, ExplainExactlyTheClosuresOnEveryWay) {
    std::vector<ReducedSentence> sentences = adversarialSentences();
    for (ReducedSentence& sentence : randomSentences()) sentences.push_back(std::move(sentence));
    auto reasons = std::make_unique<ClosureReasons>();
    int cutOffPasses = 0;  // level N runs whose passes were cut off after at least one
    for (const ReducedSentence& sentence : sentences) {
        SCOPED_TRACE(sentence.shape);
        auto plain = storeWith(sentence, 'N');
        computeClosuresByPasses(plain->store);
        const int passCount = plain->store.stepCount;
        for (Way way : kWays) {
            SCOPED_TRACE(kWayNames[static_cast<int>(way)]);
            auto fixture = storeWith(sentence, way == Way::LevelA ? 'A' : 'N');
            ProblemStore& store = fixture->store;
            fillWithGarbage(*reasons);
            store.closureReasons = reasons.get();
            computeBy(way, store);
            // Recording changes nothing of the result.
            EXPECT_EQ(closuresIn(store), closuresIn(plain->store));
            EXPECT_EQ(reasonFault(store, *reasons), "");
            if (way == Way::LevelN && store.stepCount > 0 && store.stepCount < passCount) {
                ++cutOffPasses;
            }
        }
    }
    // Propagation going on from where the passes stopped is among the ways checked.
    EXPECT_GT(cutOffPasses, 3);
}

// Small random lattice sentences, read as a user writes them, so that the reasons are checked on
// the reduced premises the reduction really makes (auxiliary variables included).
struct TermDraws {
    std::mt19937 rng;

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); }

    Term term(int variableCount, int depth) {
        if (depth == 0 || below(5) < 2) return var(below(variableCount));
        std::vector<Term> operands;
        for (int i = 0, arity = 2 + below(2); i < arity; ++i)
            operands.push_back(term(variableCount, depth - 1));
        return below(2) == 0 ? meet(std::move(operands)) : join(std::move(operands));
    }

    Sentence sentence() {
        Sentence sentence;
        const int variableCount = 2 + below(4);
        for (int v = 0; v < variableCount; ++v)
            sentence.names.push_back(std::string(1, static_cast<char>('a' + v)));
        for (int i = 0, count = 1 + below(4); i < count; ++i)
            sentence.premises.push_back({term(variableCount, 2), term(variableCount, 2)});
        sentence.conclusion = {term(variableCount, 2), term(variableCount, 2)};
        return sentence;
    }
};

TEST(ClosureReasons, ExplainTheClosuresOfReadSentences) {
    TermDraws draws{std::mt19937(24680)};
    auto reasons = std::make_unique<ClosureReasons>();
    int holding = 0;
    for (int n = 0; n < 400 && !::testing::Test::HasFailure(); ++n) {
        const std::string dataFile = dataFileOf(draws.sentence());
        SCOPED_TRACE(dataFile);
        for (Way way : {Way::LevelN, Way::ByPasses, Way::ByPropagation}) {
            StoreFixture fixture;
            ProblemStore& store = fixture.store;
            useDataFile(store, std::make_unique<std::istringstream>(dataFile));
            readSentenceSections(store);
            fillWithGarbage(*reasons);
            store.closureReasons = reasons.get();
            computeBy(way, store);
            EXPECT_EQ(reasonFault(store, *reasons), "");
            if (way == Way::LevelN &&
                store.closureOf(store.conclusionLeft).contains(store.conclusionRight)) {
                ++holding;
            }
        }
    }
    // Holding sentences are those whose reasons a derivation will follow; they must be many.
    EXPECT_GT(holding, 40);
}

}  // namespace
