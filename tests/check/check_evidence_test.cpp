#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "check/check_support.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

const std::string kTwoSentences =
    linesOf({"\\name", "Join bound", "\\variables", "a b c", "\\premises", "a<c", "b<c",
             "\\conclusion", "a+b<c", "\\end", "\\name", "Modular law", "\\variables", "a b c",
             "\\premises", "a<c", "\\conclusion", "(a+b)*c<a+(b*c)", "\\end"},
            "\r\n");

TEST(CheckEvidence, EveryVerdictGetsEvidenceThatVerifyConfirms) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    const fs::path data = folder / "two.txt";
    std::ofstream(data, std::ios::binary) << kTwoSentences;
    const fs::path evidence = folder / "evidence";
    const CommandRun run = runCommand({"check", "--evidence", evidence.string(), data.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, data.string() + ":1: holds: Join bound\n" + data.string() +
                           ":11: does not hold: Modular law\n");
    for (const char* stem : {"two@1", "two@2"}) {
        const fs::path json = evidence / (std::string(stem) + ".json");
        ASSERT_TRUE(fs::exists(json)) << json;
        const CommandRun verified = runCommand({"verify", data.string(), json.string()});
        EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    }
    // verify takes exactly a data file and an evidence file.
    const CommandRun wrong =
        runCommand({"verify", data.string(), (evidence / "two@1.json").string(), "extra"});
    EXPECT_EQ(wrong.status, 2);

    // Evidence written next to the data file would overwrite it: two.txt is an evidence name.
    const CommandRun refused = runCommand({"check", "--evidence", folder.string(), data.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("would overwrite the data file"), std::string::npos) << refused.err;
    std::ifstream kept(data, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kTwoSentences);
}

// The limit of the solver's conflicts reaches the evidence of every kind of input: with 0 the
// construction alone gives the modular law's lattice, and the document says how it was made; a
// limit that is no number is refused.
TEST(CheckEvidence, TheSearchLimitReachesTheEvidence) {
    ScratchDirectory scratch;
    const fs::path data = scratch.path / "two.txt";
    std::ofstream(data, std::ios::binary) << kTwoSentences;
    const fs::path sentences = scratch.path / "laws.txt";
    std::ofstream(sentences, std::ios::binary)
        << "x <= y => x*z <= y*z\nx <= z => (x+y)*z <= x + y*z\n";
    struct InputCase {
        std::vector<std::string> arguments;  // what follows the options
        std::string document;                // the modular law's evidence
    };
    const InputCase inputs[] = {
        {{data.string()}, "two@2.json"},
        {{"-e", "x <= z => (x+y)*z <= x + y*z"}, "command-line.json"},
        {{sentences.string()}, "laws@2.json"},
    };
    for (const InputCase& input : inputs) {
        for (const char* limit : {"0", "20000"}) {
            SCOPED_TRACE(input.document + " " + limit);
            const fs::path evidence = scratch.path / (input.document + limit);
            std::vector<std::string> arguments{"check", "--search-limit", limit, "--evidence",
                                               evidence.string()};
            arguments.insert(arguments.end(), input.arguments.begin(), input.arguments.end());
            const CommandRun run = runCommand(arguments);
            EXPECT_EQ(run.status, 1) << run.err;
            std::ifstream file(evidence / input.document, std::ios::binary);
            ASSERT_TRUE(file) << run.out << run.err;
            const nlohmann::json document = nlohmann::json::parse(file);
            const nlohmann::json& construction = document["countermodel"]["construction"];
            EXPECT_EQ(construction["search_limit"], std::stol(limit));
            EXPECT_EQ(construction["found_by_search"], std::string(limit) != "0");
            EXPECT_LE(construction["search_conflicts"].get<long>(), std::stol(limit));
            EXPECT_EQ(document["countermodel"]["smaller_sizes_refuted"],
                      std::string(limit) == "0" ? 1 : 4);
        }
    }
    const CommandRun refused = runCommand(
        {"check", "--search-limit", "many", "--evidence", scratch.path.string(), data.string()});
    EXPECT_EQ(refused.status, 2);
}

// Atoms a0..a10 below every coatom but their own, c0..c10: the sublattice that they generate in
// the completion of the closures is the Boolean lattice of 2^11 elements, past the construction's
// cap, while the two-element lattice refutes a0 <= c0.
std::string atomsBelowCoatoms(const std::string& separator, const std::string& below) {
    std::string premises;
    for (int i = 0; i < 11; ++i) {
        for (int j = 0; j < 11; ++j) {
            if (i == j) continue;
            if (!premises.empty()) premises += separator;
            premises += "a" + std::to_string(i) + below + "c" + std::to_string(j);
        }
    }
    return premises;
}

// Without the solver no countermodel is found: the verdict stands, and the document and the text
// say plainly that none is given and why; the solver finds the smallest.
TEST(CheckEvidence, AVerdictWithoutACountermodelStands) {
    ScratchDirectory scratch;
    const fs::path data = scratch.path / "atoms.txt";
    std::string variables;
    for (const char* stem : {"a", "c"}) {
        for (int k = 0; k < 11; ++k) variables += " " + std::string(stem) + std::to_string(k);
    }
    const std::string premises = atomsBelowCoatoms("\r\n", "<");
    std::ofstream(data, std::ios::binary) << "\\name\r\nAtoms\r\n\\variables\r\n" + variables +
                                                 "\r\n\\premises\r\n" + premises +
                                                 "\r\n\\conclusion\r\na0<c0\r\n\\end\r\n";
    const std::vector<std::string> inputs[] = {
        {data.string()}, {"-e", atomsBelowCoatoms(", ", " <= ") + " => a0 <= c0"}};
    for (const std::vector<std::string>& input : inputs) {
        for (const char* limit : {"0", "20000"}) {
            const fs::path evidence = scratch.path / (std::to_string(input.size()) + limit);
            SCOPED_TRACE(evidence.filename().string());
            std::vector<std::string> arguments{"check", "--search-limit", limit, "--evidence",
                                               evidence.string()};
            arguments.insert(arguments.end(), input.begin(), input.end());
            const CommandRun run = runCommand(arguments);
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.out.find(": does not hold: "), std::string::npos) << run.out;
            const std::string stem = input.size() == 1 ? "atoms" : "command-line";
            const nlohmann::json document =
                nlohmann::json::parse(readFile(evidence / (stem + ".json")));
            EXPECT_EQ(document["verdict"], "does not hold");
            const std::string text = readFile(evidence / (stem + ".txt"));
            if (std::string(limit) != "0") {
                EXPECT_EQ(document["countermodel"]["elements"], 2);
                continue;
            }
            EXPECT_TRUE(document["countermodel"].is_null()) << document.dump();
            const std::string note = document["countermodel_note"].get<std::string>();
            EXPECT_EQ(note.rfind("No countermodel is given. The solver was not asked", 0), 0u)
                << note;
            EXPECT_NE(note.find("more than 1024 elements and was not built. A larger search "
                                "limit may find a countermodel."),
                      std::string::npos)
                << note;
            EXPECT_NE(text.find("does not hold"), std::string::npos) << text;
            EXPECT_NE(text.find(note), std::string::npos) << text;
            EXPECT_FALSE(fs::exists(evidence / (stem + ".dot")));
        }
    }
}

