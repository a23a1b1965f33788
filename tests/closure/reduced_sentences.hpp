#pragma once

// Reduced sentences for the closure tests: random ones of three shapes and adversarial ones that
// make the passes work hardest, each loaded into a store as the PremiseTable holds it.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/run_harness.hpp"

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

// Puts the sentence into the store in place of the one it held, with the variables named v1, v2,
// ... The store keeps whatever else it has, as a store that decides one sentence after another.
inline void loadSentence(ProblemStore& store, const ReducedSentence& sentence) {
    store.varCount = static_cast<std::int16_t>(sentence.varCount);
    for (int v = 1; v <= sentence.varCount; ++v) store.nameOf(v).assign("v" + std::to_string(v));
    store.premiseCount = 0;
    for (const auto& [meetSet, joinSet] : sentence.premises) {
        ++store.premiseCount;
        store.meetSet(store.premiseCount) = meetSet;
        store.joinSet(store.premiseCount) = joinSet;
    }
}

// A new store holding the sentence.
inline std::unique_ptr<StoreFixture> storeWith(const ReducedSentence& sentence, char level) {
    auto fixture = std::make_unique<StoreFixture>();
    loadSentence(fixture->store, sentence);
    if (level != 'N') fixture->detailsInto(level);
    return fixture;
}

using ClosureTable = std::vector<VarSet>;  // entry x - 1 is closure(x)

inline ClosureTable closuresIn(ProblemStore& store) {
    ClosureTable table;
    for (int x = 1; x <= store.varCount; ++x) table.push_back(store.closureOf(x));
    return table;
}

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
inline VarSet drawSide(Draws& draws, int low, int high) {
    const int span = high - low + 1;
    int size = draws.chance(85) ? draws.between(1, std::min(3, span)) : draws.between(1, span);
    VarSet side;
    for (int m = 0; m < size; ++m) side.include(static_cast<VarIndex>(draws.between(low, high)));
    return side;
}

// Random premises of three kinds: over all variables; led from higher-numbered variables to
// lower-numbered ones; and led from each variable to a few just above it, a loose chain whose
// closures grow over several passes.
inline ReducedSentence randomSentence(std::uint64_t seed, int varCount, int premiseCount) {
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
inline const SentenceSize kRandomSizes[] = {
    {1, 1},    {2, 3},     {5, 8},     {17, 40},  {63, 100}, {64, 120},
    {65, 130}, {128, 250}, {200, 500}, {255, 60}, {40, 500}, {255, 500},
};
inline constexpr int kSeedsPerSize = 4;

// Learners walk a cycle of chain variables one step per pass, one learner after the other: every
// chain premise needs the guard t on its meet side, the cycle is listed against the direction of
// the walk, and learner j is let in only once learner j - 1 has reached the last chain variable
// it can reach. About learners * (chain - 2) passes.
inline ReducedSentence gatedCycle(int learners, int chain) {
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
inline ReducedSentence chainFromTheTop(int count) {
    ReducedSentence sentence;
    sentence.shape = "chain of " + std::to_string(count) + " from the top";
    sentence.varCount = count;
    for (int v = count - 1; v >= 1; --v) sentence.add({v}, {v + 1});
    return sentence;
}

inline std::vector<ReducedSentence> adversarialSentences() {
    return {gatedCycle(1, 3),   gatedCycle(4, 5),    gatedCycle(12, 15),  gatedCycle(25, 30),
            chainFromTheTop(2), chainFromTheTop(30), chainFromTheTop(255)};
}

inline std::vector<ReducedSentence> randomSentences() {
    std::vector<ReducedSentence> sentences;
    std::uint64_t seed = 20261222;
    for (const SentenceSize& size : kRandomSizes) {
        for (int s = 0; s < kSeedsPerSize; ++s) {
            sentences.push_back(randomSentence(seed++, size.varCount, size.premiseCount));
        }
    }
    return sentences;
}
