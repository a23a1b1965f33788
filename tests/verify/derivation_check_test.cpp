/*
 * Gives checkEvidence a sentence with a numbered derivation and compares the result with the empty
 * string or with one exact message. A derivation is a list of steps, in which a step claims that
 * one term lies below another, names a rule and lists the earlier steps it uses; the last step
 * must be the conclusion. The tests start from a derivation that is accepted and change a step, or
 * the fields around the derivation, before checking it. Since the messages are compared whole, a
 * new wording or a new order of checks in the checker has to be matched here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "verify/verify.hpp"

using nlohmann::json;

namespace {

// Neither 0 nor 1 occurs in this sentence, and the case that names the rule least depends on that.
// No line numbers are set, so the messages speak of the sentence without a line.
SentenceLines monotoneMeet() {
    SentenceLines lines;
    lines.name = "Meet is monotone";
    lines.variables = {"a", "b", "c"};
    lines.premises = {"a<b"};
    lines.conclusion = "a*c<(b*c)+a";
    return lines;
}

// An empty uses must be passed as json::array(): plain {} would make a null, which is not a list.
// A braced list of numbers such as {1, 2} becomes an array.
json step(int id, const char* lhs, const char* rhs, const char* rule, json uses) {
    return {{"id", id}, {"lhs", lhs}, {"rhs", rhs}, {"rule", rule}, {"uses", std::move(uses)}};
}

json monotoneMeetEvidence() {
    // Steps 1 and 2 chain a*c < a < b into step 3. Step 4 adds a*c < c, so step 5 may put a*c
    // below the meet b*c, and step 7 chains that with step 6 to reach the conclusion. The cases
    // below address steps by index, where d[2] is step 3, so inserting a step here shifts them
    // all.
    json derivation = {
        step(1, "a*c", "a", "meet-lower", json::array()),
        step(2, "a", "b", "premise", json::array()),
        step(3, "a*c", "b", "transitivity", {1, 2}),
        step(4, "a*c", "c", "meet-lower", json::array()),
        step(5, "a*c", "b*c", "meet-greatest", {3, 4}),
        step(6, "b*c", "(b*c)+a", "join-upper", json::array()),
        step(7, "a*c", "(b*c)+a", "transitivity", {5, 6}),
    };
    return {{"verdict", "holds"},
            {"file", "monotone.txt"},
            {"line", 1},
            {"name", "Meet is monotone"},
            {"derivation", derivation}};
}

TEST(DerivationCheck, EveryRuleInOneDerivation) {
    EXPECT_EQ(checkEvidence(monotoneMeet(), monotoneMeetEvidence()), "");

    // The derivation above has no use of reflexivity or join-least, so this one adds them: a lies
    // below a, a*b lies below a, and therefore the join of the two operands does too. The rules
    // least and greatest appear in neither, as these sentences have no bounds.
    SentenceLines lines;
    lines.name = "Absorption";
    lines.variables = {"a", "b"};
    lines.conclusion = "a+(a*b)<a";
    json evidence = {{"verdict", "holds"},
                     {"file", "f"},
                     {"line", 3},
                     {"name", "Absorption"},
                     {"derivation",
                      {step(1, "a", "a", "reflexivity", json::array()),
                       step(2, "a*b", "a", "meet-lower", json::array()),
                       step(3, "a+(a*b)", "a", "join-least", {1, 2})}}};
    EXPECT_EQ(checkEvidence(lines, evidence), "");
}

// Used by two tables that pass different things to breakIt: the first passes the array of steps,
// the second the whole evidence object, whatever the parameter is called.
struct BrokenCase {
    const char* what;
    std::function<void(json& derivation)> breakIt;
    std::string failure;
};

TEST(DerivationCheck, EachBrokenDerivationFailsWithItsOwnMessage) {
    const BrokenCase cases[] = {
        {"a wrong rule", [](json& d) { d[2]["rule"] = "meet-greatest"; },
         "step 3: meet-greatest needs a meet on its right side, not b"},
        {"a wrong rule for a premise", [](json& d) { d[1]["rule"] = "reflexivity"; },
         "step 2: reflexivity needs one term on both sides, not a<b"},
        {"a rule of none", [](json& d) { d[0]["rule"] = "modus ponens"; },
         "step 1: rule \"modus ponens\" is none of premise, reflexivity, transitivity, "
         "meet-lower, meet-greatest, join-upper, join-least, least, greatest"},
        {"a wrong term", [](json& d) { d[1]["rhs"] = "c"; },
         "step 2: a<c is no premise of the sentence"},
        {"a meet-lower onto no operand", [](json& d) { d[0]["rhs"] = "b"; },
         "step 1: meet-lower: b is no operand of a*c"},
        {"a join-upper below no join", [](json& d) { d[5]["rhs"] = "b*c"; },
         "step 6: join-upper needs a join on its right side, not b*c"},
        {"a use of a later step",
         [](json& d) {
             // Step 4 exists, but it comes after step 3. Requiring uses to point backwards is what
             // keeps a derivation from resting on itself.
             d[2]["uses"] = {1, 4};
         },
         "step 3: uses 4, which is no earlier step"},
        {"a use of the step itself",
         [](json& d) {
             d[2]["uses"] = {1, 3};
         },
         "step 3: uses 3, which is no earlier step"},
        {"a use of step 0",
         [](json& d) {
             // Steps are numbered from 1, so 0 names none. Taken as an index after subtracting
             // one, it would fall before the start of the list.
             d[2]["uses"] = {0, 2};
         },
         "step 3: uses 0, which is no earlier step"},
        {"transitivity through different middles",
         [](json& d) {
             // Step 3 ends in b and step 6 starts from b*c, so there is no common middle term,
             // although the outer ends a*c and (b*c)+a are the ones claimed.
             d[6]["uses"] = {3, 6};
         },
         "step 7: transitivity from step 3 (a*c<b) and step 6 (b*c<(b*c)+a) does not give "
         "a*c<(b*c)+a"},
        {"transitivity of one step", [](json& d) { d[2]["uses"] = {1}; },
         "step 3: transitivity uses 2 steps, not 1"},
        {"meet-greatest from a step of another left side",
         [](json& d) {
             // Step 2 bounds b from below by a, not by a*c. A bound counts for meet-greatest when
             // its left side is the term being placed below the meet.
             d[4]["uses"] = {2, 4};
         },
         "step 5: meet-greatest: step 2 (a<b) does not have a*c on its left side"},
        {"meet-greatest short of an operand", [](json& d) { d[4]["uses"] = {3}; },
         "step 5: meet-greatest: no used step bounds the operand c of b*c"},
        {"meet-greatest from no step", [](json& d) { d[4]["uses"] = json::array(); },
         "step 5: meet-greatest uses no step"},
        {"a bound in a sentence without 0 and 1", [](json& d) { d[0]["rule"] = "least"; },
         "step 1: least is a rule of bounded lattices, and the sentence has neither 0 nor 1"},
        {"a premise that uses a step", [](json& d) { d[1]["uses"] = {1}; },
         "step 2: premise uses 0 steps, not 1"},
        {"a term not of the sentence", [](json& d) { d[5]["rhs"] = "a+(b*c)"; },
         "step 6: rhs \"a+(b*c)\" is not a term of the sentence"},
        {"an undeclared variable", [](json& d) { d[0]["lhs"] = "a*x"; },
         "step 1: lhs \"a*x\" names x, which is no declared variable"},
        {"a term that mixes operators", [](json& d) { d[0]["lhs"] = "a*c+b"; },
         "step 1: lhs \"a*c+b\" mixes * and + without parentheses"},
        {"a last step that is not the conclusion", [](json& d) { d.erase(6); },
         "step 6, the last: b*c<(b*c)+a is not the conclusion a*c<(b*c)+a"},
        {"a last step with the conclusion's left side only",
         [](json& d) {
             // Removed from the end backwards: after erase(5) the list would have no index 6 left,
             // and erase(6) would throw. Step 5 then comes last, and it shares the left side a*c
             // with the conclusion but not the right side.
             d.erase(6);
             d.erase(5);
         },
         "step 5, the last: a*c<b*c is not the conclusion a*c<(b*c)+a"},
        {"ids out of order", [](json& d) { d[1]["id"] = 3; },
         "step 2: id 3, the steps must be numbered 1, 2, 3, ... in order"},
        {"an id as a text", [](json& d) { d[0]["id"] = "1"; },
         "step 1: id \"1\", the steps must be numbered 1, 2, 3, ... in order"},
        {"uses missing", [](json& d) { d[0].erase("uses"); }, "step 1: uses missing or not a list"},
        {"a side as a number", [](json& d) { d[0]["lhs"] = 7; },
         "step 1: lhs missing or not a text"},
        {"a step that is no object", [](json& d) { d[3] = json::array(); },
         "step 4: not an object"},
        {"no steps", [](json& d) { d = json::array(); }, "derivation: not a list of steps"},
    };
    for (const BrokenCase& c : cases) {
        // Fresh evidence for each case, since breakIt changes it in place.
        json evidence = monotoneMeetEvidence();
        c.breakIt(evidence["derivation"]);
        EXPECT_EQ(checkEvidence(monotoneMeet(), evidence), c.failure) << c.what;
    }
}

// These cases leave the steps alone and break what surrounds them: the verdict, the name, the
// file, the line, or the object as a whole. The name must match to the last character, so one
// trailing space is already a fault.
TEST(DerivationCheck, TheEvidenceMustMatchItsVerdictAndItsSentence) {
    const BrokenCase cases[] = {
        {"wrong verdict", [](json& e) { e["verdict"] = "does not hold"; },
         "verdict: does not hold comes with a countermodel, and there is none"},
        {"both kinds of evidence", [](json& e) { e["countermodel"] = json::object(); },
         "verdict: holds comes with no countermodel"},
        {"an unknown verdict", [](json& e) { e["verdict"] = "maybe"; },
         "verdict: \"maybe\", not \"holds\" or \"does not hold\""},
        {"another sentence's name", [](json& e) { e["name"] = "Meet is monotone "; },
         "name: \"Meet is monotone \" is not the sentence's name \"Meet is monotone\""},
        {"no file", [](json& e) { e.erase("file"); }, "file: missing or not a text"},
        {"line 0", [](json& e) { e["line"] = 0; }, "line: missing or not a line number from 1"},
        {"an array",
         [](json& e) {
             e = json::array({1, 2});
         },
         "evidence: not a JSON object"},
    };
    for (const BrokenCase& c : cases) {
        json evidence = monotoneMeetEvidence();
        c.breakIt(evidence);
        EXPECT_EQ(checkEvidence(monotoneMeet(), evidence), c.failure) << c.what;
    }
    // A name that is no UTF-8 reaches the JSON with U+FFFD for every byte that starts no UTF-8
    // sequence, and is still the sentence's name there.
    const std::pair<const char*, const char*> kNames[] = {
        {"Meet \xe9 monotone", "Meet \xef\xbf\xbd monotone"},
        {"\xe9\xe9\xe9", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xe2\x89", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xe2\x89\xa4 \xc0\xaf", "\xe2\x89\xa4 \xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    // The cut-off pair \xe2\x89 must give two marks, one for each byte, while the complete
    // \xe2\x89\xa4 is kept as it is.
    for (auto [raw, inJson] : kNames) {
        SentenceLines named = monotoneMeet();
        named.name = raw;
        json evidence = monotoneMeetEvidence();
        evidence["name"] = inJson;
        EXPECT_EQ(checkEvidence(named, evidence), "") << inJson;
        // Here the odd bytes are dropped instead of replaced, which must not pass as the same
        // name. Just the presence of a fault is tested, as its text would differ with each name.
        evidence["name"] = "Meet  monotone";
        EXPECT_NE(checkEvidence(named, evidence), "") << inJson;
    }

    // A premise that cannot be read is reported as a fault of the sentence. Step 2 rests on that
    // premise, so the sentence has to be read before the steps, or the blame would fall on step 2.
    SentenceLines unreadable = monotoneMeet();
    unreadable.premises = {"a<b+"};
    EXPECT_EQ(checkEvidence(unreadable, monotoneMeetEvidence()),
              "the sentence: premise 1 right side ends with an operator");
}

}  // namespace
