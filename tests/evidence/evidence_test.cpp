#include "evidence/evidence.hpp"

#include <gtest/gtest.h>

#include "evidence_checks.hpp"

namespace {

struct LawCase {
    std::string name;
    std::vector<std::string> premises;  // as printed: no spaces, compound operands parenthesised
    std::string conclusion;
    int elements;  // the smallest countermodel
};

const LawCase kClassicalLaws[] = {
    {"modular law", {"a<c"}, "(a+b)*c<a+(b*c)", 5},
    {"distributive law", {}, "a*(b+c)<(a*b)+(a*c)", 5},
    {"dual distributive law", {}, "(a+b)*(a+c)<a+(b*c)", 5},
    {"join-semidistributive law", {"a+b<a+c", "a+c<a+b"}, "a+b<a+(b*c)", 5},
    {"meet-semidistributive law", {"a*b<a*c", "a*c<a*b"}, "a*(b+c)<a*b", 5},
    {"two variables", {}, "a<b", 2},
    {"a join above a variable", {}, "a+b<a", 2},
};

TEST(Countermodel, ClassicalLawsFailInTheirSmallestLattices) {
    for (const LawCase& law : kClassicalLaws) {
        SCOPED_TRACE(law.name);
        DecidedSentence decided =
            decideForEvidence(sentenceFile(law.name, "a, b, c, d", law.premises, law.conclusion));
        ASSERT_FALSE(decided.report.has_value());
        ASSERT_FALSE(decided.holds);
        nlohmann::json evidence = evidenceFor(decided, "laws.txt");
        expectValidCountermodel(evidence, law.premises);
        EXPECT_EQ(evidence["countermodel"]["elements"], law.elements);
        EXPECT_EQ(evidence["countermodel"]["assignment"]["d"], 0) << "d occurs nowhere";
        EXPECT_EQ(evidence["file"], "laws.txt");
        EXPECT_EQ(evidence["line"], 1);
        EXPECT_EQ(evidence["name"], law.name);
    }
}

TEST(Derivation, HoldingSentencesAreDerivedStepByStep) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> holding = {
        {{"a<b", "b<c"}, "a<c"},
        {{"a<c", "b<c"}, "a+b<c"},
        {{}, "a*(a+b)<a"},
        {{}, "(a*b)+(a*c)<a*(b+c)"},
        {{"a<c"}, "a+(b*c)<(a+b)*c"},
        {{"a+b<a*b"}, "b<a"},
        {{"(a+b)*c<d", "d<a*(b+c)"}, "(a*c)+(b*c)<a"},
        {{"a<a"}, "a<a"},
        {{"a*b<c"}, "(a*b)*d<c+d"},
    };
    for (const auto& [premises, conclusion] : holding) {
        SCOPED_TRACE(conclusion);
        DecidedSentence decided =
            decideForEvidence(sentenceFile("holds", "a, b, c, d", premises, conclusion));
        ASSERT_FALSE(decided.report.has_value());
        ASSERT_TRUE(decided.holds);
        expectValidDerivation(evidenceFor(decided), premises, conclusion);
    }
}

}  // namespace
