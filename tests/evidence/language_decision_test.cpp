/*
 * Sentences typed as text go through decideLanguageText, and the tests compare the verdict, the
 * derivation or countermodel given as JSON evidence, and the error texts with expected ones. Names
 * and constants in the evidence must be those the user typed, even where the translation for the
 * engine adds variables. The last test takes the stages one at a time, parseLanguageSentence,
 * translateSentence and decideForEvidence, and compares the translation's counts with those in the
 * engine's store. Its random sentences come from randomTerm with a fixed seed.
 */
#include "evidence/language_decision.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "evidence/evidence.hpp"

namespace {

struct VerdictCase {
    std::string sentence;
    LanguageVerdict verdict;
};

// Several rows differ only in direction or by one premise, so that a verdict given for the wrong
// reason shows. With x*y = 0 and x+y = 1, x may be 0 and y 1, so x = 1 fails; the added premise y
// = 0 leaves x = x+0 = x+y = 1, and the sentence holds.
const VerdictCase kVerdicts[] = {
    {"x*(y+z) <= x*y + x*z", LanguageVerdict::DoesNotHold},
    {"x*y + x*z <= x*(y+z)", LanguageVerdict::Holds},
    {"Modular law: x <= z => (x+y)*z <= x+(y*z)", LanguageVerdict::DoesNotHold},
    {"x <= z => x+(y*z) <= (x+y)*z", LanguageVerdict::Holds},
    // Precedence: a+b*c is a+(b*c), which is not (a+b)*c.
    {"a+b*c = a+(b*c)", LanguageVerdict::Holds},
    {"a+b*c <= (a+b)*c", LanguageVerdict::DoesNotHold},
    {"a*(a+b) = a", LanguageVerdict::Holds},
    {"a+b = b+a", LanguageVerdict::Holds},
    {"a+b <= a", LanguageVerdict::DoesNotHold},
    // Equations among the premises are both their inequalities.
    {"a = b => a+c = b+c", LanguageVerdict::Holds},
    {"a = b*c => a <= c", LanguageVerdict::Holds},
    {"a <= b*c => a = c", LanguageVerdict::DoesNotHold},
    {"a >= b, b >= c => c <= a", LanguageVerdict::Holds},
    // 0 and 1, over bounded lattices.
    {"x*0 = 0", LanguageVerdict::Holds},
    {"x+0 = x", LanguageVerdict::Holds},
    {"x*1 = x", LanguageVerdict::Holds},
    {"x+1 <= x", LanguageVerdict::DoesNotHold},
    {"0 <= 1", LanguageVerdict::Holds},
    {"1 <= 0", LanguageVerdict::DoesNotHold},
    {"x*y = 0, x+y = 1 => x = 1", LanguageVerdict::DoesNotHold},
    {"x*y = 0, x+y = 1, y = 0 => x = 1", LanguageVerdict::Holds},
    // A name with characters that a data file's name line cannot hold as they are.
    {"A {comment} and a Ctrl-Z \x1a: a <= a", LanguageVerdict::Holds},
};

TEST(LanguageDecision, EachSentenceGetsItsVerdict) {
    for (const VerdictCase& test : kVerdicts) {
        const LanguageDecision decision = decideLanguageText(test.sentence);
        EXPECT_EQ(decision.verdict, test.verdict) << test.sentence << ": " << decision.error;
        // The table has no row with the verdict Error, so evidence is due in each of them: a
        // derivation or a countermodel.
        EXPECT_FALSE(decision.evidence.is_null()) << test.sentence;
    }
}

TEST(LanguageDecision, ZeroTimesXHoldsByADerivationInTheUsersTerms) {
    const LanguageDecision decision = decideLanguageText("x*0 = 0");
    ASSERT_EQ(decision.verdict, LanguageVerdict::Holds) << decision.error;
    EXPECT_TRUE(decision.bounded);
    const nlohmann::json& steps = decision.evidence.at("derivation");
    // Both inequalities are derived, one after the other.
    bool down = false;
    bool up = false;
    // Set by any step that uses the rule "least", whichever direction it serves.
    bool least = false;
    for (const nlohmann::json& step : steps) {
        down = down || (step["lhs"] == "x*0" && step["rhs"] == "0");
        up = up || (step["lhs"] == "0" && step["rhs"] == "x*0");
        least = least || step["rule"] == "least";
        // The user wrote 0, so neither side of a step may show "bot" in its place.
        for (const char* side : {"lhs", "rhs"}) {
            const std::string text = step[side].get<std::string>();
            EXPECT_EQ(text.find("bot"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(down && up && least) << steps.dump();
}

// One element is too few, since 0 and 1 coincide there and x+1 <= x holds. With two, x at 0 gives
// x+1 = 1, and 1 <= 0 fails.
TEST(LanguageDecision, XPlusOneBelowXFailsInTheTwoElementLattice) {
    const LanguageDecision decision = decideLanguageText("x+1 <= x");
    ASSERT_EQ(decision.verdict, LanguageVerdict::DoesNotHold) << decision.error;
    const nlohmann::json& model = decision.evidence.at("countermodel");
    EXPECT_EQ(model["elements"], 2);
    // The whole object is compared, so an extra entry for a variable the user did not write would
    // fail here too.
    EXPECT_EQ(model["assignment"], (nlohmann::json{{"x", 0}, {"0", 0}, {"1", 1}}));
    EXPECT_EQ(model["conclusion"]["lhs"], "x + 1");
    EXPECT_EQ(model["conclusion"]["lhs_element"], 1);
}

TEST(LanguageDecision, ACountermodelOfABoundedSentenceHasZeroLeastAndOneGreatest) {
    // The engine's countermodel need not have the variable of 0 at its bottom: x*0 would then
    // not be the least element. The interval from 0 to 1 is taken.
    const LanguageDecision decision = decideLanguageText("x*y <= 0 => x <= 0");
    ASSERT_EQ(decision.verdict, LanguageVerdict::DoesNotHold) << decision.error;
    const nlohmann::json& model = decision.evidence.at("countermodel");
    const int n = model["elements"].get<int>();
    EXPECT_EQ(model["assignment"]["0"], 0);
    EXPECT_EQ(model["assignment"]["1"], n - 1);
    // The tables must agree with the assignment: row 0 of the meet is all 0, and row n-1 of the
    // join is all n-1. The numbers given to 0 and 1 alone would not show that they are the least
    // and greatest elements.
    for (int e = 0; e < n; ++e) {
        EXPECT_EQ(model["meet"][0][e], 0);
        EXPECT_EQ(model["join"][n - 1][e], n - 1);
    }
}

TEST(LanguageDecision, ASentenceSplitWithDefinitionalVariablesKeepsItsVerdict) {
    std::string join;
    // Eighty variables, x10 to x89, in one join. x47 is one of them, so x47 <= join <= y holds,
    // while x47 at 0 and y at 1 refute the converse.
    for (int k = 10; k < 90; ++k) join += (join.empty() ? "x" : " + x") + std::to_string(k);
    const LanguageDecision holds = decideLanguageText(join + " <= y => x47 <= y");
    EXPECT_EQ(holds.verdict, LanguageVerdict::Holds) << holds.error;
    const LanguageDecision fails = decideLanguageText(join + " <= y => y <= x47");
    EXPECT_EQ(fails.verdict, LanguageVerdict::DoesNotHold) << fails.error;
    const LanguageDecision identity = decideLanguageText(join + " = (" + join + ")*(" + join + ")");
    EXPECT_EQ(identity.verdict, LanguageVerdict::Holds) << identity.error;
    for (const nlohmann::json& step : identity.evidence["derivation"]) {
        // The typed names here begin with x, so "d1" could only come from a variable added by the
        // translation.
        EXPECT_EQ(step["lhs"].get<std::string>().find("d1"), std::string::npos);
    }
}

TEST(LanguageDecision, AParseErrorHasItsColumnAndALimitItsNeed) {
    const LanguageDecision typo = decideLanguageText("a v b <= c");
    EXPECT_EQ(typo.verdict, LanguageVerdict::Error);
    // Columns count from 1: "a" is at 1, the space at 2 and the unexpected "v" at 3.
    EXPECT_EQ(typo.errorColumn, 3);
    EXPECT_FALSE(typo.hint.empty());
    std::string join = "a0";
    for (int k = 1; k < 300; ++k) join += "+a" + std::to_string(k);
    const LanguageDecision large = decideLanguageText(join + " <= b");
    EXPECT_EQ(large.verdict, LanguageVerdict::Error);
    // a0 to a299 and b are the 301 variables of the user; the other 6 are added by the
    // translation.
    EXPECT_EQ(large.error, "the sentence needs 307 variables, 301 of them yours; the limit is 255");
}

// A random term over a few variables, 0 and 1 sometimes, to the given depth.
std::string randomTerm(std::mt19937& random, int depth, bool constants) {
    std::uniform_int_distribution<int> pick(0, 9);
    const int choice = pick(random);
    // Choices 0 to 3 end the term early, 4 to 6 make a join and 7 to 9 a meet. At depth 0 any
    // choice gives a leaf, which ends the recursion. Without constants, choices 0 and 1 fall
    // through to a name.
    if (depth == 0 || choice < 4) {
        if (constants && choice == 0) return "0";
        if (constants && choice == 1) return "1";
        const char* names[] = {"a", "b", "c", "long_name", "d'"};
        return names[pick(random) % 5];
    }
    const int operands = 2 + pick(random) % 2;
    const char* sign = choice < 7 ? " + " : "*";
    std::string term = "(";
    for (int k = 0; k < operands; ++k) {
        if (k > 0) term += sign;
        term += randomTerm(random, depth - 1, constants);
    }
    // The brackets keep a join whole when it becomes an operand of a product.
    return term + ")";
}

// What the translation counts before the run is what the engine makes: the limits are reported
// from it.
TEST(LanguageDecision, TheCountOfTheTranslationIsTheEnginesOwn) {
    // The fixed seed lets a failing round come back on the next run of the same build.
    std::mt19937 random(15);
    for (int round = 0; round < 300; ++round) {
        const bool constants = round % 3 == 0;
        std::string text;
        const int premises = static_cast<int>(random() % 3);
        for (int p = 0; p < premises; ++p) {
            text += (p > 0 ? ", " : "") + randomTerm(random, 3, constants) +
                    (random() % 4 == 0 ? " = " : " <= ") + randomTerm(random, 3, constants);
        }
        if (premises > 0) text += " => ";
        text += randomTerm(random, 3, constants) + " <= " + randomTerm(random, 3, constants);
        const LanguageParse parse = parseLanguageSentence(text);
        ASSERT_TRUE(parse.ok) << text << ": " << parse.error.message;
        const LanguageTranslation translation = translateSentence(parse.sentence);
        // The conclusion is written with <= in each round, and one sentence for the engine is
        // expected even when premises are equations.
        ASSERT_EQ(translation.sentences.size(), 1u);
        const EngineSentence& engine = translation.sentences[0];
        DecidedSentence decided = decideForEvidence(engine.dataFile);
        // The store is read below only once it is known that the engine gave no report.
        ASSERT_FALSE(decided.report) << text << ": " << decided.report->message.view();
        EXPECT_EQ(engine.variables, decided.store->varCount) << text;
        EXPECT_EQ(engine.reducedPremises, decided.store->premiseCount) << text;
    }
}

}  // namespace
