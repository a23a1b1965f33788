/*
 * Reads sentences given as text lines into shared term nodes and checks the resulting trees, their
 * printed form and the fault messages. Reading and finding both return an empty string on success
 * and the fault as text otherwise, so most checks compare that string first and then node numbers.
 * Terms are looked up in the CheckedSentence that an earlier read filled. Two tests use extremely
 * deep nesting to show that the call stack is not what limits a term.
 */
#include "verify/checked_sentence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Line numbers are left unset, so faults name the premise without a line. The variable d is
// declared for tests that need a name no premise uses.
SentenceLines linesWith(std::vector<std::string> premises, std::string conclusion) {
    SentenceLines lines;
    lines.name = "terms";
    lines.variables = {"a", "b", "c", "d", "x12"};
    lines.premises = std::move(premises);
    lines.conclusion = std::move(conclusion);
    return lines;
}

struct PrintCase {
    std::string written;
    std::string printed;
};

// Pairs around a single name and doubled pairs vanish, but a pair around an operand with an
// operator stays even under the same operator: (a*b)*c is another tree than a*b*c.
TEST(CheckedSentence, TermsAreReadAsTreesAndPrintedWithTheirStructure) {
    const PrintCase cases[] = {
        {"a*b*c", "a*b*c"},       {"(a*b)*c", "(a*b)*c"}, {"((a))", "a"},
        {"((a*b))*c", "(a*b)*c"}, {"(a+b)*c", "(a+b)*c"}, {"a+(b*(c+d))", "a+(b*(c+d))"},
        {"(((a+b)))", "a+b"},     {"x12*(a)", "x12*a"},
    };
    for (const PrintCase& c : cases) {
        CheckedSentence terms;
        ASSERT_EQ(readCheckedSentence(linesWith({}, c.written + "<a"), terms), "") << c.written;
        EXPECT_EQ(shownTermText(terms, terms.conclusion.lhs), c.printed);
    }
}

TEST(CheckedSentence, LongTermsAndNamesAreCutInMessages) {
    SentenceLines lines = linesWith({}, "");
    // One byte followed by two-byte characters: 1 + 2*29 = 59, and the next character would end at
    // byte 61, so the limit of 60 falls inside it.
    std::string longName = "x";
    for (int k = 0; k < 40; ++k) longName += "\u00e9";  // two bytes each
    lines.variables.push_back(longName);
    std::string join = "a";
    for (int k = 0; k < 100; ++k) join += "+b";
    // Deeper than any call stack would take, were the text made by descending the whole term.
    std::string deep = std::string(100000, '(') + "a";
    // Alternating the operators gives each layer a node of its own.
    for (int k = 0; k < 100000; ++k) deep += k % 2 == 0 ? ")*b" : ")+c";
    lines.conclusion = join + "<" + longName;
    lines.premises = {deep + "<a"};
    CheckedSentence terms;
    ASSERT_EQ(readCheckedSentence(lines, terms), "");

    std::string shownJoin = "a";
    // 1 + 30*2 = 61 characters, one more than is shown, so the cut text ends with a plus sign
    // before the dots.
    for (int k = 0; k < 30; ++k) shownJoin += "+b";
    EXPECT_EQ(shownTermText(terms, terms.conclusion.lhs), shownJoin.substr(0, 60) + "...");
    // Never a character cut in two: 59 bytes here, then the dots.
    EXPECT_EQ(shownTermText(terms, terms.conclusion.rhs), longName.substr(0, 59) + "...");
    EXPECT_EQ(shownTermText(terms, terms.premises[0].lhs), std::string(60, '(') + "...");
    EXPECT_EQ(shownText("a+b"), "a+b");
    // 60 characters are the longest text shown whole; one more brings the cut and the dots.
    EXPECT_EQ(shownText(std::string(60, 'a')), std::string(60, 'a'));
    EXPECT_EQ(shownText(std::string(61, 'a')), std::string(60, 'a') + "...");

    // A name of the evidence that is no variable is cut in its message too.
    int node = -1;
    EXPECT_EQ(findCheckedTerm(terms, std::string(1000, 'z'), node),
              "names " + std::string(60, 'z') + "..., which is no declared variable");
}

