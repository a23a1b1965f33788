#include "check/lattice_questions.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "check/check_support.hpp"
#include "evidence/finite_lattice.hpp"
#include "evidence/lattice_catalogue.hpp"
#include "evidence/lattice_enumeration.hpp"
#include "support/scratch_directory.hpp"

namespace {

const char* const kDistributive = "x*(y+z) <= x*y + x*z";
const char* const kModular = "x <= z => x + y*z = (x+y)*z";

std::vector<nlohmann::json> jsonLines(const std::string& output) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// One line per sentence and lattice, sentences first, lattices in the order given.
TEST(LatticeQuestions, InGivenLatticesOneLineEachInOrder) {
    const CommandRun run =
        runCommand({"check", "-e", kDistributive, "-e", kModular, "--in", "N5,2", "--in", "M3"});
    EXPECT_EQ(run.status, kSomeDoNotHold);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        run.out,
        "<command line>:1: does not hold in N5 (x = 2, y = 1, z = 3): x*(y + z) <= x*y + x*z\n"
        "<command line>:1: holds in 2: x*(y + z) <= x*y + x*z\n"
        "<command line>:1: does not hold in M3 (x = 1, y = 2, z = 3): x*(y + z) <= x*y + x*z\n"
        "<command line>:2: does not hold in N5 (x = 1, z = 2, y = 3): x <= z => x + y*z = "
        "(x + y)*z\n"
        "<command line>:2: holds in 2: x <= z => x + y*z = (x + y)*z\n"
        "<command line>:2: holds in M3: x <= z => x + y*z = (x + y)*z\n");

    const CommandRun holding =
        runCommand({"check", "-e", kModular, "--in", "M3,2^3,chain:2xchain:3"});
    EXPECT_EQ(holding.status, kAllHold);

    // --in takes one argument each time it is given, so the files may follow it, as the synopsis
    // writes them; a second word after it is a file, not a lattice.
    const CommandRun filesAfter = runCommand({"check", "--in", "N5", "-"}, std::string(kModular));
    EXPECT_EQ(filesAfter.status, kSomeDoNotHold);
    EXPECT_EQ(filesAfter.out,
              "-: does not hold in N5 (x = 1, z = 2, y = 3): x <= z => x + y*z = (x + y)*z\n");
    // A file is read whole, but a stream that never ends is not held whole.
    const CommandRun endless = runCommand({"check", "--in", "N5", "/dev/zero"});
    EXPECT_EQ(endless.status, kNotDecided);
    EXPECT_NE(endless.out.find("/dev/zero: error: cannot read the file: it holds more than 64 MiB"),
              std::string::npos)
        << endless.out;
    const CommandRun twoWords = runCommand({"check", "--in", "N5", "M3", "-"}, "x <= x\n");
    EXPECT_EQ(twoWords.status, kNotDecided);
    EXPECT_NE(twoWords.out.find("M3: error: cannot read the file"), std::string::npos);
}

// The jsonl record names its lattice; a lattice from a file is named as given and by what it is
// known as; a data file's sentence is asked as a sentence of the language is.
TEST(LatticeQuestions, JsonRecordsAndLatticesFromFiles) {
    ScratchDirectory scratch;
    const std::string pentagon = (scratch.path / "pentagon.json").string();
    std::ofstream(pentagon) << R"({"elements": 5, "covers": [[0,1],[1,2],[2,4],[0,3],[3,4]]})";
    const std::string dataFile =
        linesOf({"\\name", "Modular law", "\\variables", "a, b, c", "\\premises", "a < c",
                 "\\conclusion", "(a + b) * c < a + (b * c)", "\\end"});
    const CommandRun run =
        runCommand({"check", "-", "--in", pentagon + ",M3", "--format", "jsonl"}, dataFile);
    EXPECT_EQ(run.status, kSomeDoNotHold);
    const std::vector<nlohmann::json> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["lattice"], pentagon);
    EXPECT_EQ(lines[0]["known_as"], "N5");
    EXPECT_EQ(lines[0]["name"], "Modular law");
    EXPECT_EQ(lines[0]["verdict"], "does not hold");
    EXPECT_EQ(lines[0]["assignment"], nlohmann::json::parse(R"({"a": 1, "b": 3, "c": 2})"))
        << "the variables as declared";
    EXPECT_EQ(lines[1]["lattice"], "M3");
    EXPECT_EQ(lines[1]["verdict"], "holds");
    EXPECT_TRUE(lines[1]["assignment"].is_null());

    const CommandRun text = runCommand({"check", "-e", "x <= y", "--in", pentagon});
    EXPECT_EQ(text.out,
              "<command line>:1: does not hold in " + pentagon + " (N5) (x = 1, y = 0): x <= y\n");
}

