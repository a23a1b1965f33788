// The convert command: the data files of a sentence of the language, and with --to tptp a
// first-order problem for each sentence of the language or of a data file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "check/check_support.hpp"
#include "evidence/evidence_exports.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ConvertCommand, PrintsTheDataFilesWithTheNamesAbove) {
    const CommandRun run = runCommand({"convert", "Meet: x_1 = x_1 * y"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{ Meet }\r\n"
              "{ part 1 of 2: x_1 <= x_1*y; the equation holds when every part holds }\r\n"
              "{ v1 is x_1 }\r\n"
              "\\name\r\nMeet (part 1 of 2: x_1 <= x_1*y)\r\n\\variables\r\nv1 y\r\n"
              "\\premises\r\n\\conclusion\r\nv1<v1*y\r\n\\end\r\n"
              "\r\n"
              "{ Meet }\r\n"
              "{ part 2 of 2: x_1*y <= x_1; the equation holds when every part holds }\r\n"
              "{ v1 is x_1 }\r\n"
              "\\name\r\nMeet (part 2 of 2: x_1*y <= x_1)\r\n\\variables\r\nv1 y\r\n"
              "\\premises\r\n\\conclusion\r\nv1*y<v1\r\n\\end\r\n");
    // What convert makes is a data file that check reads as such; each part says which it is.
    ScratchDirectory scratch;
    const fs::path converted = scratch.path / "converted.txt";
    writeText(converted, run.out);
    EXPECT_EQ(runCommand({"check", converted.string()}).out,
              converted.string() + ":4: does not hold: Meet (part 1 of 2: x_1 <= x_1*y)\n" +
                  converted.string() + ":16: holds: Meet (part 2 of 2: x_1*y <= x_1)\n");
    // A note once, on standard error, as check gives it.
    const CommandRun strict = runCommand({"convert", "x < y => x < y"});
    EXPECT_EQ(strict.status, 0);
    EXPECT_EQ(strict.err,
              "<command line>:1: note: \"<\" is read as less than or equal to, as in the data "
              "files, not as strictly less than\n");
    const CommandRun wrong = runCommand({"convert", "a <= (b"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err,
              "<command line>:1:6: error: unbalanced parentheses: this \"(\" is not closed\n"
              "a <= (b\n"
              "     ^\n");
    const CommandRun again = runCommand({"convert", converted.string()});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err,
              converted.string() + ": error: a data file already (it has a \\name line)\n");
}

// Names of up to 4 letters and digits are data-file names and stay; longer ones, and those with
// "_" or "'", get internal names. Whatever a sentence's name holds, the data file has it on its
// one name line, and a name too long for a line is cut short of its part.
TEST(ConvertCommand, KeepsWhatADataFileCanHold) {
    struct NameCase {
        std::string sentence;
        std::string expected;  // a piece of the output
    };
    const std::string longName(300, 'n');
    const std::string suffix = " (part 2 of 2: y <= x)";
    std::string euros;  // 3 bytes each: the budget left for the name ends inside one
    for (int k = 0; k < 100; ++k) euros += "\u20ac";
    const NameCase kCases[] = {
        {"abcd <= abcd*Z9", "\\variables\r\nabcd Z9\r\n"},
        {"abcde <= abcd",
         "{ v1 is abcde }\r\n\\name\r\nabcde <= abcd\r\n\\variables\r\nv1 abcd\r\n"},
        {"b' <= b'", "{ v1 is b' }\r\n"},
        {"a\x1a"
         "b{c}\nd: x <= y",
         "{ a b{c} d }\r\n\\name\r\na b(c} d\r\n\\variables\r\n"},
        {longName + ": x = y", "\\name\r\n" + std::string(200 - suffix.size(), 'n') + suffix},
        {euros + ": x = y", "\\name\r\n" + euros.substr(0, (200 - suffix.size()) / 3 * 3) + suffix},
    };
    ScratchDirectory scratch;
    for (const NameCase& test : kCases) {
        SCOPED_TRACE(test.sentence);
        const CommandRun run = runCommand({"convert", test.sentence});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(test.expected), std::string::npos) << run.out;
        // A line of the data file ends only at CR LF, and no Ctrl-Z ends the file early.
        EXPECT_EQ(run.out.find_first_of(std::string("\x1a\n", 2)), run.out.find('\n'));
        const fs::path converted = scratch.path / "converted.txt";
        writeText(converted, run.out);
        const CommandRun checked = runCommand({"check", converted.string()});
        EXPECT_NE(checked.status, 2) << checked.out;
        EXPECT_EQ(checked.out.find("error"), std::string::npos) << checked.out;
    }
}

