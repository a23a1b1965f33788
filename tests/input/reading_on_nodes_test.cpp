#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/data_file_reader.hpp"
#include "support/random_term_lines.hpp"
#include "support/run_harness.hpp"

namespace {

// A data file of random premise lines and a random conclusion line, some of them faulty.
std::string randomSentence(RandomTermLines& lines) {
    const int extra = lines.chance(20) ? 200 + lines.below(48) : lines.below(30);
    const std::vector<std::string> names = lines.useNames(extra);
    std::string text = "\\name\r\nrandom\r\n\\variables\r\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += names[i];
        text += (i + 1) % 20 == 0 || i + 1 == names.size() ? "\r\n" : ", ";
    }
    text += "\\premises\r\n";
    const int premiseLines = lines.chance(10) ? 40 + lines.below(60) : lines.below(6);
    for (int i = 0; i < premiseLines; ++i) text += lines.line() + "\r\n";
    text += "\\conclusion\r\n";
    switch (lines.below(6)) {
        case 0:
            text += lines.name() + "<" + lines.name();
            break;
        case 1:
            text += lines.side(2);  // no relation sign
            break;
        default:
            text += lines.line();
    }
    return text + "\r\n\\end\r\n";
}

// A store that reads the sentence, keeping its lines; with the reduced premises' texts kept
// too, the reduction works on texts.
struct SentenceReading : StoreFixture {
    SentenceLines kept;
    std::vector<std::string> texts;
    std::optional<FatalReport> report;

    SentenceReading(const std::string& bytes, bool keepTexts) {
        store.sentenceLines = &kept;
        if (keepTexts) store.reducedTexts = &texts;
        useDataFile(store, std::make_unique<std::istringstream>(bytes));
        report = fatalReportOf([&] { readSentenceSections(store); });
    }

    std::string outcome() {
        std::string text = reductionOutcome(store, report);
        text += "conclusion " + std::to_string(store.conclusionLeft) + " < " +
                std::to_string(store.conclusionRight) + "\n";
        for (std::size_t i = 0; i < kept.premises.size(); ++i) {
            text += "line " + std::to_string(kept.premiseLineNumbers[i]) + ": " + kept.premises[i] +
                    "\n";
        }
        text += "conclusion line " + std::to_string(kept.conclusionLineNumber) + ": " +
                kept.conclusion + "\n";
        return text + console();
    }
};

TEST(ReadingOnNodes, RandomSentencesReadAsOnTexts) {
    RandomTermLines lines(25);
    // Fewer faults than for single lines: a sentence of many lines should often get through.
    lines.unknownPercent = 1;
    lines.strayPercent = 1;
    lines.spoiledPercent = 3;
    int failures = 0;
    int verdictsDue = 0;
    constexpr int kSentences = 3000;
    for (int i = 0; i < kSentences && failures < 5; ++i) {
        const std::string bytes = randomSentence(lines);
        SentenceReading onTexts(bytes, true);
        SentenceReading onNodes(bytes, false);
        const std::string expected = onTexts.outcome();
        const std::string actual = onNodes.outcome();
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << bytes << "\non texts:\n" << expected << "on nodes:\n" << actual;
        }
        if (!onNodes.report) ++verdictsDue;
    }
    // Both good sentences and faulty ones are read.
    EXPECT_GT(verdictsDue, kSentences / 5);
    EXPECT_LT(verdictsDue, kSentences * 4 / 5);
}

}  // namespace