// A lattice that cannot be had stops the run before any sentence, its fault named.
TEST(LatticeQuestions, ALatticeThatIsNoneIsRefusedWithItsFault) {
    ScratchDirectory scratch;
    const std::string vee = (scratch.path / "vee.json").string();
    std::ofstream(vee) << R"({"elements": 3, "covers": [[0,1],[0,2]]})";
    const CommandRun run = runCommand({"check", "-e", kDistributive, "--in", "2," + vee});
    EXPECT_EQ(run.status, kUsageError);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "lattice-horn check: --in: " + vee +
                           ": the covers give 1 and 2 no join: they have no upper bound\n");
    // A key given twice is refused, as verify refuses it: which of the two was meant is unknown.
    const std::string twice = (scratch.path / "twice.json").string();
    std::ofstream(twice) << R"({"elements": 2, "covers": [[0,1]], "elements": 3})";
    const CommandRun repeated = runCommand({"check", "-e", "x <= y", "--in", twice});
    EXPECT_EQ(repeated.status, kUsageError);
    EXPECT_EQ(repeated.out, "");
    EXPECT_EQ(repeated.err,
              "lattice-horn check: --in: " + twice +
                  ": not JSON: the key \"elements\" is given twice in the document's top level\n");
    const CommandRun unknown = runCommand({"check", "-e", kDistributive, "--in", "N6"});
    EXPECT_EQ(unknown.status, kUsageError);
    EXPECT_NE(unknown.err.find("\"N6\" is neither a known lattice nor a file"), std::string::npos);
    EXPECT_EQ(runCommand({"check", "-e", kDistributive, "--in", "2", "--format", "tsv"}).status,
              kUsageError);
}

bool plainDistributive(const FiniteLattice& lattice) {
    for (int x = 0; x < lattice.size; ++x) {
        for (int y = 0; y < lattice.size; ++y) {
            for (int z = 0; z < lattice.size; ++z) {
                if (lattice.meet(x, lattice.join(y, z)) !=
                    lattice.join(lattice.meet(x, y), lattice.meet(x, z)))
                    return false;
            }
        }
    }
    return true;
}

// The distributive law fails exactly in the lattices that are not distributive: as many as the
// list of small lattices holds of up to 7 elements, each listed once, each refuting the law with
// its assignment. A law that holds lists none.
TEST(LatticeQuestions, CountermodelsAsManyAsTheLatticesThatAreNotDistributive) {
    int notDistributive = 0;
    int lattices = 0;
    for (const FiniteLattice& lattice : smallLattices()) {
        if (lattice.size < 2 || lattice.size > 7) continue;
        ++lattices;
        notDistributive += !plainDistributive(lattice);
    }
    const CommandRun run =
        runCommand({"check", "-e", kDistributive, "--countermodels", "7", "--format", "jsonl"});
    EXPECT_EQ(run.status, kSomeDoNotHold);
    const std::vector<nlohmann::json> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["lattices_tried"], lattices);
    const nlohmann::json& countermodels = lines[0]["countermodels"];
    ASSERT_EQ(static_cast<int>(countermodels.size()), notDistributive);
    std::set<std::vector<std::uint64_t>> forms;
    for (const nlohmann::json& countermodel : countermodels) {
        const FiniteLattice lattice = latticeOfJson(countermodel);
        EXPECT_FALSE(plainDistributive(lattice));
        EXPECT_TRUE(forms.insert(canonicalForm(lattice)).second) << "listed twice";
        const int x = countermodel["assignment"]["x"];
        const int y = countermodel["assignment"]["y"];
        const int z = countermodel["assignment"]["z"];
        EXPECT_FALSE(lattice.below(lattice.meet(x, lattice.join(y, z)),
                                   lattice.join(lattice.meet(x, y), lattice.meet(x, z))));
    }
    EXPECT_EQ(runCommand({"check", "-e", kDistributive, "--countermodels", "5"}).out,
              "<command line>:1: does not hold in 2 of the 9 lattices of 2 to 5 elements (M3 and "
              "N5): x*(y + z) <= x*y + x*z\n");
    const CommandRun holding = runCommand({"check", "-e", "x*y <= x", "--countermodels", "6"});
    EXPECT_EQ(holding.status, kAllHold);
    EXPECT_EQ(holding.out,
              "<command line>:1: holds in all 24 lattices of 2 to 6 elements: x*y <= x\n");
}

