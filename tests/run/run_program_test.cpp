/*
 * Drives the whole program in-process through string streams and compares what it writes after the
 * help pages, the status it returns and the input it leaves unread. A run is typed as two Enters
 * for the help pages, the data file name, the level, for levels A and P a details file name, and a
 * line for the closing wait. Data files are built as text and written into a scratch directory
 * that lives for one case. The narrower tests skip the dialogue: they catch a thrown report
 * directly, or fill a store's closures by hand before asking for the verdict.
 */
#include "run/run_program.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run/scratch_directory.hpp"
#include "support/run_harness.hpp"

namespace {

// Typed input is not echoed into the output stream, so in the expected text one prompt follows the
// other without a line end between them.
const std::string kAskData = "Name of data file? ";
const std::string kAskLevel = "Save all/partial/no computation details into a file (A/P/N)? ";
const std::string kAskDetails = "Name of file for savings? ";

// The name is fixed to N, which is why the expected consoles contain "Name of Horn sentence = "
// followed by a line N. With no premises, \conclusion follows \premises directly.
std::string sentenceFile(std::string_view variables, std::vector<std::string_view> premises,
                         std::string_view conclusion) {
    std::string file = crlfLines({"\\name", "N", "\\variables", variables, "\\premises"});
    for (std::string_view premise : premises) file += std::string(premise) + "\r\n";
    return file + crlfLines({"\\conclusion", conclusion, "\\end"});
}

// Console input served line by line; before a chosen line is handed out, a check may look around.
struct TypedLines : std::streambuf {
    std::vector<std::string> lines;
    // Index of the line to hand out next, and so also the number of lines already taken.
    std::size_t next = 0;
    // Counted from 0; it has no effect while check is empty.
    std::size_t checkBeforeLine = 0;
    std::function<void()> check;
    // Owns the bytes the get area points into, so it may be replaced only once they are used up.
    std::string current;

    int_type underflow() override {
        if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next == lines.size()) return traits_type::eof();
        // The reader has just asked for this line, so the check sees what the program had done by
        // then, before it gets the answer.
        if (check && next == checkBeforeLine) check();
        // The added line end keeps current non-empty even for an empty line, so current[0] is a
        // real character to return.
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
    // With '\0' as delimiter the line ends do not stop the read, so this collects the rest of the
    // input. If the run already hit the end of input, the read fails and unread stays empty.
    std::getline(input, unread, '\0');
    return {status, afterHelp(output.str()), unread};
}

// Without a line above, the block starts with the bell character on a line of its own; an empty
// string as lineAbove would instead put a blank line before it.
std::string reportBlock(std::optional<std::string> lineAbove, const std::string& heading,
                        const std::string& message) {
    std::string block = lineAbove ? *lineAbove + "\r\n" : "";
    return block + crlfLines({"\a", heading, message, "  Press <enter> to quit"});
}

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
    // Holds nothing when the report prints no line above its block, as for the double < sign.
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
        // The closing wait is met once with two lines, of which it must take just the first, and
        // once with the input already at its end. Both must give the same block and status 0.
        for (const std::string& atTheWait :
             {std::string("typed at the wait\nnot read\n"), std::string()}) {
            WholeRun run = runWith(typedAfterHelp(data + "\nn\n" + atTheWait));
            EXPECT_EQ(run.status, 0) << c.message;
            EXPECT_EQ(run.afterHelp, kAskData + kAskLevel + "Name of Horn sentence = \r\nN\r\n" +
                                         reportBlock(c.lineAbove, c.heading, c.message))
                << c.message;
            EXPECT_EQ(run.unread, atTheWait.empty() ? "" : "not read\n") << c.message;
        }
        // The one entry is data.txt itself.
        EXPECT_EQ(filesIn(place), 1) << "level N creates no file";
    }
}

// The input stops right after the help pages, so the first prompt is already out when the report
// comes, and the block follows it on the same line.
TEST(FatalReportOfARun, ConsoleInputEndingInTheDialogue) {
    WholeRun run = runWith(typedAfterHelp(""));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.afterHelp, kAskData + reportBlock(std::nullopt, "Error in data:",
                                                    "76: console input ended before an answer"));
}

// The first premise is reduced and recorded before the second one fails. The details file must
// keep both the reduced premise and the copied text of the failing one, but end without a verdict
// sentence.
TEST(FatalReportOfARun, DetailsFileKeepsWhatWasWrittenAndGetsNoVerdict) {
    ScratchDirectory place;
    const std::string data =
        place.write("data.txt", sentenceFile("a b c", {"a<b", "a<b<c"}, "a<b"));
    // The empty last line answers the wait after the report.
    WholeRun run = runWith(typedAfterHelp(data + "\np\n" + place.file("out.txt") + "\n\n"));
    EXPECT_EQ(run.status, 0);
    const std::string details = place.read("out.txt");
    EXPECT_NE(details.find("# a<b\r\nR .a<b\r\n# a<b<c\r\n"), std::string::npos) << details;
    EXPECT_EQ(details.find("The Horn sentence"), std::string::npos) << details;
}

