// Sentences of the language in check mode: -e and sentence files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "check/check_support.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

// Sentences go through the whole command line in-process, and exit status, standard output and
// standard error are compared with expected text, mostly to the last byte. They arrive by -e, as
// the input string of runCommand, or from files that writeText puts in a ScratchDirectory before
// the command runs. The stream in writeText is binary, so CR LF ends and NUL bytes reach the disk
// as given, and it is a temporary, closed at the end of its statement, so the command reads a
// complete file. The expected statuses are 0 when the sentences hold, 1 when one does not, and 2
// when there is an error.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LanguageCheck, CommandLineSentencesAreDecidedInOrderAndAnErrorPoints) {
    // The four sentences fail, hold, do not parse and hold, in that order. The status is 2 and not
    // 1 because an error outranks a sentence that does not hold, and the fourth is still decided
    // after the error in the third. The "v" of "a v b <= c" is the third character, hence column
    // 3.
    const CommandRun run =
        runCommand({"check", "-e", "x*(y+z) <= x*y + x*z", "-e", "x*0 = 0", "-e", "a v b <= c",
                    "-e", "Modular law: x <= z => x+(y*z) <= (x+y)*z"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "<command line>:1: does not hold: x*(y + z) <= x*y + x*z\n"
              "<command line>:2: holds: x*0 = 0 (over bounded lattices)\n"
              "<command line>:3:3: error: \"v\" stands between two operands (hint: join is \"+\" "
              "or \"∨\"; \"v\" is a variable's name)\n"
              "a v b <= c\n"
              "  ^\n"
              "<command line>:4: holds: Modular law\n");
    // A control character of the line is shown as an escape, a tab kept for the caret.
    EXPECT_EQ(runCommand({"check", "-e", "\ta <= \x1b"}).out,
              "<command line>:1:7: error: unknown character \"\\x1b\"\n"
              "\ta <= \\x1b\n"
              "\t     ^\n");
    // A lone -e shows its number too: the place of a sentence given on the command line.
    EXPECT_EQ(runCommand({"check", "-e", "a <= a"}).out, "<command line>:1: holds: a <= a\n");
    // The exit status tells a sentence that fails, 1, from a run that has nothing to check, 2.
    EXPECT_EQ(runCommand({"check", "-e", "a <= a"}).status, 0);
    EXPECT_EQ(runCommand({"check", "-e", "a <= b"}).status, 1);
    EXPECT_EQ(runCommand({"check"}).status, 2);
}

TEST(LanguageCheck, EverySentenceOfAFileIsReportedInOneRun) {
    ScratchDirectory scratch;
    const fs::path laws = scratch.path / "laws.txt";
    writeText(laws,
              "# A few laws, one a line\r\n"
              "Absorption: a*(a+b) = a\r\n"
              "a <= b, \\\r\n"
              "   b <= c => a <= c   % transitivity\r\n"
              "\r\n"
              "x + 1 <= x\r\n"
              "Typo: a <= (b + c\r\n"
              "a <= b <= c\r\n"
              "+a <= b\r\n");
    const CommandRun run = runCommand({"check", laws.string()});
    EXPECT_EQ(run.status, 2);
    const std::string file = laws.string();
    EXPECT_EQ(run.out, file + ":2: holds: Absorption\n" + file +
                           ":3: holds: a <= b, b <= c => a <= c\n" + file +
                           ":6: does not hold: x + 1 <= x (over bounded lattices)\n" + file +
                           ":7:12: error: unbalanced parentheses: this \"(\" is not closed\n"
                           "Typo: a <= (b + c\n"
                           "           ^\n" +
                           file +
                           ":8:8: error: two relations in one inequality (hint: write a chain "
                           "a <= b <= c as two inequalities, a <= b, b <= c)\n"
                           "a <= b <= c\n"
                           "       ^\n" +
                           file +
                           ":9:1: error: missing operand before \"+\"\n"
                           "+a <= b\n"
                           "^\n");
    // A parse error in JSON lines: its line and column.
    const CommandRun json = runCommand({"check", "--format", "jsonl", "-e", "a <= b <= c"});
    EXPECT_NE(json.out.find("\"error_line\":1,\"error_column\":8"), std::string::npos) << json.out;
}

