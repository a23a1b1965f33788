// Data files with unusual bytes and line ends, and data files far larger than any line.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "input/data_file_reader.hpp"
#include "support/fault_streams.hpp"
#include "support/run_harness.hpp"

using namespace std::string_literals;

namespace {

// Feeds the data file reader whole files with odd bytes or line ends and checks which fatal report
// stops it, or what the store holds after a good end line. sentence() and replaced() build the
// bytes, readSections() runs them through a fresh store, and the first test compares the outcome
// with a table. The second test streams generated files around a piece of 50 million bytes and
// watches the process's peak memory. That peak is restarted before each file, because an earlier,
// higher one would hide growth.
const std::string kCtrlZ = "\x1a";

// The four texts go in exactly as given, each followed by CR LF, so a caller can slip a NUL, a
// Ctrl-Z or an extra line end into one section and leave the rest well formed. A premise of
// "a<b\r" gives the bytes a<b, CR, CR, LF, hence a second, empty premise line.
std::string sentence(const std::string& name, const std::string& variables,
                     const std::string& premise, const std::string& conclusion) {
    return "\\name\r\n" + name + "\r\n\\variables\r\n" + variables + "\r\n\\premises\r\n" +
           premise + "\r\n\\conclusion\r\n" + conclusion + "\r\n\\end\r\n";
}

const std::string kGood = sentence("n", "a b", "a<b", "a<b");
const std::string kUpToConclusion = "\\name\r\nn\r\n\\variables\r\na b\r\n\\premises\r\na<b\r\n";

// The search goes on behind the inserted text, which is therefore not scanned again. That matters
// where the replacement contains the searched text: adding a line feed after "\variables\r\n"
// would otherwise find the same keyword line forever. The searched text must not be empty, since
// an empty one matches at every position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct Outcome {
    std::optional<FatalReport> report;
    std::string sentenceName;
    VarIndex conclusionLeft;
    VarIndex conclusionRight;
};

Outcome readSections(std::unique_ptr<std::istream> dataFile) {
    StoreFixture fixture;
    useDataFile(fixture.store, std::move(dataFile));
    auto report = fatalReportOf([&] { readSentenceSections(fixture.store); });
    return {report, std::string(fixture.store.sentenceName.view()), fixture.store.conclusionLeft,
            fixture.store.conclusionRight};
}

// The process's peak of resident memory in kilobytes, 0 when it cannot be read.
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        // The file is read word by word: after the label comes the number, then its unit, which is
        // left unread. Without such a file the stream fails at once and the loop body never runs.
        if (field == "VmHWM:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// The process's peak of resident memory in kilobytes, started afresh; 0 when it cannot be reset.
long restartedPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 here makes Linux set the peak back to the memory resident at that moment.
    clear << "5";
    // Closing flushes the byte, so only the state after it tells whether the kernel took the
    // request; a failed open shows here too.
    clear.close();
    if (!clear) return 0;
    return peakKilobytes();
}

}  // namespace

