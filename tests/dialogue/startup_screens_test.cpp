/*
 * Checks the text and pacing of the start-up screens by running checkArithmetic and showHelp on
 * in-memory streams. Most help tests capture the output as one string, cut it at CR LF and address
 * help lines by number, skipping the blank and prompt lines between the pages. A separate input
 * buffer records how much output existed at each read, which ties the waits to the page ends; the
 * captured text alone could not show that.
 */
#include "dialogue/startup_screens.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_harness.hpp"

namespace {

const std::string kNextPage = "                          Press <enter> to see next page";

// The help lines whose wording is fixed, with their lengths, spaces counted.
struct HelpLine {
    int number;
    std::size_t length;
    std::string text;
};
const HelpLine kFixedHelpLines[] = {
    {1, 63, "This program is to test if a lattice Horn sentence holds in all"},
    {6, 64, "FREE SOFTWARE !     For convenience, the program takes the Horn "},
    {7, 59, "sentence from a text file, which can be written by any word"},
    {8, 66, "processor. (Some sophisticated word processors must explicitely be"},
    {9, 67, "instructed to save the file as unformatted!) The file should follow"},
    {10, 62, "only a small number of syntactical rules, which are as follows"},
    {11, 51, "        (instead of reading them, a look into the  "},
    {12, 47, "         example files could be more economic):"},
    {13, 0, ""},
    {14, 67, "     The lattice variables can be any strings of length not greater"},
    {15, 64, "than 4, consisting of characters a ... b A ... B 0 1 ... 9 only."},
    {16, 69, "The first line must be \"\\name\"  , the second is a freely chosen name,"},
    {17, 60, "the 3rd line is \"\\variables\". Then, in arbitrary many lines,"},
    {18, 67, "the lattice variables are listed separated by commas and/or spaces."},
    {19, 68, "Then a line \"\\premises\" must come, followed by arbitrary many lines,"},
    {20, 73, "each of them being a premise of the Horn sentence. The only relation sign"},
    {21, 68, "must be \"<\", meaning \"less than or equal to\". The lattice operations"},
    {22, 69, "are denoted by + (join) and * (meet); but no precedence between them,"},
    {23, 69, "parantheses are necessary. However, the join resp. meet of n elements"},
    {24, 64, "needs no parantheses. The list of premises is followed by a line"},
    {25, 65, "\"\\conclusion\". Then a single line containing the conlusion comes,"},
    {26, 27, "followed by a line \"\\end\". "},
    {27, 68, "     The form and position of the control words beginning with \\ are"},
    {28, 68, "fixed. Spacing is arbitrary. Each line is considered up to the first"},
    {29, 68, "curly bracket \"{\", which may introduce comments. The length of lines"},
    {30, 69, "is 255 or less. The program can handle at most 255 lattice variables,"},
    {31, 44, "including those used to reduce the premises."},
    {32, 0, ""},
    {33, 69, "     Upon request, the program prints the details of calculation into"},
    {34, 64, "a file. Printing or viewing this file the user can check all the"},
    {35, 33, "calculations done by the program."},
};

// The console split at its line ends; the text after the last line end comes last.
std::vector<std::string> linesOf(const std::string& console) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = console.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(console.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(console.substr(start));
    return lines;
}

// Runs showHelp on the typed text and returns all it wrote. If rest is given, it receives the next
// line that showHelp left unread.
std::string helpScreens(const std::string& typed, std::string* rest = nullptr) {
    std::istringstream input(typed);
    std::ostringstream output;
    Console console{&input, &output};
    showHelp(console);
    if (rest != nullptr) {
        std::getline(input, *rest);
    }
    return output.str();
}

// The input is empty and the output is compared whole, so the notice must appear without depending
// on an answer.
TEST(CheckArithmetic, WritesAnEmptyLineAndTheFourNoticeLines) {
    std::istringstream input;
    std::ostringstream output;
    Console console{&input, &output};
    checkArithmetic(console);
    EXPECT_EQ(
        output.str(),
        crlfLines({"", "Now I am checking your computer. If the program immediately",
                   "halts with a runtime error, then you can use an AT 386 computer",
                   "or higher, or you can recompile the source file on the", "present computer"}));
}

TEST(ShowHelp, TwoPagesBelowTwentyFiveEmptyLines) {
    std::vector<std::string> lines = linesOf(helpScreens("\n\n"));
    // 25 empty lines, 18 help lines, empty line, next-page line, twice the second part; nothing
    // after.
    ASSERT_EQ(lines.size(), 25u + 2 * (18 + 2) + 1);
    EXPECT_EQ(lines.back(), "");
    for (int i = 0; i < 25; ++i) EXPECT_EQ(lines[i], "") << i;
    auto helpLine = [&](int number) {
        return lines[static_cast<std::size_t>(25 + number - 1 + (number > 18 ? 2 : 0))];
    };
    for (const HelpLine& expected : kFixedHelpLines) {
        // Checks the table against itself, so that a space lost while editing an expected text is
        // reported as a table error rather than blamed on the program.
        EXPECT_EQ(expected.text.size(), expected.length) << "table line " << expected.number;
        EXPECT_EQ(helpLine(expected.number), expected.text) << "help line " << expected.number;
    }
    for (int number = 2; number <= 5; ++number) {
        EXPECT_LE(helpLine(number).size(), 78u) << number;
        EXPECT_FALSE(helpLine(number).empty()) << number;
    }
    EXPECT_EQ(helpLine(2).rfind("lattices or not. For the algorithm used cf.", 0), 0u);
    // The reference is to the description in the sources, not a citation.
    const std::string reference = helpLine(2) + helpLine(3) + helpLine(4) + helpLine(5);
    // The four lines were joined without separators, so the path is found even where it is broken
    // across two of them.
    EXPECT_NE(reference.find("docs/algorithm.md"), std::string::npos) << reference;
    EXPECT_EQ(reference.find_first_of("[]"), std::string::npos) << reference;
    const std::string line5 = helpLine(5);
    ASSERT_GE(line5.size(), 9u);
    EXPECT_EQ(line5.substr(line5.size() - 9), "This is a");

    const std::string line36 = helpLine(36);
    const std::string versionStart = std::string(14, ' ') + "Version 2.0" + std::string(15, ' ');
    // The fixed start takes 14 + 11 + 15 = 40 of the 65 characters. The checks below require a
    // non-space at index 40, so the gap is exactly 15 spaces, and exactly one trailing space at
    // index 64.
    EXPECT_EQ(line36.size(), 65u);
    EXPECT_EQ(line36.rfind(versionStart, 0), 0u) << line36;
    ASSERT_GT(line36.size(), versionStart.size() + 1);
    EXPECT_NE(line36[versionStart.size()], ' ');
    EXPECT_EQ(line36.back(), ' ');
    EXPECT_NE(line36[line36.size() - 2], ' ');

    // Gives indexes 43 and 63, the empty line that closes each page; the prompt follows at 44 and
    // 64.
    for (std::size_t page : {25u + 18u, 25u + 18u + 2u + 18u}) {
        EXPECT_EQ(lines[page], "") << page;
        EXPECT_EQ(lines[page + 1], kNextPage) << page;
    }
    EXPECT_EQ(kNextPage.size(), 56u);
}

// Of three typed lines, the two waits take the first two whole, whatever they say, and leave
// data.txt for the next reader. With no input at all the output must be identical.
TEST(ShowHelp, EachWaitConsumesOneLineAndEndOfInputDoesNotStopIt) {
    std::string rest;
    const std::string typed = helpScreens("typed on page one\nand page two\ndata.txt\n", &rest);
    EXPECT_EQ(rest, "data.txt");
    EXPECT_EQ(helpScreens(""), typed);
}

// Console input that notes how much had been written when each typed line was asked for.
struct NotingInput : std::streambuf {
    const std::ostringstream* output;
    std::vector<std::size_t> writtenWhenAsked;
    char enter = '\n';
    int lines = 5;  // more than the two waits need, so that a third read would be noted

    int_type underflow() override {
        // A character still waiting in the get area is handed out again without a note, as no new
        // line is being asked for.
        if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (lines-- == 0) return traits_type::eof();
        writtenWhenAsked.push_back(output->str().size());
        setg(&enter, &enter, &enter + 1);
        return traits_type::to_int_type(enter);
    }
};

TEST(ShowHelp, EachPageEndsWithItsWait) {
    std::ostringstream output;
    NotingInput typed;
    typed.output = &output;
    std::istream input(&typed);
    Console console{&input, &output};
    showHelp(console);
    const std::string screens = output.str();
    // Just past the first prompt and its CR LF, hence the 2. The first wait has to begin exactly
    // there, before anything of page two is written.
    std::size_t firstPageEnd = screens.find(kNextPage + "\r\n") + kNextPage.size() + 2;
    ASSERT_EQ(typed.writtenWhenAsked.size(), 2u);
    EXPECT_EQ(typed.writtenWhenAsked[0], firstPageEnd);
    // The second wait comes after the last byte, so nothing is written once it is over.
    EXPECT_EQ(typed.writtenWhenAsked[1], screens.size());
}

}  // namespace
