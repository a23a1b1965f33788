// For random sentences of the language: the one-line form and the data files that convert makes
// get the same verdict, and the evidence of both passes the checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "evidence/evidence.hpp"
#include "evidence/language_decision.hpp"
#include "input/language_translation.hpp"
#include "properties/random_language_sentences.hpp"
#include "verify/language_evidence_check.hpp"
#include "verify/verify.hpp"

namespace {

// Each round decides one text in two ways: whole, by decideLanguageSentence, and as translated
// data files, each by decideForEvidence. An ASSERT ends the whole test where the following lines
// need the result it guards; an EXPECT records the failure and lets the other rounds run.
TEST(LanguageProperties, TheSentenceAndItsDataFilesAgreeAndTheirEvidencePasses) {
    // The fixed seed gives the same generator sequence on every run, so a failing sentence comes
    // up again and the two counts tested at the end do not vary by chance.
    std::mt19937 random(2026);
    int holds = 0;
    int fails = 0;
    for (int round = 0; round < 200; ++round) {
        const std::string text = randomSentence(random, round % 2 == 0);
        const LanguageParse parse = parseLanguageSentence(text);
        ASSERT_TRUE(parse.ok) << text << ": " << parse.error.message;
        const LanguageDecision decision = decideLanguageSentence(parse.sentence);
        ASSERT_NE(decision.verdict, LanguageVerdict::Error) << text << ": " << decision.error;
        EXPECT_EQ(checkLanguageEvidence(parse.sentence, decision.evidence), "")
            << text << "\n"
            << decision.evidence.dump(1);
        // The data files: the sentence holds when every one does.
        bool allHold = true;
        for (const EngineSentence& engine : translateSentence(parse.sentence).sentences) {
            DecidedSentence decided = decideForEvidence(engine.dataFile);
            ASSERT_FALSE(decided.report) << engine.dataFile;
            // One file that does not hold settles the verdict, but the loop goes on so that the
            // evidence of the remaining files is checked too. With no files at all the sentence
            // would count as holding.
            allHold = allHold && decided.holds;
            EXPECT_EQ(checkEvidence(*decided.lines, evidenceFor(decided)), "") << engine.dataFile;
        }
        EXPECT_EQ(allHold, decision.verdict == LanguageVerdict::Holds) << text;
        // The two counts add up to the 200 rounds, so each bound below asks for more than 15
        // percent of them.
        ++(allHold ? holds : fails);
    }
    // Both verdicts must be common, or the agreement says little.
    EXPECT_GT(holds, 30);
    EXPECT_GT(fails, 30);
}

// The chain 0 < 1 < 2 with the elements of 0, 1 and x.
nlohmann::json chainCountermodel(int least, int greatest, int x) {
    // Only the places of 0, 1 and x vary. With (1, 2, 2) the premise 0 <= x reads 1 <= 2 and the
    // conclusion x <= 0 reads 2 <= 1, so the sentence is refuted, but 0 sits above element 0. With
    // (0, 1, 0), x <= 1 reads 0 <= 1 and 1 <= x reads 1 <= 0, but 1 sits below element 2.
    nlohmann::json join = nlohmann::json::array();
    nlohmann::json meet = nlohmann::json::array();
    for (int i = 0; i < 3; ++i) {
        // In a chain the join is the larger element and the meet the smaller: row 1 is 1, 1, 2
        // here and 0, 1, 1 in the meet table.
        join.push_back({std::max(i, 0), std::max(i, 1), std::max(i, 2)});
        meet.push_back({std::min(i, 0), std::min(i, 1), std::min(i, 2)});
    }
    // A braced list becomes a JSON object only when each entry is a pair that starts with a
    // string. The covers start with numbers, so they stay an array of pairs.
    return {{"elements", 3},
            {"covers", {{0, 1}, {1, 2}}},
            {"assignment", {{"x", x}, {"0", least}, {"1", greatest}}},
            {"join", join},
            {"meet", meet}};
}

// A changed document is refused: each change below breaks a fact that the checker checks.
struct Tampering {
    std::string sentence;
    std::string what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(nlohmann::json&);
};

const Tampering kTamperings[] = {
    {"x*0 = 0", "a step's side", [](nlohmann::json& e) { e["derivation"][0]["rhs"] = "x"; }},
    {"x*0 = 0", "a rule", [](nlohmann::json& e) { e["derivation"][0]["rule"] = "premise"; }},
    {"x*0 = 0", "the derivation of one inequality of the equation",
     [](nlohmann::json& e) { e["derivation"].erase(e["derivation"].size() - 1); }},
    {"x*0 = 0", "the sentence", [](nlohmann::json& e) { e["sentence"] = "x*0 <= 0"; }},
    {"x*0 = 0", "bounded", [](nlohmann::json& e) { e["bounded"] = false; }},
    {"a = b*c => a <= c", "a premise step that is no premise",
     [](nlohmann::json& e) {
         // The step states the conclusion, which does follow from a = b*c, so only its reason is
         // false: a <= c is not itself a premise.
         e["derivation"] = nlohmann::json::array({{{"id", 1},
                                                   {"lhs", "a"},
                                                   {"rhs", "c"},
                                                   {"rule", "premise"},
                                                   {"uses", nlohmann::json::array()}}});
     }},
    {"a <= b => a*c <= b", "least in a sentence without 0 or 1",
     [](nlohmann::json& e) {
         e["derivation"][0] = {{"id", 1},
                               {"lhs", "0"},
                               {"rhs", "a"},
                               {"rule", "least"},
                               {"uses", nlohmann::json::array()}};
     }},
    {"x+1 <= x", "an element of a variable",
     [](nlohmann::json& e) { e["countermodel"]["assignment"]["x"] = 1; }},
    {"x+1 <= x", "the element of 1, no longer the greatest",
     [](nlohmann::json& e) {
         e["countermodel"]["assignment"]["1"] = 0;
         // Indexing a mutable JSON object adds a missing key, so this sets an element for 0
         // although the sentence never names it.
         e["countermodel"]["assignment"]["0"] = 0;
     }},
    {"x+1 <= x", "a join table entry",
     [](nlohmann::json& e) { e["countermodel"]["join"][0][1] = 0; }},
    {"x*y <= 0 => x <= 0", "a recorded premise",
     [](nlohmann::json& e) { e["countermodel"]["premises"][0]["lhs"] = "y*x"; }},
    {"a+b <= a", "the verdict", [](nlohmann::json& e) { e["verdict"] = "holds"; }},
    // Forged evidence of sentences that do not hold, each faulty in one way only.
    {"x <= 0", "a derivation by least without 0",
     [](nlohmann::json& e) {
         // The verdict and the kind of proof are changed together so that they still agree. The
         // rule least gives 0 <= x, not x <= 0.
         e.erase("countermodel");
         e["verdict"] = "holds";
         e["derivation"] = nlohmann::json::array({{{"id", 1},
                                                   {"lhs", "x"},
                                                   {"rhs", "0"},
                                                   {"rule", "least"},
                                                   {"uses", nlohmann::json::array()}}});
     }},
    {"a <= b => a <= b*c", "a meet bounded by a step for only one of its operands",
     [](nlohmann::json& e) {
         // Step 2 would need both a <= b and a <= c, but uses only step 1. With a and b at the top
         // of a two-element lattice and c at the bottom, the sentence fails.
         e.erase("countermodel");
         e["verdict"] = "holds";
         e["derivation"] = nlohmann::json::array(
             {{{"id", 1},
               {"lhs", "a"},
               {"rhs", "b"},
               {"rule", "premise"},
               {"uses", nlohmann::json::array()}},
              {{"id", 2}, {"lhs", "a"}, {"rhs", "b*c"}, {"rule", "meet-greatest"}, {"uses", {1}}}});
     }},
    {"a <= a", "a term with 0 in a sentence without 0 or 1",
     [](nlohmann::json& e) {
         // Step 2 alone proves the conclusion, and step 1 is true but unused, so the term 0 is the
         // only thing to refuse.
         e["derivation"] = nlohmann::json::array({{{"id", 1},
                                                   {"lhs", "0"},
                                                   {"rhs", "0"},
                                                   {"rule", "reflexivity"},
                                                   {"uses", nlohmann::json::array()}},
                                                  {{"id", 2},
                                                   {"lhs", "a"},
                                                   {"rhs", "a"},
                                                   {"rule", "reflexivity"},
                                                   {"uses", nlohmann::json::array()}}});
     }},
    // A chain of three in which all holds but 0 or 1 is not at its end.
    {"0 <= x => x <= 0", "0 at the middle of a chain",
     [](nlohmann::json& e) { e["countermodel"] = chainCountermodel(1, 2, 2); }},
    {"x <= 1 => 1 <= x", "1 at the middle of a chain",
     [](nlohmann::json& e) { e["countermodel"] = chainCountermodel(0, 1, 0); }},
};

TEST(LanguageProperties, AChangedDocumentIsRefused) {
    for (const Tampering& test : kTamperings) {
        const LanguageParse parse = parseLanguageSentence(test.sentence);
        ASSERT_TRUE(parse.ok);
        nlohmann::json evidence = decideLanguageSentence(parse.sentence).evidence;
        // The unchanged evidence must pass first; otherwise a refusal below would not show that
        // the change caused it.
        ASSERT_EQ(checkLanguageEvidence(parse.sentence, evidence), "") << test.sentence;
        test.change(evidence);
        // Any complaint counts, whatever its text, so a new entry should break a single fact or it
        // may be refused for another reason.
        EXPECT_NE(checkLanguageEvidence(parse.sentence, evidence), "")
            << test.sentence << ": " << test.what << "\n"
            << evidence.dump(1);
    }
}

}  // namespace