TEST(DataFileFaults, UnusualBytesAndLineEnds) {
    struct Case {
        std::string what;
        std::string bytes;
        std::string message;    // empty: read to the end line, p = a and q = b
        std::string lineAbove;  // checked with a message
        // Left empty where the name is not compared; a name given here is compared after a failed
        // reading as well.
        std::optional<std::string> name;
    };
    // Joined in as a string of its own: inside a literal such as "\x1acd" the hex escape would run
    // on and take the c and d as further digits.
    const std::string Z = kCtrlZ;
    // Texts with a NUL carry the s suffix, as a plain literal would be cut at its first NUL.
    // Replacing "s\r\n" by "s\r" touches just the \variables and \premises lines of kGood. The
    // long conclusion line has 3 + 277 = 280 characters before its Ctrl-Z, which stands beyond the
    // 255 that are kept and must still end the file. The last case cuts the final CR LF off kGood,
    // so its Ctrl-Z directly follows \end.
    const Case cases[] = {
        {"a NUL in the preamble", "x\0y\r\n"s + kGood, "", "", "n"},
        {"a NUL in the name", sentence("ab\0cd"s, "a b", "a<b", "a<b"), "", "", "ab\0cd"s},
        {"a NUL in the variables",
         sentence("n", "a\0b"s, "a<b", "a<b"),
         "53: invalid character at variables",
         "",
         {}},
        {"a NUL in a premise",
         sentence("n", "a b", "a<b\0"s, "a<b"),
         "46: Invalid variable reference",
         "b\0"s,
         {}},
        {"NULs in comments", sentence("n", "a b {\0}"s, "a<b {\0}"s, "a<b"), "", "", "n"},
        {"bytes 128 to 255 in the preamble", "\x80\xfe\xff\r\n" + kGood, "", "", "n"},
        {"a byte 255 right before \\name", "\xff" + kGood, "", "", "n"},
        {"bytes 128 to 255 in the name and its comment",
         sentence("caf\xe9 {\xff}", "a b", "a<b", "a<b"), "", "", "caf\xe9 "},
        {"a letter outside a to z among the variables",
         sentence("n", "a \xe9", "a<b", "a<b"),
         "53: invalid character at variables",
         "",
         {}},
        {"a byte 255 in a premise",
         sentence("n", "a b", "a<\xff", "a<b"),
         "46: Invalid variable reference",
         "\xff",
         {}},
        {"a byte 255 as a conclusion side",
         sentence("n", "a b", "a<b", "a<\xff"),
         "46: Invalid variable reference",
         "\xff",
         {}},
        // A line feed ends no line: without carriage returns the file is one single line.
        {"line feeds alone",
         replaced(kGood, "\r\n", "\n"),
         "9: \"\\name\" is missing form file",
         "",
         {}},
        {"a line feed inside the name keyword line",
         "\\name\nfirst\r\nsecond\r\n\\variables\r\na b\r\n\\premises\r\na<b\r\n\\conclusion\r\n"
         "a<b\r\n\\end\r\n",
         "", "", "second"},
        {"a line feed that starts a variables line",
         replaced(kGood, "\\variables\r\n", "\\variables\r\n\n"),
         "53: invalid character at variables",
         "",
         {}},
        {"a line feed that ends a premise",
         sentence("n", "a b", "a<b\n", "a<b"),
         "46: Invalid variable reference",
         "b\n",
         {}},
        {"carriage returns alone", replaced(kGood, "\r\n", "\r"), "", "", "n"},
        {"carriage returns alone and with line feeds", replaced(kGood, "s\r\n", "s\r"), "", "",
         "n"},
        {"two carriage returns: an empty premise line",
         sentence("n", "a b", "a<b\r", "a<b"),
         "25: invalid occurrence of < sign",
         "",
         {}},
        // Ctrl-Z ends the file wherever it stands.
        {"Ctrl-Z as the first byte", Z + kGood, "9: \"\\name\" is missing form file", "", {}},
        {"Ctrl-Z in the preamble", "pre" + Z + kGood, "9: \"\\name\" is missing form file", "", {}},
        {"Ctrl-Z inside \\name",
         replaced(kGood, "\\name", "\\na" + Z + "me"),
         "9: \"\\name\" is missing form file",
         "",
         {}},
        {"Ctrl-Z right after the \\name line",
         "\\name\r\n" + Z + kGood,
         "9: \"\\name\" is missing form file",
         "",
         {}},
        {"Ctrl-Z inside the name line", sentence("ab" + Z + "cd", "a b", "a<b", "a<b"),
         "10: \"\\variables\" is missing form file", "", "ab"},
        {"Ctrl-Z right after the \\variables line", "\\name\r\nn\r\n\\variables\r\n" + Z + kGood,
         "10: \"\\variables\" is missing form file", "", "n"},
        {"Ctrl-Z among the variables",
         sentence("n", "a b" + Z, "a<b", "a<b"),
         "15: \"\\conclusion\" is missing",
         "",
         {}},
        {"Ctrl-Z inside a premise",
         sentence("n", "a b", "a<" + Z + "b", "a<b"),
         "25: invalid occurrence of < sign",
         "",
         {}},
        {"Ctrl-Z right after a premise line",
         kUpToConclusion + Z + kGood,
         "15: \"\\conclusion\" is missing",
         "",
         {}},
        {"Ctrl-Z right after the \\conclusion line",
         kUpToConclusion + "\\conclusion\r\n" + Z + kGood,
         "15: \"\\conclusion\" is missing",
         "",
         {}},
        // The empty right side becomes @3, and its premise @3< has nothing after the "<".
        {"Ctrl-Z inside the conclusion",
         sentence("n", "a b", "a<b", "a<" + Z + "b"),
         "25: invalid occurrence of < sign",
         "",
         {}},
        {"Ctrl-Z right after the conclusion line",
         kUpToConclusion + "\\conclusion\r\na<b\r\n" + Z + "\\end\r\n",
         "16: \"\\end\" is missing",
         "",
         {}},
        {"Ctrl-Z between the conclusion's carriage return and line feed",
         kUpToConclusion + "\\conclusion\r\na<b\r" + Z + "\n\\end\r\n",
         "16: \"\\end\" is missing",
         "",
         {}},
        {"Ctrl-Z in the part of a long line that is skipped",
         kUpToConclusion + "\\conclusion\r\na<b" + std::string(277, ' ') + Z + "\r\n\\end\r\n",
         "16: \"\\end\" is missing",
         "",
         {}},
        {"Ctrl-Z inside the end line",
         replaced(kGood, "\\end", "\\en" + Z + "d"),
         "17: \"\\end\" is expected here",
         "",
         {}},
        {"Ctrl-Z right after \\end", kGood.substr(0, kGood.size() - 2) + Z + "\r\n{", "", "", "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = readSections(std::make_unique<std::istringstream>(c.bytes));
        if (c.message.empty()) {
            // The message is evaluated only when the assertion fails, and then a report exists. A
            // failure here leaves the whole test, so later cases do not run.
            ASSERT_FALSE(outcome.report) << outcome.report->message.view();
            EXPECT_EQ(outcome.conclusionLeft, 1);
            EXPECT_EQ(outcome.conclusionRight, 2);
        } else {
            // An empty lineAbove stands for no line at all; a line of b followed by a NUL keeps
            // its length of 2 in the view.
            expectReport(
                outcome.report, FatalKind::DataError, c.message,
                c.lineAbove.empty() ? std::nullopt : std::optional<std::string_view>(c.lineAbove));
        }
        // With Ctrl-Z inside the name line the reading fails only at the search for \variables, so
        // the name ab is already in the store.
        if (c.name) {
            EXPECT_EQ(outcome.sentenceName, *c.name);
        }
    }
}

TEST(DataFileFaults, FiftyMegabytes) {
    const std::size_t kBig = 50u * 1000u * 1000u;
    // Begins with CR LF because it first has to end the name line that the big piece fills.
    const std::string afterName =
        "\r\n\\variables\r\na b\r\n\\premises\r\na<b\r\n\\conclusion\r\na<b\r\n\\end\r\n";
    struct Case {
        std::string what;
        std::string head;
        std::string pattern;
        std::string tail;
        std::string message;
        std::string name;  // checked when the file is read to its end line
    };
    const Case cases[] = {
        {"a preamble of 50 MB", "", "a line of the preamble\r\n", kGood, "", "n"},
        {"a name line of 50 MB", "\\name\r\n", "n", afterName, "", std::string(255, 'n')},
        {"a file of one line of 50 MB", "", "x", "", "9: \"\\name\" is missing form file", ""},
        // What follows the 255th character is read to see whether the line says more.
        {"a premise line of 50 MB of spaces before a<b", kUpToConclusion, " ",
         "a<b\r\n\\conclusion\r\na<b\r\n\\end\r\n", "80: line longer than 255 characters", ""},
        {"a premise line of 50 MB of spaces after b<a", kUpToConclusion + "b<a", " ",
         "\r\n\\conclusion\r\na<b\r\n\\end\r\n", "", "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long peakBefore = restartedPeak();
        // The source outlives the stream, which the reader closes after a good end line.
        GeneratedSource source(c.head, c.pattern, kBig, c.tail);
        // Declared after the source, the fixture and its stream are destroyed before it in every
        // pass.
        StoreFixture fixture;
        useDataFile(fixture.store, std::make_unique<std::istream>(&source));
        auto report = fatalReportOf([&] { readSentenceSections(fixture.store); });
        expectDataErrorOrNone(report, c.message);
        if (c.message.empty()) {
            EXPECT_EQ(fixture.store.sentenceName.view(), c.name);
        }
        // The whole of the big piece went through the reader.
        EXPECT_GE(source.consumed(), c.head.size() + kBig);
        // Skipped where the peak could not be restarted. The limit is 8192 kilobytes, while
        // holding a piece of 50,000,000 bytes would add about 48,828.
        if (peakBefore > 0) {
            EXPECT_LT(peakKilobytes() - peakBefore, 8 * 1024) << "the reader held the big piece";
        }
    }
}

TEST(DataFileFaults, FoundByFuzzing) {
    // 256 names, all alike: the count ends the section before the names are compared.
    std::string names;
    // Every 32nd name ends a line, so there are 8 lines of 31 * 4 + 2 = 126 characters, short
    // enough not to be refused as too long.
    for (int i = 0; i < 256; ++i) names += i % 32 == 31 ? "da\r\n" : "da ,";
    Outcome outcome =
        readSections(std::make_unique<std::istringstream>(sentence("n", names, "da<da", "da<da")));
    expectReport(outcome.report, FatalKind::DataError, "11: too many variables", std::nullopt);
}
