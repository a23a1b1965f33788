/*
 * Drives the program from typed console lines to its final wait and checks its status, its console
 * output after the help, the input it left unread and the details file on disk. Data files are
 * built from variables, premises and a conclusion and put into a scratch directory, so each run
 * works on real files. To see the details file while the program is still waiting, the input is
 * served one line at a time and a check runs just before the last needed line. The remaining tests
 * call the report functions or the verdict directly.
 */
#include "dialogue/dialogue.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_harness.hpp"
#include "support/scratch_directory.hpp"

namespace {

// The prompts end in a blank, not a line end, and typed answers never enter the output stream. In
// the expected console text one prompt therefore follows the other on the same line.
const std::string kAskData = "Name of data file? ";
const std::string kAskLevel = "Save all/partial/no computation details into a file (A/P/N)? ";
const std::string kAskDetails = "Name of file for savings? ";

// The sentence is always named N, which is the name the expected console and details texts show.
// Without premises, the conclusion heading follows the premises heading directly.
std::string sentenceFile(std::string_view variables, std::vector<std::string_view> premises,
                         std::string_view conclusion) {
    std::string file = crlfLines({"\\name", "N", "\\variables", variables, "\\premises"});
    for (std::string_view premise : premises) file += std::string(premise) + "\r\n";
    return file + crlfLines({"\\conclusion", conclusion, "\\end"});
}

// Console input served line by line; before a chosen line is handed out, a check may look around.
struct TypedLines : std::streambuf {
    std::vector<std::string> lines;
    // Index of the next line to hand out, and so also the number of lines handed out so far; tests
    // read it after the run.
    std::size_t next = 0;
    // Counted from zero: 5 means that the check runs when the sixth line is asked for.
    std::size_t checkBeforeLine = 0;
    std::function<void()> check;
    // Holds the characters that the read pointers refer to, so it has to live as long as the
    // buffer and may change only when the line is used up.
    std::string current;

    int_type underflow() override {
        // Characters still left in the current line are served first, so asking again does not
        // move on to the next line or repeat the check.
        if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next == lines.size()) return traits_type::eof();
        // With one line in the buffer at a time, getting here means that the program has used up
        // all earlier lines and now waits for this one.
        if (check && next == checkBeforeLine) check();
        current = lines[next++] + "\n";
        setg(current.data(), current.data(), current.data() + current.size());
        return traits_type::to_int_type(current[0]);
    }
};

struct WholeRun {
    int status;
    std::string afterHelp;
    std::string unread;
};

WholeRun runWith(const std::string& typed) {
    std::istringstream input(typed);
    std::ostringstream output;
    int status = runProgram(input, output);
    std::string unread;
    // The typed texts contain no null character, so reading up to one takes everything that is
    // left, across line ends.
    std::getline(input, unread, '\0');
    return {status, afterHelp(output.str()), unread};
}

// The bell character stands on a line of its own before the heading. The closing line is indented
// by two blanks, while after a verdict it has three. The line above is left out altogether when
// there is none.
std::string reportBlock(std::optional<std::string> lineAbove, const std::string& heading,
                        const std::string& message) {
    std::string block = lineAbove ? *lineAbove + "\r\n" : "";
    return block + crlfLines({"\a", heading, message, "  Press <enter> to quit"});
}

// Counts the entries of the scratch directory. A result of 1 means that the data file is still
// alone there.
int filesIn(const ScratchDirectory& place) {
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(place.path))
        ++files;
    return files;
}

struct FatalRunCase {
    std::string variables;
    std::vector<std::string_view> premises;
    std::string conclusion;
    std::optional<std::string> lineAbove;
    std::string heading;
    std::string message;
};

