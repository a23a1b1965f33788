/*
 * Runs the verify command in process on files in a scratch directory or on a string standing for
 * standard input, then compares exit status, output and error text. Status 0 goes with a
 * "verified" line on the output, 1 with a "not verified" line there, and 2 with a line on the
 * error stream for input that cannot be used. Two helpers wrap the command's entry points, one for
 * a data file and one for a sentence given directly, and return all three results together. The
 * evidence builders give JSON that passes as it stands, so a test changes a field or a byte and
 * checks what follows.
 */
#include "cli/verify_command.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "input/data_file_stream.hpp"
#include "support/scratch_directory.hpp"
#include "verify/evidence_document.hpp"
#include "verify/verify.hpp"

using nlohmann::json;

namespace {

// Two sentences in one file, the second at line 12: a holding one and a failing one.
constexpr std::string_view kTwoSentences =
    "notes\r\n"
    "\\name\r\n"
    "Join bound\r\n"
    "\\variables\r\n"
    "a, b, c\r\n"
    "\\premises\r\n"
    "a < c\r\n"
    "b<c\r\n"
    "\\conclusion\r\n"
    "a + b < c\r\n"
    "\\end\r\n"
    "\\name\r\n"
    "Chain\r\n"
    "\\variables\r\n"
    "a b\r\n"
    "\\premises\r\n"
    "\\conclusion\r\n"
    "b<a\r\n"
    "\\end\r\n";

json joinBoundEvidence() {
    return {
        {"verdict", "holds"},
        {"file", "two.txt"},
        {"line", 2},
        {"name", "Join bound"},
        {"derivation",
         {{{"id", 1}, {"lhs", "a"}, {"rhs", "c"}, {"rule", "premise"}, {"uses", json::array()}},
          {{"id", 2}, {"lhs", "b"}, {"rhs", "c"}, {"rule", "premise"}, {"uses", json::array()}},
          {{"id", 3}, {"lhs", "a+b"}, {"rhs", "c"}, {"rule", "join-least"}, {"uses", {1, 2}}}}}};
}

json chainEvidence() {
    return {{"verdict", "does not hold"},
            {"file", "two.txt"},
            {"line", 12},
            {"name", "Chain"},
            {"countermodel",
             {{"elements", 2}, {"covers", {{0, 1}}}, {"assignment", {{"a", 0}, {"b", 1}}}}}};
}

struct VerifyRun {
    // Starts at a value no test expects, so a status that was never set cannot pass for 0, 1 or 2.
    int status = -1;
    std::string out;
    std::string err;
};

// Either path may be "-", which makes the command read standardInput. That text is wrapped in a
// string stream, so the process's own standard input is not involved.
VerifyRun verify(const std::string& dataFile, const std::string& evidenceFile,
                 std::string_view standardInput = "") {
    std::istringstream in{std::string(standardInput)};
    std::ostringstream out;
    std::ostringstream err;
    VerifyRun run;
    run.status = runVerify(dataFile, evidenceFile, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(RunVerify, EachSentenceOfAFileIsFoundByItsLine) {
    ScratchDirectory scratch;
    std::string data = scratch.write("two.txt", kTwoSentences);
    std::string holds = scratch.write("holds.json", joinBoundEvidence().dump());
    std::string fails = scratch.write("fails.json", chainEvidence().dump());

    VerifyRun run = verify(data, holds);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "verified: " + holds + ": Join bound: holds, a derivation of 3 steps\n");
    EXPECT_EQ(run.err, "");

    run = verify(data, fails);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "verified: " + fails + ": Chain: does not hold, a countermodel of 2 elements\n");

    json elsewhere = chainEvidence();
    elsewhere["line"] = 5;
    run = verify(data, scratch.write("elsewhere.json", elsewhere.dump()));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "lattice-horn verify: " + data + ": none of its 2 sentences starts at line 5\n");
}

