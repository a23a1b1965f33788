// Hints for keywords of a data file that are misspelt.

#include <gtest/gtest.h>

#include <string>

#include "check/check_support.hpp"
#include "input/keyword_spelling.hpp"

namespace {

TEST(CheckHints, AKeywordMisspeltAtItsEditLimitIsNamed) {
    struct SpellingCase {
        std::string line;
        std::string keyword;
        bool misspelt;
    };
    const SpellingCase kSpellings[] = {
        {"\\NAME", "\\name", true},  // letter case ignored throughout
        {"\\nme", "\\name", true},   // a letter left out
        {"\\nam", "\\name", true},
        {"\\naem", "\\name", false},  // two edits: past the limit of a short keyword
        {"\\na", "\\name", false},
        {"\\names", "\\name", false},  // holds the keyword, which the reader finds in it
        {"\\name", "\\name", false},   // the keyword itself
        {" \\ Name { a note }", "\\name", true},
        {"\\premsies", "\\premises", true},  // two edits for a longer keyword
        {"\\prmsies", "\\premises", false},
    };
    for (const SpellingCase& test : kSpellings) {
        EXPECT_EQ(looksLikeKeyword(test.line, test.keyword), test.misspelt) << test.line;
    }
    // The hint of a stream with no "\name" line names the line that looks like it.
    for (const std::string spelt : {"\\nme", "\\NAME"}) {
        const CommandRun run =
            runCommand({"check", "-"}, linesOf({"notes", spelt, "N", "\\variables", "a"}));
        EXPECT_EQ(run.out,
                  "-:5: error: 9: \"\\name\" is missing form file (hint: did you mean "
                  "\"\\name\"? line 2 reads \"" +
                      spelt + "\")\n")
            << spelt;
    }
}

TEST(CheckHints, TheSignsOfPapersInADataFileAreNamed) {
    const std::pair<std::string, std::string> kSigns[] = {
        {"a \xE2\xA9\xBD b", "write \"<\" for \"\xE2\xA9\xBD\": \"<\" means less than or equal to"},
        {"a \xE2\x89\xA6 b", "write \"<\" for \"\xE2\x89\xA6\": \"<\" means less than or equal to"},
        {"a \\leq b", "write \"<\" for \"\\leq\": \"<\" means less than or equal to"},
        {"a \\le b", "write \"<\" for \"\\le\": \"<\" means less than or equal to"},
        {"a \xE2\xA9\xBE b", "write a \xE2\xA9\xBE b as b < a"},
        {"a \xE2\x89\xA7 b", "write a \xE2\x89\xA7 b as b < a"},
        {"a \\geq b", "write a \\geq b as b < a"},
        {"a \\ge b", "write a \\ge b as b < a"},
    };
    for (const auto& [premise, hint] : kSigns) {
        const CommandRun run =
            runCommand({"check", "-"}, linesOf({"\\name", "N", "\\variables", "a b", "\\premises",
                                                premise, "\\conclusion", "a<b", "\\end"}));
        EXPECT_NE(run.out.find("(hint: " + hint + ")"), std::string::npos) << run.out;
    }
}

}  // namespace

namespace {

std::string linesRepeated(const std::string& lines, int times) {
    std::string text;
    text.reserve(lines.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) text += lines;
    return text;
}

}  // namespace

// The hints that search the record read each of its lines once: a record of a million lines, whose
// search line by line from the start took hours, gets its hint at once.
TEST(CheckHints, TheHintsOfARecordOfManyLinesReadEachLineOnce) {
    const std::string manyComments =
        "\\name\r\nN\r\n" + linesRepeated("{ c\r\n", 1000000) + "\\varibles\r\n";
    EXPECT_EQ(runCommand({"check", "-"}, manyComments).out,
              "-:1000003: error: 10: \"\\variables\" is missing form file (hint: did you mean "
              "\"\\variables\"? line 1000003 reads \"\\varibles\")\n");
    const std::string manyBlankLines = "\\name\r\nN\r\n\\variables\r\na\r\n" +
                                       linesRepeated("\r\n", 1000000) +
                                       "a b a\r\n\\premises\r\n\\conclusion\r\na<b\r\n\\end\r\n";
    EXPECT_EQ(
        runCommand({"check", "-"}, manyBlankLines).out,
        "-:1000006: error: 12: two variables coincide (hint: \"a\" is declared twice: on line "
        "4 and on line 1000005)\n");
}