TEST(CheckedSentence, EqualTreesAreOneNodeAndOtherTreesAreNot) {
    CheckedSentence terms;
    // The doubled pair in premise 2 and the outer pair in the conclusion must not create nodes,
    // while the left and right sides of premise 1 must stay apart.
    ASSERT_EQ(readCheckedSentence(linesWith({"(a*b)*c<a*b*c", "((a*b))*c<a"}, "a*b<(a*b)"), terms),
              "");
    EXPECT_NE(terms.premises[0].lhs, terms.premises[0].rhs);
    EXPECT_EQ(terms.premises[0].lhs, terms.premises[1].lhs);
    EXPECT_EQ(terms.conclusion.lhs, terms.conclusion.rhs);
    // a, b, c, a*b, (a*b)*c, a*b*c: every subterm once.
    EXPECT_EQ(terms.nodes.size(), 6u);

    int node = -1;
    EXPECT_EQ(findCheckedTerm(terms, "(((a*b)))*c", node), "");
    EXPECT_EQ(node, terms.premises[0].lhs);
    // Operands are compared in their written order, so b*a does not match the a*b that is there.
    EXPECT_EQ(findCheckedTerm(terms, "b*a", node), "is not a term of the sentence");
    // A failed search resets node, which still held the term found before.
    EXPECT_EQ(node, -1);
    EXPECT_EQ(findCheckedTerm(terms, "d", node), "is not a term of the sentence")
        << "declared, but in no premise or conclusion";
    EXPECT_EQ(terms.nodes.size(), 6u) << "finding adds nothing";
}

struct FaultCase {
    std::string premise;
    std::string fault;
};

TEST(CheckedSentence, MalformedLinesAreNamedWithTheirFault) {
    // Each row has one fault in the premise, and the conclusion a<b is well formed, so the message
    // can come from the premise alone.
    const FaultCase cases[] = {
        {"a*b+c<d", "premise 1 left side mixes * and + without parentheses"},
        {"a<b<c", "premise 1 has more than one <"},
        {"ab", "premise 1 has no <"},
        {"<a", "premise 1 left side has an empty term"},
        {"a<", "premise 1 right side has an empty term"},
        {"(a<b", "premise 1 left side has a ( that is not closed"},
        {"a)<b", "premise 1 left side has a ) without its ("},
        {"a*<b", "premise 1 left side ends with an operator"},
        {"*a<b", "premise 1 left side has an operator without a term before it"},
        {"a<()", "premise 1 right side has an empty term"},
        {"a(b)<c", "premise 1 left side has two terms without an operator between them"},
        {"a<y", "premise 1 right side names y, which is no declared variable"},
        {"a<abcde", "premise 1 right side names abcde, which is no declared variable"},
    };
    for (const FaultCase& c : cases) {
        CheckedSentence terms;
        EXPECT_EQ(readCheckedSentence(linesWith({c.premise}, "a<b"), terms), c.fault) << c.premise;
    }
    SentenceLines lines = linesWith({"a<b"}, "a+*b<c");
    // With line numbers given, the message adds the line in parentheses after naming the premise
    // or conclusion.
    lines.premiseLineNumbers = {7};
    lines.conclusionLineNumber = 9;
    CheckedSentence terms;
    EXPECT_EQ(readCheckedSentence(lines, terms),
              "the conclusion (line 9) left side has an operator without a term before it");
    // The conclusion is still malformed, yet the fault of premise 1 is reported, so premises come
    // first. The list of line numbers keeps its single entry 7, and terms is reused after a failed
    // read.
    lines.premises = {"a<", "a<b"};
    EXPECT_EQ(readCheckedSentence(lines, terms), "premise 1 (line 7) right side has an empty term");
}

TEST(CheckedSentence, DeepNestingIsReadWithoutRecursion) {
    CheckedSentence terms;
    ASSERT_EQ(readCheckedSentence(linesWith({}, "a<b"), terms), "");
    // All 200000 pairs enclose a bare name, so the search must end at the very node of a that the
    // conclusion uses.
    std::string deep = std::string(200000, '(') + "a" + std::string(200000, ')');
    int node = -1;
    EXPECT_EQ(findCheckedTerm(terms, deep, node), "");
    EXPECT_EQ(node, terms.conclusion.lhs);
}

}  // namespace
