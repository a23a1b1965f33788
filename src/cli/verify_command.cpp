#include "cli/verify_command.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/exit_status.hpp"
#include "cli/commands.hpp"
#include "input/data_file_stream.hpp"
#include "input/language_parser.hpp"
#include "verify/evidence_checks.hpp"
#include "verify/evidence_document.hpp"
#include "verify/language_evidence_check.hpp"
#include "verify/verify.hpp"

using nlohmann::json;

namespace {

constexpr const char* kCannotBeRead = "cannot be read";

// The file of the name, or standard input for "-"; empty when it is open, else why not. A folder
// opens as a file would and fails at its first read, so it is told apart first.
std::string openInput(const std::string& name, std::istream& standardInput, std::ifstream& file,
                      std::istream*& input) {
    if (name == "-") {
        input = &standardInput;
        return {};
    }
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) return "a folder, not a file";
    file.open(name, std::ios::binary);
    input = &file;
    return file.is_open() ? std::string() : kCannotBeRead;
}

// Where a text read chunk by chunk stands in its lines, counted as a sentence file counts them (a
// CR LF, a CR or a LF ends a line), so that a line too long to hold is refused as it comes.
struct LineWatch {
    std::size_t maxLineBytes = SIZE_MAX;  // a longer line is refused
    std::size_t lineBytes = 0;            // of the line under way, its line end excluded
    std::int64_t lineNumber = 1;          // of the line under way, from 1
    bool carriageReturnEnded = false;     // the last line ended at a CR: a LF next belongs to it
};

// False when the line under way passes watch.maxLineBytes within these bytes.
bool watchLines(LineWatch& watch, const char* from, const char* end) {
    if (watch.maxLineBytes == SIZE_MAX) return true;
    for (const char* c = from; c != end; ++c) {
        const bool lineFeedOfCarriageReturn = *c == '\n' && watch.carriageReturnEnded;
        watch.carriageReturnEnded = *c == '\r';
        if (lineFeedOfCarriageReturn) continue;
        if (*c == '\r' || *c == '\n') {
            watch.lineBytes = 0;
            ++watch.lineNumber;
        } else if (++watch.lineBytes > watch.maxLineBytes) {
            return false;
        }
    }
    return true;
}

// All of a file, or of standard input for "-", when it has at most limit bytes and no line longer
// than maxLineBytes; empty when it is read, else why not. A failed read surfaces as an exception
// of the stream buffer.
std::string readWholeInput(const std::string& name, std::istream& standardInput, std::size_t limit,
                           std::string& text, std::size_t maxLineBytes = SIZE_MAX) {
    std::ifstream file;
    std::istream* input = nullptr;
    if (std::string fault = openInput(name, standardInput, file, input); !fault.empty()) {
        return fault;
    }
    text.clear();
    std::array<char, 1 << 16> chunk;
    LineWatch lines{maxLineBytes};
    try {
        for (;;) {
            const std::streamsize count =
                input->rdbuf()->sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (count <= 0) break;
            if (text.size() + static_cast<std::size_t>(count) > limit) {
                return "larger than " + std::to_string(limit >> 20) +
                       " MiB, more than any evidence that check writes";
            }
            if (!watchLines(lines, chunk.data(), chunk.data() + count)) {
                return "line " + std::to_string(lines.lineNumber) + " is longer than " +
                       std::to_string(maxLineBytes >> 20) + " MiB, more than any sentence needs";
            }
            text.append(chunk.data(), static_cast<std::size_t>(count));
        }
    } catch (const std::ios_base::failure&) {
        return kCannotBeRead;
    }
    return {};
}

std::string countOf(std::int64_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// The evidence document; false, with the message on err, when it cannot be read or is no JSON.
bool readEvidence(const std::string& evidenceFile, std::istream& standardInput, json& evidence,
                  std::ostream& err) {
    std::string evidenceText;
    if (std::string fault =
            readWholeInput(evidenceFile, standardInput, kMaxEvidenceBytes, evidenceText);
        !fault.empty()) {
        err << "lattice-horn verify: " << evidenceFile << ": " << fault << "\n";
        return false;
    }
    if (std::string fault = readEvidenceDocument(evidenceText, evidence); !fault.empty()) {
        err << "lattice-horn verify: " << evidenceFile << ": " << fault << "\n";
        return false;
    }
    return true;
}

std::string describeVerified(const std::string& evidenceFile, const SentenceLines& lines,
                             const json& evidence) {
    std::string text = "verified: " + evidenceFile + ": " + lines.name + ": ";
    if (evidence["verdict"] == "holds") {
        auto steps = static_cast<std::int64_t>(evidence["derivation"].size());
        return text + "holds, a derivation of " + countOf(steps, "step");
    }
    auto elements = evidence["countermodel"]["elements"].get<std::int64_t>();
    return text + "does not hold, a countermodel of " + countOf(elements, "element");
}

}  // namespace

