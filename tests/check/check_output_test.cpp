// How names, messages and the caret's line are shown in the text and tsv lines.

#include "check/check_output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "check/check_support.hpp"
#include "check/language_check.hpp"

namespace {

std::string textLine(const std::string& file, const SentenceResult& result) {
    std::string output;
    ResultPlace place;
    place.file = file;
    appendResultLine(output, OutputFormat::Text, false, place, result);
    return output;
}

SentenceResult holding(const std::string& name) {
    SentenceResult result;
    result.verdict = Verdict::Holds;
    result.name = name;
    return result;
}

TEST(CheckOutput, TextLinesTellEveryNameApart) {
    const std::pair<std::string, std::string> kShown[] = {
        {"a\tb", "a\\tb"},
        {"a\\tb", "a\\\\tb"},                // the two characters: the backslash doubled
        {"x \\/ y /\\ z", "x \\/ y /\\ z"},  // a backslash that begins no escape stays
        {"\\\\", "\\\\\\"},                  // the first before a backslash, the last alone
        {"\\\x1b", "\\\\\\x1b"},             // before an escaped character
        {"e\\xff", "e\\\\xff"},
        {"\xC2\x9B", "\\u009b"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},  // no UTF-8: U+FFFD
        {"\xE2\x88\xA7", "\xE2\x88\xA7"},
    };
    for (const auto& [name, shown] : kShown) {
        EXPECT_EQ(textLine("f", holding(name)), "f: holds: " + shown + "\n") << name;
    }
    EXPECT_NE(textLine("f", holding("a\tb")), textLine("f", holding("a\\tb")));
    EXPECT_EQ(textLine("d\\new.txt", holding("N")), "d\\\\new.txt: holds: N\n");
    // A message quotes keywords as they are.
    SentenceResult error;
    error.error = "9: \"\\name\" is missing form file";
    error.hint = "did you mean \"\\name\"? line 1 reads \"\\nme\x01\"";
    error.errorLine = 3;
    EXPECT_EQ(textLine("f", error),
              "f:3: error: 9: \"\\name\" is missing form file (hint: did you mean \"\\name\"? line "
              "1 reads \"\\nme\\x01\")\n");
}

TEST(CheckOutput, TsvFieldsEscapeTabsLineEndsAndBackslashesAndRepairUtf8) {
    std::string output;
    ResultPlace place;
    place.file = "f\\1";
    place.line = 2;
    appendResultLine(output, OutputFormat::Tsv, false, place, holding("a\tb\\t\r\n\xFF"));
    EXPECT_EQ(output, "f\\\\1\t2\ta\\tb\\\\t\\r\\n\xEF\xBF\xBD\tholds\t0\t0\t0\t0\t\t\t\n");
}

TEST(CheckOutput, TheCaretStandsUnderItsCharacterAfterEscapes) {
    struct CaretCase {
        std::string sentence;
        std::string expected;  // the line and the caret line
    };
    // Control characters and bytes that are no UTF-8 are in the name, which is not read as terms.
    const CaretCase kCarets[] = {
        {"N\x1b: a <= b & c", "N\\x1b: a <= b & c\n              ^\n"},
        {"\tN\x7f: a <= b & c", "\tN\\x7f: a <= b & c\n\t              ^\n"},
        {"\xC2\x9B\xFF: a <= b & c", "\\u009b\xEF\xBF\xBD: a <= b & c\n                ^\n"},
        {"\xE2\x88\xA7: a <= b & c", "\xE2\x88\xA7: a <= b & c\n          ^\n"},
        {"N\\t: a <= b & c", "N\\t: a <= b & c\n            ^\n"},
    };
    for (const CaretCase& test : kCarets) {
        const CommandRun run = runCommand({"check", "-e", test.sentence});
        const std::size_t lineEnd = run.out.find('\n');
        ASSERT_NE(lineEnd, std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(lineEnd + 1), test.expected) << run.out;
    }
}

}  // namespace
