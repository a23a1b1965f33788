/*
 * Runs the data file reader on byte strings and compares what it leaves behind: lines, flags,
 * reports, names, premises, conclusion and details text. A Reader puts a stream into its own
 * store, read() lets the reader pull lines from it until a good end line or a fatal report, and
 * the tests then look into the same store. Whatever changes the run, such as another stream, a
 * details level or a place for the kept lines, has to be set before reading. Tests of single lines
 * come first and repeat their cases with differently cut streams; tests of whole files follow.
 */
#include "input/data_file_reader.hpp"

#include <gtest/gtest.h>

#include <ios>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_harness.hpp"

namespace {

std::string repeatedText(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A store whose data file is the given bytes, already open as after the file dialogue.
struct Reader : StoreFixture {
    explicit Reader(const std::string& bytes) {
        useDataFile(store, std::make_unique<std::istringstream>(bytes));
    }
    std::optional<FatalReport> read() {
        return fatalReportOf([&] { readSentenceSections(store); });
    }
    // Variables are numbered from 1, and those the reader adds itself are listed too, so the
    // conclusion a+b<c over a, b and c gives a, b, c and @4.
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (int i = 1; i <= store.varCount; ++i) all.emplace_back(store.nameOf(i).view());
        return all;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> all;
        Text line;
        // The end is tested before each read, so an empty file gives no line and a file that
        // closes with a line end gives no extra empty one.
        while (!atEndOfData(store)) {
            readDataLine(store, line);
            all.emplace_back(line.view());
        }
        return all;
    }
};

// The members of a set, for messages that say which premise differs.
std::vector<int> membersOf(const VarSet& set) {
    std::vector<int> members;
    // An int counter can reach 256 and end the loop whatever the width of VarIndex. The members
    // come out in ascending order, so expected lists must be written that way.
    for (int v = 1; v <= 255; ++v) {
        if (set.contains(static_cast<VarIndex>(v))) members.push_back(v);
    }
    return members;
}

// One recorded premise, the meet of its left variables below the join of its right ones, by
// number: {{4}, {1, 2}} is @4<a+b when a and b are the first two names and @4 is the fourth
// variable. A variable that occurs twice on a side is listed once.
struct ReducedPremise {
    std::vector<int> meet;
    std::vector<int> join;
};

void expectPremises(ProblemStore& store, const std::vector<ReducedPremise>& expected) {
    // Stops this helper before it asks for premises that are not there. It returns to the caller
    // only, which goes on with its next checks.
    ASSERT_EQ(store.premiseCount, static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        int premise = static_cast<int>(i) + 1;
        EXPECT_EQ(membersOf(store.meetSet(premise)), expected[i].meet) << "premise " << premise;
        EXPECT_EQ(membersOf(store.joinSet(premise)), expected[i].join) << "premise " << premise;
    }
}

struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
};

// A carriage return ends a line and takes one line feed right after it along; any other line feed
// is an ordinary character. So "ab\r\n\ncd" gives ab and a line that starts with a line feed, and
// "ab\r\r\ncd" has an empty line in between. A { drops the rest of its line, even what follows the
// }: "a{b}c" gives a. A Ctrl-Z ends the line and the file, and as the very first byte it leaves no
// line at all.
std::vector<LineCase> lineCases() {
    // A line keeps at most 255 characters. The rest is read and dropped up to the carriage return,
    // so the next line starts in the right place; of 259 x and a comment, 255 x remain.
    const std::string x255(255, 'x');
    return {
        {"ab\rcd", {"ab", "cd"}},
        {"ab\r\ncd\r\n", {"ab", "cd"}},
        {"ab\ncd\n\r", {"ab\ncd\n"}},
        {"ab\r\n\ncd", {"ab", "\ncd"}},
        {"ab\r\r\ncd", {"ab", "", "cd"}},
        {"\r\n\r\n", {"", ""}},
        {"", {}},
        {"a{b}c\r}x{\r{\r", {"a", "}x", ""}},
        {"a\tb \r", {"a\tb "}},
        {"ab\x1a"
         "cd\rxy",
         {"ab"}},
        {"a\r\nb\x1a\r\nc", {"a", "b"}},
        {"\x1a\\name\r\n", {}},
        {x255 + "\r\nnext", {x255, "next"}},
        {x255 + "\n\r\nnext", {x255, "next"}},
        {std::string(259, 'x') + "{" + std::string(40, 'y') + "\r\nnext", {x255, "next"}},
        {std::string(260, 'x') + "\x1a\rnext", {x255}},
        {std::string(254, 'x') + "{" + "\rnext", {std::string(254, 'x'), "next"}},
    };
}

TEST(ReadDataLine, LineEndsCommentsAndTheEndOfTheFile) {
    for (const LineCase& c : lineCases()) {
        Reader reader(c.bytes);
        EXPECT_EQ(reader.lines(), c.lines) << c.bytes.substr(0, 20);
    }
}

// Hands out the bytes one at a time, as a pipe or a slow device may.
class TrickleBuffer : public std::streambuf {
  public:
    explicit TrickleBuffer(std::string bytes) : bytes_(std::move(bytes)) {}