TEST(LanguageCheck, ADataFileStaysADataFileAlsoFromStandardInput) {
    const std::string data =
        "\\name\r\nJoin bound\r\n\\variables\r\na b c\r\n\\premises\r\n"
        "a<c\r\nb<c\r\n\\conclusion\r\na+b<c\r\n\\end\r\n";
    // Standard input is reported under the name "-", and a data file with one sentence gets no
    // line number.
    EXPECT_EQ(runCommand({"check", "-"}, data).out, "-: holds: Join bound\n");
    // The lines read to tell the kind of the input are read again as the data file's own.
    const std::string preamble(70000, 'x');
    EXPECT_EQ(runCommand({"check", "-"}, preamble + "\r\n" + data + data).out,
              "-:2: holds: Join bound\n-:12: holds: Join bound\n");
    // Without a keyword line the same input is read as sentences, one a line.
    EXPECT_EQ(runCommand({"check", "-"}, "a*b <= a\nb <= a*b\n").out,
              "-:1: holds: a*b <= a\n-:2: does not hold: b <= a*b\n");
    // A keyword that is not first on its line is no mark of a data file: here a meet.
    EXPECT_EQ(runCommand({"check", "-"}, "x /\\end <= x\nx <= x \\\n/\\premises\n").out,
              "-:1: holds: x /\\ end <= x\n-:2: does not hold: x <= x /\\ premises\n");
}

// 52 names of four characters make a variables line of 259: the data file that the sentence
// becomes spreads them over lines that its reader takes whole.
TEST(LanguageCheck, ASentenceOfFiftyTwoVariablesIsDecided) {
    // The zero before numbers under 10 keeps each name at four characters, ab01 to ab52. With the
    // 51 blanks between them that gives 52 * 4 + 51 = 259.
    std::string meet;
    for (int k = 1; k <= 52; ++k) {
        if (k > 1) meet += "*";
        meet += "ab" + std::string(k < 10 ? "0" : "") + std::to_string(k);
    }
    // A meet lies below each of its operands, so the first sentence holds; the converse asks ab01
    // to lie below all the others and fails. Both outcomes must print the 52 names unchanged and
    // in order.
    const CommandRun run = runCommand({"check", "-e", meet + " <= ab52", "-e", "ab01 <= " + meet});
    EXPECT_EQ(run.out, "<command line>:1: holds: " + meet +
                           " <= ab52\n<command line>:2: does not hold: ab01 <= " + meet + "\n");
}

