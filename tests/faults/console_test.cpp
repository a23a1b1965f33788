// Console input that ends early, and a console that cannot be written.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "dialogue/dialogue.hpp"
#include "support/fault_streams.hpp"
#include "support/run_harness.hpp"
#include "support/scratch_directory.hpp"

namespace {

// The sentence is true in all lattices, since a join is the least upper bound, so a run that gets
// through the prompts ends with the verdict and no report. Its name, join bound, appears in the
// expected output.
const std::string kHolds =
    "\\name\r\njoin bound\r\n\\variables\r\na b c\r\n\\premises\r\na<c\r\nb<c\r\n"
    "\\conclusion\r\na+b<c\r\n\\end\r\n";

const std::string kInputEnded =
    crlfLines({"\a", "Error in data:", "76: console input ended before an answer",
               "  Press <enter> to quit"});

// The prompts end in a space and no line break, so whatever the program writes next, even a
// report, follows on the same line. The expected tails are therefore plain concatenations.
const std::string kDataPrompt = "Name of data file? ";
const std::string kLevelPrompt = "Save all/partial/no computation details into a file (A/P/N)? ";
const std::string kDetailsPrompt = "Name of file for savings? ";

int countOf(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

TEST(ConsoleFaults, InputEndsAtEveryPromptAndWait) {
    ScratchDirectory folder;
    const std::string data = folder.write("data.txt", kHolds);
    const std::string details = folder.write("details.txt", "kept");
    const std::string bad = folder.write("bad.txt", "\\name\r\n");
    const std::string overwrite =
        details + " already exists. Type \"yes\" to overWrite or \"no\" to modify\r\n";
    // Only the end of the output is compared in full; what comes before it is checked by counting
    // phrases.
    struct Case {
        std::string what;
        std::string typed;
        std::string tail;  // the console's last bytes
    };
    // Typed input follows the order of the questions: two line ends for the help pages, the data
    // file's name, the level, then for a or p the details file's name and, if that file exists,
    // the overwrite answer. Level n skips the details file. A name cut off before its line end
    // still counts as an answer, which is why that case gets as far as the level prompt.
    const Case cases[] = {
        // Both help waits return at once; the first question then ends the run.
        {"before the first help page's wait", "", kDataPrompt + kInputEnded},
        {"before the second help page's wait", "\n", kDataPrompt + kInputEnded},
        {"at the data file's name", "\n\n", kDataPrompt + kInputEnded},
        {"after a name that opens nothing", "\n\nno-such-file\n",
         kDataPrompt + "Not a valid file name!\a\r\n" + kDataPrompt + kInputEnded},
        {"inside the last answer", "\n\n" + data, kDataPrompt + kLevelPrompt + kInputEnded},
        {"at the level", "\n\n" + data + "\n", kDataPrompt + kLevelPrompt + kInputEnded},
        {"after a level that is no answer", "\n\n" + data + "\nx\n",
         kLevelPrompt + kLevelPrompt + kInputEnded},
        {"at the details file's name", "\n\n" + data + "\na\n",
         kLevelPrompt + kDetailsPrompt + kInputEnded},
        {"at the overwrite answer", "\n\n" + data + "\na\n" + details + "\n",
         kDetailsPrompt + overwrite + kInputEnded},
        {"after an overwrite answer that refuses", "\n\n" + data + "\np\n" + details + "\nno\n",
         overwrite + kDetailsPrompt + kInputEnded},
        // The final wait and the wait of a report return at once and the run ends normally.
        {"at the final wait", "\n\n" + data + "\nn\n",
         crlfLines({"Name of Horn sentence = ", "join bound", "",
                    "The Horn sentence holds in all lattices", "   Press <enter> to quit"})},
        {"at a report's wait", "\n\n" + bad + "\nn\n",
         kLevelPrompt + crlfLines({"\a", "Error in data:", "9: \"\\name\" is missing form file",
                                   "  Press <enter> to quit"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream typed(c.typed);
        std::ostringstream console;
        // Input that ends early is reported on the console but is no failure of the run, so the
        // status stays 0.
        EXPECT_EQ(runProgram(typed, console), 0);
        EXPECT_TRUE(console.str().ends_with(c.tail)) << console.str();
        // Both help pages are shown even when there was no input at all to answer their waits.
        EXPECT_EQ(countOf(console.str(), "Press <enter> to see next page"), 2);
        EXPECT_EQ(countOf(console.str(), "Error in"), c.what == "at the final wait" ? 0 : 1);
    }
    // Neither the refused nor the unanswered overwrite question touched the existing file.
    std::ifstream kept(details, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept");
}

TEST(ConsoleFaults, OutputThatCannotBeWritten) {
    ScratchDirectory folder;
    const std::string data = folder.write("data.txt", kHolds);
    struct Case {
        std::string what;
        std::size_t room;
        int status;
    };
    // Room is the number of bytes the console takes before it fails. The values 1000 and 2500 fall
    // inside the help pages only at their present length, so a change to the help text may require
    // new ones.
    const Case cases[] = {
        {"never", 0, 1},
        {"after one byte", 1, 1},
        {"inside the first help page", 1000, 1},
        {"inside the second help page", 2500, 1},
        {"always writable", std::string::npos, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty answer repeats the question: a run that missed the failure would read on.
        GeneratedStream typed("\n\n" + data + "\nn\n\n", "\n", 100000, "");
        FailingStream console(c.room);
        EXPECT_EQ(runProgram(typed, console), c.status);
        if (c.status != 0) {
            // A failure in the first page must be found before anything is read, and one in the
            // second after at most the line end that answered the first wait.
            EXPECT_LE(typed.source.consumed(), 1u);
        } else {
            EXPECT_TRUE(console.sink.taken().ends_with("   Press <enter> to quit\r\n"));
        }
    }
}

TEST(ConsoleFaults, AConsoleThatRefusesOneWriteGetsTheReportOnceItWorksAgain) {
    ScratchDirectory folder;
    const std::string typed =
        "\n\n" + folder.write("data.txt", kHolds) + "\nn\nat the wait\nnot read\n";
    // A run with nothing refused gives the full output, from which the expected beginning of the
    // interrupted run is cut.
    FailingStream whole(std::string::npos);
    std::istringstream wholeInput(typed);
    ASSERT_EQ(runProgram(wholeInput, whole), 0);
    const std::string& everything = whole.sink.taken();

    // The refused write falls inside the first help page, and the help's wait finds it.
    const std::size_t room = 1000;
    // With less output than this the refusal would never happen and the comparison below would
    // prove nothing.
    ASSERT_GT(everything.size(), room);
    std::istringstream input(typed);
    FailingStream console(room, false, 1);
    // The status is 0 here, unlike for a console that stays broken, because the report could still
    // be written.
    EXPECT_EQ(runProgram(input, console), 0);
    EXPECT_EQ(console.sink.taken(),
              everything.substr(0, room) +
                  crlfLines({"\a", "Error in data:", "77: the console cannot be written",
                             "  Press <enter> to quit"}));
    // The report's wait took one line: the first, which the help page would have taken.
    std::string rest;
    // The typed text contains no null character, so this reads all the input that is left, line
    // ends included.
    std::getline(input, rest, '\0');
    EXPECT_EQ(rest, typed.substr(1));
}
