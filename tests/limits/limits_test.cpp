// Every fixed capacity of a run, at its last accepted value and at the first refused one.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "closure/closure_computation.hpp"
#include "dialogue/dialogue.hpp"
#include "input/data_file_reader.hpp"
#include "reduction/premise_reduction.hpp"
#include "support/run_harness.hpp"

namespace {

// The user variables v1, v2, ..., vN, twenty names to a line so that no line is cut at 255.
std::string numberedVariables(int count, const std::string& extraName = "") {
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        lines += "v" + std::to_string(i);
        lines += i % 20 == 0 ? "\r\n" : " ";
    }
    if (!extraName.empty()) lines += extraName;
    return lines + "\r\n";
}

std::string sentence(const std::string& variableLines, const std::vector<std::string>& premises,
                     const std::string& conclusion) {
    std::string text = "\\name\r\nlimits\r\n\\variables\r\n" + variableLines + "\\premises\r\n";
    for (const std::string& premise : premises) text += premise + "\r\n";
    return text + "\\conclusion\r\n" + conclusion + "\r\n\\end\r\n";
}

std::vector<std::string> repeated(int count, const std::string& premise) {
    return std::vector<std::string>(static_cast<std::size_t>(count), premise);
}

std::optional<FatalReport> readSections(StoreFixture& fixture, const std::string& bytes) {
    useDataFile(fixture.store, std::make_unique<std::istringstream>(bytes));
    return fatalReportOf([&] { readSentenceSections(fixture.store); });
}

std::string messageOf(const std::optional<FatalReport>& report) {
    return report ? std::string(report->message.view()) : std::string();
}

}  // namespace

