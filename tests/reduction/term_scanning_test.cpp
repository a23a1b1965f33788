#include "reduction/term_scanning.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/run_harness.hpp"

namespace {

TEST(FindRelationSign, PositionOfTheSingleSign) {
    EXPECT_EQ(findRelationSign("a<b"), 2);
    EXPECT_EQ(findRelationSign("(a+b)*c<d"), 8);
    EXPECT_EQ(findRelationSign("ab<c+d"), 3);
}

TEST(FindRelationSign, MisplacedOrRepeatedSign) {
    struct SignCase {
        std::string_view text;
        std::string_view message;
    };
    const SignCase cases[] = {
        {"<a", "25: invalid occurrence of < sign"},   {"a<", "25: invalid occurrence of < sign"},
        {"ab", "25: invalid occurrence of < sign"},   {"", "25: invalid occurrence of < sign"},
        {"<", "25: invalid occurrence of < sign"},    {"a<b<c", "26: double occurrrence of < sign"},
        {"a<<b", "26: double occurrrence of < sign"},
    };
    for (const SignCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        expectReport(fatalReportOf([&] { findRelationSign(c.text); }), FatalKind::DataError,
                     c.message, std::nullopt);
    }
}

TEST(NextToken, NamesAreCutAfterFourCharacters) {
    StoreFixture fixture;
    fixture.declare({"abcd", "e", "f"});
    const ProblemStore& store = fixture.store;

    Token first = nextToken(store, "abcde*f", 1);
    EXPECT_EQ(first.text.view(), "abcd");
    EXPECT_EQ(first.variable, 1);
    EXPECT_EQ(first.endPosition, 4);

    Token second = nextToken(store, "abcde*f", 5);
    EXPECT_EQ(second.text.view(), "e");
    EXPECT_EQ(second.variable, 2);
    EXPECT_EQ(second.endPosition, 5);

    Token op = nextToken(store, "abcde*f", 6);
    EXPECT_EQ(op.text.view(), "*");
    EXPECT_EQ(op.variable, 0);
    EXPECT_EQ(op.endPosition, 6);

    Token last = nextToken(store, "abcde*f", 7);
    EXPECT_EQ(last.text.view(), "f");
    EXPECT_EQ(last.variable, 3);
    EXPECT_EQ(last.endPosition, 7);
}

TEST(NextToken, OperatorsNeedNoLookup) {
    // No variable is declared: a lookup of any of these would end the run with message 46.
    StoreFixture fixture;
    const char* operators[] = {"a*b", "a+b", "a(b", "a)b"};
    for (const char* text : operators) {
        SCOPED_TRACE(text);
        Token token = nextToken(fixture.store, text, 2);
        EXPECT_EQ(token.text.view(), std::string_view(text).substr(1, 1));
        EXPECT_EQ(token.variable, 0);
        EXPECT_EQ(token.endPosition, 2);
    }
}

TEST(NextToken, SpacesAreSkippedAndEndANameToken) {
    StoreFixture fixture;
    fixture.declare({"a", "bc"});

    Token name = nextToken(fixture.store, "a  bc d", 2);
    EXPECT_EQ(name.text.view(), "bc");
    EXPECT_EQ(name.variable, 2);
    EXPECT_EQ(name.endPosition, 5);

    Token nothing = nextToken(fixture.store, "a  ", 2);
    EXPECT_TRUE(nothing.text.empty());
    EXPECT_EQ(nothing.variable, 0);
    EXPECT_EQ(nothing.endPosition, 3);
}

TEST(NextToken, UnknownNameShowsTheWholeText) {
    StoreFixture fixture;
    fixture.declare({"a"});
    expectReport(fatalReportOf([&] { nextToken(fixture.store, "zz*a", 1); }), FatalKind::DataError,
                 "46: Invalid variable reference", "zz*a");
    // The fifth character of a long name is a token of its own, and it is looked up too.
    fixture.declare({"abcd"});
    expectReport(fatalReportOf([&] { nextToken(fixture.store, "abcde", 5); }), FatalKind::DataError,
                 "46: Invalid variable reference", "abcde");
}

TEST(FindTopOperator, FirstOperatorOutsideParentheses) {
    struct ScanCase {
        std::string_view text;
        int from, to;
        int expected;
    };
    const ScanCase cases[] = {
        {"(a+b)*c", 1, 7, 6}, {"(a+b)*c", 2, 4, 3}, {"a+b)", 1, 4, 2},
        {"(a+b", 1, 4, 0},    {"abcd", 1, 4, 0},    {"(x)", 1, 3, 0},
        {"a*b+c", 3, 5, 4},   {"a*b", 2, 2, 2},     {"((a*b))+c", 1, 7, 0},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.from) + ".." +
                     std::to_string(c.to));
        EXPECT_EQ(findTopOperator(c.text, c.from, c.to), c.expected);
    }
}

