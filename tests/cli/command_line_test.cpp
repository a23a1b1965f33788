/*
 * Exercises the command line as a user meets it: arguments and input text go in, and the exit
 * status, the output and the error text that come back are compared, often byte for byte. Many
 * tests go through runCommand; those that need an output that fails build their own argv and call
 * runCommandLine with a FailingStream. The sentences kCorpus, kHolds and kDoesNotHold are shared
 * constants, and the line numbers in the expected texts follow from how many lines each has, so
 * adding or removing a line in one of them shifts expectations across several tests. One status
 * rule runs through the tests: 0 when all sentences hold, 1 when some do not, and 2 for an error,
 * which outranks 1.
 */
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "check/check_support.hpp"
#include "support/fault_streams.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Three sentences with text before and between them: one holds, one does not, one is broken on
// its line 27.
const std::string kCorpus = linesOf({
    "a corpus",     "\\name",          "Join bound",   "\\variables",  "a b c",      "\\premises",
    "a<c",          "b < c",           "\\conclusion", "a+b<c",        "\\end",      "between",
    "\\name",       "Modular law",     "\\variables",  "a b c",        "\\premises", "a<c",
    "\\conclusion", "(a+b)*c<a+(b*c)", "\\end",        "\\name",       "Bad",        "\\variables",
    "a b",          "\\premises",      "a<z",          "\\conclusion", "a<b",        "\\end",
});

const std::string kHolds = linesOf({"\\name", "Join bound", "\\variables", "a b c", "\\premises",
                                    "a<c", "b<c", "\\conclusion", "a+b<c", "\\end"});
const std::string kDoesNotHold = linesOf(
    {"\\name", "Apart", "\\variables", "a b", "\\premises", "\\conclusion", "a<b", "\\end"});

// The lines without the field that depends on the machine, which must be a count of microseconds.
std::string withoutTimesJsonl(const std::string& output) {
    // Each line is parsed, stripped of its time and written out again, so the result can equal the
    // untimed output only if the command writes compact JSON, as dump() does.
    std::istringstream lines(output);
    std::string line;
    std::string result;
    while (std::getline(lines, line)) {
        // The ordered type keeps the keys in the order read. The plain json type sorts them, and
        // the dump would then no longer match the expected text.
        nlohmann::ordered_json object = nlohmann::ordered_json::parse(line);
        // A missing field fails here as well: the subscript inserts a null for an absent key, and
        // null is not an unsigned number. The erase alone would pass over a missing key in
        // silence.
        EXPECT_TRUE(object["microseconds"].is_number_unsigned()) << line;
        object.erase("microseconds");
        result += object.dump() + "\n";
    }
    return result;
}

// Does for TSV what the JSON helper does: checks the time column, cuts it out and joins the rest
// again. A timed line has 12 fields and an untimed one 11, so the result can be compared with the
// output of a run without --timing.
std::string withoutTimesTsv(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    std::string result;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Splits at each tab and keeps empty fields, which matter here because columns are told
        // apart by position alone. The loop leaves from just behind the last tab.
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
            fields.push_back(line.substr(from, tab - from));
        }
        // The last field has no tab after it, so the loop does not collect it. When the line ends
        // in a tab, from equals the line's length and substr gives the empty last field.
        fields.push_back(line.substr(from));
        EXPECT_EQ(fields.size(), 12u) << line;
        // EXPECT_EQ records a failure but goes on, and the code below reads index 8, so a line of
        // another width must be left here. ASSERT_EQ is no choice, since it returns without a
        // value and this function returns a string.
        if (fields.size() != 12) continue;
        // The emptiness check is needed beside the digit check: find_first_not_of gives npos for
        // an empty field too, which would pass as all digits.
        EXPECT_FALSE(fields[8].empty());
        EXPECT_EQ(fields[8].find_first_not_of("0123456789"), std::string::npos) << line;
        fields.erase(fields.begin() + 8);
        // The tab goes before every field except the first, so empty fields at the end keep their
        // tabs, as in the expected lines of sentences without an error.
        for (std::size_t i = 0; i < fields.size(); ++i) result += (i ? "\t" : "") + fields[i];
        result += "\n";
    }
    return result;
}