  protected:
    // Makes one byte available at a time, so a reader that takes what the buffer holds gets pieces
    // of length 1, and a carriage return and its line feed always arrive separately.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next_ >= bytes_.size()) return traits_type::eof();
        current_ = bytes_[next_++];
        // The get area is the single member current_, which therefore has to live as long as the
        // buffer.
        setg(&current_, &current_, &current_ + 1);
        // to_int_type keeps a byte 255 apart from eof, which a plain conversion of a signed char
        // would not.
        return traits_type::to_int_type(current_);
    }

  private:
    std::string bytes_;
    std::size_t next_ = 0;
    char current_ = 0;
};

struct TrickleStream : std::istream {
    // The base is built before the member buffer exists, so it starts without one. Setting the
    // buffer in the body also clears the bad state that a null buffer leaves.
    explicit TrickleStream(std::string bytes) : std::istream(nullptr), buffer(std::move(bytes)) {
        rdbuf(&buffer);
    }
    TrickleBuffer buffer;
};

// The reader takes bytes in pieces of what the stream holds; a line is the same wherever the
// pieces happen to end.
TEST(ReadDataLine, TheSameLinesWhateverPiecesTheStreamHoldsThemIn) {
    for (const LineCase& c : lineCases()) {
        Reader reader(c.bytes);
        // Takes the place of the string stream the constructor opened, before anything is read
        // from it.
        useDataFile(reader.store, std::make_unique<TrickleStream>(c.bytes));
        EXPECT_EQ(reader.lines(), c.lines) << "byte by byte: " << c.bytes.substr(0, 20);
        // A line of p before the case puts its bytes across the first 8192-byte piece's end.
        for (std::size_t before = 8185; before <= 8194; ++before) {
            std::vector<std::string> expected = {std::string(255, 'p')};
            expected.insert(expected.end(), c.lines.begin(), c.lines.end());
            // The case starts at byte before + 2. With 8185 its first 5 bytes still belong to the
            // first 8192; with 8190 it starts exactly at the boundary; with 8191 the boundary
            // falls between the carriage return and the line feed; with 8192 it falls just before
            // the carriage return.
            Reader shifted(std::string(before, 'p') + "\r\n" + c.bytes);
            EXPECT_EQ(shifted.lines(), expected) << before << ": " << c.bytes.substr(0, 20);
        }
    }
}

struct RunOnCase {
    std::string bytes;
    std::vector<bool> runsOn;  // for each line: more than spaces after 255 characters, before "{"
};

// Spaces beyond the 255th character do not count, nor does anything from a { or a Ctrl-Z on, while
// a line feed with no carriage return before it counts as text. The line of 255 x, 300 spaces and
// y is flagged although its y is the 556th character, so the whole rest of a line has to be looked
// at.
std::vector<RunOnCase> runOnCases() {
    const std::string x255(255, 'x');
    const std::string spaces(300, ' ');
    return {
        {x255 + "\r\nab", {false, false}},
        {x255 + "y\r\nab", {true, false}},
        {x255 + spaces + "\r\n" + x255 + spaces + "y", {false, true}},
        {x255 + spaces + "{y\r\n", {false}},
        {std::string(250, 'x') + "{" + std::string(10, 'y') + "\r\n", {false}},
        {x255 + "\n\r\n", {true}},
        {x255 + "   \x1ay", {false}},
        {std::string(254, 'x') + "\r\nab", {false, false}},
    };
}

TEST(ReadDataLine, TellsWhetherALineSaysMoreThanIsKept) {
    auto flagsOf = [](Reader& reader) {
        std::vector<bool> flags;
        Text line;
        while (!atEndOfData(reader.store)) {
            readDataLine(reader.store, line);
            // The flag describes the line read last, so it is taken before the next read.
            flags.push_back(reader.store.dataLineRunsOn);
        }
        return flags;
    };
    for (const RunOnCase& c : runOnCases()) {
        Reader whole(c.bytes);
        // Starting at byte 250 skips the run of x that the cases share. Each case must have at
        // least 250 bytes, or substr throws when the message is built.
        EXPECT_EQ(flagsOf(whole), c.runsOn) << c.bytes.substr(250, 20);
        Reader trickled(c.bytes);
        useDataFile(trickled.store, std::make_unique<TrickleStream>(c.bytes));
        EXPECT_EQ(flagsOf(trickled), c.runsOn) << "byte by byte: " << c.bytes.substr(250, 20);
        for (std::size_t before = 7930; before <= 8194; before += 22) {
            std::vector<bool> expected = {true};
            expected.insert(expected.end(), c.runsOn.begin(), c.runsOn.end());
            // Steps of 22 from 7930 to 8194 give 13 positions. At first the 8192-byte boundary
            // lies 260 bytes into the case, just beyond the 255 kept characters; at the end it
            // lies before the case.
            Reader shifted(std::string(before, 'p') + "\r\n" + c.bytes);
            EXPECT_EQ(flagsOf(shifted), expected) << before << ": " << c.bytes.substr(250, 20);
        }
    }
}

