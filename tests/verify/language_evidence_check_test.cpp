#include "verify/language_evidence_check.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/utf8_text.hpp"

using nlohmann::json;

namespace {

json step(int id, const char* lhs, const char* rhs, const char* rule, json uses) {
    return {{"id", id}, {"lhs", lhs}, {"rhs", rhs}, {"rule", rule}, {"uses", std::move(uses)}};
}

// Steps as a vector: a braced list of one json would be that json itself, not a list of it.
json derivationEvidence(const std::string& sentence, std::vector<json> steps) {
    return {{"verdict", "holds"},
            {"file", "laws.txt"},
            {"line", 1},
            {"name", sentence},
            {"sentence", sentence},
            {"bounded", false},
            {"derivation", json(std::move(steps))}};
}

// The fault that the checker finds in the evidence of the sentence; "" when there is none.
std::string faultOf(const std::string& sentence, const json& evidence) {
    const LanguageParse parse = parseLanguageSentence(sentence);
    EXPECT_TRUE(parse.ok) << sentence;
    return checkLanguageEvidence(parse.sentence, evidence);
}

struct DerivationCase {
    const char* what;
    std::string sentence;
    std::vector<json> steps;
    std::string fault;  // "" when the derivation holds
};

TEST(LanguageEvidenceCheck, TransitivityNeedsOneMiddleTermAndTheClaimsEnds) {
    const std::vector<json> chain = {step(1, "x", "z", "premise", json::array()),
                                     step(2, "z", "y", "premise", json::array()),
                                     step(3, "x", "y", "transitivity", {1, 2})};
    const DerivationCase cases[] = {
        {"a chain through z", "x <= z, z <= y => x <= y", chain, ""},
        {"two middles",
         "x <= z, w <= y => x <= y",
         {step(1, "x", "z", "premise", json::array()), step(2, "w", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2})},
         "step 3: transitivity from step 1 (x <= z) and step 2 (w <= y) does not give x <= y"},
        {"another left end",
         "w <= z, z <= y => x <= y",
         {step(1, "w", "z", "premise", json::array()), step(2, "z", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2})},
         "step 3: transitivity from step 1 (w <= z) and step 2 (z <= y) does not give x <= y"},
        {"another right end",
         "x <= z, z <= w => x <= y",
         {step(1, "x", "z", "premise", json::array()), step(2, "z", "w", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2})},
         "step 3: transitivity from step 1 (x <= z) and step 2 (z <= w) does not give x <= y"},
        {"the uses swapped",
         "x <= z, z <= y => x <= y",
         {step(1, "x", "z", "premise", json::array()), step(2, "z", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {2, 1})},
         "step 3: transitivity from step 2 (z <= y) and step 1 (x <= z) does not give x <= y"},
    };
    for (const DerivationCase& c : cases) {
        EXPECT_EQ(faultOf(c.sentence, derivationEvidence(c.sentence, c.steps)), c.fault) << c.what;
    }
}

TEST(LanguageEvidenceCheck, ABoundOfACompoundIsOneOfItsOperands) {
    const DerivationCase cases[] = {
        {"a meet below a part of it",
         "x*y*z <= x*z",
         {step(1, "x*y*z", "x*z", "meet-lower", json::array())},
         ""},
        {"a join above a part of it",
         "y <= x + y",
         {step(1, "y", "x + y", "join-upper", json::array())},
         ""},
        {"a meet below another variable",
         "x*y <= z",
         {step(1, "x*y", "z", "meet-lower", json::array())},
         "step 1: z is no operand of x*y"},
        {"a meet below a meet with another operand",
         "x*y <= x*z",
         {step(1, "x*y", "x*z", "meet-lower", json::array())},
         "step 1: z is no operand of x*y"},
        {"a join above another variable",
         "w <= y + z",
         {step(1, "w", "y + z", "join-upper", json::array())},
         "step 1: w is no operand of y+z"},
    };
    for (const DerivationCase& c : cases) {
        EXPECT_EQ(faultOf(c.sentence, derivationEvidence(c.sentence, c.steps)), c.fault) << c.what;
    }
}