// A data file's sentences, and a sentence of the language, as first-order problems: the lattice
// axioms, each premise in its two forms, the conclusion as the conjecture.
TEST(ConvertToTptp, EverySentenceBecomesAProblem) {
    ScratchDirectory scratch;
    const fs::path data = scratch.path / "two.txt";
    std::ofstream(data, std::ios::binary) << kTwoSentences;
    const CommandRun run = runCommand({"convert", "--to", "tptp", data.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (std::string_view part :
         {"% The sentence Join bound (", "% The sentence Modular law (",
          "fof(meet_absorbs_join, axiom, ![X,Y]: m(X,j(X,Y)) = X).\n",
          "fof(premise_2, hypothesis, j('b','c') = 'c').\n",
          "fof(premise_2_as_meet, hypothesis, m('b','c') = 'b').\n",
          "fof(conclusion, conjecture, j(j('a','b'),'c') = 'c').\n",
          "fof(conclusion, conjecture, j(m(j('a','b'),'c'),j('a',m('b','c'))) = "
          "j('a',m('b','c'))).\n"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    const CommandRun language = runCommand({"convert", "--to", "tptp", "x <= y => x*z <= y*z"});
    ASSERT_EQ(language.status, 0) << language.err;
    EXPECT_NE(language.out.find("fof(conclusion, conjecture, j(m('x','z'),m('y','z')) = "
                                "m('y','z')).\n"),
              std::string::npos)
        << language.out;
    EXPECT_EQ(runCommand({"convert", "--to", "pdf", data.string()}).status, 2);
}

}  // namespace