TEST(RunVerify, SentencesOfOneNameAreToldApartByTheirLines) {
    // Three sentences named alike at lines 1, 9 and 17, each with its evidence.
    const std::string sentence =
        "\\name\r\nSame\r\n\\variables\r\na b\r\n\\premises\r\n\\conclusion\r\n";
    // Each sentence takes eight lines, six from the shared text and two for its conclusion and
    // \end, which gives the starts 1, 9 and 17.
    const std::string file = sentence + "a<a\r\n\\end\r\n" + sentence + "b<a\r\n\\end\r\n" +
                             sentence + "a*b<a\r\n\\end\r\n";
    // Builds a derivation of one step that needs no premise. The right side is fixed to "a", as
    // the conclusions a<a and a*b<a both end in it.
    auto holding = [](int line, const char* lhs, const char* rule) {
        return json{{"verdict", "holds"},
                    {"file", "same.txt"},
                    {"line", line},
                    {"name", "Same"},
                    {"derivation", json::array({{{"id", 1},
                                                 {"lhs", lhs},
                                                 {"rhs", "a"},
                                                 {"rule", rule},
                                                 {"uses", json::array()}}})}};
    };
    json failing = chainEvidence();
    // The countermodel fits the second sentence too, since its conclusion is also b<a. Its "file"
    // still says two.txt while the data file is same.txt, so passing also shows that this field
    // does not have to match.
    failing["name"] = "Same";
    failing["line"] = 9;
    ScratchDirectory scratch;
    const std::string data = scratch.write("same.txt", file);
    const json documents[] = {holding(1, "a", "reflexivity"), failing,
                              holding(17, "a*b", "meet-lower")};
    for (const json& evidence : documents) {
        EXPECT_EQ(verify(data, scratch.write("e.json", evidence.dump())).status, 0)
            << evidence["line"];
    }
    // At another one's line, each is checked against that sentence and fails there.
    const int movedTo[] = {17, 1, 9};
    // No document keeps its own line. The derivation of a<a meets a*b<a, the countermodel to b<a
    // meets a<a, which holds in that model, and the derivation of a*b<a meets b<a. The shared name
    // must not rescue them, so each ends with status 1.
    for (std::size_t k = 0; k < 3; ++k) {
        json moved = documents[k];
        moved["line"] = movedTo[k];
        const VerifyRun run = verify(data, scratch.write("e.json", moved.dump()));
        EXPECT_EQ(run.status, 1) << movedTo[k];
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the output begins with the text.
        EXPECT_EQ(run.out.rfind("not verified: ", 0), 0u) << run.out << run.err;
    }
    json between = documents[2];
    between["line"] = 20;
    const VerifyRun run = verify(data, scratch.write("e.json", between.dump()));
    EXPECT_EQ(run.err,
              "lattice-horn verify: " + data + ": none of its 3 sentences starts at line 20\n");
}

TEST(RunVerify, AFileOfOneSentenceInAnyLineEndsIsThatSentence) {
    ScratchDirectory scratch;
    std::string unixLines(kTwoSentences.substr(0, kTwoSentences.find("\\name\r\nChain")));
    // The search starts again from the front each time. Every replacement removes one CR LF, so
    // the loop ends once none is left.
    for (std::size_t at; (at = unixLines.find("\r\n")) != std::string::npos;) {
        unixLines.replace(at, 2, "\n");
    }
    std::string data = scratch.write("one.txt", unixLines);
    json evidence = joinBoundEvidence();
    evidence["line"] = 40;  // the only sentence is taken whatever its line
    EXPECT_EQ(verify(data, scratch.write("e.json", evidence.dump())).status, 0);
}

