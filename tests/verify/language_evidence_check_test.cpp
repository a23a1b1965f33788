/*
 * Checks evidence for sentences written with <=, >=, = and =>, by parsing the sentence, passing it
 * with its evidence to checkLanguageEvidence and comparing the fault text. The first tests build
 * derivations from single steps and look at transitivity, at bounds of meets and joins, at how a
 * derivation must end, and at how long terms are quoted. The last test takes a countermodel of a
 * sentence that mentions the constant 1 and changes one entry at a time. An empty text means that
 * the evidence was accepted.
 */
#include "verify/language_evidence_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verify/language_evidence.hpp"

using nlohmann::json;

namespace {

// The fault that the checker finds in the evidence of the sentence; "" when there is none.
std::string faultOf(const std::string& sentence, const json& evidence) {
    // EXPECT_TRUE is used because ASSERT_TRUE needs a function that returns void. The check
    // therefore still runs after a failed parse, and the failure names the sentence.
    const LanguageParse parse = parseLanguageSentence(sentence);
    EXPECT_TRUE(parse.ok) << sentence;
    return checkLanguageEvidence(parse.sentence, evidence);
}

// The sentence is both parsed and written into the evidence as its name, so the two agree and a
// fault has to come from the steps.
struct DerivationCase {
    const char* what;
    std::string sentence;
    std::vector<json> steps;
    std::string fault;  // "" when the derivation holds
};

// Transitivity needs the right side of the first used step to equal the left side of the second,
// and the outer two sides to equal the claim. The three cases after the sound chain break one of
// these conditions each, with the premises adjusted so that steps 1 and 2 still hold and step 3 is
// the one at fault. Messages write < where the sentence has <=.
TEST(LanguageEvidenceCheck, TransitivityNeedsOneMiddleTermAndTheClaimsEnds) {
    const std::vector<json> chain = {step(1, "x", "z", "premise", json::array()),
                                     step(2, "z", "y", "premise", json::array()),
                                     step(3, "x", "y", "transitivity", {1, 2})};
    // The order within uses matters, as the last case shows: taken as 2 then 1, the steps read z<y
    // and x<z, and y is not x.
    const DerivationCase cases[] = {
        {"a chain through z", "x <= z, z <= y => x <= y", chain, ""},
        {"two middles",
         "x <= z, w <= y => x <= y",
         {step(1, "x", "z", "premise", json::array()), step(2, "w", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2})},
         "step 3: transitivity from step 1 (x<z) and step 2 (w<y) does not give x<y"},
        {"another left end",
         "w <= z, z <= y => x <= y",
         {step(1, "w", "z", "premise", json::array()), step(2, "z", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2})},
         "step 3: transitivity from step 1 (w<z) and step 2 (z<y) does not give x<y"},
        {"another right end",
         "x <= z, z <= w => x <= y",
         {step(1, "x", "z", "premise", json::array()), step(2, "z", "w", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2})},
         "step 3: transitivity from step 1 (x<z) and step 2 (z<w) does not give x<y"},
        {"the uses swapped",
         "x <= z, z <= y => x <= y",
         {step(1, "x", "z", "premise", json::array()), step(2, "z", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {2, 1})},
         "step 3: transitivity from step 2 (z<y) and step 1 (x<z) does not give x<y"},
    };
    for (const DerivationCase& c : cases) {
        EXPECT_EQ(faultOf(c.sentence, derivationEvidence(c.sentence, c.steps)), c.fault) << c.what;
    }
}

// A term may go below a compound part, not just a single operand: x*y*z lies below x*z because x
// and z are both among its operands, though they do not stand side by side. In x*y <= x*z the x is
// found and z is not, so the message names z. Terms are quoted without their spaces, so "y + z"
// comes back as y+z.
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
         "step 1: meet-lower: z is no operand of x*y"},
        {"a meet below a meet with another operand",
         "x*y <= x*z",
         {step(1, "x*y", "x*z", "meet-lower", json::array())},
         "step 1: meet-lower: z is no operand of x*y"},
        {"a join above another variable",
         "w <= y + z",
         {step(1, "w", "y + z", "join-upper", json::array())},
         "step 1: join-upper: w is no operand of y+z"},
    };
    for (const DerivationCase& c : cases) {
        EXPECT_EQ(faultOf(c.sentence, derivationEvidence(c.sentence, c.steps)), c.fault) << c.what;
    }
}

