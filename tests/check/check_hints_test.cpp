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
