#include "evidence/evidence.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

// The examples' lines, spaces deleted, are already in the printed form of their terms.
std::string squeezed(const std::string& line) {
    std::string text;
    for (char c : line) {
        if (c != ' ') text += c;
    }
    return text;
}

TEST(Evidence, EveryExampleComesWithEvidenceForItsExpectedVerdict) {
    const std::filesystem::path examples =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        std::vector<std::string> lines;
        std::istringstream split(content.str());
        for (std::string line; std::getline(split, line);)
            lines.push_back(squeezed(line.substr(0, line.size() - 1)));
        auto at = [&](const std::string& section) {
            return std::find(lines.begin(), lines.end(), section) - lines.begin();
        };
        std::vector<std::string> premises(lines.begin() + at("\\premises") + 1,
                                          lines.begin() + at("\\conclusion"));
        const std::string conclusion = lines[static_cast<std::size_t>(at("\\conclusion") + 1)];

        DecidedSentence decided = decideForEvidence(content.str());
        ASSERT_FALSE(decided.report.has_value());
        nlohmann::json evidence = evidenceFor(decided, entry.path().filename().string());
        EXPECT_EQ(evidence["line"], at("\\name") + 1);
        if (lines[0] == "Expectedverdict:holds") {
            expectValidDerivation(evidence, premises, conclusion);
        } else {
            ASSERT_EQ(lines[0], "Expectedverdict:doesnothold");
            expectValidCountermodel(evidence, premises);
            EXPECT_EQ(evidence["countermodel"]["elements"], 5) << "every failing example is a law "
                                                                  "that needs five elements";
        }
        ++count;
    }
    EXPECT_GE(count, 10);
}

// 255 variables in a chain of 254 premises: the derivation of the whole chain and, the other way
// round, a countermodel of two elements.
TEST(Evidence, ALongChainAtTheLimits) {
    std::string variables;
    std::vector<std::string> premises;
    for (int v = 0; v < kMaxVariables; ++v) {
        // Twenty names a line keeps every line within the reader's 255 characters.
        variables += (v == 0 ? "v" : v % 20 == 0 ? "\r\nv" : ", v") + std::to_string(v);
        if (v > 0) premises.push_back("v" + std::to_string(v - 1) + "<v" + std::to_string(v));
    }
    DecidedSentence up = decideForEvidence(sentenceFile("chain", variables, premises, "v0<v254"));
    ASSERT_FALSE(up.report.has_value()) << up.report->message.view();
    ASSERT_TRUE(up.holds);
    nlohmann::json derivation = evidenceFor(up);
    expectValidDerivation(derivation, premises, "v0<v254");
    EXPECT_EQ(derivation["derivation"].size(), 254u + 253u)
        << "each premise and a step for each link";

    DecidedSentence down = decideForEvidence(sentenceFile("chain", variables, premises, "v254<v0"));
    ASSERT_FALSE(down.holds);
    nlohmann::json countermodel = evidenceFor(down);
    expectValidCountermodel(countermodel, premises);
    EXPECT_EQ(countermodel["countermodel"]["elements"], 2);
}

// Lines that the reduction takes although they are no terms cannot be shown as evidence, and a
// line that is no term is a fault of the data file, never one of the program's design.
TEST(Evidence, EveryLineThatGetsAVerdictIsMadeOfTerms) {
    // Every premise over a, b, "+", "*" and parentheses of up to five characters, on either side:
    // a sentence the decision answers is one whose lines are terms, so it always has evidence.
    // The same sides in the conclusion, where a compound side is reduced as a premise too.
    const std::string alphabet = "ab+*()";
    std::vector<std::string> sides = {""};
    int decided = 0;
    int refused = 0;
    for (int length = 1; length <= 5; ++length) {
        std::vector<std::string> longer;
        for (const std::string& side : sides) {
            for (char c : alphabet) longer.push_back(side + c);
        }
        sides = std::move(longer);
        for (const std::string& side : sides) {
            for (const std::string& line : {side + "<c", "c<" + side}) {
                for (bool asPremise : {true, false}) {
                    DecidedSentence sentence = decideForEvidence(
                        asPremise ? sentenceFile("odd", "a, b, c", {line}, "a<c")
                                  : sentenceFile("odd", "a, b, c", {"a<b"}, line));
                    if (sentence.report.has_value()) {
                        ++refused;
                        EXPECT_EQ(sentence.report->kind, FatalKind::DataError)
                            << line << (asPremise ? " as premise: " : " as conclusion: ")
                            << sentence.report->message.view();
                        continue;
                    }
                    ++decided;
                    EXPECT_NO_THROW(evidenceFor(sentence)) << line;
                }
            }
        }
    }
    // The table is not all refusals, nor all answers: 216 of its 37320 sentences are answered.
    EXPECT_GE(decided, 200);
    EXPECT_GE(refused, 10000);
}

}  // namespace