TEST(RunVerify, EvidenceThatFailsNamesItsFault) {
    ScratchDirectory scratch;
    std::string data = scratch.write("two.txt", kTwoSentences);
    json evidence = chainEvidence();
    // With a and b both at element 1, b<a compares 1 with itself and holds. A countermodel has to
    // make the conclusion fail, so the evidence is refused with status 1, and the message gives
    // the conclusion's own line, 18.
    evidence["countermodel"]["assignment"]["a"] = 1;
    std::string evidenceFile = scratch.write("moved.json", evidence.dump());
    VerifyRun run = verify(data, evidenceFile);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "not verified: " + evidenceFile +
                           ": the conclusion (line 18) b<a holds: its left side is element 1, "
                           "its right side element 1, above it\n");
    EXPECT_EQ(run.err, "");
}

// One row of the table below: a data file, an evidence file and the message they must lead to.
// Since empty text means that the file is not written, a row cannot describe a file that exists
// but is empty.
struct UnusableCase {
    const char* what;
    std::string dataFile;  // bytes, or empty for no file
    std::string evidence;  // bytes, or empty for no file
    bool dataAtFault;      // the message names the data file, else the evidence file
    std::string message;   // after "lattice-horn verify: " and the file's name
};

// Replaces the first occurrence of from. A missing one is recorded as a test failure and the text
// comes back unchanged, because calling replace at npos would throw and end the test before its
// other rows ran.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(RunVerify, FilesThatCannotBeUsedEndWithStatus2) {
    const std::string goodData(kTwoSentences.substr(0, kTwoSentences.find("\\name\r\nChain")));
    // dump() without arguments writes no spaces between tokens, and the texts searched for in the
    // rows below rely on that.
    const std::string goodEvidence = joinBoundEvidence().dump();
    // Columns count from 1: the unfinished {"verdict": with its trailing space is 12 bytes, so its
    // end is reported at column 13. Steps count from 0, so derivation[2] is the third step. The
    // deep row repeats "uses" as well as "rule", and the message names "rule", whose second
    // appearance comes first. The row with a NUL byte passes a length of 3, as a plain C string
    // would stop at the NUL.
    const UnusableCase cases[] = {
        {"no data file", "", goodEvidence, true, "cannot be read"},
        {"no evidence file", goodData, "", false, "cannot be read"},
        {"evidence that is not JSON", goodData, "{\"verdict\": ", false,
         "not JSON: line 1, column 13: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
        // Evidence that two readers could read two ways.
        {"a key given twice", goodData,
         replaced(goodEvidence, "\"verdict\":\"holds\"",
                  "\"verdict\":\"holds\",\"verdict\":\"holds\""),
         false,
         "not JSON for verify: the key \"verdict\" is given twice in the document's top level"},
        {"a key given twice deep down", goodData,
         replaced(goodEvidence, "\"rule\":\"join-least\"",
                  "\"rule\":\"join-least\",\"uses\":[1],\"rule\":\"premise\""),
         false, "not JSON for verify: the key \"rule\" is given twice in derivation[2]"},
        {"a NUL byte", goodData, goodEvidence + std::string("\0{}", 3), false,
         "not JSON: line 1, column " + std::to_string(goodEvidence.size() + 1) + ": a NUL byte"},
        {"a second document", goodData, goodEvidence + "\n {}", false,
         "not JSON: line 2, column 2: syntax error while parsing value - unexpected '{'; expected "
         "end of input"},
        {"a number past a double", goodData, "{\"verdict\": 1e999}", false,
         "not JSON for verify: the number 1e999 is out of range"},
        {"a long number past a double", goodData, "[" + std::string(100, '5') + "e555]", false,
         "not JSON for verify: the number " + std::string(60, '5') + "... is out of range"},
        {"no sentence", "just notes\r\n", goodEvidence, true, "no sentence (no \\name line)"},
        {"a sentence without its end",
         "\\name\r\nx\r\n\\variables\r\na\r\n\\premises\r\n\\conclusion\r\na<a\r\n", goodEvidence,
         true, "line 7: 16: \"\\end\" is missing"},
        {"a premise the checker cannot read",
         "\\name\r\nx\r\n\\variables\r\na\r\n\\premises\r\na<a+\r\n\\conclusion\r\na<a\r\n"
         "\\end\r\n",
         goodEvidence, true, "premise 1 (line 6) right side ends with an operator"},
        {"a Ctrl-Z with text after it", "notes\x1a\r\n" + goodData, goodEvidence, true,
         "line 1: a Ctrl-Z (character 26) with text after it: the dialogue would end the file "
         "here"},
    };
    for (const UnusableCase& c : cases) {
        // A new directory for each row keeps a file written for an earlier row from standing in
        // for one that this row needs to be missing.
        ScratchDirectory scratch;
        std::string data =
            c.dataFile.empty() ? scratch.file("data") : scratch.write("data", c.dataFile);
        std::string evidence =
            c.evidence.empty() ? scratch.file("evidence") : scratch.write("evidence", c.evidence);
        VerifyRun run = verify(data, evidence);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(run.err, "lattice-horn verify: " + (c.dataAtFault ? data : evidence) + ": " +
                               c.message + "\n")
            << c.what;
    }
}