TEST(Limits, UserVariables) {
    struct Case {
        int named;
        std::string extraName;
        std::string message;  // empty: the file is read to its end
    };
    const Case cases[] = {
        {255, "", ""},
        {255, "v256", "11: too many variables"},
        {255, "toolong", "11: too many variables"},  // the count is tested before the length
        {254, "toolong", "61: variable-name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.named) + " and " + c.extraName);
        StoreFixture fixture;
        auto report = readSections(
            fixture, sentence(numberedVariables(c.named, c.extraName), {"v1<v2"}, "v1<v255"));
        expectDataErrorOrNone(report, c.message);
        if (c.message.empty()) {
            EXPECT_EQ(fixture.store.varCount, 255);
            EXPECT_EQ(fixture.store.nameOf(255).view(), "v255");
            EXPECT_EQ(fixture.store.conclusionRight, 255);
        }
    }
}

TEST(Limits, AuxiliaryVariables) {
    struct Case {
        std::string what;
        int named;
        std::vector<std::string> premises;
        std::string conclusion;
        std::string message;
        int premiseCount;  // checked when the file is read to its end
    };
    const std::string oneAux = "(v1+v2)*v3<v4";  // @n for v1+v2; v1<@n, v2<@n, @n<v1+v2, @n*v3<v4
    const Case cases[] = {
        {"the 255th from a premise", 254, {oneAux}, "v1<v2", "", 4},
        {"a 256th from a premise", 254, {oneAux, oneAux}, "v1<v2", "56: too many variables", 0},
        {"one more than 255 users", 255, {oneAux}, "v1<v2", "56: too many variables", 0},
        {"the 255th from the conclusion", 254, {}, "v1+v2<v3", "", 3},
        {"a 256th from the left side", 254, {oneAux}, "v1+v2<v3", "56: too many variables", 0},
        {"a 256th from the right side", 255, {"v1<v2"}, "v1<v2+v3", "56: too many variables", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture fixture;
        auto report =
            readSections(fixture, sentence(numberedVariables(c.named), c.premises, c.conclusion));
        expectDataErrorOrNone(report, c.message);
        EXPECT_EQ(fixture.store.varCount, 255);
        EXPECT_EQ(fixture.store.nameOf(255).view(), c.named == 255 ? "v255" : "@255");
        if (c.message.empty()) {
            EXPECT_EQ(fixture.store.premiseCount, c.premiseCount);
        }
    }
}

TEST(Limits, ReducedPremises) {
    struct Case {
        std::string what;
        std::vector<std::string> premises;
        std::string conclusion;
        std::string message;
    };
    auto with = [](std::vector<std::string> premises, const std::string& last) {
        premises.push_back(last);
        return premises;
    };
    const Case cases[] = {
        {"500 premise lines", repeated(500, "a<b"), "a<b", ""},
        {"501 premise lines", repeated(501, "a<b"), "a<b", "71: more than 500 reduced premises"},
        {"a line that makes the 499th and 500th", with(repeated(498, "a<b"), "a+b<c"), "a<b", ""},
        {"a line that makes the 500th and 501st", with(repeated(499, "a<b"), "a+b<c"), "a<b",
         "71: more than 500 reduced premises"},
        {"the 501st from the conclusion", repeated(500, "a<b"), "a+b<c",
         "71: more than 500 reduced premises"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture fixture;
        auto report = readSections(fixture, sentence("a b c\r\n", c.premises, c.conclusion));
        expectDataErrorOrNone(report, c.message);
        EXPECT_EQ(fixture.store.premiseCount, 500);
    }
}

TEST(Limits, ClosureOverAllVariables) {
    // The chain v1 < v2 < ... < v255 puts the last variable, the highest bit of a set, above v1.
    std::vector<std::string> chain;
    for (int i = 1; i < 255; ++i)
        chain.push_back("v" + std::to_string(i) + "<v" + std::to_string(i + 1));
    struct Case {
        std::string conclusion;
        std::string verdict;
    };
    const Case cases[] = {
        {"v1<v255", "The Horn sentence holds in all lattices"},
        {"v255<v1", "The Horn sentence does not hold in all lattices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conclusion);
        StoreFixture fixture;
        auto report = readSections(fixture, sentence(numberedVariables(255), chain, c.conclusion));
        ASSERT_FALSE(report) << messageOf(report);
        computeClosures(fixture.store);
        announceVerdict(fixture.store);
        EXPECT_NE(fixture.console().find("\r\n" + c.verdict + "\r\n"), std::string::npos);
    }
}

TEST(Limits, DataLineLengths) {
    struct Case {
        std::string what;
        std::string line;
        std::string kept;
        bool runsOn;  // says more than is kept: refused where premises and names are read
    };
    const std::string x254(254, 'x');
    const std::string x255(255, 'x');
    const Case cases[] = {
        {"254 characters", x254, x254, false},
        {"255 characters", x255, x255, false},
        {"256 characters", x255 + "y", x255, true},
        {"a { as the 255th character", x254 + "{yy", x254, false},
        {"a { as the 256th character", x255 + "{", x255, false},
        {"a { far past the 255th", x255 + std::string(40, 'z') + "{", x255, true},
        {"spaces, then a { past the 255th", x255 + std::string(40, ' ') + "{z", x255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture fixture;
        useDataFile(fixture.store, std::make_unique<std::istringstream>(c.line + "\r\nnext\r\n"));
        Text line;
        readDataLine(fixture.store, line);
        EXPECT_EQ(line.view(), c.kept);
        EXPECT_EQ(fixture.store.dataLineRunsOn, c.runsOn);
        readDataLine(fixture.store, line);
        EXPECT_EQ(line.view(), "next");
        EXPECT_TRUE(atEndOfData(fixture.store));
    }
}

TEST(Limits, KeywordAtTheCut) {
    // \name takes the characters 251 to 255 in the first file and 252 to 256 in the second.
    StoreFixture fits;
    EXPECT_FALSE(readSections(fits, std::string(250, 'x') + sentence("a b\r\n", {"a<b"}, "a<b")));
    StoreFixture cut;
    expectReport(readSections(cut, std::string(251, 'x') + "\\name\r\nx\r\n"), FatalKind::DataError,
                 "9: \"\\name\" is missing form file", std::nullopt);
}

TEST(Limits, PremiseAtTheDeepestNesting) {
    // Each level (S)+a costs four characters and one nested reduction: 62 levels fit in 255.
    // (The tighter (S)* of three characters is no term: its operator closes no operand.)
    std::string side = "a+bb";
    for (int level = 1; level <= 62; ++level) side = "(" + side + ")+a";
    const std::string chain = side + "<cc";
    // 125 enclosing layers are taken off at once; they add no depth.
    const std::string layers = std::string(125, '(') + "a+c" + std::string(125, ')') + "<c";
    struct Case {
        std::string what;
        std::string premise;
        int premiseCount;
        int varCount;
    };
    const Case cases[] = {
        // Every level splits off a<cc; the innermost a+bb<cc gives two: 62 + 2.
        {"62 levels of (S)+a", chain, 64, 4},
        {"125 enclosing layers", layers, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.premise.size(), 255u);
        StoreFixture fixture;
        fixture.declare({"a", "bb", "c", "cc"});
        fixture.detailsInto('P');
        auto report = fatalReportOf([&] { reducePremise(fixture.store, c.premise); });
        expectDataErrorOrNone(report, "");
        EXPECT_EQ(fixture.store.traceDepth, 0);
        EXPECT_EQ(fixture.store.premiseCount, c.premiseCount);
        EXPECT_EQ(fixture.store.varCount, c.varCount);
    }
}

TEST(Limits, RightSideSplitToTheLastPositions) {
    // The split of a right side looks one and two positions past its range's end.
    auto times = [](int count, const std::string& piece) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    struct Case {
        std::string what;
        std::string premise;
        std::size_t length;
        int premiseCount;
        int varCount;
    };
    const Case cases[] = {
        {"right meet to 254", "a<cc" + times(125, "*b"), 254, 126, 7},
        {"right meet to 255", "a<ccc" + times(125, "*b"), 255, 126, 7},
        {"right meet to 254 inside a layer", "a<(" + times(125, "b*") + "b)", 255, 126, 7},
        // b, ..., b and @8 for the last operand: c*dd<@8, @8<c, @8<dd, then a<b+...+b+@8.
        {"right join to 254", "a<" + times(123, "b+") + "(c*dd)", 254, 4, 8},
        {"right join to 255", "a<" + times(124, "b+") + "(c*d)", 255, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.premise.size(), c.length);
        StoreFixture fixture;
        fixture.declare({"a", "b", "c", "d", "cc", "ccc", "dd"});
        auto report = fatalReportOf([&] { reducePremise(fixture.store, c.premise); });
        expectDataErrorOrNone(report, "");
        EXPECT_EQ(fixture.store.premiseCount, c.premiseCount);
        EXPECT_EQ(fixture.store.varCount, c.varCount);
        EXPECT_EQ(fixture.store.traceDepth, 0);
    }
}

TEST(Limits, DerivedPremiseThatWouldBeCutEndsTheRun) {
    // 95 user variables v1..v95 and a, b, c, x: the auxiliary names have four characters, one
    // more than the (a) they stand for. The meet's names make 253 characters: with "<b+c" the
    // premise has 257, and cut to 255 it would say <b, a stronger premise than the one written
    // (the sentence would then hold, which it does not in the two-element lattice with b = 0).
    std::string namesOnLeft = "(a)*(a)*(a)";
    for (int i = 0; i < 118; ++i) namesOnLeft += "*x";
    const std::string namedMeet = namesOnLeft + "*v1<b+c";
    // A name in pairs, named by @100 or above: @100<((...(a)...)) would lose its last ")".
    const std::string pairs = std::string(125, '(') + "a" + std::string(125, ')') + "*b<c";
    // The same meet with fewer names fits and is reduced.
    std::string fitting = "(a)*(a)*(a)";
    for (int i = 0; i < 100; ++i) fitting += "*x";
    fitting += "*v1<b+c";
    struct Case {
        std::string what;
        std::string premise;
        std::string message;
    };
    const Case cases[] = {
        {"named meet", namedMeet, "85: derived premise longer than 255 characters"},
        {"name in pairs", pairs, "85: derived premise longer than 255 characters"},
        {"fitting", fitting, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.premise.size(), 255u);
        // With a trace on texts, and without one, where the reduction on nodes gives way.
        for (bool details : {true, false}) {
            StoreFixture fixture;
            if (details) fixture.detailsInto('P');
            const std::string bytes =
                sentence(numberedVariables(95, "a b c x"), {c.premise}, "a*x*v1<b");
            auto report = readSections(fixture, bytes);
            expectDataErrorOrNone(report, c.message);
            // Two premises for each (a), the meet's, and four for the conclusion's meet.
            if (!report) {
                EXPECT_EQ(fixture.store.premiseCount, 3 * 2 + 1 + 4);
            }
        }
    }
}

TEST(Limits, LongTextsKeepTheirFirstCharacters) {
    std::string text300;
    for (int i = 0; i < 300; ++i) text300 += static_cast<char>('a' + i % 26);
    Text stored(text300);
    EXPECT_EQ(stored.view(), text300.substr(0, 255));
    Text joined(text300.substr(0, 200));
    joined.append(text300.substr(200));
    EXPECT_EQ(joined.view(), text300.substr(0, 255));
    FileName fileName(text300);
    EXPECT_EQ(fileName.view(), text300.substr(0, 127));
    VarName name("abcde");
    EXPECT_EQ(name.view(), "abcd");

    // A name line of 300 characters: the sentence's name and its console line hold 255.
    StoreFixture fixture;
    std::string file = sentence("a b\r\n", {"a<b"}, "a<b");
    file.replace(file.find("limits"), 6, text300);
    ASSERT_FALSE(readSections(fixture, file));
    EXPECT_EQ(fixture.store.sentenceName.view(), text300.substr(0, 255));
    EXPECT_EQ(fixture.console(), crlfLines({"Name of Horn sentence = ", text300.substr(0, 255)}));
}