TEST(ReadSqueezedLine, DeletesSpacesOnlyAndTheComment) {
    Reader reader("  a * b < c\t { x y }\r\n \\con clusion\r\n");
    Text line;
    readSqueezedLine(reader.store, line);
    // The tab stays because only spaces are deleted; the space after it and the comment go.
    EXPECT_EQ(line, "a*b<c\t");
    readSqueezedLine(reader.store, line);
    // Since spaces go everywhere in the line, a keyword written with a gap becomes whole, and the
    // keyword cases further down count on that.
    EXPECT_EQ(line, "\\conclusion");
    EXPECT_TRUE(atEndOfData(reader.store));
}

// Variable and premise lines come with their own CR LF and may be empty, which leaves the section
// without lines; the conclusion comes without a line end.
std::string withSections(std::string_view variableLines, std::string_view premiseLines,
                         std::string_view conclusion) {
    return crlfLines({"\\name", "N", "\\variables"}) + std::string(variableLines) +
           crlfLines({"\\premises"}) + std::string(premiseLines) +
           crlfLines({"\\conclusion", conclusion, "\\end"});
}

struct MessageCase {
    std::string why;
    std::string bytes;
    std::string message;
};

TEST(ReadSentenceSections, EveryFaultOfTheFileHasItsMessage) {
    const std::string name9 = "9: \"\\name\" is missing form file";
    const std::string variables10 = "10: \"\\variables\" is missing form file";
    const std::string invalid53 = "53: invalid character at variables";
    const std::string conclusion15 = "15: \"\\conclusion\" is missing";
    const std::string end16 = "16: \"\\end\" is missing";
    const std::string end17 = "17: \"\\end\" is expected here";
    const std::string sign25 = "25: invalid occurrence of < sign";
    const std::string head = crlfLines({"\\name", "N", "\\variables"});
    const std::string toConclusion = head + crlfLines({"a b", "\\premises", "a<b", "\\conclusion"});
    // The cases also fix which fault wins. A bad character is found before any name of its line is
    // judged, and even on a later line it comes before two equal names: "a b a" followed by "x_1"
    // gives 53, not 12. A name of five characters also comes before equal ones, but equal names
    // come before a missing \conclusion. A keyword on the last line of the file counts as missing,
    // so a file ending at \name gives 9 and not 10.
    const MessageCase cases[] = {
        {"empty file", "", name9},
        {"name keyword is the last line", "preamble\r\n\\name", name9},
        {"end right after the name keyword", "\\name\r\n", name9},
        {"line feeds alone make one line",
         "\\name\nN\n\\variables\na b\n\\premises\na<b\n\\conclusion\na<b\n\\end\n", name9},
        {"keyword inside a comment", "{\\name}\r\nN\r\n\\variables\r\n", name9},
        {"keyword in the wrong case", "\\Name\r\nN\r\n\\variables\r\n", name9},
        {"Ctrl-Z before the keyword", "\x1a\\name\r\nN\r\n", name9},
        {"name line is the last line", "\\name\r\nN", variables10},
        {"variables keyword is the last line", "\\name\r\nN\r\n\\variables", variables10},
        {"end right after the variables keyword", "\\name\r\nN\r\n\\variables\r\n", variables10},
        {"variables keyword in the wrong case", "\\name\r\nN\r\n\\Variables\r\na\r\n", variables10},
        {"underscore", head + "x_1\r\n", invalid53},
        {"minus", head + "x-1\r\n", invalid53},
        {"tab", head + "a\tb\r\n", invalid53},
        {"closing brace", head + "a}\r\n", invalid53},
        {"letter outside A to Z", head + "a\xe9\r\n", invalid53},
        {"space inside the keyword", head + "\\ premises\r\n", invalid53},
        {"whole line tested before its names", head + "abcde x_1\r\n", invalid53},
        {"character test before the name test", head + "a b a\r\nx_1\r\n", invalid53},
        {"no premises keyword, later sections",
         head + crlfLines({"a b", "\\conclusion", "a<b", "\\end"}), invalid53},
        {"no premises keyword, premise line", head + crlfLines({"a b", "a<b"}), invalid53},
        {"name of five characters", head + "abcde\r\n", "61: variable-name too long"},
        {"too long before equal", head + "a a abcde\r\n", "61: variable-name too long"},
        {"equal names", head + "a b a\r\n\\premises\r\n", "12: two variables coincide"},
        {"equal names on two lines", head + "a\r\nb\r\na\r\n\\premises\r\n",
         "12: two variables coincide"},
        {"equal names, then the file ends", head + "a b a", "12: two variables coincide"},
        {"file ends in the variables", head + "a b", conclusion15},
        {"file ends in the premises", head + crlfLines({"a b", "\\premises", "a<b"}), conclusion15},
        {"conclusion keyword is the last line", toConclusion, conclusion15},
        {"conclusion keyword, no line end", head + "a b\r\n\\premises\r\n\\conclusion",
         conclusion15},
        {"conclusion line is the last line", toConclusion + "a<b\r\n", end16},
        {"conclusion line, no line end", toConclusion + "a<b", end16},
        {"Ctrl-Z after the conclusion", toConclusion + "a<b\x1a\r\n\\end\r\n", end16},
        {"Ctrl-Z on the end line", toConclusion + "a<b\r\n\x1a\\end\r\n", end16},
        {"blank line before the end line", toConclusion + "a<b\r\n\r\n\\end\r\n", end17},
        {"end keyword in the wrong case", toConclusion + "a<b\r\n\\END\r\n", end17},
        {"end keyword in a comment", toConclusion + "a<b\r\n{\\end}\r\n", end17},
        {"blank line as conclusion", toConclusion + "\r\na<b\r\n\\end\r\n", sign25},
        {"conclusion without <", toConclusion + "a\r\n\\end\r\n", sign25},
        {"conclusion with an empty right side", toConclusion + "a<\r\n\\end\r\n", sign25},
        {"conclusion with an empty left side", toConclusion + "<a\r\n\\end\r\n", sign25},
        {"blank premise line", withSections("a b\r\n", "a<b\r\n\r\n", "a<b"), sign25},
        {"premise line of a comment", withSections("a b\r\n", "{a<b}\r\n", "a<b"), sign25},
        {"premise line of spaces", withSections("a b\r\n", "   \r\n", "a<b"), sign25},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.why);
        Reader reader(c.bytes);
        expectReport(reader.read(), FatalKind::DataError, c.message, std::nullopt);
    }
}