TEST(LanguageEvidenceCheck, TheDerivationEndsWithTheConclusion) {
    const std::string chain = "x <= z, z <= y => x <= y";
    const std::string equation = "a <= b, b <= a => a = b";
    const json aBelowB = step(1, "a", "b", "premise", json::array());
    const json bBelowA = step(2, "b", "a", "premise", json::array());
    const DerivationCase cases[] = {
        {"a step after the conclusion",
         chain,
         {step(1, "x", "z", "premise", json::array()), step(2, "z", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2}),
          step(4, "x", "x", "reflexivity", json::array())},
         "step 4, the last: x <= x is no inequality of the conclusion x <= y"},
        {"an equation in either order", equation, {aBelowB, bBelowA}, ""},
        {"an equation, the other order",
         equation,
         {step(1, "b", "a", "premise", json::array()), step(2, "a", "b", "premise", json::array())},
         ""},
        {"a step after an equation",
         equation,
         {aBelowB, bBelowA, step(3, "a", "a", "reflexivity", json::array())},
         "step 3, the last: a <= a is no inequality of the conclusion a = b"},
        {"half an equation",
         equation,
         {aBelowB},
         "the conclusion's b <= a is no step of the derivation"},
        {"a conclusion written with >=", "a <= b => b >= a", {aBelowB}, ""},
    };
    for (const DerivationCase& c : cases) {
        EXPECT_EQ(faultOf(c.sentence, derivationEvidence(c.sentence, c.steps)), c.fault) << c.what;
    }
}

TEST(LanguageEvidenceCheck, AFailingStepQuotesLongTermsCut) {
    std::string meet = "x0";
    for (int k = 1; k < 2000; ++k) meet += "*x" + std::to_string(k);
    const std::string sentence = meet + " <= y";
    json evidence = derivationEvidence(
        sentence, {step(1, meet.c_str(), meet.c_str(), "reflexivity", json::array()),
                   step(2, meet.c_str(), "y", "reflexivity", json::array())});
    const std::string fault = faultOf(sentence, evidence);
    EXPECT_EQ(fault, "step 2: reflexivity needs one term on both sides, not " + meet.substr(0, 60) +
                         "...");
}

// x <= y*1 fails in the two-element chain with x on top and y at the bottom.
json boundedCountermodel() {
    return json::parse(R"json({
      "verdict": "does not hold", "file": "<command line>", "line": 1, "name": "x <= y*1",
      "sentence": "x <= y*1", "bounded": true,
      "countermodel": {
        "elements": 2, "covers": [[0, 1]], "assignment": {"0": 0, "1": 1, "x": 1, "y": 0},
        "join": [[0, 1], [1, 1]], "meet": [[0, 0], [0, 1]], "premises": [],
        "conclusion": {"lhs": "x", "lhs_element": 1, "rhs": "y*1", "rhs_element": 0},
        "smaller_sizes_refuted": 1
      }
    })json");
}

struct CountermodelCase {
    const char* what;
    void (*change)(json& countermodel);
    std::string fault;
};

TEST(LanguageEvidenceCheck, TheBoundsOfACountermodelAreElementsAtItsEnds) {
    EXPECT_EQ(faultOf("x <= y*1", boundedCountermodel()), "");
    // Only 1 is in a term: the element of 0 is checked all the same.
    const CountermodelCase cases[] = {
        {"no countermodel", [](json& m) { m = nullptr; },
         "countermodel: none is given (the sentence's lattice was too large to build), so the "
         "verdict cannot be checked"},
        {"0 missing", [](json& m) { m["assignment"].erase("0"); },
         "assignment: variable 0 has no element"},
        {"0 past the elements", [](json& m) { m["assignment"]["0"] = 99; },
         "assignment: variable 0 is given 99, not an element 0..1"},
        {"0 a fraction", [](json& m) { m["assignment"]["0"] = 0.5; },
         "assignment: variable 0 is given 0.5, not an element 0..1"},
        {"0 past 32 bits", [](json& m) { m["assignment"]["0"] = 4294967296; },
         "assignment: variable 0 is given 4294967296, not an element 0..1"},
        {"0 a tiny float", [](json& m) { m["assignment"]["0"] = 1e-300; },
         "assignment: variable 0 is given 1e-300, not an element 0..1"},
        {"0 on top", [](json& m) { m["assignment"]["0"] = 1; },
         "assignment: 0 is element 1, which is not the least element: its join with 0 is 1"},
        {"1 at the bottom", [](json& m) { m["assignment"]["1"] = 0; },
         "assignment: 1 is element 0, which is not the greatest element: its join with 1 is 1"},
        {"a name that is none of the sentence", [](json& m) { m["assignment"]["z"] = 0; },
         "assignment: \"z\" is no variable of the sentence"},
        {"a size ruled out that it has itself", [](json& m) { m["smaller_sizes_refuted"] = 100; },
         "smaller_sizes_refuted: 100, and the countermodel has 2 elements: it must be a count "
         "from 0 to 1"},
        {"no join table to find the bounds in", [](json& m) { m.erase("join"); },
         "join: missing; the elements of 0 and 1 are read from it"},
    };
    for (const CountermodelCase& c : cases) {
        json evidence = boundedCountermodel();
        c.change(evidence["countermodel"]);
        EXPECT_EQ(faultOf("x <= y*1", evidence), c.fault) << c.what;
    }
}

