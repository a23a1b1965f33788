/*
 * Draws random lattice sentences from a seeded generator, writes each one out as a data file and
 * runs the program on it. The verdict is compared with a second decision by holdsBySubtermOrder,
 * or with the verdict on a changed sentence whose answer is known to follow from the first.
 * Sentences flow from SentenceGenerator through dataFileOf into decideByProgram, mostly by way of
 * programVerdict, which turns an unexpected report into a test failure. A last test uses textbook
 * facts with known answers, so that both deciders are also held to something outside themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "properties/lattice_sentences.hpp"

namespace {

// Random well-formed sentences over 2 to 5 variables with single-letter names, 0 to 4 premises and
// small sides. Every draw comes from one fixed-seed engine, so a failing case comes back each run.
class SentenceGenerator {
  public:
    // The engine's number sequence is fixed by the standard, but the distributions and
    // std::shuffle are not: one seed may give other sentences under another standard library.
    explicit SentenceGenerator(unsigned seed) : rng_(seed) {}

    // Handed out by reference, so that a shuffle in a test advances this same engine; a copy would
    // repeat draws that the generator makes later.
    std::mt19937& rng() { return rng_; }
    // Uniform over 0 to bound - 1. The bound must be at least 1, because the distribution needs a
    // range that is not empty.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng_); }
    bool chance(double probability) { return std::bernoulli_distribution(probability)(rng_); }

    // At most 4 may be asked for, or the bound passed to below() drops to 0. Adding, removing or
    // reordering a draw in here changes every later sentence of the same seed.
    Sentence sentence(int fewestPremises = 0) {
        Sentence sentence;
        std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Taking the first letters of a shuffled alphabet gives distinct names without any retry,
        // and in no particular order.
        std::shuffle(letters.begin(), letters.end(), rng_);
        const int variableCount = 2 + below(4);
        for (int v = 0; v < variableCount; ++v) sentence.names.emplace_back(1, letters[v]);
        // With fewestPremises = 2 this is 2 + below(3), so 2 to 4 premises; with 0 it is 0 to 4.
        const int premiseCount = fewestPremises + below(5 - fewestPremises);
        for (int i = 0; i < premiseCount; ++i)
            sentence.premises.push_back(inequality(variableCount));
        sentence.conclusion = inequality(variableCount);
        return sentence;
    }

    Inequality inequality(int variableCount) {
        // Braces fix the order of evaluation, left side first; as arguments of an ordinary call
        // the two draws could come in either order and the seed would not pin the sentence.
        return {term(variableCount, kMaxDepth), term(variableCount, kMaxDepth)};
    }

    // Recursion ends at depth 0, where a variable is forced without drawing a chance. From depth 2
    // with at most three operands a level, a term holds at most 3 * 3 = 9 variable occurrences.
    // Operands are drawn separately, so repeats such as a*a do occur.
    Term term(int variableCount, int depth) {
        if (depth == 0 || chance(0.4)) return var(below(variableCount));
        std::vector<Term> operands;
        const int arity = 2 + below(2);
        for (int i = 0; i < arity; ++i) operands.push_back(term(variableCount, depth - 1));
        return chance(0.5) ? meet(std::move(operands)) : join(std::move(operands));
    }

    // Names of one to three letters and digits, all distinct. Four are left out: a compound operand
    // whose first four characters spell a four-character name is a case of its own.
    std::vector<std::string> otherNames(std::size_t count) {
        const std::string characters =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::vector<std::string> names;
        // Draws again on a duplicate. The loop ends quickly because 62 + 62^2 + 62^3 = 242234
        // names exist and a sentence needs at most five.
        while (names.size() < count) {
            std::string name;
            const int length = 1 + below(3);
            for (int i = 0; i < length; ++i) {
                name += characters[static_cast<std::size_t>(below(int(characters.size())))];
            }
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        return names;
    }

    // A permutation of 0 to count - 1: each index occurs exactly once, so no variable is lost or
    // declared twice.
    std::vector<int> shuffledOrder(std::size_t count) {
        std::vector<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng_);
        return order;
    }

  private:
    static constexpr int kMaxDepth = 2;
    std::mt19937 rng_;
};

// Each random test adds its own offset, 0 to 6, so the tests do not all work through the same
// sentences.
constexpr unsigned kSeed = 1357911;
constexpr int kSentenceCount = 3000;

// The parenthesis test compares this whole text, prefix included, so a change of wording here must
// be made there too.
std::string reportText(const FatalReport& report) {
    return std::string(report.kind == FatalKind::DesignError ? "design error " : "data error ") +
           std::string(report.message.view());
}

// The program's verdict on the sentence laid out as given. Every sentence here is well formed, so
// a run that ends with a report is a failure of the program; it then has no verdict.
std::optional<bool> programVerdict(const Sentence& sentence, const Layout& layout = {}) {
    const std::string file = dataFileOf(sentence, layout);
    // getline removes only the line feed. Where a carriage return stands before it, that is
    // counted too, so a line of 255 characters measures 256.
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 256u) << "the generator made a line too long for the reader\n"
                                     << file;
    }
    const ProgramDecision decision = decideByProgram(file);
    if (decision.report) {
        ADD_FAILURE() << "the run ended with " << reportText(*decision.report) << "\n" << file;
        // Two empty verdicts compare equal in the tests below, so it is the failure recorded
        // above, not the comparison, that exposes the run.
        return std::nullopt;
    }
    return decision.holds;
}

TEST(DecisionProperties, AgreesWithTheLeastOrderOnSubterms) {
    SentenceGenerator generator(kSeed);
    int holding = 0, failing = 0, withoutReducedPremise = 0;
    // The loop stops after the first sentence that fails, which keeps the output to one case
    // instead of thousands.
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        const Sentence sentence = generator.sentence();
        const std::optional<bool> verdict = programVerdict(sentence);
        if (!verdict) continue;
        const bool expected = holdsBySubtermOrder(sentence);
        EXPECT_EQ(*verdict, expected) << dataFileOf(sentence);
        // Counted by the expected verdict, so the totals describe the generated sentences and not
        // the program's answers.
        ++(expected ? holding : failing);
        if (hasNoReducedPremise(sentence)) ++withoutReducedPremise;
    }
    // Both verdicts must be common, or the agreement says little; sentences that the closure
    // passes get without any reduced premise are among them.
    EXPECT_GT(holding, kSentenceCount / 10);
    EXPECT_GT(failing, kSentenceCount / 10);
    EXPECT_GT(withoutReducedPremise, 0);
}

TEST(DecisionProperties, ReorderedPremisesKeepTheVerdict) {
    SentenceGenerator generator(kSeed + 1);
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        // At least two premises, since with fewer there is nothing to reorder. The shuffle may
        // still return the original order.
        const Sentence sentence = generator.sentence(2);
        Sentence reordered = sentence;
        std::shuffle(reordered.premises.begin(), reordered.premises.end(), generator.rng());
        EXPECT_EQ(programVerdict(sentence), programVerdict(reordered))
            << dataFileOf(sentence) << "reordered:\n"
            << dataFileOf(reordered);
    }
}

TEST(DecisionProperties, RenamedAndRedeclaredVariablesKeepTheVerdict) {
    SentenceGenerator generator(kSeed + 2);
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        const Sentence sentence = generator.sentence();
        Sentence renamed = sentence;
        // Terms refer to variables by index, so replacing the name list renames every occurrence
        // at once and leaves the premises and conclusion untouched.
        renamed.names = generator.otherNames(sentence.names.size());
        Layout redeclared;
        redeclared.declarationOrder = generator.shuffledOrder(sentence.names.size());
        EXPECT_EQ(programVerdict(sentence), programVerdict(renamed, redeclared))
            << dataFileOf(sentence) << "renamed:\n"
            << dataFileOf(renamed, redeclared);
    }
}

TEST(DecisionProperties, SpacesAndEnclosingParenthesesKeepTheVerdict) {
    SentenceGenerator generator(kSeed + 3);
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        const Sentence sentence = generator.sentence();
        Layout loose;
        loose.spaces = true;
        loose.enclosedSides = true;
        // The layout gets the loop index as its seed and takes nothing from the generator, whose
        // sentences stay the same whatever the layout does.
        loose.seed = static_cast<unsigned>(n);
        EXPECT_EQ(programVerdict(sentence), programVerdict(sentence, loose))
            << dataFileOf(sentence) << "laid out as:\n"
            << dataFileOf(sentence, loose);
    }
}

// A further premise only narrows the cases in which the conclusion must be true, so a sentence
// that holds cannot stop holding. The converse is not so: a failing sentence may start to hold,
// and is skipped.
TEST(DecisionProperties, AnAddedPremiseKeepsAHoldingSentenceHolding) {
    SentenceGenerator generator(kSeed + 4);
    int holdingBefore = 0;
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        const Sentence sentence = generator.sentence();
        const std::optional<bool> before = programVerdict(sentence);
        if (!before || !*before) continue;
        ++holdingBefore;
        Sentence extended = sentence;
        // The bound is size + 1 so that the end counts as a place: three premises give positions 0
        // to 3, and an empty list gives 0. The iterator belongs to extended and is valid only
        // until the insertion.
        const auto where =
            extended.premises.begin() + generator.below(int(sentence.premises.size()) + 1);
        extended.premises.insert(where, generator.inequality(int(sentence.names.size())));
        EXPECT_EQ(programVerdict(extended), std::optional<bool>(true))
            << dataFileOf(sentence) << "with one premise more:\n"
            << dataFileOf(extended);
    }
    EXPECT_GT(holdingBefore, kSentenceCount / 10);
}

TEST(DecisionProperties, AConclusionAmongThePremisesHolds) {
    SentenceGenerator generator(kSeed + 5);
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        // At least one premise, or there would be none to choose and below() would get a bound of
        // 0.
        Sentence sentence = generator.sentence(1);
        sentence.conclusion =
            sentence.premises[std::size_t(generator.below(int(sentence.premises.size())))];
        EXPECT_EQ(programVerdict(sentence), std::optional<bool>(true)) << dataFileOf(sentence);
    }
}

TEST(DecisionProperties, DeletingOneParenthesisNeverGetsAVerdict) {
    SentenceGenerator generator(kSeed + 6);
    int damaged = 0;
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        Layout layout;
        layout.enclosedSides = generator.chance(0.5);
        layout.spaces = generator.chance(0.5);
        layout.seed = static_cast<unsigned>(n);
        std::string file = dataFileOf(generator.sentence(), layout);
        // Parentheses stand only in premise and conclusion lines.
        std::vector<std::size_t> parentheses;
        for (std::size_t i = 0; i < file.size(); ++i) {
            if (file[i] == '(' || file[i] == ')') parentheses.push_back(i);
        }
        // A sentence such as a<b, laid out without enclosing parentheses, has nothing to delete.
        if (parentheses.empty()) continue;
        const std::string whole = file;
        // Starting from balanced text, one deletion leaves an odd number of parentheses, so no
        // pairing is possible wherever it falls.
        file.erase(parentheses[std::size_t(generator.below(int(parentheses.size())))], 1);
        ++damaged;
        // Called directly and not through programVerdict, which would count the report expected
        // here as a failure.
        const ProgramDecision decision = decideByProgram(file);
        // ASSERT ends the test when there is no report, because the next line dereferences it.
        ASSERT_TRUE(decision.report) << "a verdict for\n" << file << "damaged from\n" << whole;
        EXPECT_EQ(reportText(*decision.report), "data error 78: unbalanced parentheses") << file;
    }
    // Guards against a generator that seldom writes parentheses: more than 1500 of the 3000 files
    // must have been damaged.
    EXPECT_GT(damaged, kSentenceCount / 2);
}

// Facts about all lattices, over the variables a, b, c; the premise and conclusion lines are
// written out to show the layout that the program is given.
struct LatticeFact {
    const char* what;
    std::vector<Inequality> premises;
    Inequality conclusion;
    std::string lines;  // premise lines, then the conclusion line, separated by "; "
    bool holds;
};

TEST(ClassicLatticeFacts, ProgramAndSubtermOrderAgreeWithEveryFact) {
    // The indexes must match the order of the names a, b, c given to each sentence below.
    const Term a = var(0), b = var(1), c = var(2);
    // An equation is entered as two inequalities, one each way. The failing ones have small
    // countermodels. For modularity take the five-element lattice with a below c and b beside
    // both: (a+b)*c is c, while a+(b*c) is a.
    const LatticeFact facts[] = {
        {"absorption, meet of a join", {}, {meet({a, join({a, b})}), a}, "a*(a+b)<a", true},
        {"absorption, meet of a join, upwards",
         {},
         {a, meet({a, join({a, b})})},
         "a<a*(a+b)",
         true},
        {"absorption, join of a meet", {}, {join({a, meet({a, b})}), a}, "a+(a*b)<a", true},
        {"absorption, join of a meet, upwards",
         {},
         {a, join({a, meet({a, b})})},
         "a<a+(a*b)",
         true},
        {"idempotence of meet", {}, {a, meet({a, a})}, "a<a*a", true},
        {"idempotence of join", {}, {join({a, a}), a}, "a+a<a", true},
        {"commutativity of meet", {}, {meet({a, b}), meet({b, a})}, "a*b<b*a", true},
        {"commutativity of join", {}, {join({a, b}), join({b, a})}, "a+b<b+a", true},
        {"associativity of meet",
         {},
         {meet({meet({a, b}), c}), meet({a, meet({b, c})})},
         "(a*b)*c<a*(b*c)",
         true},
        {"associativity of join",
         {},
         {join({a, join({b, c})}), join({join({a, b}), c})},
         "a+(b+c)<(a+b)+c",
         true},
        {"a flat meet is the nested one",
         {},
         {meet({a, b, c}), meet({c, meet({b, a})})},
         "a*b*c<c*(b*a)",
         true},
        {"a meet lies below a join", {}, {meet({a, b}), join({a, b})}, "a*b<a+b", true},
        {"a join need not lie below a meet", {}, {join({a, b}), meet({a, b})}, "a+b<a*b", false},
        {"the distributive inequality that holds",
         {},
         {join({meet({a, b}), meet({a, c})}), meet({a, join({b, c})})},
         "(a*b)+(a*c)<a*(b+c)",
         true},
        {"distributivity fails",
         {},
         {meet({a, join({b, c})}), join({meet({a, b}), meet({a, c})})},
         "a*(b+c)<(a*b)+(a*c)",
         false},
        {"the modular inequality that holds",
         {{a, c}},
         {join({a, meet({b, c})}), meet({join({a, b}), c})},
         "a<c; a+(b*c)<(a+b)*c",
         true},
        {"modularity fails",
         {{a, c}},
         {meet({join({a, b}), c}), join({a, meet({b, c})})},
         "a<c; (a+b)*c<a+(b*c)",
         false},
        {"transitivity", {{a, b}, {b, c}}, {a, c}, "a<b; b<c; a<c", true},
        {"no way back", {{a, b}}, {b, a}, "a<b; b<a", false},
        {"a join bound", {{a, c}, {b, c}}, {join({a, b}), c}, "a<c; b<c; a+b<c", true},
    };
    for (const LatticeFact& fact : facts) {
        Sentence sentence{{"a", "b", "c"}, fact.premises, fact.conclusion};
        std::string lines;
        for (const Inequality& premise : sentence.premises) {
            lines += inequalityText(premise, sentence.names) + "; ";
        }
        lines += inequalityText(sentence.conclusion, sentence.names);
        // Checks the written form first, so that a wrong verdict below can be traced to the
        // decision and not to a sentence other than the one intended.
        EXPECT_EQ(lines, fact.lines) << fact.what;

        const ProgramDecision decision = decideByProgram(dataFileOf(sentence));
        // The streamed text is evaluated only when the expectation fails, that is, when there is a
        // report to dereference.
        EXPECT_FALSE(decision.report) << fact.what << ": " << reportText(*decision.report);
        EXPECT_EQ(decision.holds, fact.holds) << fact.what << ": " << fact.lines;
        // The random comparison would miss a mistake common to both deciders; here each is
        // measured against the known answer.
        EXPECT_EQ(holdsBySubtermOrder(sentence), fact.holds) << fact.what << ": " << fact.lines;
    }
}

}  // namespace
