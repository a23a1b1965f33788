/*
 * Puts the evidence builder to the test on random sentences and on one law whose countermodel can
 * be found in two ways. Each random sentence is turned into data file text, decided, and its
 * evidence checked against the terms that were drawn, as a derivation or a countermodel according
 * to the verdict. The last test switches the search off and on to compare it with the
 * construction.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "evidence/countermodel.hpp"
#include "evidence/evidence.hpp"
#include "evidence_checks.hpp"
#include "properties/lattice_sentences.hpp"

namespace {

// Random sentences over 2 to 4 variables with up to 3 premises of small terms; a fixed seed brings
// a failing case back on every run.
struct RandomSentences {
    // The engine's sequence is fixed by the standard but the distribution's is not, so another
    // standard library may draw other sentences from this seed.
    std::mt19937 rng{24680};
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); }

    // Depth 0 forces a variable, which ends the recursion; above it a variable comes up in two of
    // five draws. Otherwise there are two or three operands, so depth 2 gives at most 3*3 = 9
    // variables.
    Term term(int variables, int depth) {
        if (depth == 0 || below(5) < 2) return var(below(variables));
        std::vector<Term> operands;
        for (int k = 2 + below(2); k > 0; --k) operands.push_back(term(variables, depth - 1));
        return below(2) == 0 ? meet(std::move(operands)) : join(std::move(operands));
    }
    Sentence next() {
        Sentence sentence;
        const int variables = 2 + below(3);
        // Name v belongs to variable index v, the number that term draws, so names must cover the
        // whole range.
        for (int v = 0; v < variables; ++v) sentence.names.emplace_back(1, char('a' + v));
        for (int k = below(4); k > 0; --k) {
            // Braces evaluate their items from left to right, which keeps the order of draws, and
            // so the sentences, fixed.
            sentence.premises.push_back({term(variables, 2), term(variables, 2)});
        }
        sentence.conclusion = {term(variables, 2), term(variables, 2)};
        return sentence;
    }
};

TEST(EvidenceBuilder, EveryVerdictOfRandomSentencesComesWithValidEvidence) {
    RandomSentences random;
    int holding = 0;
    int failing = 0;
    double slowestMilliseconds = 0;
    // Stops at the first failing sentence, whose text the trace then prints.
    for (int n = 0; n < 1500 && !::testing::Test::HasFailure(); ++n) {
        Sentence sentence = random.next();
        std::string file = dataFileOf(sentence);
        SCOPED_TRACE(file);
        DecidedSentence decided = decideForEvidence(file);
        if (decided.report)
            continue;  // a sentence without reduced premises, or a parenthesised name
        std::vector<std::string> premises;
        for (const Inequality& premise : sentence.premises) {
            premises.push_back(inequalityText(premise, sentence.names));
        }
        // Only the building of evidence is timed, not the decision before it or the checks after
        // it.
        auto start = std::chrono::steady_clock::now();
        nlohmann::json evidence = evidenceFor(decided);
        slowestMilliseconds = std::max(
            slowestMilliseconds,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (decided.holds) {
            ++holding;
            expectValidDerivation(evidence, premises,
                                  inequalityText(sentence.conclusion, sentence.names));
        } else {
            ++failing;
            expectValidCountermodel(evidence, premises);
            EXPECT_LE(evidence["countermodel"]["elements"].get<int>(), kSmallLatticeMaxSize)
                << "on these sentences the search has always found one of at most 8 elements";
        }
    }
    // Guards against a run that checks next to nothing: skipped sentences count for neither side.
    EXPECT_GT(holding, 150);
    EXPECT_GT(failing, 150);
    RecordProperty("slowest_ms", std::to_string(slowestMilliseconds));
}

// Without the solver the construction gives the lattice: the distributive law's generated
// sublattice has 10 elements and its quotients leave 8; a cap below 10 leaves no countermodel, and
// the note says so. With the solver, the first lattice of 5 elements of the list.
TEST(EvidenceBuilder, TheConstructionIsTheFallbackOfTheSolver) {
    DecidedSentence decided =
        decideForEvidence(sentenceFile("Distributive law", "a, b, c", {}, "a*(b+c)<(a*b)+(a*c)"));
    ASSERT_FALSE(decided.holds);
    SentenceTerms terms = readSentenceTerms(*decided.store, *decided.lines);
    // A limit of 0 turns the search off, leaving the construction. Size 1 still counts as refuted,
    // since every inequality holds in a lattice of one element.
    Countermodel constructed = findCountermodel(*decided.store, terms, 0);
    EXPECT_FALSE(constructed.foundBySearch);
    EXPECT_EQ(constructed.generatedSize, 10);
    EXPECT_EQ(constructed.quotientSize, 8);
    EXPECT_EQ(constructed.lattice.size, 8);
    EXPECT_EQ(constructed.smallerSizesRefuted, 1);

    Countermodel capped = findCountermodel(*decided.store, terms, 0, 9);
    EXPECT_EQ(capped.lattice.size, 0);
    EXPECT_NE(capped.note.find("more than 9 elements and was not built"), std::string::npos)
        << capped.note;

    // The cap of 9 that stopped the construction does no harm here. Five elements suffice: in the
    // pentagon 0 < 1 < 3 < 4, 0 < 2 < 4, a = 3, b = 2, c = 1 give 3 on the left and 1 on the
    // right.
    Countermodel searched = findCountermodel(*decided.store, terms, kDefaultSearchLimit, 9);
    EXPECT_TRUE(searched.foundBySearch);
    EXPECT_EQ(searched.generatedSize, 0) << "the construction is not needed";
    EXPECT_EQ(searched.lattice.size, 5);
    EXPECT_EQ(searched.smallerSizesRefuted, 4);
}

}  // namespace