// What cannot be converted gets one error line and status 2, never an abort: a folder, a file
// that cannot be read, a path of no file (which is no sentence either), a file without a
// sentence; a control character of the input is shown as an escape.
TEST(ConvertCommand, RefusesWhatItCannotRead) {
    ScratchDirectory scratch;
    const std::string folder = scratch.path.string();
    const fs::path comments = scratch.path / "comments.txt";
    writeText(comments, "# nothing but a note\n");
    const std::string missing = (scratch.path / "missing.txt").string();
    const std::pair<std::string, std::string> kCases[] = {
        {folder, folder + ": error: cannot read the file: it is a folder\n"},
        {"/proc/self/mem", "/proc/self/mem: error: cannot read the file: Input/output error\n"},
        {"/dev/zero",
         "/dev/zero: error: cannot read the file: it holds more than 64 MiB, more "
         "than convert takes\n"},
        {missing, missing + ": error: cannot read the file: No such file or directory (and it "
                            "is no sentence either)\n"},
        {"laws.txt",
         "laws.txt: error: cannot read the file: No such file or directory (and it "
         "is no sentence either)\n"},
        {comments.string(), comments.string() + ": error: no sentence\n"},
        {"x/\\y <= (x",
         "<command line>:1:9: error: unbalanced parentheses: this \"(\" is not "
         "closed\nx/\\y <= (x\n        ^\n"},
        {"N\x1b[31m: x <= (y",
         "<command line>:1:14: error: unbalanced parentheses: this \"(\" "
         "is not closed\nN\\x1b[31m: x <= (y\n                ^\n"},
    };
    for (const auto& [argument, error] : kCases) {
        for (const char* format : {"data", "tptp"}) {
            SCOPED_TRACE(argument + " " + format);
            const CommandRun run = runCommand({"convert", "--to", format, argument});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, error);
        }
    }
}

