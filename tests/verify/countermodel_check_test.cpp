/*
 * Hands checkEvidence a sentence together with a finite lattice meant to refute it, and compares
 * the text that comes back: empty when the countermodel stands, otherwise one exact fault message.
 * The lattice is given by its covers, the pairs of direct neighbours in the order. Joins and meets
 * follow from these, so tables and sides recorded in the evidence are compared with the computed
 * ones. The table of broken cases starts from a five-element model built anew for each case. Since
 * whole messages are compared, both their wording and the order in which faults are looked for are
 * fixed here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "verify/verify.hpp"

using nlohmann::json;

namespace {

// The modular law fails in the five-element lattice with a < c and b beside both:
// 0 the least, 1 = a, 2 = b, 3 = c, 4 the greatest.
SentenceLines modularLaw() {
    SentenceLines lines;
    lines.name = "Modular law";
    lines.variables = {"a", "b", "c", "d"};
    lines.premises = {"a<c"};
    lines.premiseLineNumbers = {7};
    lines.conclusion = "(a+b)*c<a+(b*c)";
    lines.conclusionLineNumber = 9;
    return lines;
}

// The covers give the chain 0 < 1 < 3 < 4 with 2 beside it, between 0 and 4. With a = 1, b = 2, c
// = 3 the premise holds, as 1 lies below 3. On the left a+b is 4 and 4*c is 3; on the right b*c is
// 0 and a+0 is 1. Element 3 is not below 1, so the conclusion fails. Row i, column j of a table
// holds the join or meet of i and j.
json pentagonEvidence() {
    return json::parse(R"json({
      "verdict": "does not hold", "file": "modular.txt", "line": 2, "name": "Modular law",
      "countermodel": {
        "elements": 5,
        "covers": [[0, 1], [0, 2], [1, 3], [2, 4], [3, 4]],
        "assignment": {"a": 1, "b": 2, "c": 3, "d": 0},
        "join": [[0, 1, 2, 3, 4], [1, 1, 4, 3, 4], [2, 4, 2, 4, 4], [3, 3, 4, 3, 4],
                 [4, 4, 4, 4, 4]],
        "meet": [[0, 0, 0, 0, 0], [0, 1, 0, 1, 1], [0, 0, 2, 0, 2], [0, 1, 0, 3, 3],
                 [0, 1, 2, 3, 4]],
        "premises": [{"lhs": "a", "rhs": "c", "lhs_element": 1, "rhs_element": 3}],
        "conclusion": {"lhs": "(a+b)*c", "rhs": "a+(b*c)", "lhs_element": 3, "rhs_element": 1}
      }
    })json");
}

TEST(CountermodelCheck, ThePentagonRefutesTheModularLaw) {
    EXPECT_EQ(checkEvidence(modularLaw(), pentagonEvidence()), "");
    // The claim that no smaller lattice is a countermodel is taken up to one size below its own.
    json evidence = pentagonEvidence();
    // 0 and 4 are the two ends of the accepted range for a model of 5 elements. The values just
    // outside it, -1 and 5, are among the broken cases below.
    for (int refuted : {0, 4}) {
        evidence["countermodel"]["smaller_sizes_refuted"] = refuted;
        EXPECT_EQ(checkEvidence(modularLaw(), evidence), "") << refuted;
    }
}

TEST(CountermodelCheck, RecordedTablesAndSidesMayBeLeftOut) {
    json evidence = pentagonEvidence();
    // A reference into evidence, so the erasures below change the object that is checked. What
    // remains is elements, covers and assignment, enough to compute both tables and the value of
    // each side.
    json& model = evidence["countermodel"];
    for (const char* optional : {"join", "meet", "premises", "conclusion"}) model.erase(optional);
    EXPECT_EQ(checkEvidence(modularLaw(), evidence), "");
}

// The sign < in a sentence means "below or equal". With a = 1 and b = 0 in the two-element chain,
// a<b fails and the evidence is accepted. In the one-element lattice both sides are element 0, so
// a<b holds there and the model refutes nothing.
TEST(CountermodelCheck, TheOneElementLatticeRefutesAStrictConclusion) {
    SentenceLines lines;
    lines.name = "none";
    lines.variables = {"a", "b"};
    lines.conclusion = "a<b";
    json evidence = {
        {"verdict", "does not hold"},
        {"file", "f"},
        {"line", 1},
        {"name", "none"},
        {"countermodel",
         {{"elements", 2}, {"covers", {{0, 1}}}, {"assignment", {{"a", 1}, {"b", 0}}}}}};
    EXPECT_EQ(checkEvidence(lines, evidence), "");
    // With one element there is no pair to list, so covers is an empty array. It has to be present
    // all the same, since missing covers are a fault of their own. The messages name no line here
    // because the sentence sets no line numbers.
    evidence["countermodel"] = {
        {"elements", 1}, {"covers", json::array()}, {"assignment", {{"a", 0}, {"b", 0}}}};
    EXPECT_EQ(checkEvidence(lines, evidence),
              "the conclusion a<b holds: its left side is element 0, its right side element 0, "
              "above it");
}

// breakIt edits the countermodel in place, and failure is the full text expected afterwards, not a
// part of it. The text in what is printed when a comparison fails, to tell the cases apart.
struct BrokenCase {
    const char* what;
    std::function<void(json& model)> breakIt;
    std::string failure;
};

TEST(CountermodelCheck, EachBrokenCountermodelFailsWithItsOwnMessage) {
    // Several cases pick values that a careless conversion would turn back into the right answer:
    // a is element 1, and both 1.5 and 4294967297 (2^32 + 1) become 1 when cut to a 32-bit
    // integer. Moving a variable can break either half of the claim. With a = 2 the premise asks
    // for 2 below 3, which is false; with c = 4 both sides of the conclusion come to 4, so it
    // holds.
    const BrokenCase cases[] = {
        {"no countermodel", [](json& m) { m = nullptr; },
         "countermodel: none is given (the sentence's lattice was too large to build), so the "
         "verdict cannot be checked"},
        {"a cover removed", [](json& m) { m["covers"].erase(4); },
         "elements 1 and 2 have no upper bound"},
        {"a cover added that is not a cover",
         [](json& m) {
             // 0 is below 3 already, through 1, so the pair is true of the order but is not a
             // direct neighbourhood.
             m["covers"].push_back({0, 3});
         },
         "cover [0, 3] is no cover: 1 lies between 0 and 3"},
        {"a cover listed twice",
         [](json& m) {
             m["covers"].push_back({2, 4});
         },
         "cover [2, 4] is listed twice"},
        {"a cycle",
         [](json& m) {
             // Closes the loop 0, 2, 4, 0. The pair also runs against the numbering, but the cycle
             // is the fault expected, so cycles have to be looked for before the numbering.
             m["covers"].push_back({4, 0});
         },
         "covers: a cycle through element 2, so they make no partial order"},
        {"a pair of an element with itself",
         [](json& m) {
             // A pair of an element with itself counts as a cycle of length one and gets the same
             // message as a longer one.
             m["covers"].push_back({2, 2});
         },
         "covers: a cycle through element 2, so they make no partial order"},
        {"numbered against the order",
         [](json& m) {
             // The chain 0 < 2 < 1 is a proper lattice; just its numbering is wrong. The tables
             // for five elements stay in place, so this fault must be found before their shape is
             // looked at.
             m["elements"] = 3;
             m["covers"] = {{0, 2}, {2, 1}};
         },
         "cover [2, 1]: the numbering must rise along the order, and 2 is below 1"},
        {"two maximal elements",
         [](json& m) {
             // The recorded tables are for five elements and would not fit the four set below, so
             // they go. Here 1 has the upper bounds 1 and 3, while 2 has itself alone, and the two
             // share none.
             m.erase("join");
             m.erase("meet");
             m["elements"] = 4;
             m["covers"] = {{0, 1}, {0, 2}, {1, 3}};
         },
         "elements 1 and 2 have no upper bound"},
        {"two minimal upper bounds",
         [](json& m) {
             // Both 3 and 4 lie above 1 and 2, and no cover joins 3 with 4, so neither can be the
             // join.
             m["covers"] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}};
         },
         "elements 1 and 2 have no least upper bound: 3 and 4 are upper bounds, neither below "
         "the other"},
        {"two minimal elements",
         [](json& m) {
             m.erase("join");
             m.erase("meet");
             m["elements"] = 4;
             // 0 and 1 have the join 2, so the upper bounds are in order and the missing meet is
             // what remains to be found.
             m["covers"] = {{0, 2}, {1, 2}, {2, 3}};
         },
         "elements 0 and 1 have no lower bound"},
        {"a wrong join entry", [](json& m) { m["join"][2][3] = 3; },
         "join table: row 2, column 3 holds 3, the join of 2 and 3 is 4"},
        {"a wrong meet entry", [](json& m) { m["meet"][3][1] = 0; },
         "meet table: row 3, column 1 holds 0, the meet of 3 and 1 is 1"},
        {"a table of the wrong shape", [](json& m) { m["meet"].erase(4); },
         "meet table: not 5 rows of 5 elements"},
        {"a variable moved: the premise fails", [](json& m) { m["assignment"]["a"] = 2; },
         "premise 1 (line 7) a<c fails: its left side is element 2, its right side element 3, "
         "not above it"},
        {"a variable moved: the conclusion holds", [](json& m) { m["assignment"]["c"] = 4; },
         "the conclusion (line 9) (a+b)*c<a+(b*c) holds: its left side is element 4, its right "
         "side element 4, above it"},
        {"a variable without an element", [](json& m) { m["assignment"].erase("b"); },
         "assignment: variable b has no element"},
        {"a variable outside the lattice", [](json& m) { m["assignment"]["b"] = 5; },
         "assignment: variable b is given 5, not an element 0..4"},
        // d occurs in no term, and its element is checked all the same.
        {"a variable of no term without an element", [](json& m) { m["assignment"].erase("d"); },
         "assignment: variable d has no element"},
        {"a variable of no term below the lattice", [](json& m) { m["assignment"]["d"] = -1; },
         "assignment: variable d is given -1, not an element 0..4"},
        {"a variable of no term given a text", [](json& m) { m["assignment"]["d"] = "foo"; },
         "assignment: variable d is given \"foo\", not an element 0..4"},
        // Numbers that a cast would take for an element.
        {"an element that is a fraction", [](json& m) { m["assignment"]["a"] = 1.5; },
         "assignment: variable a is given 1.5, not an element 0..4"},
        {"an element past 32 bits", [](json& m) { m["assignment"]["a"] = 4294967297; },
         "assignment: variable a is given 4294967297, not an element 0..4"},
        {"an element as a tiny float", [](json& m) { m["assignment"]["a"] = 1e-300; },
         "assignment: variable a is given 1e-300, not an element 0..4"},
        {"a name that is no variable", [](json& m) { m["assignment"]["e"] = 0; },
         "assignment: \"e\" is no variable of the sentence"},
        {"a changed diagonal of the join table", [](json& m) { m["join"][2][2] = 4; },
         "join table: row 2, column 2 holds 4, the join of 2 and 2 is 2"},
        {"a changed diagonal of the meet table", [](json& m) { m["meet"][4][4] = 3; },
         "meet table: row 4, column 4 holds 3, the meet of 4 and 4 is 4"},
        // No lattice of at most 5 elements would be a countermodel, and this one has 5.
        {"smaller sizes refuted that the countermodel refutes",
         [](json& m) { m["smaller_sizes_refuted"] = 5; },
         "smaller_sizes_refuted: 5, and the countermodel has 5 elements: it must be a count from 0 "
         "to 4"},
        {"smaller sizes refuted by the hundred", [](json& m) { m["smaller_sizes_refuted"] = 100; },
         "smaller_sizes_refuted: 100, and the countermodel has 5 elements: it must be a count "
         "from 0 to 4"},
        {"smaller sizes refuted below none", [](json& m) { m["smaller_sizes_refuted"] = -1; },
         "smaller_sizes_refuted: -1, and the countermodel has 5 elements: it must be a count "
         "from 0 to 4"},
        {"smaller sizes refuted as a fraction", [](json& m) { m["smaller_sizes_refuted"] = 2.5; },
         "smaller_sizes_refuted: 2.5, and the countermodel has 5 elements: it must be a count "
         "from 0 to 4"},
        {"a recorded side element", [](json& m) { m["conclusion"]["lhs_element"] = 4; },
         "the conclusion (line 9): lhs_element is 4, but (a+b)*c is element 3"},
        {"a recorded side term", [](json& m) { m["premises"][0]["rhs"] = "a"; },
         "premise 1 (line 7): rhs \"a\" is not c"},
        {"recorded premises short of one", [](json& m) { m["premises"] = json::array(); },
         "premises: not a list of 1 recorded premises"},
        {"no elements", [](json& m) { m["elements"] = 0; },
         "elements: 0 is not a number from 1 to 1024"},
        {"one element more than check writes", [](json& m) { m["elements"] = 1025; },
         "elements: 1025 is not a number from 1 to 1024"},
        {"elements in the millions", [](json& m) { m["elements"] = 5000000; },
         "elements: 5000000 is not a number from 1 to 1024"},
        {"elements beyond every integer", [](json& m) { m["elements"] = json::parse("1e300"); },
         "elements: 1e+300 is not a number from 1 to 1024"},
        {"elements as a text", [](json& m) { m["elements"] = "5"; },
         "elements: \"5\" is not a number from 1 to 1024"},
        {"elements missing", [](json& m) { m.erase("elements"); }, "elements: missing"},
        {"a cover out of range",
         [](json& m) {
             // Index 2 is reported as entry 3, since messages count entries from 1. Element 5 is
             // the first number past a lattice of 5.
             m["covers"][2] = {1, 5};
         },
         "covers: entry 3 [1,5] is not a pair of elements 0..4"},
        {"a cover of three",
         [](json& m) {
             m["covers"][0] = {0, 1, 2};
         },
         "covers: entry 1 [0,1,2] is not a pair of elements 0..4"},
        {"a negative cover",
         [](json& m) {
             m["covers"][0] = {-1, 1};
         },
         "covers: entry 1 [-1,1] is not a pair of elements 0..4"},
        {"a cover nested deeper than a call stack reaches",
         [](json& m) {
             // Writing a value as text recurses once per level in the JSON library, so quoting
             // this entry whole could exhaust the stack. The expected message therefore stops at
             // [[...]].
             m["covers"][0] = json::parse(std::string(300000, '[') + std::string(300000, ']'));
         },
         "covers: entry 1 [[...]] is not a pair of elements 0..4"},
        {"covers not a list",
         [](json& m) {
             // The library reads a braced list of pairs that start with a text as an object, so
             // this gives an object with the key "0", not a list of covers.
             m["covers"] = {{"0", 1}};
         },
         "covers: missing or not a list"},
        {"assignment a list",
         [](json& m) {
             m["assignment"] = {1, 2, 3};
         },
         "assignment: missing or not an object"},
    };
    for (const BrokenCase& c : cases) {
        // Built anew inside the loop, so that a change made by one case cannot reach the next.
        json evidence = pentagonEvidence();
        c.breakIt(evidence["countermodel"]);
        EXPECT_EQ(checkEvidence(modularLaw(), evidence), c.failure) << c.what;
    }
}

}  // namespace
