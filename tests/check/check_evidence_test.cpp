#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "check/check_support.hpp"
#include "check/language_check.hpp"
#include "check/sentence_check.hpp"
#include "evidence/evidence_exports.hpp"
#include "evidence/evidence_files.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(CheckEvidence, EveryVerdictGetsEvidenceThatVerifyConfirms) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    const fs::path data = folder / "two.txt";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // a command reads it.
    std::ofstream(data, std::ios::binary) << kTwoSentences;
    const fs::path evidence = folder / "evidence";
    const CommandRun run = runCommand({"check", "--evidence", evidence.string(), data.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, data.string() + ":1: holds: Join bound\n" + data.string() +
                           ":11: does not hold: Modular law\n");
    // The data file holds two sentences, so the evidence names carry the sentence's number after
    // the file's stem.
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

// The guard reads the table of evidence files, so a kind of file that joins the table is guarded
// too: a data file named as any evidence file of its own sentence is refused, and kept.
TEST(CheckEvidence, TheOverwriteGuardCoversEveryKindOfEvidenceFile) {
    ScratchDirectory scratch;
    for (const EvidenceFileKind& kind : kEvidenceFileKinds) {
        const fs::path data = scratch.path / ("law" + std::string(kind.extension));
        std::ofstream(data, std::ios::binary) << kTwoSentences;
        const CommandRun refused =
            runCommand({"check", "--evidence", scratch.path.string(), data.string()});
        EXPECT_EQ(refused.status, 2) << kind.extension;
        EXPECT_NE(refused.err.find("would overwrite the data file " + data.string()),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(readFile(data), kTwoSentences);
        fs::remove(data);
    }
}

// A sentence's evidence is a set: when one of its files cannot be written (a folder at its name,
// as a full disk would refuse it), none of the others is left, and the sentence fails.
TEST(CheckEvidence, AnEvidenceSetIsWrittenWholeOrNotAtAll) {
    ScratchDirectory scratch;
    const fs::path data = scratch.path / "two.txt";
    std::ofstream(data, std::ios::binary) << kTwoSentences;
    const fs::path evidence = scratch.path / "evidence";
    // The text is written last for either verdict; the sage script comes before it for a failing
    // one.
    const std::pair<std::string, std::vector<std::string>> blocked[] = {
        {"two@1.txt", {"-e", "x <= x"}},
        {"two@2.sage", {}},
        {"command-line.txt", {"-e", "x <= x"}},
        {"command-line.sage", {"-e", "x <= y"}},
    };
    for (const auto& [name, sentences] : blocked) {
        SCOPED_TRACE(name);
        fs::remove_all(evidence);
        fs::create_directories(evidence / name);
        std::vector<std::string> arguments = {"check", "--evidence", evidence.string()};
        arguments.insert(arguments.end(), sentences.begin(), sentences.end());
        arguments.push_back(data.string());
        const CommandRun run = runCommand(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.out.find(": error: no evidence: cannot write " + (evidence / name).string() +
                               ": Is a directory\n"),
                  std::string::npos)
            << run.out;
        const std::string stem = name.substr(0, name.find('.'));
        for (const auto& entry : fs::directory_iterator(evidence)) {
            const std::string file = entry.path().filename().string();
            EXPECT_FALSE(file.starts_with(stem + ".") && file != name) << file << " was left";
            EXPECT_FALSE(file.ends_with(".tmp")) << file;
        }
        // The other sentences have theirs.
        EXPECT_EQ(fs::exists(evidence / "two@1.json"), stem != "two@1");
        EXPECT_EQ(fs::exists(evidence / "two@2.json"), stem != "two@2");
    }
}

// Files in the folder under each name.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] =
            entry.is_directory() ? "(folder)" : readFile(entry.path());
    }
    return files;
}

// Evidence written again into its folder replaces the files of every set and leaves nothing
// else there; a sentence whose set cannot be written keeps the files it had.
TEST(CheckEvidence, EvidenceWrittenAgainReplacesItsFilesAndNothingElse) {
    ScratchDirectory scratch;
    const fs::path data = scratch.path / "two.txt";
    std::ofstream(data, std::ios::binary) << kTwoSentences;
    const fs::path evidence = scratch.path / "evidence";
    const std::vector<std::string> arguments = {"check", "--evidence", evidence.string(),
                                                "-e",    "x <= y",     data.string()};
    EXPECT_EQ(runCommand(arguments).status, 1);
    const std::map<std::string, std::string> first = filesIn(evidence);
    EXPECT_EQ(first.size(), 4u + 7u + 7u)
        << "two sets of a failing sentence and one of a holding one";
    EXPECT_EQ(runCommand(arguments).status, 1);
    EXPECT_EQ(filesIn(evidence), first);

    fs::remove(evidence / "two@2.sage");
    fs::create_directories(evidence / "two@2.sage" / "inside");
    EXPECT_EQ(runCommand(arguments).status, 2);
    std::map<std::string, std::string> expected = first;
    expected["two@2.sage"] = "(folder)";
    EXPECT_EQ(filesIn(evidence), expected);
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

// A prover reads one problem and proves the disjunction of its conjectures: every sentence is a
// problem of its own with one conjecture, several go into a folder, a file each, named as the
// evidence is, and are refused on standard output.
std::string refuseEvidence(const EvidenceSubject&, const nlohmann::json&) {
    return "refused by the test";
}

// Every producer of evidence asks the independent checker before it writes a byte: with a checker
// that refuses everything, a sentence of each kind, holding or not, is an error with no file.
TEST(CheckEvidence, EveryProducerAsksTheIndependentCheckerFirst) {
    const std::string joinBound = kTwoSentences.substr(0, kTwoSentences.find("\\name\r\nModular"));
    const std::string modularLaw = kTwoSentences.substr(joinBound.size());
    for (bool refusing : {false, true}) {
        ScratchDirectory scratch;
        SentenceFiles files;
        files.evidenceDir = scratch.path;
        files.evidenceStem = "sentence";
        if (refusing) {
            files.checker = refuseEvidence;
        }
        std::vector<SentenceResult> results;
        Workspace checker;
        prepareWorkspace(checker);
        for (const std::string& text : {joinBound, modularLaw}) {
            results.push_back(decideRecord(checker, SentenceRecord{text, 1}, files));
        }
        for (const char* text : {"a <= c, b <= c => a + b <= c", "a <= c => (a+b)*c <= a + b*c"}) {
            LanguageLine line;
            line.text = text;
            results.push_back(decideLanguageLine(checker, line, "laws.txt", 1, files));
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE("sentence " + std::to_string(i) + (refusing ? ", refused" : ""));
            const SentenceResult& result = results[i];
            if (!refusing) {
                EXPECT_EQ(result.verdict, i % 2 == 0 ? Verdict::Holds : Verdict::DoesNotHold)
                    << result.error;
                EXPECT_FALSE(result.outputFiles.empty());
                continue;
            }
            EXPECT_EQ(result.verdict, Verdict::Error);
            EXPECT_EQ(result.error,
                      "no evidence: the evidence fails the independent check: refused by the test");
            EXPECT_TRUE(result.outputFiles.empty());
        }
    }
}

}  // namespace
