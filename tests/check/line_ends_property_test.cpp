// A file whose lines end in CR LF gets in check mode the dialogue's verdict or report, and the same
// file with LF or CR line ends gets the same result in check mode; over random sentences, some of
// them broken on purpose, and over every data file of the end-to-end cases.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_support.hpp"
#include "check/random_data_files.hpp"
#include "dialogue/dialogue.hpp"
#include "input/data_file_stream.hpp"
#include "input/language_parser.hpp"
#include "properties/lattice_sentences.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

// What a run said of one sentence: "holds: NAME", "does not hold: NAME" or "error: MESSAGE".
std::string dialogueOutcome(const std::string& dataFile, const fs::path& path) {
    std::ofstream(path, std::ios::binary) << dataFile;
    std::istringstream typed("\n\n" + path.string() + "\nn\n\n");
    std::ostringstream console;
    runProgram(typed, console);
    const std::string shown = console.str();
    for (std::string_view heading : {"Error in data:\r\n", "Error in program designing:\r\n"}) {
        std::size_t at = shown.find(heading);
        if (at == std::string::npos) continue;
        at += heading.size();
        return "error: " + shown.substr(at, shown.find("\r\n", at) - at);
    }
    const std::string nameShown = "Name of Horn sentence = \r\n";
    std::size_t nameAt = shown.find(nameShown);
    std::string name;
    if (nameAt != std::string::npos) {
        nameAt += nameShown.size();
        name = shown.substr(nameAt, shown.find("\r\n", nameAt) - nameAt);
    }
    if (shown.find("The Horn sentence holds in all lattices") != std::string::npos) {
        return "holds: " + name;
    }
    if (shown.find("The Horn sentence does not hold in all lattices") != std::string::npos) {
        return "does not hold: " + name;
    }
    return "no verdict and no report:\n" + shown;
}

std::string checkOutcome(const std::string& dataFile) {
    const CommandRun run = runCommand({"check", "-j", "1", "-"}, dataFile);
    std::string line = run.out;
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) {
        return "not one output line: " + run.out + run.err;
    }
    line.pop_back();
    // "-: holds: NAME", or "-:LINE: error: MESSAGE (hint: HINT)".
    std::size_t verdictAt = line.find(": ");
    std::string outcome = line.substr(verdictAt + 2);
    if (outcome.starts_with("error: ")) outcome = outcome.substr(0, outcome.find(" (hint: "));
    return outcome;
}

std::string withLineEnd(const std::string& crlfText, std::string_view lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < crlfText.size(); ++i) {
        if (crlfText.compare(i, 2, "\r\n") == 0) {
            text += lineEnd;
            ++i;
        } else {
            text += crlfText[i];
        }
    }
    return text;
}

// Only CR LF ends a line: no CR or LF stands alone.
bool hasOnlyCrLf(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

// A Ctrl-Z with more than blanks after it in a file with a sentence: the dialogue ends the file
// there, and the check mode reports it rather than drop what follows.
bool hasCtrlZBeforeText(const std::string& text) {
    const std::size_t at = text.find('\x1a');
    return at != std::string::npos &&
           text.find_first_not_of(" \r\n\x1a", at) != std::string::npos &&
           text.find("\\name") != std::string::npos;
}

// Expects the dialogue's outcome in check mode for every kind of line end; returns it.
std::string expectSameOutcome(const std::string& crlfText, const std::string& label,
                              const ScratchDirectory& scratch) {
    const std::string dialogue = dialogueOutcome(crlfText, scratch.path / "data.txt");
    const std::string ctrlZ = "error: " + std::string(kCtrlZBeforeTheEnd);
    EXPECT_EQ(checkOutcome(crlfText), hasCtrlZBeforeText(crlfText) ? ctrlZ : dialogue)
        << label << "\n"
        << crlfText;
    for (std::string_view lineEnd : {"\n", "\r"}) {
        const CommandRun crlf = runCommand({"check", "-j", "1", "-"}, crlfText);
        const CommandRun other =
            runCommand({"check", "-j", "1", "-"}, withLineEnd(crlfText, lineEnd));
        EXPECT_EQ(other.out, crlf.out) << label << " with line ends of " << lineEnd.size();
        EXPECT_EQ(other.status, crlf.status) << label;
    }
    return dialogue;
}

TEST(CheckLineEnds, RandomSentencesGetTheDialoguesOutcomeWhateverTheLineEnds) {
    ScratchDirectory scratch;
    std::mt19937 rng(24680);
    int holds = 0, doesNotHold = 0, errors = 0;
    for (int n = 0; n < 1500 && !testing::Test::HasFailure(); ++n) {
        const std::string outcome =
            expectSameOutcome(randomDataFile(rng), "sentence " + std::to_string(n), scratch);
        ++(outcome.starts_with("holds")   ? holds
           : outcome.starts_with("error") ? errors
                                          : doesNotHold);
    }
    // Every kind of outcome must be common, or the agreement says little.
    EXPECT_GT(holds, 100);
    EXPECT_GT(doesNotHold, 100);
    EXPECT_GT(errors, 100);
}

TEST(CheckLineEnds, EveryEndToEndDataFileGetsTheDialoguesOutcome) {
    const fs::path cases = fs::path(__FILE__).parent_path().parent_path() / "e2e" / "cases";
    ScratchDirectory scratch;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(cases)) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() != "files") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
        if (!hasOnlyCrLf(text)) continue;
        // A file without a "\\name" line that holds more than comments is a sentence file, read
        // as sentences of the language: the dialogue has no reading of it to agree with.
        if (isSentenceFileText(text) && !languageLines(text).empty()) continue;
        expectSameOutcome(text, entry.path().string(), scratch);
        ++files;
    }
    EXPECT_GT(files, 30);
}

}  // namespace
