#include "reduction/tree_reduction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "reduction/premise_reduction.hpp"
#include "reduction/term_scanning.hpp"
#include "reduction/term_tree.hpp"
#include "support/random_term_lines.hpp"
#include "support/run_harness.hpp"

namespace {

// How the line went on nodes: not read, read but given way at a limit, or reduced.
enum class NodeWay { NotRead, GaveWay, Reduced };

// A store as a sentence may leave it before a premise line: its variables, some auxiliary ones,
// premises recorded, and now and then a reduction under way, so that every limit lies near.
struct Situation {
    int extraVariables;
    int auxVariables;
    int premises;
    int nesting;
};

void prepare(StoreFixture& fixture, RandomTermLines& lines, const Situation& situation) {
    lines.declareInto(fixture, situation.extraVariables);
    for (int i = 0; i < situation.auxVariables; ++i) newAuxVariable(fixture.store);
    fixture.store.premiseCount = static_cast<std::int16_t>(situation.premises);
    fixture.store.reductionNesting = situation.nesting;
}

Situation randomSituation(RandomTermLines& lines) {
    Situation situation{0, 0, 0, 0};
    switch (lines.below(7)) {
        case 0:  // near the names of three and four characters
            situation.extraVariables = 80 + lines.below(20);
            situation.auxVariables = lines.below(12);
            break;
        case 1:  // near the last variable
            situation.extraVariables = 230 + lines.below(18);
            situation.auxVariables = lines.below(256 - 8 - situation.extraVariables);
            break;
        case 2:  // near the last premise
            situation.premises = 480 + lines.below(21);
            break;
        case 3:  // near the deepest nesting
            situation.nesting = 994 + lines.below(7);
            break;
        case 4:  // auxiliary variables of two, three and four characters
            situation.auxVariables = 85 + lines.below(15);
            break;
        default:
            situation.auxVariables = lines.below(3);
            situation.premises = lines.below(5);
    }
    return situation;
}

// The reader's way with a premise line before the reduction on nodes: checked, then reduced.
std::optional<FatalReport> reduceAsText(ProblemStore& store, const Text& line) {
    return fatalReportOf([&] {
        checkTermLine(line);
        reducePremise(store, line);
    });
}

std::optional<FatalReport> reduceOnNodes(ProblemStore& store, const Text& line, NodeWay& way) {
    way = NodeWay::NotRead;
    return fatalReportOf([&] {
        TermTree tree;
        if (!readTermTree(store, line, tree)) {
            checkTermLine(line);
            reducePremise(store, line);
            return;
        }
        way = NodeWay::GaveWay;
        if (reduceTermTree(store, tree)) {
            way = NodeWay::Reduced;
        } else {
            reducePremise(store, line);
        }
    });
}

TEST(TreeReduction, OnlyLinesOfTheCommonFormAreReadIntoNodes) {
    struct ReadCase {
        std::string_view line;
        bool read;
    };
    const ReadCase cases[] = {
        {"a<b", true},       {"(a)*b<c", true},    {"((a))<b", true}, {"a*(b+(c*a))<abcd", true},
        {"a<b<c", false},    {"a", false},         {"<a", false},     {"a<", false},
        {"(a)(b)<c", false}, {"a(b)<c", false},    {"(a)b<c", false}, {"()<a", false},
        {"a+b*c<a", false},  {"a<(b*c+a)", false}, {"a*<b", false},   {"+a<b", false},
        {"z<a", false},      {"abcde<a", false},   {"@5<a", false},   {"a <b", false},
        {"a)<b", false},     {"(a<b)", false},     {"(a<b", false},
    };
    StoreFixture fixture;
    fixture.declare({"a", "b", "c", "abcd"});
    TermTree tree;
    for (const ReadCase& c : cases) {
        EXPECT_EQ(readTermTree(fixture.store, c.line, tree), c.read) << c.line;
    }
    // Pairs as deep as a line allows, and a line that opens more than it could close.
    const std::string deepest = std::string(126, '(') + "a" + std::string(126, ')') + "<b";
    EXPECT_TRUE(readTermTree(fixture.store, deepest, tree));
    EXPECT_FALSE(readTermTree(fixture.store, std::string(252, '(') + "a<b", tree));
}

TEST(TreeReduction, RandomLinesGoAsOnTexts) {
    RandomTermLines lines(19);
    int reduced = 0;
    int gaveWay = 0;
    int withAuxVariables = 0;
    int failures = 0;
    constexpr int kLines = 30000;
    for (int i = 0; i < kLines && failures < 5; ++i) {
        const Situation situation = randomSituation(lines);
        StoreFixture onTexts;
        StoreFixture onNodes;
        prepare(onTexts, lines, situation);
        prepare(onNodes, lines, situation);
        const Text line(lines.line());
        const int varsBefore = onNodes.store.varCount;

        const std::string expected =
            reductionOutcome(onTexts.store, reduceAsText(onTexts.store, line));
        NodeWay way = NodeWay::NotRead;
        const std::string actual =
            reductionOutcome(onNodes.store, reduceOnNodes(onNodes.store, line, way));
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << "line " << line.view() << "\non texts:\n"
                          << expected << "on nodes:\n"
                          << actual;
        }
        if (way == NodeWay::Reduced) ++reduced;
        if (way == NodeWay::Reduced && onNodes.store.varCount > varsBefore) ++withAuxVariables;
        if (way == NodeWay::GaveWay) ++gaveWay;
    }
    // The comparison means something only when both ways are taken often.
    EXPECT_GT(reduced, kLines / 3);
    EXPECT_GT(withAuxVariables, kLines / 10);
    EXPECT_GT(gaveWay, 100);
    EXPECT_GT(kLines - reduced - gaveWay, kLines / 10);
}

}  // namespace