// Counterpart of verify() for a sentence given as text. No data file is involved, so only the
// evidence can come from a path or from "-".
VerifyRun verifySentence(const std::string& sentence, const std::string& evidenceFile,
                         std::string_view standardInput = "") {
    std::istringstream in{std::string(standardInput)};
    std::ostringstream out;
    std::ostringstream err;
    VerifyRun run;
    run.status = runVerifySentence(sentence, evidenceFile, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The evidence that x <= x holds, as a sentence of the language.
json reflexivityEvidence() {
    // This form carries the text of its sentence instead of a file and a line. A test that wants
    // it tied to a line of a file adds "line" itself.
    return {{"verdict", "holds"},
            {"sentence", "x <= x"},
            {"bounded", false},
            {"derivation",
             {{{"id", 1},
               {"lhs", "x"},
               {"rhs", "x"},
               {"rule", "reflexivity"},
               {"uses", json::array()}}}}};
}

TEST(RunVerify, AFolderOrAFileThatFailsToReadIsOneErrorLine) {
    ScratchDirectory scratch;
    const std::string data = scratch.write("two.txt", kTwoSentences);
    const std::string evidence = scratch.write("holds.json", joinBoundEvidence().dump());
    // Evidence in both forms is needed because each is paired below with a data file that cannot
    // be read, and both must report that file in the same words.
    const std::string ofTheLanguage = scratch.write("language.json", reflexivityEvidence().dump());
    const std::string folder = scratch.path.string();
    // Reading /proc/self/mem from its start fails: nothing is mapped there.
    const std::string unreadable = "/proc/self/mem";
    struct FailedRead {
        VerifyRun run;
        std::string file;
        std::string fault;
    };
    // The commands run while this array is built. Each entry pairs one unreadable path with an
    // input that is good, so the file named in the message can only be the unreadable one.
    const FailedRead runs[] = {
        {verify(folder, evidence), folder, "a folder, not a file"},
        {verify(data, folder), folder, "a folder, not a file"},
        {verify(folder, ofTheLanguage), folder, "a folder, not a file"},
        {verifySentence("x <= x", folder), folder, "a folder, not a file"},
        {verify(unreadable, evidence), unreadable, "cannot be read"},
        {verify(unreadable, ofTheLanguage), unreadable, "cannot be read"},
        {verify(data, unreadable), unreadable, "cannot be read"},
        {verifySentence("x <= x", unreadable), unreadable, "cannot be read"},
    };
    for (const FailedRead& failed : runs) {
        EXPECT_EQ(failed.run.status, 2) << failed.file;
        EXPECT_EQ(failed.run.out, "");
        EXPECT_EQ(failed.run.err,
                  "lattice-horn verify: " + failed.file + ": " + failed.fault + "\n");
    }
    // The same evidence passes when its sentence is given directly, which shows that the failures
    // above come from the reading and not from the evidence.
    EXPECT_EQ(verifySentence("x <= x", ofTheLanguage).status, 0);
}

// A sentence file is held whole, but not a line longer than check takes: a stream without line
// ends (/dev/zero) would grow without end.
TEST(RunVerify, ASentenceFileLineLongerThanCheckTakesIsRefusedAsItIsRead) {
    ScratchDirectory scratch;
    json languageEvidence = reflexivityEvidence();
    // Ties the evidence to the first line, where every text below has x <= x, so a long line
    // further down is the only thing that can spoil a run.
    languageEvidence["line"] = 1;
    const std::string evidence = scratch.write("language.json", languageEvidence.dump());
    // The two bytes of "% " count towards the line, so this comment is exactly as long as the
    // limit and must still be accepted.
    const std::string atTheLimit = "% " + std::string(kMaxSentenceLineBytes - 2, 'y');
    // One byte past the limit, which is the smallest length that has to be refused.
    const std::string pastTheLimit(kMaxSentenceLineBytes + 1, 'y');
    struct LongLineCase {
        std::string what;
        std::string text;
        std::string fault;  // empty: verified
    };
    const LongLineCase cases[] = {
        {"a comment of 16 MiB", "x <= x\r\n" + atTheLimit + "\n", ""},
        {"past it after a LF", "x <= x\n" + pastTheLimit, "line 2"},
        {"past it after a CR LF and a CR", "x <= x\r\n\r" + pastTheLimit + "\n", "line 3"},
        {"past it after a CR, then a LF", "x <= x\r\n\n" + pastTheLimit, "line 3"},
    };
    for (const LongLineCase& c : cases) {
        const std::string file = scratch.write("sentences.txt", c.text);
        VerifyRun run = verify(file, evidence);
        if (c.fault.empty()) {
            EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(run.err, "lattice-horn verify: " + file + ": " + c.fault +
                               " is longer than 16 MiB, more than any sentence needs\n")
            << c.what;
    }
}

TEST(RunVerify, DocumentsTooLargeOrTooDeepAreRefusedBeforeTheyAreParsed) {
    ScratchDirectory scratch;
    const std::string data = scratch.write("two.txt", kTwoSentences);
    // Ten MiB of opening brackets. The message points at column 65, the first bracket beyond the
    // 64 levels allowed.
    VerifyRun run = verify(data, "-", std::string(10 << 20, '['));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "lattice-horn verify: -: not JSON for verify: line 1, column 65: nested "
              "deeper than 64 levels\n");
    json deepest = joinBoundEvidence();
    json nested = json::array();
    // The empty array made above is level 2, beneath the document's own object. The loop wraps it
    // 62 times, for levels 3 to 64, so the result sits exactly at the limit.
    for (int level = 2; level < 64; ++level) nested = json::array({nested});
    deepest["notes"] = nested;  // 64 levels with the document's own
    EXPECT_EQ(verify(data, "-", deepest.dump()).status, 0);
    deepest["notes"] = json::array({nested});
    run = verify(data, "-", "\n" + deepest.dump());
    EXPECT_EQ(run.status, 2);
    // The column depends on where "notes" falls in the dumped text, so the comparison stops just
    // before it.
    EXPECT_EQ(run.err.rfind("lattice-horn verify: -: not JSON for verify: line 2, column ", 0), 0u)
        << run.err;
    // Brackets, quotes and backslashes inside a text are no nesting.
    json bracketed = joinBoundEvidence();
    // Either run of 100 brackets would pass the limit of 64 if it were counted. The escaped
    // backslash and quote between them check that the text is not taken to end there, which would
    // expose the second run.
    bracketed["file"] = std::string(100, '[') + "\\\"[{" + std::string(100, '{');
    EXPECT_EQ(verify(data, "-", bracketed.dump()).status, 0) << bracketed.dump();

    // At each bound, a text that is no JSON from its first byte on shows that the bound let it
    // pass to the parser: parsing the whole of it would take long under a sanitizer.
    const std::string noJson =
        "lattice-horn verify: -: not JSON: line 1, column 1: syntax error "
        "while parsing value - invalid literal; last read: 'x'\n";
    // 2^21 objects and arrays at most.
    std::string many = "x";
    // Each "[]," adds one array, which makes 2097152 in all. With a comma for each as well, the
    // text stays below the separate bound on values.
    for (std::size_t k = 0; k < (std::size_t{1} << 21); ++k) many += "[],";
    EXPECT_EQ(verify(data, "-", many).err, noJson);
    // The opening brace of one more object is what exceeds the bound, so the column is one past
    // the length of the text before it.
    run = verify(data, "-", many + "{}");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "lattice-horn verify: -: not JSON for verify: line 1, column " +
                           std::to_string(many.size() + 1) +
                           ": more than 2097152 objects and arrays\n");

    // 2^23 values at most, counted by their commas and brackets.
    std::string zeros = "x";
    // Each "0," adds one comma, so this reaches 8388608 without any bracket. The single comma
    // added below is the one too many.
    for (std::size_t k = 0; k < (std::size_t{1} << 23); ++k) zeros += "0,";
    EXPECT_EQ(verify(data, "-", zeros).err, noJson);
    run = verify(data, "-", zeros + ",");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "lattice-horn verify: -: not JSON for verify: line 1, column " +
                           std::to_string(zeros.size() + 1) + ": more than 8388608 values\n");

    // The x and the spaces together make exactly 64 MiB, the largest size that still reaches the
    // parser. One more space is refused for its size.
    const std::string large = "x" + std::string((std::size_t{64} << 20) - 1, ' ');
    EXPECT_EQ(verify(data, "-", large).err, noJson);
    run = verify(data, "-", large + " ");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "lattice-horn verify: -: larger than 64 MiB, more than any evidence that "
              "check writes\n");
    // The text of the Python module's verify is bounded alike, though it was not read from a file.
    json document;
    // Called directly, the reader returns its message without the command's prefix and without a
    // file name.
    EXPECT_EQ(readEvidenceDocument(large + " ", document),
              "not JSON for verify: larger than 64 MiB");
}