struct KeywordCase {
    std::string why;
    std::string bytes;
    std::vector<std::string> names;
    int premiseCount;
};

TEST(ReadSentenceSections, KeywordLines) {
    const std::string tail = crlfLines({"\\conclusion", "a<b", "\\end"});
    // A keyword may stand anywhere in its line, and the rest of a \premises or \end line is
    // ignored: "\premises a<b" leaves b<a as the only premise, and x and y before \premises are
    // not declared. Lines between the name and \variables are skipped unchecked, so x_1 raises no
    // fault there, and nothing after the end line is read.
    const KeywordCase cases[] = {
        {"keyword in a comment is preamble",
         crlfLines({"{\\name}", "\\name", "N", "\\variables", "a b", "\\premises"}) + tail,
         {"a", "b"},
         0},
        {"premise on the premises keyword line is not read",
         crlfLines({"\\name", "N", "\\variables", "a b", "\\premises a<b", "b<a"}) + tail,
         {"a", "b"},
         1},
        {"names before the premises keyword are not declared",
         crlfLines({"\\name", "N", "\\variables", "a b", "x y \\premises"}) + tail,
         {"a", "b"},
         0},
        {"conclusion keyword found in the squeezed line",
         crlfLines({"\\name", "N", "\\variables", "a b", "\\premises", "a<b", "\\con clusion",
                    "a<b", "\\end"}),
         {"a", "b"},
         1},
        {"variables keyword on the name keyword line",
         crlfLines({"\\name \\variables", "N", "a b", "\\premises"}) + tail,
         {"a", "b"},
         0},
        {"gap lines before the variables keyword",
         crlfLines({"\\name", "N", "", "a x_1 {gap}", "\\variables", "a b", "\\premises"}) + tail,
         {"a", "b"},
         0},
        {"variables keyword in a squeezed gap line",
         crlfLines({"\\name", "N", "\\var iables", "a b", "\\premises"}) + tail,
         {"a", "b"},
         0},
        {"end line with more text, later lines unread",
         crlfLines({"\\name", "N", "\\variables", "a b", "\\premises", "\\conclusion", "a<b",
                    "the \\end of it", "x_1 <<"}),
         {"a", "b"},
         0},
    };
    for (const KeywordCase& c : cases) {
        Reader reader(c.bytes);
        auto report = reader.read();
        EXPECT_FALSE(report.has_value()) << c.why << ": " << report->message.view();
        EXPECT_EQ(reader.names(), c.names) << c.why;
        EXPECT_EQ(reader.store.premiseCount, c.premiseCount) << c.why;
        EXPECT_EQ(reader.store.sentenceName, "N") << c.why;
        EXPECT_EQ(reader.store.conclusionLeft, 1) << c.why;
        EXPECT_EQ(reader.store.conclusionRight, 2) << c.why;
        // A good end line makes the reader close the file itself, so the store no longer has a
        // stream.
        EXPECT_EQ(reader.store.dataFile, nullptr) << c.why << ": the data file is closed";
    }
}

struct VariablesLineCase {
    std::string line;
    std::vector<std::string> names;
};

TEST(ReadSentenceSections, VariablesLines) {
    // Spaces and commas both separate names, and runs of them give no empty names. Case counts, so
    // a and A are two variables, and a name may start with a digit.
    const VariablesLineCase cases[] = {
        {"a,,b  c,", {"v", "a", "b", "c"}},
        {" , ,,  ", {"v"}},
        {"", {"v"}},
        {"{only a comment}", {"v"}},
        {"a {b c}", {"v", "a"}},
        {",a", {"v", "a"}},
        {"a A", {"v", "a", "A"}},
        {"12 x9", {"v", "12", "x9"}},
        {"abcd ABCD", {"v", "abcd", "ABCD"}},
    };
    for (const VariablesLineCase& c : cases) {
        // The extra v line declares the variable of the conclusion v<v, so a tested line without
        // any name still leaves a valid file.
        Reader reader(withSections("v\r\n" + c.line + "\r\n", "", "v<v"));
        auto report = reader.read();
        EXPECT_FALSE(report.has_value()) << c.line << ": " << report->message.view();
        EXPECT_EQ(reader.names(), c.names) << c.line;
    }
}