// One corpus is run through the text, TSV and JSONL formats, so the same three results can be
// compared across them. The text line of the broken sentence gives only the line of the error, 27,
// while the two record formats give the sentence's own line, 22, and the error's line in a
// separate field.
TEST(CheckCommand, EachFormatOfACorpus) {
    CommandRun text = runCommand({"check", "-"}, kCorpus);
    EXPECT_EQ(text.out,
              "-:2: holds: Join bound\n"
              "-:13: does not hold: Modular law\n"
              "-:27: error: 46: Invalid variable reference (hint: \"z\" is not a declared "
              "variable)\n");
    EXPECT_EQ(text.err, "3 sentences: 1 holds, 1 does not hold, 1 error\n");
    // The corpus has a sentence that holds, one that does not and one in error; the error decides
    // the status.
    EXPECT_EQ(text.status, 2);

    // The user's variables, then those that the reduction made; no time unless asked for, so
    // that two runs give the same bytes.
    const std::string tsvLines =
        "-\t2\tJoin bound\tholds\t3\t1\t5\t2\t\t\t\n"
        "-\t13\tModular law\tdoes not hold\t3\t4\t13\t4\t\t\t\n"
        "-\t22\tBad\terror\t\t\t\t\t46: Invalid variable reference\t27\t\"z\" is not a "
        "declared variable\n";
    CommandRun tsv = runCommand({"check", "--format", "tsv", "-"}, kCorpus);
    EXPECT_EQ(tsv.out, tsvLines);
    EXPECT_EQ(tsv.status, 2);
    // The timed run must differ from the untimed one by the time column alone: with that column
    // cut out, the same expected text has to match.
    CommandRun timedTsv = runCommand({"check", "--timing", "--format", "tsv", "-"}, kCorpus);
    EXPECT_EQ(withoutTimesTsv(timedTsv.out), tsvLines);

    // The records differ in their keys: error, error_line and hint appear only in the record with
    // the verdict error, while the counts stay in that record as null.
    const std::string jsonLines =
        R"({"file":"-","line":2,"name":"Join bound","verdict":"holds","variables":3,)"
        R"("auxiliary_variables":1,"reduced_premises":5,"passes":2})"
        "\n"
        R"({"file":"-","line":13,"name":"Modular law","verdict":"does not hold",)"
        R"("variables":3,"auxiliary_variables":4,"reduced_premises":13,"passes":4})"
        "\n"
        R"({"file":"-","line":22,"name":"Bad","verdict":"error","variables":null,)"
        R"("auxiliary_variables":null,"reduced_premises":null,"passes":null,)"
        R"("error":"46: Invalid variable reference","error_line":27,)"
        R"("hint":"\"z\" is not a declared variable"})"
        "\n";
    CommandRun jsonl = runCommand({"check", "--format", "jsonl", "-"}, kCorpus);
    EXPECT_EQ(jsonl.out, jsonLines);
    EXPECT_EQ(jsonl.status, 2);
    CommandRun timedJsonl = runCommand({"check", "--timing", "--format", "jsonl", "-"}, kCorpus);
    EXPECT_EQ(withoutTimesJsonl(timedJsonl.out), jsonLines);

    // Backslashes and tabs in a name, a message and a hint are escaped; a file that fails as a
    // whole has an empty line field, as JSON's null.
    ScratchDirectory scratch;
    const std::string named =
        scratch.write("named.txt", linesOf({"\\name", "a\\b\tc", "\\variables", "a", "\\premises",
                                            "\\conclusion", "a<a", "\\end"}) +
                                       linesOf({"\\name", "N", "\\Variables", "a", "\\premises",
                                                "\\conclusion", "a<a", "\\end"}));
    // Nothing is written at this path, so opening it fails and the whole file gets one record,
    // without a line or a sentence name.
    const std::string missing = scratch.file("missing.txt");
    CommandRun escaped = runCommand({"check", "--format", "tsv", named, missing});
    EXPECT_EQ(escaped.out,
              named + "\t1\ta\\\\b\\tc\tholds\t1\t0\t0\t1\t\t\t\n" + named +
                  "\t9\tN\terror\t\t\t\t\t10: \"\\\\variables\" is missing form file\t16\t"
                  "did you mean \"\\\\variables\"? line 11 reads \"\\\\Variables\"\n" +
                  missing +
                  "\t\t\terror\t\t\t\t\tcannot read the file: No such file or directory\t\t\n");
    // Here the hint is null, as no hint goes with an unreadable file. The path is pasted into the
    // expected JSON as it is, which works as long as it has no character that JSON escapes.
    CommandRun escapedJson = runCommand({"check", "--format", "jsonl", missing});
    EXPECT_EQ(escapedJson.out, R"({"file":")" + missing +
                                   R"(","line":null,"name":"","verdict":"error","variables":null,)"
                                   R"("auxiliary_variables":null,"reduced_premises":null,)"
                                   R"("passes":null,"error":"cannot read the file: No such file )"
                                   R"(or directory","error_line":null,"hint":null})"
                                   "\n");
}