TEST(RunVerify, EitherFileMayBeStandardInputButNotBoth) {
    ScratchDirectory scratch;
    const std::string data = scratch.write("two.txt", kTwoSentences);
    const std::string evidence = scratch.write("holds.json", joinBoundEvidence().dump());
    const std::string verified = ": Join bound: holds, a derivation of 3 steps\n";

    // The data comes from standard input here, yet the output line names the evidence. In the run
    // after it the evidence is typed, and "-" takes the place of its path.
    VerifyRun dataTyped = verify("-", evidence, kTwoSentences);
    EXPECT_EQ(dataTyped.status, 0) << dataTyped.err;
    EXPECT_EQ(dataTyped.out, "verified: " + evidence + verified);

    VerifyRun evidenceTyped = verify(data, "-", joinBoundEvidence().dump());
    EXPECT_EQ(evidenceTyped.status, 0) << evidenceTyped.err;
    EXPECT_EQ(evidenceTyped.out, "verified: -" + verified);

    // Empty input is reported as a syntax error at the very first position, and not as a file that
    // cannot be read.
    VerifyRun nothingTyped = verify(data, "-", "");
    EXPECT_EQ(nothingTyped.status, 2);
    EXPECT_EQ(
        nothingTyped.err,
        "lattice-horn verify: -: not JSON: line 1, column 1: syntax error while parsing value "
        "- unexpected end of input; expected '[', '{', or a literal\n");

    // One stream cannot supply two documents, so the command refuses the pair even though the text
    // on it is good data.
    VerifyRun both = verify("-", "-", kTwoSentences);
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err,
              "lattice-horn verify: standard input can be the data file or the evidence, not "
              "both\n");
}

}  // namespace