TEST(LanguageEvidenceCheck, TheDerivationEndsWithTheConclusion) {
    const std::string chain = "x <= z, z <= y => x <= y";
    const std::string equation = "a <= b, b <= a => a = b";
    // Shared by several cases, with the ids fixed at 1 and 2. The case that proves the equation in
    // the other order writes its steps out anew, as ids must follow the order of the list.
    const json aBelowB = step(1, "a", "b", "premise", json::array());
    const json bBelowA = step(2, "b", "a", "premise", json::array());
    // An equation stands for two inequalities, and both must occur as steps, in either order, with
    // one of them last. With a<b alone the missing half b<a is named. The conclusion b >= a is the
    // same claim as a <= b, so a single step proves it.
    const DerivationCase cases[] = {
        {"a step after the conclusion",
         chain,
         {step(1, "x", "z", "premise", json::array()), step(2, "z", "y", "premise", json::array()),
          step(3, "x", "y", "transitivity", {1, 2}),
          step(4, "x", "x", "reflexivity", json::array())},
         "step 4, the last: x<x is not the conclusion x<y"},
        {"an equation in either order", equation, {aBelowB, bBelowA}, ""},
        {"an equation, the other order",
         equation,
         {step(1, "b", "a", "premise", json::array()), step(2, "a", "b", "premise", json::array())},
         ""},
        {"a step after an equation",
         equation,
         {aBelowB, bBelowA, step(3, "a", "a", "reflexivity", json::array())},
         "step 3, the last: a<a is no inequality of the conclusion a=b"},
        {"half an equation",
         equation,
         {aBelowB},
         "the conclusion's b<a is no step of the derivation"},
        {"a conclusion written with >=", "a <= b => b >= a", {aBelowB}, ""},
    };
    for (const DerivationCase& c : cases) {
        EXPECT_EQ(faultOf(c.sentence, derivationEvidence(c.sentence, c.steps)), c.fault) << c.what;
    }
}

TEST(LanguageEvidenceCheck, AFailingStepQuotesLongTermsCut) {
    // Builds the meet of the 2000 variables x0 to x1999, far longer than a readable message.
    std::string meet = "x0";
    for (int k = 1; k < 2000; ++k) meet += "*x" + std::to_string(k);
    const std::string sentence = meet + " <= y";
    // Step 1 is sound, as both its sides are the same term, so the fault has to come from step 2,
    // where the long term meets y.
    json evidence = derivationEvidence(
        sentence, {step(1, meet.c_str(), meet.c_str(), "reflexivity", json::array()),
                   step(2, meet.c_str(), "y", "reflexivity", json::array())});
    const std::string fault = faultOf(sentence, evidence);
    // The cut is made after 60 characters, not at an operand: x0 to x16 with their signs take 57,
    // so the quoted text ends in "*x1", the beginning of x17. The short side y is quoted whole.
    EXPECT_EQ(fault, "step 2: reflexivity needs one term on both sides, not " + meet.substr(0, 60) +
                         "...<y");
}

// x <= y*1 fails in the two-element chain with x on top and y at the bottom.
json boundedCountermodel() {
    // With y = 0 the right side y*1 is the meet of 0 and 1, which is 0, and x = 1 is not below it.
    // The assignment holds the constants 0 and 1 as keys beside the variables.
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

// A plain function pointer is enough because the lambdas capture nothing. It receives the
// countermodel, not the whole evidence.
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
        // A new copy for each case, as change edits it in place and one case even replaces the
        // countermodel with null.
        json evidence = boundedCountermodel();
        c.change(evidence["countermodel"]);
        EXPECT_EQ(faultOf("x <= y*1", evidence), c.fault) << c.what;
    }
}

}  // namespace