// A pass count is the same at every details level; where the closures of a large sentence are
// completed by propagation (levels N and P), no passes are counted and the field is null.
TEST(CheckCommand, PassesMeanTheSameAtEveryLevel) {
    // A chain v1 < v2 < ... < v200 whose premises come last link first, beyond what the passes
    // do at levels N and P.
    std::vector<std::string_view> chain = {"\\name", "Long chain", "\\variables"};
    // Holds the text that chain only refers to: chain is a vector of views, so these strings have
    // to outlive it and stay where they are.
    std::vector<std::string> lines;
    lines.reserve(400);
    // Twenty rows of ten names give v1 to v200: the last row has row = 19, and its k = 10 makes
    // 190 + 10 = 200. v200 has 4 characters, the longest name that the language takes, so the
    // chain cannot grow past v999 with names of this form.
    for (int row = 0; row < 20; ++row) {
        std::string names;
        for (int k = 1; k <= 10; ++k) names += "v" + std::to_string(row * 10 + k) + " ";
        lines.push_back(names);
    }
    lines.push_back("\\premises");
    // Writes v199<v200 first and v1<v2 last. The conclusion v1<v200 needs all 199 links, so the
    // sentence holds only if the closure is completed from one end of the chain to the other.
    for (int k = 199; k >= 1; --k) {
        lines.push_back("v" + std::to_string(k) + "<v" + std::to_string(k + 1));
    }
    // The views are taken only after the last push_back into lines. A push that made the vector
    // reallocate would move the strings and leave earlier views dangling.
    for (const std::string& line : lines) chain.push_back(line);
    for (std::string_view line : {"\\conclusion", "v1<v200", "\\end"}) chain.push_back(line);
    std::string longChain;
    for (std::string_view line : chain) longChain += std::string(line) + "\n";

    ScratchDirectory scratch;
    // Returns the passes field of a run on one sentence at the given level. The text must hold
    // exactly one sentence: the output is parsed as a single JSON document, and a second line
    // would make the parse throw.
    auto passesAt = [&](const std::string& text, const char* level) {
        std::vector<std::string> arguments = {"check", "--format", "jsonl"};
        // Level N is the run without any details option. Asking for N together with a details
        // folder is a usage error, so these arguments may be added for the other levels only.
        if (level[0] != 'N') {
            arguments.insert(arguments.end(),
                             {"--details", level, "--details-dir", scratch.path.string()});
        }
        arguments.push_back("-");
        const CommandRun run = runCommand(arguments, text);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return nlohmann::json::parse(run.out)["passes"];
    };
    // The short sentence takes 2 passes at each level, the same number that the corpus test
    // expects for Join bound.
    for (const char* level : {"N", "P", "A"}) {
        EXPECT_EQ(passesAt(kHolds, level), 2) << level;
    }
    EXPECT_TRUE(passesAt(longChain, "N").is_null());
    EXPECT_TRUE(passesAt(longChain, "P").is_null());
    const nlohmann::json counted = passesAt(longChain, "A");
    // Stops the test here if the count is null, because get<int>() on a null would throw instead
    // of reporting a failed expectation.
    ASSERT_TRUE(counted.is_number()) << counted;
    // Compared with the 2 passes of the short sentence: a chain in this order must take more. The
    // exact number is left open.
    EXPECT_GT(counted.get<int>(), 2);
}

// A control character in a file name, a sentence name or a message cannot split a text line or
// reach the terminal as it is.
TEST(CheckCommand, ControlCharactersAreEscapedInTextLines) {
    ScratchDirectory scratch;
    // The name mixes an escape character, a DEL, the two bytes C2 9B, which are the control
    // character U+009B in UTF-8, and the two bytes C3 A4, which are a printable letter. The first
    // three must come out escaped and the letter unchanged, so the escaping has to work on decoded
    // characters and not on single bytes above 7F.
    const std::string file =
        scratch.write("a\nb.txt", linesOf({"\\name", "N\x1b[2J\x7f\xC2\x9B\xC3\xA4", "\\variables",
                                           "a", "\\premises", "\\conclusion", "a<a", "\\end"}));
    const CommandRun run = runCommand({"check", file});
    // The double backslash makes the expected path contain a backslash and an n where the real
    // file name has a line break. The file holds a single sentence, so its line shows no line
    // number.
    EXPECT_EQ(run.out, scratch.file("a\\nb.txt") + ": holds: N\\x1b[2J\\x7f\\u009b\xC3\xA4\n");
}

