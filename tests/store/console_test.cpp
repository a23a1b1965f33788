/*
 * Tests Console over string streams: how it ends lines, how it cuts and consumes answers, how it
 * waits, and what happens when its output fails. Since an answer and a wait each use up one whole
 * line, the tests look at the input left behind as well as at the result.
 */
#include "store/console.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_harness.hpp"

namespace {

// Reads from the stream buffer directly, so it works even when an earlier read has left the stream
// in its end or fail state.
std::string restOf(std::istringstream& input) {
    std::string rest;
    int c;
    while ((c = input.rdbuf()->sbumpc()) != std::char_traits<char>::eof())
        rest += static_cast<char>(c);
    return rest;
}

TEST(Console, LinesEndInCrLfAndAPromptKeepsTheCursorOnItsLine) {
    std::istringstream input;
    std::ostringstream output;
    Console console{&input, &output};
    console.writeLine("abc");
    console.writeLine();
    console.writePrompt("Name? ");
    console.writeLine(std::string(1, kBell));
    EXPECT_EQ(output.str(), "abc\r\n\r\nName? \a\r\n");
}

struct AnswerCase {
    std::string typed;
    std::size_t maxLength;
    // Expected results of successive calls on the same input. An empty string stands for an empty
    // line, nullopt for input that had already ended.
    std::vector<std::optional<std::string>> answers;
    std::string rest;
};

TEST(Console, AnAnswerIsOneLineCutToItsLengthWithTheRestDropped) {
    const std::string longLine(5000, 'k');
    const AnswerCase cases[] = {
        {"abcdef\nnext\n", 3, {"abc"}, "next\n"},
        {"yesterday\nno\n", 3, {"yes", "no"}, ""},
        {"\nx\n", 1, {"", "x"}, ""},
        {"all\n", 1, {"a"}, ""},
        {"abc", 127, {"abc", std::nullopt}, ""},
        {"", 127, {std::nullopt}, ""},
        {"name.txt\r\nnext\n", 127, {"name.txt"}, "next\n"},
        // Only a carriage return before a line feed belongs to the line end.
        {"name.txt\r", 127, {"name.txt\r", std::nullopt}, ""},
        {"a\rb\r\n", 127, {"a\rb"}, ""},
        {longLine + "\nnext\n", 127, {std::string(127, 'k'), "next"}, ""},
    };
    for (const AnswerCase& c : cases) {
        std::istringstream input(c.typed);
        std::ostringstream output;
        Console console{&input, &output};
        // For yesterday with length 3 the first call gives yes and the second no: the dropped
        // "terday" must not turn up as the next answer.
        for (const std::optional<std::string>& expected : c.answers) {
            EXPECT_EQ(console.readAnswer(c.maxLength), expected) << c.typed.substr(0, 20);
        }
        EXPECT_EQ(restOf(input), c.rest) << c.typed.substr(0, 20);
        EXPECT_EQ(output.str(), "");
    }
}

TEST(Console, AWaitReadsOneLineAndReturnsAtOnceWhenInputHasEnded) {
    std::istringstream input("typed before enter\nnext line\n");
    std::ostringstream output;
    Console console{&input, &output};
    console.waitForEnter();
    EXPECT_EQ(restOf(input), "next line\n");

    std::istringstream ended("");
    Console endedConsole{&ended, &output};
    endedConsole.waitForEnter();
    // Waiting again after the end of the input must return just as the first wait did.
    endedConsole.waitForEnter();
    EXPECT_EQ(output.str(), "");

    // A last line without a line feed still counts as one line and is consumed whole.
    std::istringstream lastLine("no line end");
    Console lastLineConsole{&lastLine, &output};
    lastLineConsole.waitForEnter();
    EXPECT_EQ(restOf(lastLine), "");
}

TEST(Console, AConsoleThatCannotBeWrittenEndsTheRun) {
    std::istringstream input("answer\n");
    std::ostringstream output;
    // Set before any output, so the very first write fails, and the prompt must raise the report
    // without waiting for an answer.
    output.setstate(std::ios::badbit);
    Console console{&input, &output};
    auto report = fatalReportOf([&] { console.writePrompt("Name of data file? "); });
    expectReport(report, FatalKind::DataError, "77: the console cannot be written", std::nullopt);
}

}  // namespace
