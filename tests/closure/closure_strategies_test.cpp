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
#include "closure/reduced_sentences.hpp"
#include "details/details_file.hpp"

namespace {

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