// The summary on standard error counts what the output lines show, for a run of more than one.
TEST(CheckCommand, ASummaryEndsARunOfSeveralSentences) {
    // A thousand pairs make 2,000 sentences, enough for the counts of each verdict to reach four
    // digits and so take a separator.
    std::string thousands;
    for (int i = 0; i < 1000; ++i) thousands += kHolds + kDoesNotHold;
    const CommandRun many = runCommand({"check", "-j", "3", "-"}, thousands);
    EXPECT_EQ(many.err, "2,000 sentences: 1,000 hold, 1,000 do not hold, 0 errors\n");
    EXPECT_EQ(many.status, 1);
    std::string hundred;
    for (int i = 0; i < 50; ++i) hundred += kHolds + kDoesNotHold;
    EXPECT_EQ(runCommand({"check", "-"}, hundred).err,
              "100 sentences: 50 hold, 50 do not hold, 0 errors\n")
        << "no separator before three digits";
    // Standard input is named twice. The first reading takes all of it, so the second finds
    // nothing and reports an error. The same line checks the grammar of small numbers: 1 holds,
    // but 0 do not hold.
    EXPECT_EQ(runCommand({"check", "-", "-"}, kHolds).err,
              "2 sentences: 1 holds, 0 do not hold, 1 error\n")
        << "a file that holds no sentence counts as an error";
    EXPECT_EQ(runCommand({"check", "-"}, kHolds).err, "") << "one sentence";
    EXPECT_EQ(runCommand({"check", "-q", "-"}, thousands).err, "") << "quiet";
}

// Pairs each status with the output that goes with it. Quiet drops the output lines but leaves the
// status as it was, so a script can rely on the status alone.
TEST(CheckCommand, ExitStatusTellsWhatHappened) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"check", "-"}, kHolds, 0, "-: holds: Join bound\n"},
        {{"check", "-"},
         kHolds + kDoesNotHold,
         1,
         "-:1: holds: Join bound\n-:11: does not hold: Apart\n"},
        {{"check", "-q", "-"}, kHolds + kDoesNotHold, 1, ""},
        {{"check", "--quiet", "-"}, kCorpus, 2, ""},
        {{"check", "-"}, "", 2, "-: error: no sentence: the file is empty\n"},
        {{"check", "no such file"},
         "",
         2,
         "no such file: error: cannot read the file: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        CommandRun run = runCommand(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status) << c.arguments[1];
        EXPECT_EQ(run.out, c.out) << c.arguments[1];
    }
    // An output that takes no byte (a full disk), or whose flush fails: status 2 and a message.
    for (const bool flushFails : {false, true}) {
        // Run with one job and with several, since a failed write has to end the run with the same
        // status and message either way.
        for (const char* jobs : {"1", "3"}) {
            // Builds what main would receive: the program's name first and a null pointer after
            // the last argument. The pointers refer to the strings in arguments, which must
            // therefore not change until the call has returned.
            std::vector<std::string> arguments = {"lattice-horn", "check", "-j", jobs, "-"};
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            std::istringstream in(kHolds + kDoesNotHold);
            // When the flush is to fail, the stream is given ample room, so the writes succeed and
            // the flush is the only thing left to go wrong. Otherwise it has room for 0 bytes and
            // the first write fails.
            FailingStream out(flushFails ? 1 << 20 : 0, flushFails);
            std::ostringstream err;
            const int status =
                runCommandLine(static_cast<int>(arguments.size()), argv.data(), in, out, err);
            // The same two sentences give status 1 when the output can be written, so a 2 here
            // shows that the failed output overrides the verdicts.
            EXPECT_EQ(status, 2) << jobs << " jobs, flush fails: " << flushFails;
            // Searches for the message instead of comparing the whole error text, because a run of
            // two sentences may have its summary there as well.
            EXPECT_NE(err.str().find("lattice-horn check: the output cannot be written\n"),
                      std::string::npos)
                << err.str();
        }
    }
}