TEST(FatalReportOfARun, WritesTheBlockWaitsForOneLineAndEndsWithStatusZero) {
    const FatalRunCase cases[] = {
        {"a b c",
         {"a<b<c"},
         "a<b",
         std::nullopt,
         "Error in data:",
         "26: double occurrrence of < sign"},
        {"a b", {"z<a"}, "a<b", "z", "Error in data:", "46: Invalid variable reference"},
        {"a b c d",
         {"a+b*c<d"},
         "a<b",
         "a+b*c<d",
         "Error in data:",
         "29: Syntax error in above line"},
    };
    for (const FatalRunCase& c : cases) {
        ScratchDirectory place;
        const std::string data =
            place.write("data.txt", sentenceFile(c.variables, c.premises, c.conclusion));
        // The wait is tried with a line to read and with the input already at its end; both must
        // end the run normally.
        for (const std::string& atTheWait :
             {std::string("typed at the wait\nnot read\n"), std::string()}) {
            WholeRun run = runWith(typedAfterHelp(data + "\nn\n" + atTheWait));
            EXPECT_EQ(run.status, 0) << c.message;
            EXPECT_EQ(run.afterHelp, kAskData + kAskLevel + "Name of Horn sentence = \r\nN\r\n" +
                                         reportBlock(c.lineAbove, c.heading, c.message))
                << c.message;
            // The wait takes one line and no more, so the second typed line has to be left over.
            EXPECT_EQ(run.unread, atTheWait.empty() ? "" : "not read\n") << c.message;
        }
        EXPECT_EQ(filesIn(place), 1) << "level N creates no file";
    }
}

TEST(FatalReportOfARun, ConsoleInputEndingInTheDialogue) {
    // The input ends at the first question, so the report follows that prompt directly and the
    // level is never asked for.
    WholeRun run = runWith(typedAfterHelp(""));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.afterHelp, kAskData + reportBlock(std::nullopt, "Error in data:",
                                                    "76: console input ended before an answer"));
}

TEST(FatalReportOfARun, DetailsFileKeepsWhatWasWrittenAndGetsNoVerdict) {
    ScratchDirectory place;
    const std::string data =
        place.write("data.txt", sentenceFile("a b c", {"a<b", "a<b<c"}, "a<b"));
    // The last, empty line answers the wait after the report.
    WholeRun run = runWith(typedAfterHelp(data + "\np\n" + place.file("out.txt") + "\n\n"));
    EXPECT_EQ(run.status, 0);
    const std::string details = place.read("out.txt");
    // The faulty premise is copied to the file as an original one before it is analysed, so it
    // appears with `#` but without any reduced premise below it.
    EXPECT_NE(details.find("# a<b\r\nR .a<b\r\n# a<b<c\r\n"), std::string::npos) << details;
    EXPECT_EQ(details.find("The Horn sentence"), std::string::npos) << details;
}

// A whole run on a data file in place with the details file out.txt at the given level. The
// details file is read as the last wait takes its line.
struct RunWithDetails {
    int status;
    std::size_t linesRead;
    std::string detailsAtTheWait;
    std::string afterHelp;
};

RunWithDetails runWithDetails(const ScratchDirectory& place, const std::string& data,
                              const char* level) {
    TypedLines typed;
    // Two empty lines get through the help, then come the three answers. Index 5 is the line for
    // the last wait, and index 6 must stay unread, so a correct run has taken 6 lines.
    typed.lines = {"", "", data, level, place.file("out.txt"), "at the last wait", "not read"};
    RunWithDetails run;
    typed.checkBeforeLine = 5;
    // Reads the file from disk while the program is still running, so the text has to be there
    // already and not just in a stream's buffer.
    typed.check = [&] { run.detailsAtTheWait = place.read("out.txt"); };
    std::istream input(&typed);
    std::ostringstream output;
    run.status = runProgram(input, output);
    run.linesRead = typed.next;
    run.afterHelp = afterHelp(output.str());
    return run;
}

