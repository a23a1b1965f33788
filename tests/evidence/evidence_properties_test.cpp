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
    std::mt19937 rng{24680};
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); }

    Term term(int variables, int depth) {
        if (depth == 0 || below(5) < 2) return var(below(variables));
        std::vector<Term> operands;
        for (int k = 2 + below(2); k > 0; --k) operands.push_back(term(variables, depth - 1));
        return below(2) == 0 ? meet(std::move(operands)) : join(std::move(operands));
    }
    Sentence next() {
        Sentence sentence;
        const int variables = 2 + below(3);
        for (int v = 0; v < variables; ++v) sentence.names.emplace_back(1, char('a' + v));
        for (int k = below(4); k > 0; --k) {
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
    EXPECT_GT(holding, 150);
    EXPECT_GT(failing, 150);
    RecordProperty("slowest_ms", std::to_string(slowestMilliseconds));
}

// The sublattice of the distributive law has 10 elements: a cap below that leaves the countermodel
// to the search, and with no time left for it there is none, and the document says so.
TEST(EvidenceBuilder, ACappedSublatticeLeavesTheCountermodelToTheSearch) {
    DecidedSentence decided =
        decideForEvidence(sentenceFile("Distributive law", "a, b, c", {}, "a*(b+c)<(a*b)+(a*c)"));
    ASSERT_FALSE(decided.holds);
    SentenceTerms terms = readSentenceTerms(*decided.store, *decided.lines);
    auto later = EvidenceClock::now() + std::chrono::seconds(10);
    Countermodel searched = findCountermodel(*decided.store, terms, later, 9);
    EXPECT_EQ(searched.generatedSize, 0);
    EXPECT_TRUE(searched.foundBySearch);
    EXPECT_EQ(searched.lattice.size, 5);
    EXPECT_NE(searched.note.find("more than 9 elements and was not built"), std::string::npos)
        << searched.note;

    Countermodel uncapped = findCountermodel(*decided.store, terms, later);
    EXPECT_EQ(uncapped.generatedSize, 10);
    EXPECT_EQ(uncapped.lattice.size, 5);

    // A small search is finished whatever the clock says: a loaded machine gives the same
    // countermodel as an idle one.
    Countermodel rushed = findCountermodel(*decided.store, terms, EvidenceClock::now(), 9);
    EXPECT_TRUE(rushed.foundBySearch);
    EXPECT_EQ(rushed.lattice.size, 5);
}

}  // namespace