TEST(CheckCommand, UsageErrorsGoToStandardErrorWithStatus2) {
    // The details options belong together: a level other than N needs a folder, while a folder
    // with level N, or with no level at all, is refused.
    const std::vector<std::string> wrong[] = {
        {"check"},
        {"bogus"},
        {"--bogus"},
        {"check", "--format", "xml", "-"},
        {"check", "-j", "0", "-"},
        {"check", "--jobs", "many", "-"},
        {"check", "--details", "A", "-"},
        {"check", "--details", "N", "--details-dir", "d", "-"},
        {"check", "--details-dir", "d", "-"},
        {"check", "--no-such-option", "-"},
        // A folder of no name would write nothing, or into the working folder.
        {"check", "--evidence", "", "-"},
        {"check", "--details", "A", "--details-dir", "", "-"},
    };
    // The input is a sentence that holds and would end in status 0, so the 2 can only come from
    // the arguments. The empty output shows that no sentence was answered before the arguments
    // were refused.
    for (const std::vector<std::string>& arguments : wrong) {
        CommandRun run = runCommand(arguments, kHolds);
        EXPECT_EQ(run.status, 2) << arguments.back();
        EXPECT_EQ(run.out, "") << arguments.back();
        EXPECT_NE(run.err, "") << arguments.back();
    }
    // A folder that is a file, or one that cannot be created, is named with what failed.
    ScratchDirectory scratch;
    const std::string file = scratch.write("file", "");
    // The level is given as a lower-case a and the run still gets as far as the folder, so the
    // letter's case does not matter. In the last case the parent of the new folder is a regular
    // file, and the reason at the end of the message is the system's own text.
    const std::pair<std::vector<std::string>, std::string> folders[] = {
        {{"check", "--details", "a", "--details-dir", file, "-"}, file + " is not a folder"},
        {{"check", "--evidence", file, "-"}, file + " is not a folder"},
        {{"check", "--evidence", file + "/sub", "-"},
         "the folder " + file + "/sub cannot be created: Not a directory"},
    };
    for (const auto& [arguments, message] : folders) {
        CommandRun run = runCommand(arguments, kHolds);
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lattice-horn check: " + message + "\n");
    }
}

// No command has been recognised yet, so the message starts with the program's name alone, unlike
// the faults of check, which start with both names.
TEST(CheckCommand, AMisspeltCommandIsNamed) {
    CommandRun run = runCommand({"chek", "-"}, kHolds);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "lattice-horn: unknown command chek (the commands are check, verify and convert)\n"
              "Run with --help for more information.\n");
}

TEST(CheckCommand, HelpAndVersion) {
    CommandRun help = runCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    // Every command is listed, in the order of the table, each with what it does on its line.
    std::size_t at = 0;
    // The search for each command starts at the end of the line found for the one before, which is
    // how the order is checked: a command listed too early would not be found.
    for (const auto& [name, does] : {std::pair{"  check ", "Decide every sentence"},
                                     std::pair{"  verify ", "Check the evidence"},
                                     std::pair{"  convert ", "Print the data file"}}) {
        const std::size_t line = help.out.find(name, at);
        ASSERT_NE(line, std::string::npos) << name << " in\n" << help.out;
        at = help.out.find('\n', line);
        // Looks only within the command's own line, so a description that stands beside another
        // command does not count.
        EXPECT_NE(help.out.substr(line, at - line).find(does), std::string::npos) << name;
    }
    CommandRun checkHelp = runCommand({"check", "--help"});
    EXPECT_EQ(checkHelp.status, 0);
    for (std::string_view option : {"--format", "--jobs", "--details-dir", "--quiet", "FILE"}) {
        EXPECT_NE(checkHelp.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(checkHelp.out.find("--progress"), std::string::npos) << "a hidden option";
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"check", "--version"}}) {
        CommandRun version = runCommand(asked);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "lattice-horn 2.0\n") << "the version of the dialogue's help";
    }
}