TEST(FatalReportOfARun, WhileTheReportWaitsTheDetailsFileHoldsAllThatWasWritten) {
    ScratchDirectory place;
    const std::string data =
        place.write("data.txt", sentenceFile("a b c", {"a<b", "a<b<c", "b<c"}, "a<c"));
    RunWithDetails run = runWithDetails(place, data, "p");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.linesRead, 6u) << "the report's wait reads one line";
    // The whole file is compared: it ends at the faulty second premise, and the third one, b<c, is
    // never reached.
    EXPECT_EQ(run.detailsAtTheWait,
              crlfLines({"Name = N", "", "            The premises are the following",
                         "(The original resp. reduced resp. intermediate ones are prefixed by",
                         " # resp. R resp. &. The reduced premises are obtained via an easy",
                         " recursion, whose current depth is indicated by the dots. Any",
                         " reduced or intermediate premise comes from the (nearest) one above ",
                         " which has less (generally one less) dots before it.)", "", "# a<b",
                         "R .a<b", "# a<b<c"}));
    EXPECT_TRUE(run.afterHelp.ends_with(
        reportBlock(std::nullopt, "Error in data:", "26: double occurrrence of < sign")));
}

TEST(FatalReport, MessageIsCutTo50Characters) {
    // The message has 64 characters, so the cut keeps its number and 46 of the 60 letters. The
    // data line passed along is not shortened.
    const std::string message = "99: " + std::string(60, 'm');
    auto data = fatalReportOf([&] { reportDataError(message); });
    auto design = fatalReportOf([&] { reportDesignError(message); });
    auto withLine = fatalReportOf([&] { reportDataError(message, "a+b<c"); });
    const std::string cut = message.substr(0, 50);
    expectReport(data, FatalKind::DataError, cut, std::nullopt);
    expectReport(design, FatalKind::DesignError, cut, std::nullopt);
    expectReport(withLine, FatalKind::DataError, cut, "a+b<c");
}

// A console that takes nothing: not even a report reaches it.
struct RefusingOutput : std::streambuf {
    // No put area is set, so each character written ends up here and is refused, which puts the
    // output stream into a failed state.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(FatalReport, AConsoleThatCannotBeWrittenGivesStatusOne) {
    RefusingOutput refusing;
    std::ostream output(&refusing);
    std::istringstream input("\n\n");
    EXPECT_EQ(runProgram(input, output), 1);
}

struct VerdictRunCase {
    std::string variables;
    std::vector<std::string_view> premises;
    std::string conclusion;
    bool holds;
};

// A right side equal to the left holds under any premises, as in a<a, because a variable is in its
// own closure. The pair a<b, b<c gives a<c but not c<a, so the direction counts.
const VerdictRunCase kVerdictRuns[] = {
    {"a b c d", {"a<b"}, "a<b", true},
    {"a b c d", {"c<d"}, "a<b", false},
    {"a b c d", {"c<d"}, "a<a", true},
    {"a b c d", {"a < b+c", "b+c < d"}, "a<d", true},
    {"a b c", {"a<b", "b<c"}, "a<c", true},
    {"a b c", {"a<b", "b<c"}, "c<a", false},
    // Without any reduced premise every closure is its own variable alone.
    {"a b", {}, "a<a", true},
    {"a b", {}, "a<b", false},
};

std::string verdictLine(bool holds) {
    return std::string("The Horn sentence ") + (holds ? "holds" : "does not hold") +
           " in all lattices";
}

TEST(VerdictOfARun, ConsoleOnlyAtLevelN) {
    for (const VerdictRunCase& c : kVerdictRuns) {
        ScratchDirectory place;
        const std::string data =
            place.write("data.txt", sentenceFile(c.variables, c.premises, c.conclusion));
        // At level n no file name is asked for, so the line after the level goes to the final
        // wait.
        WholeRun run = runWith(typedAfterHelp(data + "\nn\nignored at the end\nnot read\n"));
        EXPECT_EQ(run.status, 0) << c.conclusion;
        EXPECT_EQ(run.afterHelp,
                  kAskData + kAskLevel + "Name of Horn sentence = \r\nN\r\n" +
                      crlfLines({"", verdictLine(c.holds), "   Press <enter> to quit"}))
            << c.conclusion;
        EXPECT_EQ(run.unread, "not read\n");
        EXPECT_EQ(filesIn(place), 1) << c.conclusion;
    }
}

