/*
 * Compares the text of a details file, byte for byte, with what a run or a single writing function
 * should produce. Whole runs go through `runOn`: a data file held in a string is read, the
 * closures are computed and the verdict is announced, all on one store that carries the variables,
 * premises, closures and output streams. Other tests fill that store by hand and call one writer,
 * which pins down column widths, blank lines and numbering. The last group puts a sink with
 * limited room behind the file and checks how far the run got before it ended with a report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "closure/closure_computation.hpp"
#include "details/details_file.hpp"
#include "details/fixed_texts.hpp"
#include "dialogue/dialogue.hpp"
#include "input/data_file_reader.hpp"
#include "reduction/premise_recording.hpp"
#include "support/fault_streams.hpp"
#include "support/run_harness.hpp"

namespace {

// The conclusion line must remain the one place where `a < d` is followed by a line end, because
// `exampleWithConclusion` finds it by searching for that text.
const std::string kExampleData =
    "\\name\r\nExample\r\n\\variables\r\na, b, c, d\r\n\\premises\r\na < b+c\r\nb+c < d\r\n"
    "\\conclusion\r\na < d\r\n\\end\r\n";

// The details file of the example: the trace blocks, as both levels write them, then at level A
// the further details and the closures, at level P the verdict alone.
const std::string kExampleOpening = crlfLines({
    "Name = Example",
    "",
    "            The premises are the following",
    "(The original resp. reduced resp. intermediate ones are prefixed by",
    " # resp. R resp. &. The reduced premises are obtained via an easy",
    " recursion, whose current depth is indicated by the dots. Any",
    " reduced or intermediate premise comes from the (nearest) one above ",
    " which has less (generally one less) dots before it.)",
    "",
    "# a<b+c",
    "R .a<b+c",
    "# b+c<d",
    "& .b+c<d",
    "R ..b<d",
    "R ..c<d",
    "",
    "The conclusion is:",
    "# a<d",
    "The rest of derived premises come from the conclusion:",
});

// Must stay below `kExampleOpening`, since these objects are initialised in the order of their
// definitions. The closures can be checked by hand: in step 1, b<d and c<d put d into the closures
// of b and c; in step 2, a<b+c lets a take d, which is now in both; step 3 changes nothing, so it
// is the last.
const std::string kExampleLevelA =
    kExampleOpening + crlfLines({
                          "",
                          "",
                          "",
                          "           Further details of the computation",
                          "",
                          "Total number of variables=4",
                          "Number of reduced premises=3",
                          "",
                          "The reduced premises are (those indicated with R previously):",
                          "",
                          "  1: a<b+c",
                          "  2: b<d",
                          "  3: c<d",
                          "",
                          "",
                          "The assignment of variables are:",
                          "  1:a       2:b       3:c       4:d     ",
                          "Conclusion left  side: a",
                          "Conclusion right side: d",
                          "",
                          "",
                          "The closures after 0 steps are:",
                          fixedText(7),
                          fixedText(8),
                          " a bit faster form. Namely, when the (j+1)-th closure of {x} is",
                          " known then the program uses that rather than the j-th closure.)",
                          "",
                          "       a  [a ]",
                          "       b  [b ]",
                          "       c  [c ]",
                          "       d  [d ]",
                          "",
                          "",
                          "The closures after 1 steps are:",
                          "       a  [a ]",
                          "       b  [b d ]",
                          "       c  [c d ]",
                          "       d  [d ]",
                          "",
                          "",
                          "The closures after 2 steps are:",
                          "       a  [a d ]",
                          "       b  [b d ]",
                          "       c  [c d ]",
                          "       d  [d ]",
                          "",
                          "",
                          "The closures after 3 steps are:",
                          "(This is the last step. If the program asserts that the Horn",
                          " sentence fails then one can use the following data to prove",
                          " it. Indeed, it suffices to check that the closure S given below",
                          fixedText(14),
                          " S >= T  and  q not in T({p}) follows from  q not in S({p}). )",
                          "",
                          "       a  [a d ]",
                          "       b  [b d ]",
                          "       c  [c d ]",
                          "       d  [d ]",
                          "",
                          "",
                          "The Horn sentence holds in all lattices",
                      });

// At level P the verdict follows the trace after two empty lines, with no further details,
// assignment or closures between them.
const std::string kExampleLevelP =
    kExampleOpening + crlfLines({"", "", "The Horn sentence holds in all lattices"});

// The data file of the example with another conclusion line.
std::string exampleWithConclusion(std::string_view conclusion) {
    // Works on a copy, so the shared constant stays as it is for the other tests.
    std::string data(kExampleData);
    // The seven characters are `a < d` and its CR LF, so the new conclusion has to bring its own
    // line end. The premise `b+c < d` is not hit, because a `c` stands before its ` < d`.
    data.replace(data.find("a < d\r\n"), 7, std::string(conclusion) + "\r\n");
    return data;
}

// The stages of a run after the file dialogue, on the given data file bytes.
void runOn(StoreFixture& fixture, const std::string& data) {
    // The order of these stages matters: reading fills in the variables, reduced premises and
    // conclusion sides, the closures are computed from those, and the verdict looks up the right
    // side in the closure of the left side.
    useDataFile(fixture.store, std::make_unique<std::istringstream>(data));
    readSentenceSections(fixture.store);
    computeClosures(fixture.store);
    announceVerdict(fixture.store);
}

TEST(DetailsReport, WholeFileOfTheExampleAtLevelA) {
    StoreFixture fixture;
    fixture.detailsInto('A');
    runOn(fixture, kExampleData);
    EXPECT_EQ(fixture.details(), kExampleLevelA);
    // The run starts after the file dialogue, so the console shows no prompts for the data file or
    // level, just the name, the verdict and the final wait.
    EXPECT_EQ(fixture.console(),
              crlfLines({"Name of Horn sentence = ", "Example", "",
                         "The Horn sentence holds in all lattices", "   Press <enter> to quit"}));
}

TEST(DetailsReport, WholeFileOfTheExampleAtLevelP) {
    StoreFixture fixture;
    fixture.detailsInto('P');
    runOn(fixture, kExampleData);
    EXPECT_EQ(fixture.details(), kExampleLevelP);
}

TEST(DetailsReport, ACompoundConclusionSideIsTracedAfterTheConclusionBlock) {
    StoreFixture fixture;
    fixture.detailsInto('A');
    useDataFile(
        fixture.store,
        std::make_unique<std::istringstream>(
            "\\name\r\nExample\r\n\\variables\r\na, b, c, d\r\n\\premises\r\na < b+c\r\nb+c < d\r\n"
            "\\conclusion\r\na*b < c\r\n\\end\r\n"));
    // Stopping after this stage shows that the further details and the assignment are written
    // while the sentence is read, before any closure is computed. The compound side a*b gets a new
    // variable, @5, numbered after the four declared ones. Its definition adds three reduced
    // premises, @5<a, @5<b and a*b<@5, to the three from the data, which makes 6, and the
    // conclusion becomes @5<c.
    readSentenceSections(fixture.store);
    EXPECT_EQ(fixture.details(),
              crlfLines({
                  "Name = Example",
                  "",
                  "            The premises are the following",
                  "(The original resp. reduced resp. intermediate ones are prefixed by",
                  " # resp. R resp. &. The reduced premises are obtained via an easy",
                  " recursion, whose current depth is indicated by the dots. Any",
                  " reduced or intermediate premise comes from the (nearest) one above ",
                  " which has less (generally one less) dots before it.)",
                  "",
                  "# a<b+c",
                  "R .a<b+c",
                  "# b+c<d",
                  "& .b+c<d",
                  "R ..b<d",
                  "R ..c<d",
                  "",
                  "The conclusion is:",
                  "# a*b<c",
                  "The rest of derived premises come from the conclusion:",
                  "& .@5<a*b",
                  "R ..@5<a",
                  "R ..@5<b",
                  "R .a*b<@5",
                  "",
                  "",
                  "",
                  "           Further details of the computation",
                  "",
                  "Total number of variables=5",
                  "Number of reduced premises=6",
                  "",
                  "The reduced premises are (those indicated with R previously):",
                  "",
                  "  1: a<b+c",
                  "  2: b<d",
                  "  3: c<d",
                  "  4: @5<a",
                  "  5: @5<b",
                  "  6: a*b<@5",
                  "",
                  "",
                  "The assignment of variables are:",
                  "  1:a       2:b       3:c       4:d       5:@5    ",
                  "Conclusion left  side: @5",
                  "Conclusion right side: c",
              }));
}

// A store whose variables are the given names, writing all details into a string.
StoreFixture& withVariables(StoreFixture& fixture, std::initializer_list<std::string_view> names) {
    // The names get the numbers 1, 2, 3 and so on in the order given. The tests rely on this when
    // they set conclusion sides or closure members by number.
    fixture.declare(names);
    fixture.detailsInto('A');
    return fixture;
}

TEST(WriteTraceLine, ShowsTheDepthAsAtMostSixtySixDots) {
    // Each pair is a depth and the number of dots expected for it. Zero and negative depths give
    // none, 66 is the last depth shown in full, and 67 and 1000 both stay at 66 dots.
    const std::pair<int, std::size_t> depths[] = {{-1, 0},  {0, 0},   {1, 1},   {2, 2},
                                                  {65, 65}, {66, 66}, {67, 66}, {1000, 66}};
    for (const auto& [depth, dots] : depths) {
        StoreFixture fixture;
        fixture.detailsInto('P');
        // Narrows the `int` of the table explicitly; the largest depth used, 1000, fits in 16
        // bits.
        fixture.store.traceDepth = static_cast<std::int16_t>(depth);
        writeTraceLine(fixture.store, '&', "a<b*c");
        EXPECT_EQ(fixture.details(), "& " + std::string(dots, '.') + "a<b*c\r\n") << depth;
    }
}

TEST(DetailsReport, LinesAreNotCutAt255Characters) {
    StoreFixture fixture;
    fixture.detailsInto('P');
    // 127 letters, the sign and 127 letters make exactly 255 characters, so whatever is put before
    // the premise takes the line past that length.
    const std::string premise = std::string(127, 'a') + "<" + std::string(127, 'b');
    // A depth of 80 gives the full 66 dots, so the trace line has 2 + 66 + 255 = 323 characters
    // before its line end.
    fixture.store.traceDepth = 80;
    writeTraceLine(fixture.store, 'R', premise);
    writeOriginalPremise(fixture.store, premise);
    writeReportHeader(fixture.store, std::string(255, 'n'));
    const std::string expectedStart =
        "R " + std::string(66, '.') + premise + "\r\n# " + premise + "\r\nName = ";
    // The 257 extra characters are the name of 255 and its CR LF. The rest of the header follows
    // in the file and is left out of the comparison.
    EXPECT_EQ(fixture.details().substr(0, expectedStart.size() + 257),
              expectedStart + std::string(255, 'n') + "\r\n");
}

TEST(WriteAssignment, EightEntriesALineAndAnEmptyLineAfterAFullLastLine) {
    StoreFixture eight;
    withVariables(eight, {"a", "b", "c", "d", "e", "f", "g", "h"});
    eight.store.conclusionLeft = 1;
    eight.store.conclusionRight = 8;
    writeAssignment(eight.store);
    // An entry takes ten columns: the number right-aligned in three, a colon, and the name padded
    // to six. Eight entries fill the line, and when the last line is full an empty one comes
    // before the conclusion sides.
    EXPECT_EQ(eight.details(),
              crlfLines({"", "", "The assignment of variables are:",
                         "  1:a       2:b       3:c       4:d       5:e       6:f       7:g       "
                         "8:h     ",
                         "", "Conclusion left  side: a", "Conclusion right side: h"}));

    StoreFixture nine;
    withVariables(nine, {"a", "b", "c", "d", "e", "f", "g", "h", "abcd"});
    nine.store.conclusionLeft = 9;
    nine.store.conclusionRight = 2;
    writeAssignment(nine.store);
    // The ninth variable opens a second line that is not full, so the conclusion sides follow it
    // directly. Its padding is kept: `abcd` is followed by two blanks to reach six columns.
    EXPECT_EQ(nine.details(),
              crlfLines({"", "", "The assignment of variables are:",
                         "  1:a       2:b       3:c       4:d       5:e       6:f       7:g       "
                         "8:h     ",
                         "  9:abcd  ", "Conclusion left  side: abcd", "Conclusion right side: b"}));
}

TEST(WriteAssignment, NumbersFrom100FillTheirThreeColumns) {
    StoreFixture fixture;
    fixture.detailsInto('A');
    // Builds the variables v1 to v100 directly in the store, raising the count along with each
    // name, so that the names can be computed instead of listed.
    for (int x = 1; x <= 100; ++x) {
        ++fixture.store.varCount;
        fixture.store.nameOf(x).assign("v" + std::to_string(x));
    }
    fixture.store.conclusionLeft = 100;
    fixture.store.conclusionRight = 1;
    writeAssignment(fixture.store);
    const std::string details = fixture.details();
    // Shows the change of line after the eighth entry and the step from one digit to two: the
    // number grows to the left into its three columns, so the names stay aligned.
    EXPECT_NE(details.find("\r\n  1:v1      2:v2      3:v3      4:v4      5:v5      6:v6      7:v7"
                           "      8:v8    \r\n  9:v9     10:v10    11:v11 "),
              std::string::npos);
    // 100 variables make twelve full lines of eight and a last line of four, numbers 97 to 100.
    // That line is not full, so no empty line separates it from the conclusion sides.
    const std::string tail =
        "\r\n 97:v97    98:v98    99:v99   100:v100  \r\n"
        "Conclusion left  side: v100\r\nConclusion right side: v1\r\n";
    // Must stop the test here if the text is too short: the unsigned subtraction below would wrap
    // round and `substr` would throw.
    ASSERT_GE(details.size(), tail.size());
    EXPECT_EQ(details.substr(details.size() - tail.size()), tail);
}

TEST(WriteFurtherDetails, ListsEachSideInTheOrderOfTheVariableNumbers) {
    StoreFixture fixture;
    withVariables(fixture, {"a", "b", "c"});
    // The inputs name their variables out of order and more than once. A recorded side keeps which
    // variables occur, not how it was typed: `c*a` comes out as a*c, `a*a` as a, and `c+a+c` as
    // a+c.
    for (const char* premise : {"c*a<b", "a*a<b", "b<c+a+c", "c*b*a<a+c+b"}) {
        recordReducedPremise(fixture.store, premise);
    }
    writeFurtherDetails(fixture.store);
    EXPECT_EQ(fixture.details(),
              crlfLines({"", "", "", "           Further details of the computation", "",
                         "Total number of variables=3", "Number of reduced premises=4", "",
                         "The reduced premises are (those indicated with R previously):", "",
                         "  1: a*c<b", "  2: a<b", "  3: b<a+c", "  4: a*b*c<a+b+c"}));
}

TEST(WriteFurtherDetails, NumbersFrom100FillTheirThreeColumns) {
    StoreFixture fixture;
    withVariables(fixture, {"a", "b", "c"});
    // Repeated premises are not merged, so 99 copies of the same one count as 99. This is a cheap
    // way to reach a three-digit number.
    for (int i = 1; i <= 99; ++i) recordReducedPremise(fixture.store, "a<b");
    // The hundredth premise differs from the others, so the end of the text proves that number 100
    // belongs to the one recorded last.
    recordReducedPremise(fixture.store, "c<a");
    writeFurtherDetails(fixture.store);
    const std::string details = fixture.details();
    EXPECT_NE(details.find("\r\nNumber of reduced premises=100\r\n"), std::string::npos);
    EXPECT_NE(details.find("\r\n\r\n  1: a<b\r\n  2: a<b\r\n"), std::string::npos);
    // The number is right-aligned in three columns, so 9 has two blanks before it and 10 has one.
    EXPECT_NE(details.find("\r\n  9: a<b\r\n 10: a<b\r\n"), std::string::npos);
    const std::string tail = "\r\n 99: a<b\r\n100: c<a\r\n";
    ASSERT_GE(details.size(), tail.size());
    EXPECT_EQ(details.substr(details.size() - tail.size()), tail);
}

TEST(WriteClosures, NamesStandInEightColumnsAndEveryMemberIsFollowedByASpace) {
    StoreFixture fixture;
    withVariables(fixture, {"a", "abcd", "ab", "@4"});
    // Entry x-1 is the closure of variable x, given as variable numbers. The third, for example,
    // belongs to `ab` and holds all four variables.
    const std::vector<std::vector<int>> closures = {{1, 2, 4}, {2}, {1, 2, 3, 4}, {4}};
    for (int x = 1; x <= 4; ++x) {
        // Emptying first leaves the closure with exactly the members listed in the table.
        fixture.store.closureOf(x).makeEmpty();
        for (int y : closures[static_cast<std::size_t>(x - 1)]) {
            fixture.store.closureOf(x).include(static_cast<VarIndex>(y));
        }
    }
    // No closure step has been run. The heading takes its number from this field, so 7 has to
    // appear there.
    fixture.store.stepCount = 7;
    writeClosures(fixture.store, false);
    // The names are right-aligned in eight columns, and the members come in the order of their
    // numbers, not alphabetically: `ab` is number 3 and so stands after `abcd`. The blank after
    // each member also comes before the closing bracket.
    EXPECT_EQ(fixture.details(),
              crlfLines({"", "", "The closures after 7 steps are:", "       a  [a abcd @4 ]",
                         "    abcd  [abcd ]", "      ab  [a abcd ab @4 ]", "      @4  [@4 ]"}));
}

TEST(WriteClosures, TheNoteComesOnlyAtStepZeroAndTheLastStepTextOnlyWhenAsked) {
    StoreFixture fixture;
    withVariables(fixture, {"x"});
    fixture.store.closureOf(1).makeEmpty();
    fixture.store.closureOf(1).include(1);
    fixture.store.stepCount = 0;
    writeClosures(fixture.store, false);
    fixture.store.stepCount = 1;
    writeClosures(fixture.store, false);
    // The step count is still 1, as in the call before, so the flag alone brings in the text about
    // the last step.
    writeClosures(fixture.store, true);
    EXPECT_EQ(fixture.details(),
              crlfLines({"",
                         "",
                         "The closures after 0 steps are:",
                         fixedText(7),
                         fixedText(8),
                         " a bit faster form. Namely, when the (j+1)-th closure of {x} is",
                         " known then the program uses that rather than the j-th closure.)",
                         "",
                         "       x  [x ]",
                         "",
                         "",
                         "The closures after 1 steps are:",
                         "       x  [x ]",
                         "",
                         "",
                         "The closures after 1 steps are:",
                         "(This is the last step. If the program asserts that the Horn",
                         " sentence fails then one can use the following data to prove",
                         " it. Indeed, it suffices to check that the closure S given below",
                         fixedText(14),
                         " S >= T  and  q not in T({p}) follows from  q not in S({p}). )",
                         "",
                         "       x  [x ]"}));
}

TEST(WriteReportHeader, AnEmptyNameKeepsTheSpaceAfterItsLabel) {
    StoreFixture fixture;
    fixture.detailsInto('P');
    writeReportHeader(fixture.store, "");
    // The second name ends in three blanks, which must reach the file untrimmed.
    writeReportHeader(fixture.store, "Join bound   ");
    const std::string details = fixture.details();
    // The nine characters are the seven of `Name = ` and the CR LF, so the blank after the equals
    // sign remains although nothing follows it.
    EXPECT_EQ(details.substr(0, 9), "Name = \r\n");
    EXPECT_NE(details.find("\r\nName = Join bound   \r\n\r\n            The premises"),
              std::string::npos);
}

TEST(WriteVerdictCopy, WritesEitherVerdict) {
    for (bool holds : {true, false}) {
        StoreFixture fixture;
        fixture.detailsInto('P');
        writeVerdictCopy(fixture.store, holds);
        // The copy brings its own two empty lines, whichever verdict follows, and does not depend
        // on what was written before it.
        EXPECT_EQ(fixture.details(),
                  crlfLines({"", "",
                             holds ? "The Horn sentence holds in all lattices"
                                   : "The Horn sentence does not hold in all lattices"}));
    }
}

TEST(DetailsReport, OwnWordedFixedTextsKeepTheLineStructure) {
    // The wording of these three is the program's own; the file's line structure depends on them.
    for (int number : {7, 8, 14}) {
        SCOPED_TRACE(number);
        std::string_view text = fixedText(number);
        // The expected files take these texts as single lines. An empty text would leave a blank
        // line in the file, and a line break inside one would add a line.
        EXPECT_FALSE(text.empty());
        EXPECT_LE(text.size(), 78u);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos);
    }
    // Text 7 opens the parenthesis that is closed two lines after text 8, and texts 8 and 14 begin
    // with a blank as continuation lines. Text 14 has to end in `Then`, because the next line
    // carries the sentence on with ` S >= T`.
    EXPECT_EQ(fixedText(7).front(), '(');
    EXPECT_EQ(fixedText(8).front(), ' ');
    EXPECT_EQ(fixedText(14).front(), ' ');
    EXPECT_EQ(fixedText(14).substr(fixedText(14).size() - 4), "Then");
    // The note and the last step point to the description in the sources, not to a citation.
    const std::string note = std::string(fixedText(7)) + std::string(fixedText(8));
    EXPECT_NE(note.find("docs/algorithm.md"), std::string::npos) << note;
    EXPECT_NE(fixedText(14).find("docs/algorithm.md"), std::string_view::npos);
    EXPECT_EQ((note + std::string(fixedText(14))).find_first_of("[]"), std::string::npos);
}

TEST(DetailsReport, VerdictIsOnTheConsoleBeforeTheFinalWait) {
    StoreFixture fixture;
    fixture.detailsInto('P');
    // With the premises of the example nothing lies above d, so its closure stays {d}. The right
    // side a is not in it and the sentence does not hold.
    runOn(fixture, exampleWithConclusion("d < a"));
    EXPECT_TRUE(fixture.details().ends_with("The Horn sentence does not hold in all lattices\r\n"));
    EXPECT_TRUE(fixture.console().ends_with(crlfLines(
        {"", "The Horn sentence does not hold in all lattices", "   Press <enter> to quit"})));
}

// A store at level A whose details file writes into the given sink. The store owns the stream but
// not the sink, so a test must declare the sink first, to have it destroyed after the run.
struct FailingDetailsRun : StoreFixture {
    explicit FailingDetailsRun(FailingSink& buffer) {
        store.detailsOn = true;
        store.allDetails = true;
        store.detailsFile = std::make_unique<std::ostream>(&buffer);
    }
};

// A failed write gives the same report whether it happens at the start, in the middle or at the
// close, and no data line is shown with it.
void expectWriteFailure(const std::optional<FatalReport>& report) {
    expectReport(report, FatalKind::DataError, "75: the details file cannot be written",
                 std::nullopt);
}

TEST(DetailsFileFailure, FirstWriteFails) {
    // With no room at all, the sink refuses the very first character of the header.
    FailingSink buffer(0);
    FailingDetailsRun run(buffer);
    expectWriteFailure(fatalReportOf([&] { runOn(run, kExampleData); }));
    EXPECT_EQ(buffer.taken(), "");
    // The reader had got as far as the name, and no further.
    EXPECT_EQ(run.store.varCount, 0);
}

TEST(DetailsFileFailure, WriteFailsInTheMiddleOfTheTrace) {
    const std::string& whole = kExampleLevelA;
    // Leaves room up to and including `R .`, so the failure falls inside a line. The sink must
    // then hold exactly the beginning of the full text, cut in mid-line.
    const std::size_t room = whole.find("R ..b<d") + 3;
    FailingSink buffer(room);
    FailingDetailsRun run(buffer);
    expectWriteFailure(fatalReportOf([&] { runOn(run, kExampleData); }));
    EXPECT_EQ(buffer.taken(), whole.substr(0, room));
    // The run ended at that trace line, before its premise was recorded.
    EXPECT_EQ(run.store.premiseCount, 1);
}

TEST(DetailsFileFailure, CloseFails) {
    // The room, about a million characters, is far more than the text needs, so the whole text is
    // accepted and the failure appears when the file is finished.
    FailingSink buffer(1 << 20, true);
    FailingDetailsRun run(buffer);
    expectWriteFailure(fatalReportOf([&] { runOn(run, kExampleData); }));
    EXPECT_EQ(buffer.taken(), kExampleLevelA);
    // The verdict had reached the console; the final wait had not come.
    EXPECT_TRUE(run.console().ends_with("The Horn sentence holds in all lattices\r\n"));
}

}  // namespace