// Over distributive lattices the two-element lattice decides; over modular ones a countermodel
// is searched, and where none is found the line says what that does not show.
TEST(LatticeQuestions, OverDistributiveAndModularLattices) {
    const CommandRun distributive = runCommand(
        {"check", "-e", kDistributive, "-e", "x*y <= z => x <= z", "--class", "distributive"});
    EXPECT_EQ(distributive.status, kSomeDoNotHold);
    EXPECT_EQ(distributive.out,
              "<command line>:1: holds over distributive lattices: x*(y + z) <= x*y + x*z\n"
              "<command line>:2: does not hold over distributive lattices, in 2 (x = 1, y = 0, "
              "z = 0): x*y <= z => x <= z\n");

    const CommandRun modular = runCommand(
        {"check", "-e", kDistributive, "-e", "x*y = 0 => x*(y+z) = x*z", "--class", "modular"});
    EXPECT_EQ(modular.status, kSomeDoNotHold);
    EXPECT_EQ(modular.out,
              "<command line>:1: does not hold over modular lattices, in M3 (x = 1, y = 2, z = 3): "
              "x*(y + z) <= x*y + x*z\n"
              "<command line>:2: does not hold over modular lattices, in M3 (x = 1, y = 2, z = 3): "
              "x*y = 0 => x*(y + z) = x*z\n");

    // The modular law holds in every modular lattice; searched up to 8 elements here, 12 by
    // the command line. Six pairwise complements are first found in M:6, of 8 elements.
    std::string sixComplements;
    for (char x = 'a'; x <= 'f'; ++x) {
        for (char y = static_cast<char>(x + 1); y <= 'f'; ++y) {
            sixComplements += std::string(1, x) + "*" + y + " = 0, " + x + "+" + y + " = 1, ";
        }
    }
    sixComplements.replace(sixComplements.size() - 2, 2, " => a = b");
    CheckOptions options;
    options.sentences = {kModular, kDistributive, sixComplements};
    LatticeQuestions questions;
    questions.latticeClass = "modular";
    questions.modularUpTo = 8;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runLatticeQuestions(options, questions, in, out, err), kSomeDoNotHold);
    EXPECT_EQ(out.str(),
              "<command line>:1: no modular lattice of up to 8 elements refutes it (whether a "
              "sentence holds in all modular lattices is undecidable in general): x <= z => x + "
              "y*z = (x + y)*z\n"
              "<command line>:2: does not hold over modular lattices, in M3 (x = 1, y = 2, z = 3): "
              "x*(y + z) <= x*y + x*z\n"
              "<command line>:3: does not hold over modular lattices, in M:6 (a = 1, b = 2, c = 3, "
              "d = 4, e = 5, f = 6): a*b = 0, a + b = 1, a*c = 0, a + c = 1, a*d = 0, a + d = 1, "
              "a*e = 0, a + e = 1, a*f = 0, a + f = 1, b*c = 0, b + c = 1, b*d = 0, b + d = 1, "
              "b*e = 0, b + e = 1, b*f = 0, b + f = 1, c*d = 0, c + d = 1, c*e = 0, c + e = 1, "
              "c*f = 0, c + f = 1, d*e = 0, d + e = 1, d*f = 0, d + f = 1, e*f = 0, e + f = 1 => a "
              "= b\n");
}

// A file or sentence that cannot be read gets the line that check gives it without the questions.
TEST(LatticeQuestions, UnreadableInputAsCheckReportsIt) {
    ScratchDirectory scratch;
    const std::vector<std::pair<const char*, std::string>> kFiles = {
        {"empty.txt", ""},
        {"comments.txt", "# nothing but a comment\n\n"},
        {"misspelt.dat", "text\n\\nam\n"},
        {"undeclared.dat", linesOf({"\\name", "Bad", "\\variables", "a b", "\\premises", "a<z",
                                    "\\conclusion", "a<b", "\\end"})},
        {"parse.txt", "x*y <= x\nx <= (y\n"},
    };
    std::vector<std::string> arguments = {"check", "-e", "x + <= y"};
    for (const auto& [name, text] : kFiles) {
        const std::string path = (scratch.path / name).string();
        std::ofstream(path) << text;
        arguments.push_back(path);
    }
    arguments.push_back((scratch.path / "missing.txt").string());
    const CommandRun plain = runCommand(arguments);
    EXPECT_EQ(plain.status, kNotDecided);
    arguments.insert(arguments.end(), {"--in", "2"});
    const CommandRun asked = runCommand(arguments);
    EXPECT_EQ(asked.status, kNotDecided);
    // The one sentence that is read holds in 2; every other line is the same.
    std::string expected = plain.out;
    const std::string holds = "parse.txt:1: holds: x*y <= x";
    ASSERT_NE(expected.find(holds), std::string::npos) << expected;
    expected.replace(expected.find(holds), holds.size(), "parse.txt:1: holds in 2: x*y <= x");
    EXPECT_EQ(asked.out, expected);
}

}  // namespace