int verifyLanguageEvidence(const std::string& sourceName, const std::string& source,
                           bool sourceIsSentence, const std::string& evidenceFile,
                           const json& evidence, std::ostream& out, std::ostream& err) {
    LanguageLine chosen;
    if (sourceIsSentence) {
        chosen.text = source;
    } else {
        if (!isSentenceFileText(source)) {
            err << "lattice-horn verify: " << sourceName
                << ": a data file, and the evidence is of a sentence of the language\n";
            return kNotDecided;
        }
        const std::vector<LanguageLine> sentences = languageLines(source);
        const json* line = jsonMember(evidence, "line");
        std::int64_t wantedLine = 0;
        if (line == nullptr || !readJsonIndex(*line, INT32_MAX, wantedLine)) wantedLine = 0;
        bool found = false;
        for (const LanguageLine& sentence : sentences) {
            if (wantedLine > 0 && !sentence.pieces.empty() &&
                sentence.pieces.front().line == wantedLine) {
                chosen = sentence;
                found = true;
                break;
            }
        }
        if (!found && sentences.size() == 1) {
            chosen = sentences.front();
            found = true;
        }
        if (!found) {
            err << "lattice-horn verify: " << sourceName << ": no sentence starts at line "
                << (line == nullptr ? std::string("(none given)") : shownJson(*line)) << "\n";
            return kNotDecided;
        }
    }
    const LanguageParse parse = parseLanguageSentence(chosen.text);
    if (!parse.ok) {
        SourcePlace place = placeOf(chosen, parse.error.offset);
        if (place.line == 0) place.line = 1;
        err << pointedError(sourceName, place, parse.error.message, parse.error.hint);
        return kNotDecided;
    }
    const std::string fault = checkLanguageEvidence(parse.sentence, evidence);
    if (!fault.empty()) {
        out << "not verified: " << evidenceFile << ": " << fault << "\n";
        return kEvidenceFails;
    }
    out << "verified: " << evidenceFile << ": " << languageSentenceName(parse.sentence) << ": ";
    if (evidence["verdict"] == "holds") {
        out << "holds, a derivation of "
            << countOf(static_cast<std::int64_t>(evidence["derivation"].size()), "step");
    } else {
        out << "does not hold, a countermodel of "
            << countOf(evidence["countermodel"]["elements"].get<std::int64_t>(), "element");
    }
    out << (parse.sentence.bounded ? " (over bounded lattices)\n" : "\n");
    return kAllHold;
}

int runVerify(const std::string& dataFile, const std::string& evidenceFile,
              std::istream& standardInput, std::ostream& out, std::ostream& err) {
    if (dataFile == "-" && evidenceFile == "-") {
        err << "lattice-horn verify: standard input can be the data file or the evidence, not "
               "both\n";
        return kUsageError;
    }
    json evidence;
    if (!readEvidence(evidenceFile, standardInput, evidence, err)) return kNotDecided;
    if (isLanguageEvidence(evidence)) {
        std::string source;
        // A sentence file is not bounded: it may hold a whole corpus. Its lines are, as check
        // bounds them, so that a stream without line ends (/dev/zero) is refused, not held.
        if (std::string fault =
                readWholeInput(dataFile, standardInput, SIZE_MAX, source, kMaxSentenceLineBytes);
            !fault.empty()) {
            err << "lattice-horn verify: " << dataFile << ": " << fault << "\n";
            return kNotDecided;
        }
        return verifyLanguageEvidence(dataFile, source, false, evidenceFile, evidence, out, err);
    }
    std::ifstream dataFileStream;
    std::istream* dataInput = nullptr;
    std::string fault = openInput(dataFile, standardInput, dataFileStream, dataInput);
    SentenceLines lines;
    if (fault.empty()) fault = readEvidenceSentence(*dataInput, evidence, lines);
    if (!fault.empty()) {
        err << "lattice-horn verify: " << dataFile << ": " << fault << "\n";
        return kNotDecided;
    }
    fault = checkEvidence(lines, evidence);
    if (!fault.empty()) {
        out << "not verified: " << evidenceFile << ": " << fault << "\n";
        return kEvidenceFails;
    }
    out << describeVerified(evidenceFile, lines, evidence) << "\n";
    return kAllHold;
}

int runVerifySentence(const std::string& sentence, const std::string& evidenceFile,
                      std::istream& standardInput, std::ostream& out, std::ostream& err) {
    json evidence;
    if (!readEvidence(evidenceFile, standardInput, evidence, err)) return kNotDecided;
    if (!isLanguageEvidence(evidence)) {
        err << "lattice-horn verify: " << evidenceFile
            << ": the evidence of a data file's sentence; give the data file\n";
        return kNotDecided;
    }
    return verifyLanguageEvidence("<command line>", sentence, true, evidenceFile, evidence, out,
                                  err);
}

namespace {

struct VerifyArguments {
    std::string dataFile;
    std::string evidenceFile;
    std::string sentence;  // given with -e in place of the data file; empty for none
};

int runVerifyCommand(VerifyArguments& arguments, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    if (!arguments.sentence.empty()) {
        // With -e the one file given is the evidence.
        if (arguments.evidenceFile.empty()) std::swap(arguments.dataFile, arguments.evidenceFile);
        if (!arguments.dataFile.empty() || arguments.evidenceFile.empty()) {
            err << "lattice-horn verify: with -e SENTENCE give the evidence alone\n";
            return kUsageError;
        }
        return runVerifySentence(arguments.sentence, arguments.evidenceFile, in, out, err);
    }
    if (arguments.dataFile.empty() || arguments.evidenceFile.empty()) {
        err << "lattice-horn verify: give DATAFILE and EVIDENCE, or -e SENTENCE and EVIDENCE\n"
            << "Run with --help for more information.\n";
        return kUsageError;
    }
    return runVerify(arguments.dataFile, arguments.evidenceFile, in, out, err);
}

}  // namespace

CommandRun addVerifyArguments(CLI::App& verify) {
    auto arguments = std::make_shared<VerifyArguments>();
    verify.add_option("DATAFILE", arguments->dataFile,
                      "The data file or sentence file of the sentence; - is standard input");
    verify.add_option("EVIDENCE", arguments->evidenceFile,
                      "The evidence, a .json file; - is standard input (not with DATAFILE -)");
    verify.add_option("-e,--sentence", arguments->sentence,
                      "The sentence of the language itself, in place of DATAFILE");
    return [arguments](std::istream& in, std::ostream& out, std::ostream& err) {
        return runVerifyCommand(*arguments, in, out, err);
    };
}
