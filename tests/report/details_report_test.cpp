/*
 * Runs the report code on a small example in memory and checks the verdict, the shape of three
 * fixed texts and what happens when the details file cannot be written. DetailsRun takes one store
 * through reading, closure computation and verdict, in that order, with the details going to
 * whatever stream the store holds. The failure tests put a stream over a FullDiskBuffer there and
 * compare what the buffer accepted with the expected level A text. That stream has to be in place
 * before reading starts, since the reader already writes to it.
 */
#include "report/details_report.hpp"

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
#include "input/sentence_reader.hpp"
#include "reduction/premise_recording.hpp"
#include "report/fixed_texts.hpp"
#include "run/run_program.hpp"
#include "support/run_harness.hpp"

namespace {

// The last line gets its CR LF too, and an empty string becomes a blank line, so the result can be
// compared with a complete file.
std::string linesOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

const std::string_view kExampleData =
    "\\name\r\n"
    "Example\r\n"
    "\\variables\r\n"
    "a, b, c, d\r\n"
    "\\premises\r\n"
    "a < b+c\r\n"
    "b+c < d\r\n"
    "\\conclusion\r\n"
    "a < d\r\n"
    "\\end\r\n";

// The data file of the example with another conclusion line.
std::string exampleWithConclusion(std::string_view conclusion) {
    std::string data(kExampleData);
    // The 7 covers "a < d" and its CR LF. The premise b+c < d does not match, as its d follows "c
    // < ", so the conclusion is what gets replaced.
    data.replace(data.find("a < d\r\n"), 7, std::string(conclusion) + "\r\n");
    return data;
}

// Blocks 1 to 3 of the example, as both levels write them.
const std::vector<std::string> kExampleOpening = {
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
};

std::vector<std::string> exampleAtLevelA() {
    // The opening is copied, so the shared constant stays unchanged. As this is a function,
    // fixedText is called while a test runs and not during static initialisation.
    std::vector<std::string> lines = kExampleOpening;
    const std::vector<std::string> rest = {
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
        std::string(fixedText(7)),
        std::string(fixedText(8)),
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
        std::string(fixedText(14)),
        " S >= T  and  q not in T({p}) follows from  q not in S({p}). )",
        "",
        "       a  [a d ]",
        "       b  [b d ]",
        "       c  [c d ]",
        "       d  [d ]",
        "",
        "",
        "The Horn sentence holds in all lattices",
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

// A store whose data file is read in-process, the details going where detailsInto puts them.
struct DetailsRun : StoreFixture {
    void readData(std::string_view data) {
        // The view is copied into a string that the stream then keeps, so the stream does not
        // depend on the caller's data.
        useDataFile(store, std::make_unique<std::istringstream>(std::string(data)));
        readSentenceSections(store);
    }
    void run(char level, std::string_view data) {
        detailsInto(level);
        runWithDetailsAsSet(data);
    }
    // Leaves the details stream and flags alone. Going through run() instead would call
    // detailsInto, which directs the details elsewhere, and a failing buffer set up beforehand
    // would not be tested.
    void runWithDetailsAsSet(std::string_view data) {
        readData(data);
        computeClosures(store);
        announceVerdict(store);
    }
};

TEST(DetailsReport, OwnWordedFixedTextsKeepTheLineStructure) {
    // The wording of these three is the program's own; the file's line structure depends on them.
    for (int number : {7, 8, 14}) {
        SCOPED_TRACE(number);
        std::string_view text = fixedText(number);
        EXPECT_FALSE(text.empty());
        EXPECT_LE(text.size(), 78u);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos);
    }
    EXPECT_EQ(fixedText(7).front(), '(');
    EXPECT_EQ(fixedText(8).front(), ' ');
    EXPECT_EQ(fixedText(14).front(), ' ');
    EXPECT_EQ(fixedText(14).substr(fixedText(14).size() - 4), "Then");
}

TEST(DetailsReport, VerdictIsOnTheConsoleBeforeTheFinalWait) {
    DetailsRun run;
    // Nothing can be derived from d in the example, so the conclusion d < a fails.
    run.run('P', exampleWithConclusion("d < a"));
    EXPECT_TRUE(run.details().ends_with("The Horn sentence does not hold in all lattices\r\n"));
    EXPECT_TRUE(run.console().ends_with(crlfLines(
        {"", "The Horn sentence does not hold in all lattices", "   Press <enter> to quit"})));
}

// Accepts room characters, then refuses every further one, as a full disk does; a buffer whose
// sync fails refuses nothing until the file is flushed and closed.
class FullDiskBuffer : public std::streambuf {
  public:
    explicit FullDiskBuffer(std::size_t room, bool syncFails = false)
        : room_(room), syncFails_(syncFails) {}
    const std::string& written() const { return written_; }

  protected:
    // No put area is ever set up, so single characters arrive here one at a time and blocks arrive
    // in xsputn. Both must draw on the same room_, or the limit would not hold.
    int_type overflow(int_type c) override {
        // An eof argument means that there is no character to store; not_eof turns it into a value
        // that signals success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (room_ == 0) return traits_type::eof();
        --room_;
        written_ += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        // Takes as much as still fits: with room for 3, a block of 7 stores 3 and returns 3. The
        // short count is what makes the stream enter its error state.
        std::size_t taken = std::min(static_cast<std::size_t>(count), room_);
        written_.append(text, taken);
        room_ -= taken;
        return static_cast<std::streamsize>(taken);
    }
    // Flushing the stream calls this, and -1 sets its badbit although all the text was accepted.
    int sync() override { return syncFails_ ? -1 : 0; }

  private:
    std::size_t room_;
    bool syncFails_;
    std::string written_;
};

struct FailingDetailsRun : DetailsRun {
    explicit FailingDetailsRun(FullDiskBuffer& buffer) {
        store.detailsOn = true;
        store.allDetails = true;
        // The stream only refers to the buffer, so the buffer has to be declared before the run
        // and outlive it.
        store.detailsFile = std::make_unique<std::ostream>(&buffer);
    }
};

void expectWriteFailure(const std::optional<FatalReport>& report) {
    // ASSERT leaves this function when there is no report, so the lines below do not dereference
    // an empty optional.
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->kind, FatalKind::DataError);
    EXPECT_EQ(report->message.view(), "75: the details file cannot be written");
    EXPECT_FALSE(report->hasLineAbove);
}

TEST(DetailsFileFailure, FirstWriteFails) {
    FullDiskBuffer buffer(0);
    FailingDetailsRun run(buffer);
    expectWriteFailure(fatalReportOf([&] { run.runWithDetailsAsSet(kExampleData); }));
    EXPECT_EQ(buffer.written(), "");
    // The reader had got as far as the name, and no further.
    EXPECT_EQ(run.store.varCount, 0);
}

TEST(DetailsFileFailure, WriteFailsInTheMiddleOfTheTrace) {
    const std::string whole = linesOf(exampleAtLevelA());
    // Adding 3 cuts the line after "R .", so part of it is written and the rest refused. The
    // premise b<d is traced before it is recorded, which leaves a<b+c as the one premise counted.
    const std::size_t room = whole.find("R ..b<d") + 3;
    FullDiskBuffer buffer(room);
    FailingDetailsRun run(buffer);
    expectWriteFailure(fatalReportOf([&] { run.runWithDetailsAsSet(kExampleData); }));
    EXPECT_EQ(buffer.written(), whole.substr(0, room));
    // The run ended at that trace line, before its premise was recorded.
    EXPECT_EQ(run.store.premiseCount, 1);
}

TEST(DetailsFileFailure, CloseFails) {
    // There is room for 1048576 characters, so no write is refused and the failing sync is the
    // single cause of the error.
    FullDiskBuffer buffer(1 << 20, true);
    FailingDetailsRun run(buffer);
    expectWriteFailure(fatalReportOf([&] { run.runWithDetailsAsSet(kExampleData); }));
    EXPECT_EQ(buffer.written(), linesOf(exampleAtLevelA()));
    // The verdict had reached the console; the final wait had not come.
    EXPECT_TRUE(run.console().ends_with("The Horn sentence holds in all lattices\r\n"));
}

}  // namespace