TEST(LanguageCheck, EvidenceIsInTheUsersWords) {
    ScratchDirectory scratch;
    const fs::path evidence = scratch.path / "evidence";
    const std::string forty(40, 'q');
    // One sentence holds and one fails, so a single run writes both a derivation and a
    // countermodel, each having to carry the forty-character name.
    const CommandRun run =
        runCommand({"check", "--evidence", evidence.string(), "-e",
                    "x <= " + forty + " => x*" + forty + " = x", "-e", "x + " + forty + " <= x"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The number after @ is the place of the sentence in the run. The equation is derived as
    // inequalities, so one of its two halves is looked for here.
    const std::string holds = readText(evidence / "command-line@1.txt");
    EXPECT_NE(holds.find("x*" + forty + " ≤ x"), std::string::npos) << holds;
    // The sentence x + q <= x can fail only where q is not below x; in the countermodel the long
    // name gets element 1.
    const std::string fails = readText(evidence / "command-line@2.txt");
    EXPECT_NE(fails.find("  " + forty + " = 1"), std::string::npos) << fails;
    const std::string picture = readText(evidence / "command-line@2.dot");
    EXPECT_NE(picture.find(forty), std::string::npos) << picture;
    // Neither sentence contains "v1", so finding it in any of these five files would mean a name
    // that the user did not write.
    for (const std::string& text :
         {holds, fails, picture, readText(evidence / "command-line@1.json"),
          readText(evidence / "command-line@2.json")}) {
        EXPECT_EQ(text.find("v1"), std::string::npos) << text;
    }
}

TEST(LanguageCheck, VerifyTakesTheSentenceOrItsFileAndRefusesAnother) {
    ScratchDirectory scratch;
    const fs::path laws = scratch.path / "laws.txt";
    writeText(laws, "# two laws\nMeet: x*0 = 0\nx + 1 <= x\n");
    const fs::path evidence = scratch.path / "evidence";
    // A file and a -e sentence share one run, yet their evidence is named apart: laws@1 and laws@2
    // for the file of two sentences, plain command-line for the single -e. The status is 1 because
    // x + 1 <= x fails, and the test stops here otherwise, since the rest reads these files.
    ASSERT_EQ(runCommand({"check", "--evidence", evidence.string(), laws.string(), "-e",
                          "x <= y => x + y = y"})
                  .status,
              1);
    const std::string holds = (evidence / "laws@1.json").string();
    const std::string fails = (evidence / "laws@2.json").string();
    EXPECT_EQ(runCommand({"verify", laws.string(), holds}).out,
              "verified: " + holds +
                  ": Meet: holds, a derivation of 4 steps (over bounded "
                  "lattices)\n");
    EXPECT_EQ(runCommand({"verify", laws.string(), fails}).out,
              "verified: " + fails +
                  ": x + 1 <= x: does not hold, a countermodel of 2 elements (over bounded "
                  "lattices)\n");
    const std::string given = (evidence / "command-line.json").string();
    const CommandRun sentence = runCommand({"verify", "-e", "x <= y => x + y = y", given});
    EXPECT_EQ(sentence.status, 0) << sentence.out << sentence.err;
    // The evidence of one sentence is no evidence of another.
    const CommandRun other = runCommand({"verify", "-e", "x <= y => x + y = x", given});
    EXPECT_EQ(other.status, 1);
    // A search with rfind from position 0 can match only at the start, so this fixes the beginning
    // of the message and leaves the wording of the reason open.
    EXPECT_EQ(other.out.rfind("not verified: " + given + ": sentence:", 0), 0u) << other.out;
    // The label "Meet" stays and only the statement changes, so evidence is matched by what the
    // sentence says, not by its name.
    writeText(laws, "# two laws\nMeet: x*0 = x\nx + 1 <= x\n");
    EXPECT_EQ(runCommand({"verify", laws.string(), holds}).status, 1);
    // A sentence that does not parse gives 2, as in check, and not the 1 of evidence that fails to
    // verify.
    EXPECT_EQ(runCommand({"verify", "-e", "a <= (b", given}).status, 2);
}

TEST(LanguageCheck, NotesOnStandardErrorOnceARun) {
    // One thread and several write the notes alike.
    for (const char* jobs : {"1", "2"}) {
        // Sentences 2 and 3 both use "<", and sentences 4 and 5 both have a name of several
        // letters, but each kind of note appears once, at the first sentence that calls for it.
        const CommandRun run = runCommand({"check", "-j", jobs, "-e", "x <= y", "-e", "x < y", "-e",
                                           "a < b", "-e", "xy <= x", "-e", "ab + a <= b"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "<command line>:2: note: \"<\" is read as less than or equal to, as in the "
                  "data files, not as strictly less than\n"
                  "<command line>:4: note: \"xy\" is one variable, not a meet: the meet is "
                  "written x*y\n"
                  "5 sentences: 0 hold, 5 do not hold, 0 errors\n")
            << "-j " << jobs;
    }
    // With -q the closing count of sentences goes as well as the notes.
    EXPECT_EQ(runCommand({"check", "-q", "-e", "x < y", "-e", "xy <= x"}).err, "");
    // A data file's "<" is the only sign it has: no note.
    const std::string data =
        "\\name\r\nN\r\n\\variables\r\na b\r\n\\premises\r\n\\conclusion\r\na<b\r\n\\end\r\n";
    EXPECT_EQ(runCommand({"check", "-"}, data).err, "");
}

TEST(LanguageCheck, CommentsEncodingsAndByteOrderMarks) {
    // A comment is a comment in a -e sentence as in a file.
    EXPECT_EQ(runCommand({"check", "-e", "x*y <= x # the meet is below"}).out,
              "<command line>:1: holds: x*y <= x\n");
    ScratchDirectory scratch;
    const fs::path marked = scratch.path / "marked.txt";
    writeText(marked, "\xEF\xBB\xBFx*y <= x\r\nx <= x*y\r\n");
    EXPECT_EQ(runCommand({"check", marked.string()}).out,
              marked.string() + ":1: holds: x*y <= x\n" + marked.string() +
                  ":2: does not hold: x <= x*y\n");
    // UTF-16: one error for the file, with its hint, not one a line.
    const fs::path wide = scratch.path / "wide.txt";
    // The length is given because the literal has NUL bytes, at the first of which a plain
    // conversion would stop. It is 2 bytes for the mark, 16 for the first line and 12 for the
    // second: 30. A change to the text needs a new length.
    writeText(wide, std::string("\xFF\xFEx\0*\0y\0<\0=\0x\0\r\0\n\0x\0<\0=\0x\0\r\0\n\0", 30));
    const CommandRun run = runCommand({"check", wide.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              wide.string() +
                  ":1:1: error: the text is UTF-16 (or has a NUL byte): sentences are read as "
                  "UTF-8 (hint: save the file as UTF-8)");
    // One error prints three lines: the message, the text and the caret. A second error would add
    // more.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
}

}  // namespace