std::string manyNames(int count) {
    std::string lines;
    // Twenty names a line keep every line well within 255 characters, at most 19 * 6 + 4 = 118.
    // The longest names, such as n255, have four characters, and five would be refused.
    for (int i = 1; i <= count; ++i)
        lines += "n" + std::to_string(i) + (i % 20 == 0 ? "\r\n" : ", ");
    return lines + "\r\n";
}

TEST(ReadSentenceSections, AtMost255Names) {
    Reader full(withSections(manyNames(255), "n1<n2\r\n", "n1<n255"));
    EXPECT_FALSE(full.read().has_value());
    EXPECT_EQ(full.store.varCount, 255);
    EXPECT_EQ(full.store.nameOf(255), "n255");
    EXPECT_EQ(full.store.conclusionLeft, 1);
    EXPECT_EQ(full.store.conclusionRight, 255);

    // Both are a 256th name. abcde is too long as well, yet the report is about the number, so the
    // count is tested before the length.
    for (const std::string extra : {"n256", "abcde"}) {
        SCOPED_TRACE(extra);
        Reader over(withSections(manyNames(255) + extra + "\r\n", "", "n1<n2"));
        expectReport(over.read(), FatalKind::DataError, "11: too many variables", std::nullopt);
    }

    // With every place taken, a compound conclusion side finds no room for its variable.
    Reader noRoom(withSections(manyNames(255), "", "n1+n2<n3"));
    // n1+n2 needs a variable of its own, which would be the 256th. This shortage has its own
    // number, 56, not the 11 of the variables section.
    expectReport(noRoom.read(), FatalKind::DataError, "56: too many variables", std::nullopt);
}

TEST(ReadSentenceSections, TheThirteenLineExample) {
    Reader reader(
        crlfLines({"Example of a data file", "\\name", "Join bound   {a<c and b<c give a+b<c}", "",
                   "\\variables", "a, b   c   {three variables}", "", "\\premises", "a < c", "b<c",
                   "\\conclusion", "a + b < c", "\\end"}));
    reader.detailsInto('P');
    auto report = reader.read();
    ASSERT_FALSE(report.has_value()) << report->message.view();
    EXPECT_EQ(reader.console(), "Name of Horn sentence = \r\nJoin bound   \r\n");
    EXPECT_EQ(reader.store.sentenceName, "Join bound   ");
    // The side a+b is no name and gets the variable @4; the side c is one and keeps its number 3.
    EXPECT_EQ(reader.names(), (std::vector<std::string>{"a", "b", "c", "@4"}));
    EXPECT_EQ(reader.store.conclusionLeft, 4);
    EXPECT_EQ(reader.store.conclusionRight, 3);
    EXPECT_EQ(reader.store.conclusionLeftText, "a+b");
    EXPECT_EQ(reader.store.conclusionRightText, "c");
    EXPECT_EQ(reader.store.traceDepth, 0);
    // In the order of recording: a<c, b<c, @4<a+b, a<@4, b<@4. The intermediate a+b<@4 is written
    // to the details with an & but not recorded, since it splits into the last two.
    expectPremises(reader.store, {{{1}, {3}}, {{2}, {3}}, {{4}, {1, 2}}, {{1}, {4}}, {{2}, {4}}});
    EXPECT_EQ(reader.store.dataFile, nullptr);
    EXPECT_EQ(reader.details(),
              crlfLines({"Name = Join bound   ",
                         "",
                         "            The premises are the following",
                         "(The original resp. reduced resp. intermediate ones are prefixed by",
                         " # resp. R resp. &. The reduced premises are obtained via an easy",
                         " recursion, whose current depth is indicated by the dots. Any",
                         " reduced or intermediate premise comes from the (nearest) one above ",
                         " which has less (generally one less) dots before it.)",
                         "",
                         "# a<c",
                         "R .a<c",
                         "# b<c",
                         "R .b<c",
                         "",
                         "The conclusion is:",
                         "# a+b<c",
                         "The rest of derived premises come from the conclusion:",
                         "R .@4<a+b",
                         "& .a+b<@4",
                         "R ..a<@4",
                         "R ..b<@4"}));
}

// For the empty name the line holds just a comment, and it must be taken as the name line, not
// skipped.
TEST(ReadSentenceSections, NameLineKeepsItsSpacesAndMayBeEmpty) {
    for (const std::string name : {"", "  two  spaces  "}) {
        Reader reader(crlfLines({"\\name", name + "{comment}", "\\variables", "a", "\\premises",
                                 "\\conclusion", "a<a", "\\end"}));
        EXPECT_FALSE(reader.read().has_value());
        EXPECT_EQ(reader.console(), "Name of Horn sentence = \r\n" + name + "\r\n");
        EXPECT_EQ(reader.store.sentenceName, name);
    }
}

struct ConclusionCase {
    std::string premises;
    std::string conclusion;
    int p, q, varCount;
    std::vector<ReducedPremise> recorded;
};