TEST(FindTopOperator, ClosingMoreThanWasOpened) {
    expectReport(fatalReportOf([] { findTopOperator("a)+b", 1, 4); }), FatalKind::DataError,
                 "32: too many )", "a)+b");
    // Depth is counted from the start of the range, not of the text.
    expectReport(fatalReportOf([] { findTopOperator("(a)b", 3, 4); }), FatalKind::DataError,
                 "32: too many )", "(a)b");
}

TEST(FindTopOperator, ImpossibleRange) {
    struct RangeCase {
        std::string_view text;
        int from, to;
    };
    const RangeCase cases[] = {
        {"a+b", 3, 2}, {"a+b", 0, 2}, {"a+b", 1, 0}, {"a+b", 1, 4}, {"", 1, 0}};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.from) + ".." +
                     std::to_string(c.to));
        expectReport(fatalReportOf([&] { findTopOperator(c.text, c.from, c.to); }),
                     FatalKind::DesignError, "31: at outer", std::nullopt);
    }
}

struct LayerCase {
    std::string_view text;
    int layers;
    std::string_view stripped;
};
const LayerCase kLayers[] = {
    {"a+b", 0, "a+b"},           {"(a+b)", 1, "a+b"},
    {"((a+b))", 2, "a+b"},       {"(a+b)*(c+d)", 0, "(a+b)*(c+d)"},
    {"((a+b)*c)", 1, "(a+b)*c"}, {"abcd", 0, "abcd"},
    {"(x)", 0, "(x)"},           {"((x))", 0, "((x))"},
    {"x(a+b)y", 2, "a+b"},       {"(a+b", 1, "a+"},
};

TEST(OuterParenDepth, LayersCountOnlyWhenAnOperatorShows) {
    for (const LayerCase& c : kLayers) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(outerParenDepth(c.text, 1, static_cast<int>(c.text.size())), c.layers);
    }
}

TEST(OuterParenDepth, WorksWithinARangeOfALongerText) {
    // The right side of (a+b)<((c*d)) alone.
    EXPECT_EQ(outerParenDepth("(a+b)<((c*d))", 7, 13), 2);
    EXPECT_EQ(outerParenDepth("(a+b)<((c*d))", 1, 5), 1);
}

TEST(StripOuterParens, RemovesTheLayersFromBothEnds) {
    for (const LayerCase& c : kLayers) {
        SCOPED_TRACE(std::string(c.text));
        Text text(c.text);
        stripOuterParens(text);
        EXPECT_EQ(text.view(), c.stripped);
    }
}

TEST(OuterParenDepth, UnbalancedInnerRange) {
    // No operator over the whole text; one layer off leaves a)(b, whose ")" closes nothing.
    expectReport(fatalReportOf([] { outerParenDepth("(a)(b)", 1, 6); }), FatalKind::DataError,
                 "32: too many )", "(a)(b)");
    Text text("(a)(b)");
    expectReport(fatalReportOf([&] { stripOuterParens(text); }), FatalKind::DataError,
                 "32: too many )", "(a)(b)");
}

TEST(StripOuterParens, EmptyTextIsADesignFault) {
    Text empty;
    expectReport(fatalReportOf([&] { stripOuterParens(empty); }), FatalKind::DesignError,
                 "31: at outer", std::nullopt);
    expectReport(fatalReportOf([] { outerParenDepth("", 1, 0); }), FatalKind::DesignError,
                 "31: at outer", std::nullopt);
}

TEST(IsPlainSide, OnlyParenthesesAndTheOtherOperatorSpoilASide) {
    struct PlainCase {
        std::string_view text;
        int from, to;
        char sideOperator;
        bool plain;
    };
    const PlainCase cases[] = {
        {"a*b*c", 1, 5, '*', true},   {"a*(b)", 1, 5, '*', false},  {"a+b", 1, 3, '*', false},
        {"a*b", 1, 3, '+', false},    {"a+b+c", 1, 5, '+', true},   {"a*b", 2, 1, '*', true},
        {"a*b", 2, 1, '+', true},     {"*a", 1, 2, '*', true},      {"a**b", 1, 4, '*', true},
        {"a)", 1, 2, '+', false},     {"a+b<c*d", 1, 3, '+', true}, {"a+b<c*d", 5, 7, '+', false},
        {"a+b<c*d", 5, 7, '*', true},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.from) + ".." +
                     std::to_string(c.to) + " " + c.sideOperator);
        EXPECT_EQ(isPlainSide(c.text, c.from, c.to, c.sideOperator), c.plain);
    }
}

struct TermLineCase {
    std::string_view line;
    std::optional<std::string_view> message;  // nothing: the line is taken
};

void expectTermLines(std::span<const TermLineCase> cases) {
    for (const TermLineCase& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        auto report = fatalReportOf([&] { checkTermLine(c.line); });
        if (c.message) {
            expectReport(report, FatalKind::DataError, *c.message, c.line);
        } else {
            EXPECT_FALSE(report.has_value()) << report->message.view();
        }
    }
}