TEST(FatalReport, MessageIsCutTo50Characters) {
    // 4 + 60 = 64 characters, so the cut leaves "99: " and 46 of the m's.
    const std::string message = "99: " + std::string(60, 'm');
    auto data = fatalReportOf([&] { reportDataError(message); });
    auto design = fatalReportOf([&] { reportDesignError(message); });
    auto withLine = fatalReportOf([&] { reportDataError(message, "a+b<c"); });
    // Stops the test here if a report is missing, since the lines below dereference all three.
    ASSERT_TRUE(data && design && withLine);
    EXPECT_EQ(data->message, message.substr(0, 50));
    EXPECT_EQ(data->kind, FatalKind::DataError);
    EXPECT_EQ(design->message, message.substr(0, 50));
    EXPECT_EQ(design->kind, FatalKind::DesignError);
    EXPECT_TRUE(withLine->hasLineAbove);
    EXPECT_EQ(withLine->lineAbove, "a+b<c");
    EXPECT_FALSE(data->hasLineAbove);
}

// A console that takes nothing: not even a report reaches it.
struct RefusingOutput : std::streambuf {
    // There is no put area, so the first character written already lands here and fails, which
    // puts the stream into its bad state.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

// Fatal reports that reach the console end with status 0, so status 1 tells this case apart from
// them.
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

// The true rows need p's closure to contain q: a<b and b<c bring c into the closure of a, while
// c<a fails because nothing leads back. In the fourth row the two premises meet in the shared term
// b+c. a<a holds whatever the premises say.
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
        // The wait takes the line "ignored at the end", whatever it says, and leaves the next one
        // unread.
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
            const std::string details = place.file("out.txt");
            TypedLines typed;
            // Indexes 0 and 1 are the Enters for the help pages, 2 to 4 the answers, and 5 the
            // line for the final wait, the one checkBeforeLine names.
            typed.lines = {"", "", data, level, details, "at the final wait"};
            std::string detailsAtTheWait;
            typed.checkBeforeLine = 5;
            // Reads the file from disk while runProgram is still waiting, so a verdict held in a
            // buffer until the program ends would be missed and fail the test.
            typed.check = [&] { detailsAtTheWait = place.read("out.txt"); };
            std::istream input(&typed);
            std::ostringstream output;
            EXPECT_EQ(runProgram(input, output), 0);
            EXPECT_EQ(typed.next, 6u) << "the final wait reads its line";
            const std::string copy = "\r\n\r\n" + verdictLine(c.holds) + "\r\n";
            // Keeps the subtraction below from wrapping around; it also fails if the check did not
            // run, as the text is then empty.
            ASSERT_GE(detailsAtTheWait.size(), copy.size()) << c.conclusion << level;
            EXPECT_EQ(detailsAtTheWait.substr(detailsAtTheWait.size() - copy.size()), copy)
                << c.conclusion << level;
            // Nothing may be added to the file after the wait.
            EXPECT_EQ(place.read("out.txt"), detailsAtTheWait);
            EXPECT_EQ(afterHelp(output.str()),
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
        // Start from closures that hold just their own variable, then spoil that of variable 2
        // with 1 and 3. A verdict that followed 2 onwards would wrongly find more.
        for (VarIndex x = 1; x <= 3; ++x) {
            fixture.store.closureOf(x).makeEmpty();
            fixture.store.closureOf(x).include(x);
        }
        // Closures of other variables do not enter the verdict.
        fixture.store.closureOf(2).include(1);
        fixture.store.closureOf(2).include(3);
        // Emptying drops p itself as well, so the row {2, 3} with p = 1 really has a closure
        // without 1.
        fixture.store.closureOf(c.p).makeEmpty();
        for (VarIndex v : c.closureOfP) fixture.store.closureOf(c.p).include(v);
        fixture.store.conclusionLeft = c.p;
        fixture.store.conclusionRight = c.q;
        fixture.detailsInto('P');
        // Two lines, to show that the wait takes "typed" and stops there.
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

// The details file is not turned on and the console input is empty, so the final wait must also
// return at the end of input.
TEST(AnnounceVerdict, LevelNWritesNoFile) {
    StoreFixture fixture;
    fixture.declare({"a"});
    fixture.store.closureOf(1).makeEmpty();
    fixture.store.closureOf(1).include(1);
    fixture.store.conclusionLeft = 1;
    fixture.store.conclusionRight = 1;
    announceVerdict(fixture.store);
    EXPECT_EQ(fixture.store.detailsFile, nullptr);
    EXPECT_EQ(fixture.console(), crlfLines({"", verdictLine(true), "   Press <enter> to quit"}));
}

}  // namespace
