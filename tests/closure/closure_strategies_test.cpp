// The closure computation has three ways to its result: the passes that skip variables whose
// examination cannot change anything, propagation once the passes grow costly, and the plain pass
// algorithm that the details file shows. Here the first two are held against a plain pass
// algorithm written out in full: every variable, every premise, in place, no skipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "closure/closure_computation.hpp"
#include "report/details_report.hpp"
#include "support/run_harness.hpp"

namespace {

// Reduced premises over the variables 1..varCount, as the PremiseTable holds them.
struct ReducedSentence {
    std::string shape;  // how the sentence was made, for the failure messages
    int varCount = 0;
    std::vector<std::pair<VarSet, VarSet>> premises;  // (meetSet, joinSet)

    void add(std::initializer_list<int> meet, std::initializer_list<int> join) {
        VarSet meetSet;
        VarSet joinSet;
        for (int v : meet) meetSet.include(static_cast<VarIndex>(v));
        for (int v : join) joinSet.include(static_cast<VarIndex>(v));
        premises.emplace_back(meetSet, joinSet);
    }
};

// A store holding the sentence, with the variables named v1, v2, ...
std::unique_ptr<StoreFixture> storeWith(const ReducedSentence& sentence, char level) {
    auto fixture = std::make_unique<StoreFixture>();
    ProblemStore& store = fixture->store;
    store.varCount = static_cast<std::int16_t>(sentence.varCount);
    for (int v = 1; v <= sentence.varCount; ++v) store.nameOf(v).assign("v" + std::to_string(v));
    for (const auto& [meetSet, joinSet] : sentence.premises) {
        ++store.premiseCount;
        store.meetSet(store.premiseCount) = meetSet;
        store.joinSet(store.premiseCount) = joinSet;
    }
    if (level != 'N') fixture->detailsInto(level);
    return fixture;
}

using ClosureTable = std::vector<VarSet>;  // entry x - 1 is closure(x)

ClosureTable closuresIn(ProblemStore& store) {
    ClosureTable table;
    for (int x = 1; x <= store.varCount; ++x) table.push_back(store.closureOf(x));
    return table;
}

// The pass algorithm as the program states it, with the closure table after every pass; entry 0
// is the table before the first pass, so the pass count is the number of entries less one.
std::vector<ClosureTable> plainPasses(const ReducedSentence& sentence) {
    const int varCount = sentence.varCount;
    // The members of each join side in ascending number: "for j = 1..varCount, if j is a member"
    // visits exactly these, in this order.
    std::vector<std::vector<int>> joinMembers;
    for (const auto& premise : sentence.premises) {
        std::vector<int> members;
        for (int j = 1; j <= varCount; ++j) {
            if (premise.second.contains(static_cast<VarIndex>(j))) members.push_back(j);
        }
        joinMembers.push_back(members);
    }

    ClosureTable closure(static_cast<std::size_t>(varCount) + 1);
    VarSet allVariables;
    for (int x = 1; x <= varCount; ++x) {
        closure[x].include(static_cast<VarIndex>(x));
        allVariables.include(static_cast<VarIndex>(x));
    }
    std::vector<ClosureTable> afterPass;
    afterPass.emplace_back(closure.begin() + 1, closure.end());
    bool changed = true;
    while (changed) {
        changed = false;
        for (int k = 1; k <= varCount; ++k) {
            for (std::size_t i = 0; i < sentence.premises.size(); ++i) {
                if (!sentence.premises[i].first.isSubsetOf(closure[k])) continue;
                VarSet aboveJoin = allVariables;
                for (int j : joinMembers[i]) aboveJoin.intersect(closure[j]);
                if (!aboveJoin.isSubsetOf(closure[k])) {
                    changed = true;
                    closure[k].unite(aboveJoin);
                }
            }
        }
        afterPass.emplace_back(closure.begin() + 1, closure.end());
    }
    return afterPass;
}

// The details file of the plain passes: a closure block before the first pass and after each.
std::string plainPassBlocks(const ReducedSentence& sentence,
                            const std::vector<ClosureTable>& afterPass) {
    auto fixture = storeWith(sentence, 'A');
    ProblemStore& store = fixture->store;
    const int lastPass = static_cast<int>(afterPass.size()) - 1;
    for (int pass = 0; pass <= lastPass; ++pass) {
        for (int x = 1; x <= sentence.varCount; ++x) store.closureOf(x) = afterPass[pass][x - 1];
        store.stepCount = pass;
        writeClosures(store, pass > 0 && pass == lastPass);
    }
    return fixture->details();
}

// ---- the sentences -------------------------------------------------------------------------

// A seeded generator of its own, so that every platform draws the same sentences.
struct Draws {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    int between(int low, int high) {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
};

// A side of 1 to 3 members mostly, sometimes a large one, drawn from the numbers low..high.
VarSet drawSide(Draws& draws, int low, int high) {
    const int span = high - low + 1;
    int size = draws.chance(85) ? draws.between(1, std::min(3, span)) : draws.between(1, span);
    VarSet side;
    for (int m = 0; m < size; ++m) side.include(static_cast<VarIndex>(draws.between(low, high)));
    return side;
}

// Random premises of three kinds: over all variables; led from higher-numbered variables to
// lower-numbered ones; and led from each variable to a few just above it, a loose chain whose
// closures grow over several passes.
ReducedSentence randomSentence(std::uint64_t seed, int varCount, int premiseCount) {
    Draws draws{seed};
    ReducedSentence sentence;
    sentence.varCount = varCount;
    const int kind = varCount > 1 ? draws.between(0, 2) : 0;
    const char* const kKindNames[] = {"anywhere", "downwards", "upwards"};
    sentence.shape = std::string("random ") + kKindNames[kind] + ", seed " + std::to_string(seed) +
                     ", " + std::to_string(varCount) + " variables, " +
                     std::to_string(premiseCount) + " premises";
    for (int i = 0; i < premiseCount; ++i) {
        if (kind == 0) {
            sentence.premises.emplace_back(drawSide(draws, 1, varCount),
                                           drawSide(draws, 1, varCount));
        } else if (kind == 1) {
            int split = draws.between(2, varCount);
            sentence.premises.emplace_back(drawSide(draws, split, varCount),
                                           drawSide(draws, 1, split - 1));
        } else {
            int below = draws.between(1, varCount - 1);
            int top = std::min(varCount, below + 4);
            VarSet meetSet;
            meetSet.include(static_cast<VarIndex>(below));
            if (draws.chance(20)) meetSet.include(static_cast<VarIndex>(draws.between(below, top)));
            sentence.premises.emplace_back(meetSet, drawSide(draws, below + 1, top));
        }
    }
    return sentence;
}

struct SentenceSize {
    int varCount, premiseCount;
};
const SentenceSize kRandomSizes[] = {
    {1, 1},    {2, 3},     {5, 8},     {17, 40},  {63, 100}, {64, 120},
    {65, 130}, {128, 250}, {200, 500}, {255, 60}, {40, 500}, {255, 500},
};
constexpr int kSeedsPerSize = 4;

// Learners walk a cycle of chain variables one step per pass, one learner after the other: every
// chain premise needs the guard t on its meet side, the cycle is listed against the direction of
// the walk, and learner j is let in only once learner j - 1 has reached the last chain variable
// it can reach. About learners * (chain - 2) passes.
ReducedSentence gatedCycle(int learners, int chain) {
    ReducedSentence sentence;
    sentence.shape = "gated cycle " + std::to_string(learners) + "x" + std::to_string(chain);
    sentence.varCount = 1 + chain + learners;
    const int t = 1;
    auto x = [](int i) { return 2 + i; };
    auto a = [chain](int j) { return 2 + chain + j; };
    for (int i = chain - 1; i >= 0; --i) sentence.add({t, x(i)}, {x((i + 1) % chain)});
    sentence.add({a(0)}, {t});
    sentence.add({a(0)}, {x(0)});
    int last = chain - 1;
    for (int j = 1; j < learners; ++j) {
        sentence.add({a(j)}, {t});
        sentence.add({a(j)}, {a(j - 1), x(last)});
        last = (last + chain - 1) % chain;
    }
    return sentence;
}

// v1 < v2 < ... < vcount, listed from the top: the reach of every closure doubles with each pass.
ReducedSentence chainFromTheTop(int count) {
    ReducedSentence sentence;
    sentence.shape = "chain of " + std::to_string(count) + " from the top";
    sentence.varCount = count;
    for (int v = count - 1; v >= 1; --v) sentence.add({v}, {v + 1});
    return sentence;
}

std::vector<ReducedSentence> adversarialSentences() {
    return {gatedCycle(1, 3),   gatedCycle(4, 5),    gatedCycle(12, 15),  gatedCycle(25, 30),
            chainFromTheTop(2), chainFromTheTop(30), chainFromTheTop(255)};
}

std::vector<ReducedSentence> randomSentences() {
    std::vector<ReducedSentence> sentences;
    std::uint64_t seed = 20261222;
    for (const SentenceSize& size : kRandomSizes) {
        for (int s = 0; s < kSeedsPerSize; ++s) {
            sentences.push_back(randomSentence(seed++, size.varCount, size.premiseCount));
        }
    }
    return sentences;
}

// Every sentence with its plain passes, worked out once for all the tests below.
struct PlainRun {
    ReducedSentence sentence;
    std::vector<ClosureTable> afterPass;
    int passCount() const { return static_cast<int>(afterPass.size()) - 1; }
};

const std::vector<PlainRun>& plainRuns() {
    static const std::vector<PlainRun> runs = [] {
        std::vector<ReducedSentence> sentences = adversarialSentences();
        for (ReducedSentence& sentence : randomSentences())
            sentences.push_back(std::move(sentence));
        std::vector<PlainRun> made;
        for (ReducedSentence& sentence : sentences) {
            std::vector<ClosureTable> afterPass = plainPasses(sentence);
            made.push_back({std::move(sentence), std::move(afterPass)});
        }
        return made;
    }();
    return runs;
}

// ---- the comparisons -----------------------------------------------------------------------

TEST(ClosureStrategies, SkippingPassesCountAndCloseLikeThePlainPasses) {
    int mostPasses = 0;
    for (const PlainRun& run : plainRuns()) {
        SCOPED_TRACE(run.sentence.shape);
        auto fixture = storeWith(run.sentence, 'N');
        computeClosuresByPasses(fixture->store);
        EXPECT_EQ(fixture->store.stepCount, run.passCount());
        EXPECT_EQ(closuresIn(fixture->store), run.afterPass.back());
        mostPasses = std::max(mostPasses, fixture->store.stepCount);
    }
    // The gated cycle of 25 learners is there to make hundreds of passes.
    EXPECT_GT(mostPasses, 25 * 28);
}

TEST(ClosureStrategies, EveryWrittenPassIsThePlainPass) {
    for (const PlainRun& run : plainRuns()) {
        SCOPED_TRACE(run.sentence.shape);
        auto fixture = storeWith(run.sentence, 'A');
        computeClosures(fixture->store);
        EXPECT_EQ(fixture->store.stepCount, run.passCount());
        EXPECT_EQ(closuresIn(fixture->store), run.afterPass.back());
        // Compared whole, but a mismatch is reported at the first block that differs.
        const std::string written = fixture->details();
        const std::string plain = plainPassBlocks(run.sentence, run.afterPass);
        if (written != plain) {
            auto differ = std::mismatch(written.begin(), written.end(), plain.begin(), plain.end());
            const std::size_t offset = static_cast<std::size_t>(differ.first - written.begin());
            const std::size_t blockStart = written.rfind("The closures after", offset);
            ADD_FAILURE() << "details differ at byte " << offset << " of " << written.size()
                          << " (plain: " << plain.size() << "), in the block that begins\n"
                          << written.substr(blockStart == std::string::npos ? 0 : blockStart, 200);
        }
    }
}

TEST(ClosureStrategies, PropagationGivesThePlainClosures) {
    int propagated = 0;
    int passedToTheEnd = 0;
    int index = 0;
    for (const PlainRun& run : plainRuns()) {
        SCOPED_TRACE(run.sentence.shape);

        const char level = index++ % 2 == 0 ? 'N' : 'P';
        auto atLevel = storeWith(run.sentence, level);
        computeClosures(atLevel->store);
        EXPECT_EQ(closuresIn(atLevel->store), run.afterPass.back());
        if (level == 'P') {
            EXPECT_EQ(atLevel->details(), "");
        }
        // Fewer passes than the plain ones means the passes were cut off and propagation finished.
        EXPECT_LE(atLevel->store.stepCount, run.passCount());
        if (atLevel->store.stepCount < run.passCount()) {
            ++propagated;
        } else {
            ++passedToTheEnd;
        }

        auto byPropagation = storeWith(run.sentence, 'N');
        computeClosuresByPropagation(byPropagation->store);
        EXPECT_EQ(closuresIn(byPropagation->store), run.afterPass.back());
        EXPECT_EQ(byPropagation->store.stepCount, 0);
    }
    // Both ways are taken: the sentences range from a handful of premise examinations to many
    // hundreds of passes over hundreds of premises.
    EXPECT_GT(propagated, 10);
    EXPECT_GT(passedToTheEnd, 5);
}

}  // namespace