TEST(CheckTermLine, EachRuleOnBothSidesOfItsEdge) {
    const TermLineCase cases[] = {
        {"a*b<c+d", std::nullopt},
        {"@5<a", "79: \"@\" is not allowed in a term"},
        {"a<b+@", "79: \"@\" is not allowed in a term"},
        {"a", std::nullopt},  // no "<": the premise reduction says what is wrong with it
        // Names: four characters and five, wherever the run of name characters stands.
        {"abcd*(x+y)<z", std::nullopt},
        {"abcde*(x+y)<z", "61: variable-name too long"},
        {"a<(b+wxyz)", std::nullopt},
        {"a<(b+vwxyz)", "61: variable-name too long"},
        {"abc<de", std::nullopt},  // "<" ends a name too
        {"a\tbcd<e", "61: variable-name too long"},
        // Parentheses pair up on each side of the first "<" on its own.
        {"(a+b)*c<(c*d)", std::nullopt},
        {"x(a+b)y<c", "81: operator missing next to a parenthesis"},
        {"(a+b<c", "78: unbalanced parentheses"},
        {"a<(a*b", "78: unbalanced parentheses"},
        {"a)<b", "78: unbalanced parentheses"},
        {")a(<b", "78: unbalanced parentheses"},
        {"a<)b(", "78: unbalanced parentheses"},
        {"(a<b)", "78: unbalanced parentheses"},
        {"(a)(b)*c<d", std::nullopt},  // the reduction's "32: too many )" says what is wrong
        // A name against a parenthesis: before it and after it, on either side.
        {"a(b+c)<a*b", "81: operator missing next to a parenthesis"},
        {"a<b(c+d)", "81: operator missing next to a parenthesis"},
        {"(a+b)c<d", "81: operator missing next to a parenthesis"},
        {"a<(c+d)e", "81: operator missing next to a parenthesis"},
        {"a*(b+c)<(a*b)+d", std::nullopt},
        {"(a", "78: unbalanced parentheses"},
        {"a<b<(c", "78: unbalanced parentheses"},
        // The order of the checks: "@", then names, then parentheses.
        {"(abcde@<b", "79: \"@\" is not allowed in a term"},
        {"(abcde<b", "61: variable-name too long"},
        {"x(a<b", "78: unbalanced parentheses"},
    };
    expectTermLines(cases);
}

// An operand that is missing where the reduction would look for one, at every place of a term and
// on both sides of the "<": the line is refused before anything of it is reduced.
TEST(CheckTermLine, AnEmptyOperandIsRefusedWhereverItStands) {
    const std::string_view missing83 = "83: operand missing before an operator";
    const std::string_view empty84 = "84: empty parentheses";
    const TermLineCase cases[] = {
        {"a+(b*c)<d", std::nullopt},
        {"(a)<b", std::nullopt},
        {"a<((b))", std::nullopt},
        {"(a*b)+(c*d)<(a+b)*c", std::nullopt},
        {"a+<b", std::nullopt},  // an operator last is the reduction's "82"
        // First on a side.
        {"+a<b", missing83},
        {"*a<b", missing83},
        {"a<*b", missing83},
        {"a<+b", missing83},
        {"+a", missing83},  // no "<": the line is one side
        // Right after "(", at the front of a side and deep within it.
        {"(+a)<b", missing83},
        {"a*(b+(*c+d))<b", missing83},
        {"a<(+b)", missing83},
        {"a<c+((*b)*a)", missing83},
        // Right after another operator, every pair of them.
        {"a++b<c", missing83},
        {"a**b<a", missing83},
        {"a+*b<c", missing83},
        {"a<b*+c", missing83},
        {"a<(b+c)**d", missing83},
        // Only the first "<" divides the sides: after a later one the reduction says "26".
        {"a<b<+c", std::nullopt},
        // Empty parentheses, wherever they stand, also against an operand missing elsewhere.
        {"()<a", empty84},
        {"a<()", empty84},
        {"a*()<b", empty84},
        {"a<b+(())", empty84},
        {"+a<()", empty84},
        {"(()+a)<b", empty84},
        // The earlier checks come first.
        {"+a<(b", "78: unbalanced parentheses"},
        {"a()<b", "81: operator missing next to a parenthesis"},
        {"+abcde<b", "61: variable-name too long"},
        {"@<()", "79: \"@\" is not allowed in a term"},
    };
    expectTermLines(cases);
}

TEST(EnclosingPairs, OnlyPairsThatEncloseTheWholeRange) {
    struct PairsCase {
        std::string_view text;
        int from, to;
        int pairs;
    };
    const PairsCase cases[] = {
        {"(x)", 1, 3, 1},     {"((x))", 1, 5, 2},  {"(())", 1, 4, 2}, {"()", 1, 2, 1},
        {"x", 1, 1, 0},       {"(a)(b)", 1, 6, 0}, {"a(b)", 1, 4, 0}, {"((a)(b))", 1, 8, 1},
        {"a<((b))", 3, 7, 2}, {"(x)<y", 1, 3, 1},  {"(x", 1, 2, 0},
    };
    for (const PairsCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(enclosingPairs(c.text, c.from, c.to), c.pairs);
    }
}

}  // namespace