TEST(ReadSentenceSections, ConclusionSides) {
    // For a+b<a*b the left side becomes @4 and the right side @5. Each is tied to its variable in
    // both directions: @4<a+b with a<@4 and b<@4, then @5<a and @5<b with a*b<@5. A side that is a
    // plain name adds neither a variable nor a premise, as c<c shows.
    const ConclusionCase cases[] = {
        {"", "a<b", 1, 2, 3, {}},
        {"", "c<c", 3, 3, 3, {}},
        // Premises of a left side first, then those of the right side.
        {"",
         "a+b<a*b",
         4,
         5,
         5,
         {{{4}, {1, 2}}, {{1}, {4}}, {{2}, {4}}, {{5}, {1}}, {{5}, {2}}, {{1, 2}, {5}}}},
        // A variable in parentheses is no name: it gets a variable of its own, tied to it.
        {"", "a<(b)", 1, 4, 4, {{{4}, {2}}, {{2}, {4}}}},
    };
    for (const ConclusionCase& c : cases) {
        Reader reader(withSections("a b c\r\n", c.premises, c.conclusion));
        auto report = reader.read();
        ASSERT_FALSE(report.has_value()) << c.conclusion << ": " << report->message.view();
        EXPECT_EQ(reader.store.conclusionLeft, c.p) << c.conclusion;
        EXPECT_EQ(reader.store.conclusionRight, c.q) << c.conclusion;
        EXPECT_EQ(reader.store.varCount, c.varCount) << c.conclusion;
        expectPremises(reader.store, c.recorded);
    }
}

TEST(ReadSentenceSections, ASideThatIsNoNameIsLeftToThePremiseReduction) {
    for (const std::string conclusion : {"x<a", "a<((x))"}) {
        SCOPED_TRACE(conclusion);
        Reader reader(withSections("a b c\r\n", "", conclusion));
        expectReport(reader.read(), FatalKind::DataError, "46: Invalid variable reference", "x");
        // The place for @4 is taken before the reduction finds that x is unknown, and it stays
        // taken after the report.
        EXPECT_EQ(reader.store.varCount, 4);
        EXPECT_EQ(reader.store.nameOf(4), "@4");
    }
}

struct LongSideCase {
    bool leftSide;
    std::string side;
    bool fits;
};

TEST(ReadSentenceSections, AConclusionSideMustLeaveItsPremiseWithin255Characters) {
    // With three variables the side's variable is @4: "@4<" and a side of 252 make 255 characters.
    const std::string longest = "cd" + repeatedText("+a", 125);
    const std::string tooLong = "cd+cd" + repeatedText("+a", 124);
    ASSERT_EQ(longest.size(), 252u);
    ASSERT_EQ(tooLong.size(), 253u);
    const LongSideCase cases[] = {
        {true, longest, true},
        {false, longest, true},
        {true, tooLong, false},
        {false, tooLong, false},
    };
    for (const LongSideCase& c : cases) {
        // The conclusion line itself has at most 253 + 2 = 255 characters and so passes the limit
        // for lines; only the premise built from the side can be too long, here with 3 + 253 =
        // 256.
        const std::string conclusion = c.leftSide ? c.side + "<a" : "a<" + c.side;
        Reader reader(withSections("a b cd\r\n", "", conclusion));
        auto report = reader.read();
        if (c.fits) {
            ASSERT_FALSE(report.has_value()) << c.side.size() << ": " << report->message.view();
            EXPECT_EQ(reader.store.conclusionLeft, c.leftSide ? 4 : 1);
            EXPECT_EQ(reader.store.conclusionRight, c.leftSide ? 1 : 4);
            // @4 < cd+a+...+a, then cd < @4 and 125 times a < @4.
            ASSERT_EQ(reader.store.premiseCount, 127);
            EXPECT_EQ(membersOf(reader.store.meetSet(1)), (std::vector<int>{4}));
            EXPECT_EQ(membersOf(reader.store.joinSet(1)), (std::vector<int>{1, 3}));
            EXPECT_EQ(membersOf(reader.store.meetSet(2)), (std::vector<int>{3}));
            // Premises 3 to 127 are the same a<@4, one for each a in the side, so repeated
            // premises are recorded and not merged.
            EXPECT_EQ(membersOf(reader.store.meetSet(127)), (std::vector<int>{1}));
            EXPECT_EQ(membersOf(reader.store.joinSet(127)), (std::vector<int>{4}));
        } else {
            expectReport(report, FatalKind::DataError, "73: conclusion side too long",
                         std::nullopt);
            EXPECT_EQ(reader.store.premiseCount, 0);
        }
    }
}

struct RefusedLineCase {
    std::string why;
    std::string variableLines;
    std::string premiseLines;
    std::string conclusion;
    std::string message;
    std::optional<std::string> lineAbove;  // the squeezed line, shown above the report
};

// A premise line of exactly 255 characters, a<b*b*...*b: 127 reduced premises when read whole.
const std::string kFullPremise = "a<" + repeatedText("b*", 126) + "b";