struct SentenceRun {
    int status = -1;
    std::string out;
    std::string err;
};

SentenceRun verifyAgainst(const std::string& source, bool sourceIsSentence, const json& evidence) {
    std::ostringstream out;
    std::ostringstream err;
    SentenceRun run;
    run.status =
        verifyLanguageEvidence("laws.txt", source, sourceIsSentence, "e.json", evidence, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(LanguageEvidenceCheck, TheNameIsNoPartOfTheSentence) {
    json evidence =
        derivationEvidence("x*y <= x", {step(1, "x*y", "x", "meet-lower", json::array())});
    evidence["name"] = "Meet";
    SentenceRun run = verifyAgainst("x*y <= x", true, evidence);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "verified: e.json: x*y <= x: holds, a derivation of 1 step\n");
    run = verifyAgainst("Lower: x*y <= x", true, evidence);
    EXPECT_EQ(run.out, "verified: e.json: Lower: holds, a derivation of 1 step\n");
    evidence.erase("name");
    EXPECT_EQ(verifyAgainst("x*y <= x", true, evidence).status, 0);
    // The sentence itself still has to be the same.
    run = verifyAgainst("Meet: x*y <= y", true, evidence);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "not verified: e.json: sentence: \"x*y <= x\" is not the sentence \"x*y <= y\"\n");
}

TEST(LanguageEvidenceCheck, AQuotedSentenceIsCutAtACharacter) {
    // Past 40 bytes the quoted sentence is cut; a cut inside "α" or "∧" left a message that
    // was no UTF-8.
    for (const std::string sentence :
         {"x₁∧α ≤ x₁ + α + α + α + α + α + α + α + α + α", "αααααααααααααααααααααααααααααα ≤ α",
          "a∧b∧c∧d∧e∧f∧g∧h∧i∧j∧k∧l∧m ≤ a"}) {
        const json evidence =
            derivationEvidence(sentence, {step(1, "a", "a", "reflexivity", json::array())});
        const SentenceRun run = verifyAgainst("a <= a", true, evidence);
        EXPECT_EQ(run.status, 1) << sentence;
        EXPECT_NE(run.out.find("... is not the sentence"), std::string::npos) << run.out;
        EXPECT_EQ(utf8Text(run.out), run.out) << run.out;
    }
}

TEST(LanguageEvidenceCheck, EachSentenceOfAFileIsCheckedAtItsOwnLine) {
    // Sentences at lines 2, 4 and 5, each with its evidence.
    const std::string file = "# laws\nx*y <= x\n\nUpper: x <= x + y\nx + y <= x\n";
    json atLine2 =
        derivationEvidence("x*y <= x", {step(1, "x*y", "x", "meet-lower", json::array())});
    atLine2["line"] = 2;
    json atLine4 =
        derivationEvidence("x <= x + y", {step(1, "x", "x + y", "join-upper", json::array())});
    atLine4["line"] = 4;
    json atLine5 = {
        {"verdict", "does not hold"},
        {"file", "laws.txt"},
        {"line", 5},
        {"sentence", "x + y <= x"},
        {"bounded", false},
        {"countermodel",
         {{"elements", 2}, {"covers", {{0, 1}}}, {"assignment", {{"x", 0}, {"y", 1}}}}}};
    for (const json& evidence : {atLine2, atLine4, atLine5}) {
        const SentenceRun run = verifyAgainst(file, false, evidence);
        EXPECT_EQ(run.status, 0) << evidence["line"] << run.out << run.err;
    }
    // Moved to another sentence's line, each is checked against that one and refused.
    for (const auto& [evidence, line] :
         {std::pair{atLine2, 4}, std::pair{atLine4, 5}, std::pair{atLine5, 2}}) {
        json moved = evidence;
        moved["line"] = line;
        const SentenceRun run = verifyAgainst(file, false, moved);
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_EQ(run.out.rfind("not verified: e.json: sentence: ", 0), 0u) << run.out;
    }
    // A line where no sentence starts, or no line number, is no sentence of a file of three.
    const std::pair<json, std::string> kNoSentence[] = {
        {3, "3"}, {json::parse("2.0"), "2.0"}, {"2", "\"2\""}, {json(), "null"}};
    for (const auto& [line, shown] : kNoSentence) {
        json moved = atLine2;
        moved["line"] = line;
        const SentenceRun run = verifyAgainst(file, false, moved);
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.err,
                  "lattice-horn verify: laws.txt: no sentence starts at line " + shown + "\n");
    }
}

}  // namespace
