// The passes as the program runs them keep tables, caches and paths for small sentences that the
// rule they follow does not need. Here they are held against that rule written out plainly: which
// variables a pass examines, what it counts against the budget, the pass count and the closures,
// on many random sentences of every size, many of them near the budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "closure/closure_computation.hpp"
#include "closure/reduced_sentences.hpp"

namespace {

struct PassOutcome {
    ClosureTable closures;       // where the passes stopped; entry x - 1 is closure(x)
    int stepCount = 0;           // passes made
    bool passesCounted = false;  // they reached the fixed point within the budget
};

// The passes' rule: every closure starts as its own variable, and a pass examines the variables
// to examine in ascending number; examining k applies every premise, in ascending number and in
// place, whose meet side lies in closure(k) when its turn comes. A premise so applied makes k
// watch the members of its join side. When closure(k) grows, k and every variable that watches k
// are to be examined (in the same pass when their number is higher). A pass counts as examining
// every premise for every variable it examines; the passes stop before a pass that would take
// that count above the budget (a negative budget: no bound).
PassOutcome referencePasses(const ReducedSentence& sentence, long budget) {
    const int varCount = sentence.varCount;
    const long premiseCount = static_cast<long>(sentence.premises.size());
    PassOutcome outcome;
    ClosureTable closure(static_cast<std::size_t>(varCount) + 1);
    std::vector<VarSet> watchedJoins(closure.size());  // [k]: the join members k watches
    std::vector<VarSet> watchers(closure.size());      // [j]: the variables that watch j
    VarSet allVariables;
    for (int x = 1; x <= varCount; ++x) {
        closure[x].include(static_cast<VarIndex>(x));
        allVariables.include(static_cast<VarIndex>(x));
    }
    VarSet toExamine = allVariables;
    long spent = 0;
    bool changed = true;
    while (changed) {
        spent += toExamine.memberCount() * premiseCount;
        if (budget >= 0 && spent > budget) break;
        changed = false;
        ++outcome.stepCount;
        for (int k = 1; k <= varCount; ++k) {
            if (!toExamine.contains(static_cast<VarIndex>(k))) continue;
            toExamine.exclude(static_cast<VarIndex>(k));
            bool grew = false;
            for (const auto& [meetSet, joinSet] : sentence.premises) {
                if (!meetSet.isSubsetOf(closure[k])) continue;
                VarSet aboveJoin = allVariables;
                for (int j = 1; j <= varCount; ++j) {
                    if (!joinSet.contains(static_cast<VarIndex>(j))) continue;
                    aboveJoin.intersect(closure[j]);
                    if (!watchedJoins[k].contains(static_cast<VarIndex>(j))) {
                        watchedJoins[k].include(static_cast<VarIndex>(j));
                        watchers[j].include(static_cast<VarIndex>(k));
                    }
                }
                if (aboveJoin.isSubsetOf(closure[k])) continue;
                closure[k].unite(aboveJoin);
                grew = true;
            }
            if (!grew) continue;
            changed = true;
            toExamine.include(static_cast<VarIndex>(k));
            toExamine.unite(watchers[k]);
        }
    }
    outcome.passesCounted = changed == false;
    outcome.closures.assign(closure.begin() + 1, closure.end());
    return outcome;
}

// Random sentences of every size, most of them where the passes' count meets the budget: the
// first pass alone counts varCount * premiseCount.
std::vector<ReducedSentence> sentencesOfEverySize() {
    std::vector<ReducedSentence> sentences;
    Draws draws{20261224};
    for (int n = 0; n < 1500; ++n) {
        int varCount = 0;
        int premiseCount = 0;
        switch (n % 5) {
            case 0:  // small, one word of variables and one of premises
                varCount = draws.between(1, 63);
                premiseCount = draws.between(1, 63);
                break;
            case 1:  // one word of variables, several of premises
                varCount = draws.between(1, 63);
                premiseCount = draws.between(64, 500);
                break;
            case 2:  // every size
                varCount = draws.between(1, 255);
                premiseCount = draws.between(1, 500);
                break;
            default:  // the first pass within the budget, the later ones near it
                varCount = draws.between(2, 255);
                premiseCount = std::clamp(
                    static_cast<int>(kPassBudget / varCount / draws.between(1, 6)), 1, 500);
                break;
        }
        sentences.push_back(randomSentence(draws.next(), varCount, premiseCount));
    }
    return sentences;
}

TEST(ClosurePasses, FollowTheirRuleOnRandomSentencesOfEverySize) {
    int counted = 0;
    int cutOff = 0;
    int countedWithManyVariables = 0;
    int countedWithManyPremises = 0;
    // One store decides every sentence in turn, as a checker's store does: what the passes and
    // the propagation keep from one sentence must not reach the next.
    StoreFixture reused;
    for (const ReducedSentence& sentence : sentencesOfEverySize()) {
        SCOPED_TRACE(sentence.shape);
        const PassOutcome toTheEnd = referencePasses(sentence, -1);
        const PassOutcome withinBudget = referencePasses(sentence, kPassBudget);

        auto passes = storeWith(sentence, 'N');
        computeClosuresByPasses(passes->store);
        EXPECT_EQ(passes->store.stepCount, toTheEnd.stepCount);
        EXPECT_TRUE(passes->store.passesCounted);
        EXPECT_EQ(closuresIn(passes->store), toTheEnd.closures);

        auto atLevelN = storeWith(sentence, 'N');
        computeClosures(atLevelN->store);
        EXPECT_EQ(atLevelN->store.stepCount, withinBudget.stepCount);
        EXPECT_EQ(atLevelN->store.passesCounted, withinBudget.passesCounted);
        EXPECT_EQ(closuresIn(atLevelN->store), toTheEnd.closures);

        loadSentence(reused.store, sentence);
        computeClosures(reused.store);
        EXPECT_EQ(reused.store.stepCount, withinBudget.stepCount);
        EXPECT_EQ(reused.store.passesCounted, withinBudget.passesCounted);
        EXPECT_EQ(closuresIn(reused.store), toTheEnd.closures);

        auto byPropagation = storeWith(sentence, 'N');
        computeClosuresByPropagation(byPropagation->store);
        EXPECT_EQ(closuresIn(byPropagation->store), toTheEnd.closures);
        if (!withinBudget.passesCounted) {
            ++cutOff;
            continue;
        }
        ++counted;
        if (sentence.varCount >= 64) ++countedWithManyVariables;
        if (sentence.premises.size() >= 64) ++countedWithManyPremises;
    }
    // Both ends of the budget, and the passes run to their end beyond one word of each kind.
    EXPECT_GT(counted, 400);
    EXPECT_GT(cutOff, 300);
    EXPECT_GT(countedWithManyVariables, 50);
    EXPECT_GT(countedWithManyPremises, 50);
}

}  // namespace