TEST(ReadSentenceSections, LinesThatCannotBeReadAsWrittenAreRefused) {
    const std::string at79 = "79: \"@\" is not allowed in a term";
    const std::string long61 = "61: variable-name too long";
    const std::string unbalanced78 = "78: unbalanced parentheses";
    const std::string long80 = "80: line longer than 255 characters";
    const std::string missing83 = "83: operand missing before an operator";
    const std::string empty84 = "84: empty parentheses";
    // Squeezed, this would be 66 * 2 + 3 = 135 characters and fit. It is refused all the same, as
    // the limit applies to the line as it stands in the file.
    const std::string spaced = repeatedText("a + ", 66) + "a < b";  // 269 characters
    ASSERT_EQ(kFullPremise.size(), 255u);
    // Parentheses have to balance on each side of the < by itself: (a<b) fails although the whole
    // line balances, and a<)b( fails although its right side has one of each, because the ) comes
    // first. The length is tested before the content, so an @ or an invalid character in a line
    // that runs on is not what gets reported. A report of a long line shows no line above it; the
    // others show the squeezed line.
    const RefusedLineCase cases[] = {
        {"the user's @5 in a premise", "a b c d\r\n", "(a+b)*c<d\r\n@5<a\r\n", "b<a", at79, "@5<a"},
        {"an auxiliary name as conclusion side", "a b c\r\n", "(a+b)*c<b\r\n", "@4<c", at79,
         "@4<c"},
        {"a name of five characters", "abcd x y z\r\n", "abcde * (x+y) < z\r\n", "x<y", long61,
         "abcde*(x+y)<z"},
        {"a plain premise with a name of five", "abcd x\r\n", "abcde<x\r\n", "x<x", long61,
         "abcde<x"},
        {"a name of five in the conclusion", "abcd x\r\n", "", "x < abcde", long61, "x<abcde"},
        {"an unclosed ( in a premise", "a b c\r\n", "(a+b<c\r\n", "a<c", unbalanced78, "(a+b<c"},
        {"an unclosed ( in the conclusion", "a b\r\n", "", "a<(a*b", unbalanced78, "a<(a*b"},
        {"a ) first on the right side", "a b\r\n", "a<)b(\r\n", "a<b", unbalanced78, "a<)b("},
        {"parentheses around the relation sign", "a b\r\n", "(a < b)\r\n", "a<b", unbalanced78,
         "(a<b)"},
        {"a premise line running on after 255 characters", "a b\r\n", kFullPremise + "b\r\n", "a<b",
         long80, std::nullopt},
        {"a line feed after 255 characters", "a b\r\n", kFullPremise + "\n\r\n", "a<b", long80,
         std::nullopt},
        {"text after the spaces, before the comment", "a b\r\n", kFullPremise + "   b {c}\r\n",
         "a<b", long80, std::nullopt},
        {"spaces around the operators", "a b\r\n", spaced + "\r\n", "a<b", long80, std::nullopt},
        {"the long line is refused before its @", "a b\r\n", "@" + kFullPremise + "b\r\n", "a<b",
         long80, std::nullopt},
        {"a conclusion line running on", "a b\r\n", "", kFullPremise + "+b", long80, std::nullopt},
        {"a variables line running on", std::string(255, 'v') + "w\r\n", "", "a<b", long80,
         std::nullopt},
        {"the long variables line before its invalid character",
         "x_1" + std::string(252, ' ') + "w\r\n", "", "a<b", long80, std::nullopt},
        {"a join first in a premise", "a b\r\n", "+ a < b\r\n", "a<b", missing83, "+a<b"},
        {"a meet first on the right side", "a b\r\n", "a<*b\r\n", "a<b", missing83, "a<*b"},
        {"two meets in the conclusion", "a b\r\n", "", "a**b<a", missing83, "a**b<a"},
        {"an operator after ( in the conclusion", "a b\r\n", "", "a<(+b)", missing83, "a<(+b)"},
        {"empty parentheses in a premise", "a b\r\n", "( ) < a\r\n", "a<b", empty84, "()<a"},
        {"empty parentheses in the conclusion", "a b\r\n", "a<b\r\n", "a<b*()", empty84, "a<b*()"},
        {"a keyword beyond the 255th character is no keyword",
         std::string(255, ' ') + "\\premises\r\n", "", "a<b", long80, std::nullopt},
    };
    for (const RefusedLineCase& c : cases) {
        SCOPED_TRACE(c.why);
        Reader reader(withSections(c.variableLines, c.premiseLines, c.conclusion));
        expectReport(reader.read(), FatalKind::DataError, c.message, c.lineAbove);
    }
}

struct TakenLongLineCase {
    std::string why;
    std::string bytes;
    int premiseCount;
};