// Every command's answer, the help and the version too, fails the run when it cannot be written,
// said once on the error stream.
TEST(CheckCommand, AnAnswerThatCannotBeWrittenFailsEveryCommand) {
    ScratchDirectory scratch;
    const std::string evidence = scratch.file("evidence");
    // Writes the document that the verify case below reads. If this run fails, that case has
    // nothing to verify, so the test stops here.
    ASSERT_EQ(runCommand({"check", "--evidence", evidence, "-e", "x <= x"}).status, 0);
    const std::string document = evidence + "/command-line.json";
    // Each pair gives the arguments and the name that the message must start with. Help and
    // version are answered under the program's name even when they are asked of check; a command's
    // own answer carries the command's name too.
    const std::pair<std::vector<std::string>, std::string> answers[] = {
        {{"--help"}, "lattice-horn"},
        {{"--version"}, "lattice-horn"},
        {{"check", "--help"}, "lattice-horn"},
        {{"check", "--version"}, "lattice-horn"},
        {{"check", "-e", "x <= x"}, "lattice-horn check"},
        {{"verify", "-e", "x <= x", document}, "lattice-horn verify"},
        {{"convert", "x <= y"}, "lattice-horn convert"},
        {{"convert", "--to", "tptp", "x <= y"}, "lattice-horn convert"},
    };
    for (const auto& [asked, who] : answers) {
        // The answer is written when the output takes it.
        EXPECT_EQ(runCommand(asked).status, 0) << asked.back();
        for (const bool flushFails : {false, true}) {
            std::vector<std::string> arguments = asked;
            // The program's name has to be inserted before the pointers are taken: inserting at
            // the front moves the strings, and pointers taken earlier could be left pointing at
            // the wrong text.
            arguments.insert(arguments.begin(), "lattice-horn");
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            std::istringstream in;
            FailingStream out(flushFails ? 1 << 20 : 0, flushFails);
            std::ostringstream err;
            const int status =
                runCommandLine(static_cast<int>(arguments.size()), argv.data(), in, out, err);
            EXPECT_EQ(status, 2) << asked.back() << ", flush fails: " << flushFails;
            // The whole error text is compared, so a message given twice, once for the write and
            // once for the flush, would fail. No summary gets in the way, as no call here asks
            // about more than one sentence.
            EXPECT_EQ(err.str(), who + ": the output cannot be written\n") << asked.back();
        }
    }
}