TEST(VerdictOfARun, DetailsFileEndsWithTheVerdictBeforeTheFinalWait) {
    for (const VerdictRunCase& c : kVerdictRuns) {
        for (const char* level : {"a", "p"}) {
            ScratchDirectory place;
            const std::string data =
                place.write("data.txt", sentenceFile(c.variables, c.premises, c.conclusion));
            RunWithDetails run = runWithDetails(place, data, level);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.linesRead, 6u) << "the final wait reads its line";
            const std::string copy = "\r\n\r\n" + verdictLine(c.holds) + "\r\n";
            EXPECT_TRUE(run.detailsAtTheWait.ends_with(copy)) << c.conclusion << level;
            // Nothing may be added once the wait has begun: the file read after the run equals the
            // one read during it.
            EXPECT_EQ(place.read("out.txt"), run.detailsAtTheWait);
            EXPECT_EQ(run.afterHelp,
                      kAskData + kAskLevel + kAskDetails + "Name of Horn sentence = \r\nN\r\n" +
                          crlfLines({"", verdictLine(c.holds), "   Press <enter> to quit"}));
        }
    }
}

struct ClosureVerdictCase {
    std::vector<VarIndex> closureOfP;
    VarIndex p, q;
    bool holds;
};

TEST(AnnounceVerdict, DecidesByTheClosureOfPAlone) {
    const ClosureVerdictCase cases[] = {
        {{1, 2}, 1, 2, true},  {{1}, 1, 2, false}, {{1}, 1, 1, true},
        {{2, 3}, 1, 3, true},  // only membership counts, not whether p is in its own closure
        {{1, 3}, 1, 2, false},
    };
    for (const ClosureVerdictCase& c : cases) {
        StoreFixture fixture;
        fixture.declare({"a", "b", "c"});
        for (VarIndex x = 1; x <= 3; ++x) {
            fixture.store.closureOf(x).makeEmpty();
            fixture.store.closureOf(x).include(x);
        }
        // Closures of other variables do not enter the verdict.
        fixture.store.closureOf(2).include(1);
        // The closure of 2 now holds 1, 2 and 3. In the second case the closure of 1 is {1}, so a
        // lookup from the wrong side would find 1 in the closure of 2 and wrongly say that the
        // sentence holds.
        fixture.store.closureOf(2).include(3);
        // Comes after the general filling, so that the closure of p holds exactly what the case
        // lists, even without p itself.
        fixture.store.closureOf(c.p).makeEmpty();
        for (VarIndex v : c.closureOfP) fixture.store.closureOf(c.p).include(v);
        fixture.store.conclusionLeft = c.p;
        fixture.store.conclusionRight = c.q;
        fixture.detailsInto('P');
        // The final wait must take `typed` and leave the second line, which is read back below.
        fixture.consoleInput.str("typed\nleft\n");
        announceVerdict(fixture.store);
        EXPECT_EQ(fixture.console(),
                  crlfLines({"", verdictLine(c.holds), "   Press <enter> to quit"}))
            << int(c.p) << " " << int(c.q);
        EXPECT_EQ(fixture.details(), crlfLines({"", "", verdictLine(c.holds)}));
        std::string left;
        std::getline(fixture.consoleInput, left);
        EXPECT_EQ(left, "left");
    }
}

TEST(AnnounceVerdict, LevelNWritesNoFile) {
    StoreFixture fixture;
    fixture.declare({"a"});
    fixture.store.closureOf(1).makeEmpty();
    fixture.store.closureOf(1).include(1);
    fixture.store.conclusionLeft = 1;
    fixture.store.conclusionRight = 1;
    // A file is there to be written into, but the level is N.
    fixture.detailsInto('P');
    // Set after the file is attached, so that the switch alone keeps the verdict out of it.
    fixture.store.detailsOn = false;
    announceVerdict(fixture.store);
    EXPECT_EQ(fixture.details(), "");
    EXPECT_EQ(fixture.console(), crlfLines({"", verdictLine(true), "   Press <enter> to quit"}));
}

}  // namespace