TEST(ReadSentenceSections, LongLinesThatSayNoMoreAreTakenCut) {
    const std::string tail = crlfLines({"\\conclusion", "a<b", "\\end"});
    const std::string head = crlfLines({"\\name", "N", "\\variables", "a b", "\\premises"});
    const std::string more(300, 'x');
    // Only variables, premise and conclusion lines are refused for running on: the last case
    // lengthens each other line by 300 x and still reads. A premise whose excess is spaces or a
    // comment is complete within its 255 characters and gives all 127 reduced premises, one for
    // each b.
    const TakenLongLineCase cases[] = {
        {"300 spaces after 255 characters",
         head + kFullPremise + std::string(300, ' ') + "\r\n" + tail, 127},
        {"a comment after 255 characters", head + kFullPremise + "{" + more + "\r\n" + tail, 127},
        {"spaces, then a comment", head + kFullPremise + "    {x}" + more + "\r\n" + tail, 127},
        {"a comment within the first 255", head + "a<b {" + more + "\r\n" + tail, 1},
        {"a variables line of spaces",
         crlfLines({"\\name", "N", "\\variables"}) + "a b" + std::string(400, ' ') +
             "\r\n\\premises\r\n" + tail,
         0},
        {"preamble, name, gap and keyword lines are cut silently",
         more + "\r\n\\name" + more + "\r\nN" + more + "\r\n" + more + "\r\n\\variables" + more +
             "\r\na b\r\n\\premises" + more + "\r\na<b\r\n\\conclusion" + more +
             "\r\na<b\r\n\\end" + more + "\r\n",
         1},
    };
    for (const TakenLongLineCase& c : cases) {
        SCOPED_TRACE(c.why);
        Reader reader(c.bytes);
        auto report = reader.read();
        EXPECT_FALSE(report.has_value()) << report->message.view();
        EXPECT_EQ(reader.names(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(reader.store.premiseCount, c.premiseCount);
    }
    // A Ctrl-Z ends the line that runs on, and with it the file.
    Reader ended(head + kFullPremise + "   \x1a" + more + "\r\n" + tail);
    // No 80 here: up to the Ctrl-Z there are just spaces, so the premise is taken and the file
    // then lacks its next section.
    expectReport(ended.read(), FatalKind::DataError, "15: \"\\conclusion\" is missing",
                 std::nullopt);
}

TEST(ReadSentenceSections, ARefusedLineIsNeitherWrittenNorReducedNorKept) {
    const std::string bytes = withSections("a b c\r\n", "a<b\r\n(a+b<c\r\n", "a<b");
    for (bool reducing : {true, false}) {
        SCOPED_TRACE(reducing ? "reducing" : "reading only");
        Reader reader(bytes);
        reader.detailsInto('P');
        SentenceLines lines;
        reader.store.sentenceLines = &lines;
        reader.store.reduceWhileReading = reducing;
        expectReport(reader.read(), FatalKind::DataError, "78: unbalanced parentheses", "(a+b<c");
        EXPECT_EQ(lines.premises, (std::vector<std::string>{"a<b"}));
        EXPECT_EQ(reader.store.premiseCount, reducing ? 1 : 0);
        const std::string details = reader.details();
        // Without reduction not even the accepted a<b is written, so the details end with the
        // blank line after the heading.
        const std::string lastLines = reducing ? "\r\n\r\n# a<b\r\nR .a<b\r\n" : "\r\n\r\n";
        // Keeps the subtraction below from wrapping, which would make substr throw.
        ASSERT_GE(details.size(), lastLines.size());
        EXPECT_EQ(details.substr(details.size() - lastLines.size()), lastLines);
        EXPECT_EQ(reader.store.dataLineNumber, 7) << "the refused line is the one read last";
    }
    // A refused conclusion line gets no conclusion block and is not kept.
    for (bool reducing : {true, false}) {
        SCOPED_TRACE(reducing ? "reducing" : "reading only");
        Reader reader(withSections("a b\r\n", "", "a<(b"));
        reader.detailsInto('P');
        SentenceLines lines;
        reader.store.sentenceLines = &lines;
        reader.store.reduceWhileReading = reducing;
        expectReport(reader.read(), FatalKind::DataError, "78: unbalanced parentheses", "a<(b");
        EXPECT_EQ(reader.details().find("The conclusion is:"), std::string::npos);
        EXPECT_EQ(lines.conclusion, "");
        EXPECT_EQ(lines.conclusionLineNumber, 0);
    }
}

// A data file that yields its first bytes and then fails.
struct FailingData : std::streambuf {
    std::string bytes;
    bool served = false;
    explicit FailingData(std::string first) : bytes(std::move(first)) {}
    int_type underflow() override {
        if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // Returning eof would look like the normal end of the file; the exception makes it a read
        // error. With no first bytes the very first read fails.
        if (served || bytes.empty()) throw std::ios_base::failure("the disk fails");
        served = true;
        setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
        return traits_type::to_int_type(bytes[0]);
    }
};

struct FailingDataFile : std::istream {
    FailingData data;
    explicit FailingDataFile(std::string first) : std::istream(nullptr), data(std::move(first)) {
        rdbuf(&data);
    }
};

TEST(ReadSentenceSections, AReadErrorEndsTheRun) {
    // The error strikes at the first byte, or after 27 bytes inside the variables section. Taken
    // for an end of file these would give the messages 9 and 15, so 74 shows that the two are told
    // apart.
    for (const std::string first : {"", "\\name\r\nN\r\n\\variables\r\na b\r\n"}) {
        StoreFixture fixture;
        useDataFile(fixture.store, std::make_unique<FailingDataFile>(first));
        SCOPED_TRACE(first.size());
        expectReport(fatalReportOf([&] { readSentenceSections(fixture.store); }),
                     FatalKind::DataError, "74: the data file cannot be read", std::nullopt);
    }
}

}  // namespace