TEST(ConvertToTptp, EverySentenceBecomesAProblemOfItsOwn) {
    ScratchDirectory scratch;
    const fs::path data = scratch.path / "two.txt";
    std::ofstream(data, std::ios::binary) << kTwoSentences;
    const CommandRun refused = runCommand({"convert", "--to", "tptp", data.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, data.string() +
                               ": error: 2 sentences, and a prover reads one problem at a time: "
                               "give --output-dir DIR for a file of each\n");
    const fs::path folder = scratch.path / "problems";
    const CommandRun run =
        runCommand({"convert", "--to", "tptp", "--output-dir", folder.string(), data.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string first = readText(folder / "two@1.p");
    const std::string second = readText(folder / "two@2.p");
    for (std::string_view part :
         {"% The sentence Join bound (" + data.string() + ", line 1), written by lattice-horn.\n",
          std::string("the hypotheses exactly when the sentence holds in all lattices.\n"),
          std::string("fof(meet_absorbs_join, axiom, ![X,Y]: m(X,j(X,Y)) = X).\n"),
          std::string("fof(premise_2, hypothesis, j('b','c') = 'c').\n"),
          std::string("fof(premise_2_as_meet, hypothesis, m('b','c') = 'b').\n"),
          std::string("fof(conclusion, conjecture, j(j('a','b'),'c') = 'c').\n")}) {
        EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
    }
    EXPECT_NE(second.find("% The sentence Modular law (" + data.string() + ", line 11)"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("fof(conclusion, conjecture, j(m(j('a','b'),'c'),j('a',m('b','c'))) = "
                          "j('a',m('b','c'))).\n"),
              std::string::npos)
        << second;
    for (const std::string* problem : {&first, &second}) {
        EXPECT_EQ(countOf(*problem, ", conjecture,"), 1u) << *problem;
    }
    EXPECT_EQ(runCommand({"convert", "--to", "pdf", data.string()}).status, 2);
    // The data files of convert go to standard output only.
    const CommandRun toData = runCommand({"convert", "--output-dir", folder.string(), "x <= x"});
    EXPECT_EQ(toData.status, 2);
    EXPECT_EQ(toData.out, "");
    const CommandRun unnamed =
        runCommand({"convert", "--to", "tptp", "--output-dir", "", "x <= x"});
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_EQ(unnamed.out, "");
}

// A sentence of the language in its own names and terms: an equation is one formula, as a
// premise and as the conjecture, and 0 and 1 are constants with their axioms.
TEST(ConvertToTptp, ASentenceOfTheLanguageIsOneProblemInItsOwnTerms) {
    struct TptpCase {
        std::string sentence;
        std::vector<std::string> lines;  // each a whole line of the problem
        std::vector<std::string> absent;
    };
    const TptpCase kCases[] = {
        {"x <= y => x*z <= y*z",
         {"fof(premise_1, hypothesis, j('x','y') = 'y').",
          "fof(premise_1_as_meet, hypothesis, m('x','y') = 'x').",
          "fof(conclusion, conjecture, j(m('x','z'),m('y','z')) = m('y','z'))."},
         {"least"}},
        {"x*y = x",
         {"fof(conclusion, conjecture, m('x','y') = 'x').",
          "% The sentence x*y = x (<command line>, line 1), written by lattice-horn."},
         {"bounded"}},
        {"Substitution: x = y => x*z + w = y*z + w",
         {"fof(premise_1, hypothesis, 'x' = 'y').",
          "fof(conclusion, conjecture, j(m('x','z'),'w') = j(m('y','z'),'w'))."},
         {"premise_1_as_meet"}},
        {"x_1 >= y*x_1", {"fof(conclusion, conjecture, j(m('y','x_1'),'x_1') = 'x_1')."}, {}},
        {"x*0 = 0",
         {"% the hypotheses exactly when the sentence holds in all bounded lattices.",
          "% '0' is the least element and '1' the greatest.",
          "fof(least, axiom, ![X]: m('0',X) = '0').", "fof(greatest, axiom, ![X]: j('1',X) = '1').",
          "fof(conclusion, conjecture, m('x','0') = '0')."},
         {}},
        // A comment holds no control character of the name.
        {"N\x1b[2J\x01: x <= x",
         {"% The sentence N [2J  (<command line>, line 1), written by lattice-horn."},
         {"\x1b"}},
        // A name that a quoted constant cannot hold is written in hexadecimal and named.
        {"\u03b1 <= \u03b1 + b",
         {"% '#ce#b1' is \u03b1",
          "fof(conclusion, conjecture, j('#ce#b1',j('#ce#b1','b')) = "
          "j('#ce#b1','b'))."},
         {"% 'b' is"}},
        {"b' <= b' + c",
         {"fof(conclusion, conjecture, j('b\\'',j('b\\'','c')) = j('b\\'','c'))."},
         {}},
    };
    for (const TptpCase& test : kCases) {
        SCOPED_TRACE(test.sentence);
        const CommandRun run = runCommand({"convert", "--to", "tptp", test.sentence});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(countOf(run.out, ", conjecture,"), 1u) << run.out;
        for (const std::string& line : test.lines) {
            EXPECT_NE(("\n" + run.out).find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                                    << run.out;
        }
        for (const std::string& part : test.absent) {
            EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        }
    }
}

// A quoted constant holds printable ASCII only: every other byte, and "#", is written as #xx, so
// that two names never become one constant.
TEST(ConvertToTptp, EveryNameIsAConstantOfItsOwn) {
    EXPECT_EQ(tptpConstant("x"), "'x'");
    EXPECT_EQ(tptpConstant("b'\\"), "'b\\'\\\\'");
    EXPECT_EQ(tptpConstant("x\xe2\x82\x81"), "'x#e2#82#81'");
    EXPECT_EQ(tptpConstant("x#e2"), "'x#23e2'");
    EXPECT_EQ(tptpConstant("a\tb"), "'a#09b'");
}

// Each problem of a sentence file names the sentence's own line; an error points at the faulty
// line, with the check mode's hint for a data file; the file converted is never written over.
TEST(ConvertToTptp, ProblemsAndErrorsNameTheirLines) {
    ScratchDirectory scratch;
    const fs::path laws = scratch.path / "laws.txt";
    std::ofstream(laws, std::ios::binary) << "# two laws\nx <= x\n\nJoin: x <= \\\n  x + y\n";
    const fs::path folder = scratch.path / "out";
    ASSERT_EQ(
        runCommand({"convert", "--to", "tptp", "--output-dir", folder.string(), laws.string()})
            .status,
        0);
    EXPECT_NE(readText(folder / "laws@1.p").find("(" + laws.string() + ", line 2)"),
              std::string::npos);
    EXPECT_NE(
        readText(folder / "laws@2.p").find("% The sentence Join (" + laws.string() + ", line 4)"),
        std::string::npos);

    const fs::path bad = scratch.path / "bad.txt";
    std::ofstream(bad, std::ios::binary) << "notes\r\n\\name\r\nBad\r\n\\variables\r\na b\r\n"
                                            "\\premises\r\na<b\r\na<c\r\n\\conclusion\r\na<b\r\n"
                                            "\\end\r\n";
    const CommandRun data = runCommand({"convert", "--to", "tptp", bad.string()});
    EXPECT_EQ(data.status, 2);
    EXPECT_EQ(data.err, bad.string() +
                            ":8: error: 46: Invalid variable reference (hint: \"c\" "
                            "is not a declared variable)\n");
    std::ofstream(laws, std::ios::binary) << "x <= x\nx <= (y\n";
    const CommandRun language = runCommand({"convert", "--to", "tptp", laws.string()});
    EXPECT_EQ(language.status, 2);
    EXPECT_EQ(language.out, "");
    EXPECT_EQ(language.err, laws.string() +
                                ":2:6: error: unbalanced parentheses: this \"(\" is "
                                "not closed\nx <= (y\n     ^\n");

    const fs::path law = scratch.path / "law.p";
    std::ofstream(law, std::ios::binary) << "x <= x\n";
    const CommandRun over = runCommand(
        {"convert", "--to", "tptp", "--output-dir", scratch.path.string(), law.string()});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err, law.string() + ": error: would overwrite the file converted\n");
    EXPECT_EQ(readText(law), "x <= x\n");
}

}  // namespace