TEST(CheckCommand, ErrorLinesWithTheirLineAndHint) {
    struct Case {
        std::string text;
        std::string expected;
    };
    auto withPremise = [](std::string_view premise) {
        return linesOf({"\\name", "N", "\\variables", "a b c d", "\\premises", premise,
                        "\\conclusion", "a<b", "\\end"});
    };
    const Case cases[] = {
        {withPremise("a <= b"),
         "-:6: error: 46: Invalid variable reference (hint: \"<\" already means less than or equal "
         "to: write \"<\" for \"<=\")"},
        {withPremise("a = b"),
         "-:6: error: 25: invalid occurrence of < sign (hint: write a = b as two premises, a < b "
         "and b < a)"},
        {withPremise("a > b"),
         "-:6: error: 25: invalid occurrence of < sign (hint: write a > b as b < a (\"<\" means "
         "less than or equal to))"},
        {withPremise("a >= b"),
         "-:6: error: 25: invalid occurrence of < sign (hint: write a >= b as b < a)"},
        {withPremise("a \xE2\x89\xA4 b"),
         "-:6: error: 61: variable-name too long (hint: write \"<\" for \"\xE2\x89\xA4\": \"<\" "
         "means less than or equal to)"},
        // The token that caused the error.
        {withPremise("a < z"),
         "-:6: error: 46: Invalid variable reference (hint: \"z\" is not a declared variable)"},
        {withPremise("(a+b)*B < a"),
         "-:6: error: 46: Invalid variable reference (hint: \"B\" is not a declared variable "
         "(letter case counts: \"b\" is))"},
        {linesOf({"\\name", "N", "\\variables", "a b", "\\premises", "\\conclusion", "a*b < c+a",
                  "\\end"}),
         "-:7: error: 46: Invalid variable reference (hint: \"c\" is not a declared variable)"},
        {linesOf({"\\name", "N", "\\variables", "a, b, c", "b {b again:} b", "\\premises",
                  "\\conclusion", "a<b", "\\end"}),
         "-:6: error: 12: two variables coincide (hint: \"b\" is declared twice: on line 4 and on "
         "line 5)"},
        {linesOf({"\\name", "N", "\\variables", "a c b c", "\\premises", "\\conclusion", "a<b",
                  "\\end"}),
         "-:5: error: 12: two variables coincide (hint: \"c\" is declared twice, on line 4)"},
        {withPremise("a<wxyz1"),
         "-:6: error: 61: variable-name too long (hint: \"wxyz1\" is longer than 4 characters)"},
        {linesOf(
             {"\\name", "N", "\\variables", "a b_1", "\\premises", "\\conclusion", "a<b", "\\end"}),
         "-:4: error: 53: invalid character at variables (hint: \"_\" cannot stand in a name: "
         "names are letters and digits, separated by spaces or commas)"},
        // Both operators outside parentheses: the term that the reduction was splitting, both
        // ways in parentheses.
        {withPremise("a+b*c < d"),
         "-:6: error: 29: Syntax error in above line (hint: write a+(b*c) or (a+b)*c)"},
        {withPremise("a < b+c*a"),
         "-:6: error: 23: Syntax error in above line (hint: write b+(c*a) or (b+c)*a)"},
        {withPremise("(a*b+c*d+a)*b < c"),
         "-:6: error: 23: Syntax error in above line (hint: write (a*b)+(c*d)+a or "
         "a*(b+c)*(d+a))"},
        {withPremise("((a+b)*c+d) < a"),
         "-:6: error: 23: Syntax error in above line (hint: write ((a+b)*c)+d or (a+b)*(c+d))"},
        {withPremise("a<b  {a comment may say <= freely}"), "-: holds: N"},
        {linesOf(
             {"\\name", "N", "\\variables", "a b", "\\premises", "\\conclusion", "b > a", "\\end"}),
         "-:7: error: 25: invalid occurrence of < sign (hint: write a > b as b < a (\"<\" means "
         "less than or equal to))"},
        {linesOf({"notes", "\\name", "N", "\\Variables", "a b", "\\premises", "\\conclusion", "a<b",
                  "\\end"}),
         "-:9: error: 10: \"\\variables\" is missing form file (hint: did you mean "
         "\"\\variables\"? "
         "line 4 reads \"\\Variables\")"},
        // A keyword hint at its edit limit (two for "\premises"), and none one edit beyond it.
        {linesOf(
             {"\\name", "N", "\\variables", "a b", "\\primise", "\\conclusion", "a<b", "\\end"}),
         "-:5: error: 53: invalid character at variables (hint: did you mean \"\\premises\"? line "
         "5 reads \"\\primise\")"},
        {linesOf({"\\name", "N", "\\variables", "a b", "\\primis", "\\conclusion", "a<b", "\\end"}),
         "-:5: error: 53: invalid character at variables (hint: \"\\\" cannot stand in a name: "
         "names are letters and digits, separated by spaces or commas)"},
        // The last line without its line end is counted all the same.
        {kHolds + "\\name\nN\n\\variables\na b\n\\premises\n\\conclusion\na<b",
         "-:1: holds: Join bound\n-:17: error: 16: \"\\end\" is missing"},
        {linesOf(
             {"\\name", "N", "\\variables", "a b", "\\premise", "\\conclusion", "a<b", "\\end"}),
         "-:5: error: 53: invalid character at variables (hint: did you mean \"\\premises\"? line "
         "5 "
         "reads \"\\premise\")"},
        {linesOf({"\\name", "N", "\\variables", "a b", "\\premises", "a<b", "\\Conclusion", "a<b",
                  "\\end"}),
         "-:7: error: 61: variable-name too long (hint: did you mean \"\\conclusion\"? line 7 "
         "reads "
         "\"\\Conclusion\")"},
        {linesOf(
             {"\\name", "N", "\\variables", "a b", "\\premises", "\\conclusion", "a<b", "\\End"}),
         "-:8: error: 17: \"\\end\" is expected here (hint: did you mean \"\\end\"? line 8 reads "
         "\"\\End\")"},
        {linesOf({"\\name", "N", "\\variables", "a b", "\\premises", "\\conclusion", "a<b"}),
         "-:7: error: 16: \"\\end\" is missing"},
        {linesOf({"\\name", "N", "\\variables", "a b", "\\premises", "a<b"}),
         "-:6: error: 15: \"\\conclusion\" is missing"},
        {linesOf({"a file", "\\Name", "N", "\\variables"}),
         "-:4: error: 9: \"\\name\" is missing form file (hint: did you mean \"\\name\"? line 2 "
         "reads \"\\Name\")"},
        // The line of an error counts from the stream's start, past earlier sentences.
        {kHolds + withPremise("a<b<a"),
         "-:1: holds: Join bound\n-:16: error: 26: double occurrrence of < sign"},
        // A Ctrl-Z ends the data only where nothing but blanks follow it; else the sentence it
        // stands in, or below whose notes it stands, is not read, and the rest still is.
        {kHolds + "\x1a\n" + kDoesNotHold + kHolds,
         "-:1: holds: Join bound\n-:11: error: a Ctrl-Z (character 26) with text after it: the "
         "dialogue would end the file here\n-:20: holds: Join bound"},
        {"notes \x1a above\n" + kHolds,
         "-:1: error: a Ctrl-Z (character 26) with text after it: the dialogue would end the file "
         "here"},
        {linesOf({"\\name", "N", "\\variables", "a b", "\\premises", "a<b\x1a b<a", "\\conclusion",
                  "a<b", "\\end"}) +
             kHolds,
         "-:6: error: a Ctrl-Z (character 26) with text after it: the dialogue would end the file "
         "here\n-:10: holds: Join bound"},
        {kHolds + "\x1a \r\n  \n\x1a\x1a\r\n", "-: holds: Join bound"},
        {linesOf({"\\name", "N", "\\variables", "a b", "\\premises", "\\conclusion", "a<b"}) +
             "\x1a\n\n  \n",
         "-:7: error: 16: \"\\end\" is missing"},
        {kHolds + "\x1a then text, but no sentence\n", "-: holds: Join bound"},
    };
    for (const Case& c : cases) {
        CommandRun run = runCommand({"check", "-"}, c.text);
        // The expected texts leave out the last line end, which is added here. Comparing the whole
        // output also shows that no further line was printed.
        EXPECT_EQ(run.out, c.expected + "\n") << c.text;
    }
    // A sentence cut off at the end of the stream carries no name of the sentence before it.
    const CommandRun cut = runCommand({"check", "--format", "jsonl", "-"}, kHolds + "\\name\n");
    EXPECT_NE(cut.out.find(R"("line":11,"name":"","verdict":"error")"), std::string::npos)
        << cut.out;
}

TEST(CheckCommand, SeveralFilesInOrderEachWithItsOwnLines) {
    ScratchDirectory scratch;
    const std::filesystem::path& folder = scratch.path;
    const std::string one = (folder / "one.txt").string();
    const std::string two = (folder / "two.txt").string();
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before a run reads it. Binary mode keeps the line ends as they are in the text.
    std::ofstream(one, std::ios::binary) << kHolds;
    std::ofstream(two, std::ios::binary) << kDoesNotHold + kHolds;
    for (const char* jobs : {"1", "3"}) {
        CommandRun run = runCommand({"check", "-j", jobs, one, two, one});
        EXPECT_EQ(run.out, one + ": holds: Join bound\n" + two + ":1: does not hold: Apart\n" +
                               two + ":9: holds: Join bound\n" + one + ": holds: Join bound\n");
        EXPECT_EQ(run.status, 1);
    }
}

// A file that cannot be read between, before or after one that can: each gets its line, in
// order, whatever the number of jobs, and the next file does not look back at the last one's
// stream.
TEST(CheckCommand, FilesThatCannotBeReadInEveryOrder) {
    ScratchDirectory scratch;
    const std::filesystem::path& folder = scratch.path;
    const std::string good = (folder / "good.txt").string();
    const std::string missing = (folder / "missing.txt").string();
    const std::string directory = (folder / "folder.txt").string();
    std::ofstream(good, std::ios::binary) << kHolds + kDoesNotHold;
    std::filesystem::create_directory(directory);
    // The expected lines for each path, whatever its place among the arguments; the expected
    // output of a run is put together from these in the order of its files.
    const std::map<std::string, std::string> lines = {
        {good, good + ":1: holds: Join bound\n" + good + ":11: does not hold: Apart\n"},
        {missing, missing + ": error: cannot read the file: No such file or directory\n"},
        {directory, directory + ": error: cannot read the file: it is a folder\n"},
    };
    std::vector<std::string> files = {good, missing, directory};
    // next_permutation stops after the last order in sorting sequence, so the loop sees all 6
    // orders only if it starts from the sorted one. The paths need not be sorted as listed above.
    std::sort(files.begin(), files.end());
    do {
        // With four files in each run, 5 jobs are more than there are files, and 2 are fewer.
        for (const char* jobs : {"1", "2", "5"}) {
            std::vector<std::string> arguments = {"check", "-j", jobs};
            std::string expected;
            for (const std::string& file : files) {
                arguments.push_back(file);
                expected += lines.at(file);
            }
            // The readable file is added once more at the end, so that in every order a file that
            // can be read comes after the ones that cannot.
            arguments.push_back(good);
            expected += lines.at(good);
            const CommandRun run = runCommand(arguments);
            EXPECT_EQ(run.out, expected) << jobs << " jobs";
            // The good file alone would give status 1 for its second sentence; the two files that
            // cannot be read raise it to 2 in every order.
            EXPECT_EQ(run.status, 2);
        }
    } while (std::next_permutation(files.begin(), files.end()));
}

}  // namespace
