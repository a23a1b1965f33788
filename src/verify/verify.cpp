#include "verify/verify.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <memory>
#include <sstream>

#include "base/exit_status.hpp"
#include "base/fatal_report.hpp"
#include "base/utf8_text.hpp"
#include "input/data_file_reader.hpp"
#include "input/data_file_stream.hpp"
#include "verify/evidence_checks.hpp"
#include "verify/evidence_document.hpp"
#include "verify/language_evidence_check.hpp"

using nlohmann::json;

const json* jsonMember(const json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

bool readJsonIndex(const json& value, std::int64_t bound, std::int64_t& index) {
    if (value.is_number_unsigned()) {
        std::uint64_t number = value.get<std::uint64_t>();
        if (number >= static_cast<std::uint64_t>(bound)) return false;
        index = static_cast<std::int64_t>(number);
        return true;
    }
    if (!value.is_number_integer()) return false;
    std::int64_t number = value.get<std::int64_t>();
    if (number < 0 || number >= bound) return false;
    index = number;
    return true;
}

std::string shownJson(const json& value) {
    constexpr std::size_t kShownLength = 40;
    auto scalarText = [](const json& scalar) {
        return scalar.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    std::string text;
    if (!value.is_structured()) {
        text = scalarText(value);
    } else {
        // One level deep only: evidence may nest deeper than any call stack would.
        text = value.is_array() ? "[" : "{";
        for (auto item = value.begin(); item != value.end() && text.size() <= kShownLength;
             ++item) {
            if (item != value.begin()) text += ",";
            if (value.is_object()) text += scalarText(json(item.key())) + ":";
            text += item->is_array() ? "[...]" : item->is_object() ? "{...}" : scalarText(*item);
        }
        text += value.is_array() ? "]" : "}";
    }
    if (text.size() <= kShownLength) return text;
    // A message of a name or a sentence in Greek or in the signs of papers stays UTF-8.
    return std::string(utf8Prefix(text, kShownLength)) + "...";
}

std::string verdictFault(const json& evidence) {
    if (!evidence.is_object()) return "evidence: not a JSON object";
    const json* verdict = jsonMember(evidence, "verdict");
    if (verdict == nullptr || !(*verdict == "holds" || *verdict == "does not hold")) {
        return "verdict: " + (verdict == nullptr ? std::string("missing") : shownJson(*verdict)) +
               ", not \"holds\" or \"does not hold\"";
    }
    return {};
}

std::string evidenceKindFault(const json& evidence) {
    const json& verdict = evidence["verdict"];
    const bool holds = verdict == "holds";
    const char* wanted = holds ? "derivation" : "countermodel";
    const char* unwanted = holds ? "countermodel" : "derivation";
    if (jsonMember(evidence, wanted) == nullptr) {
        return "verdict: " + verdict.get<std::string>() + " comes with a " + wanted +
               ", and there is none";
    }
    if (jsonMember(evidence, unwanted) != nullptr) {
        return "verdict: " + verdict.get<std::string>() + " comes with no " + unwanted;
    }
    return {};
}

namespace {

std::string checkHeader(const SentenceLines& lines, const json& evidence) {
    std::string fault = verdictFault(evidence);
    if (!fault.empty()) return fault;
    const json* file = jsonMember(evidence, "file");
    if (file == nullptr || !file->is_string()) return "file: missing or not a text";
    const json* line = jsonMember(evidence, "line");
    std::int64_t lineNumber = 0;
    if (line == nullptr || !readJsonIndex(*line, INT32_MAX, lineNumber) || lineNumber == 0) {
        return "line: missing or not a line number from 1";
    }
    const json* name = jsonMember(evidence, "name");
    if (name == nullptr || !name->is_string()) return "name: missing or not a text";
    if (*name != utf8Text(lines.name)) {
        return "name: " + shownJson(*name) + " is not the sentence's name " +
               shownJson(json(lines.name));
    }
    return evidenceKindFault(evidence);
}

// Reads the sentence of a record with the program's own reader, which checks the sections, the
// variables and every premise and conclusion line; nothing is reduced. Empty when it is a sentence,
// else the report. Line numbers are those of the data file.
std::string readSentence(const SentenceRecord& record, SentenceLines& lines) {
    if (record.ctrlZLine > 0) {
        return "line " + std::to_string(record.ctrlZLine) + ": " + std::string(kCtrlZBeforeTheEnd);
    }
    const int lineOffset = record.firstLine - 1;
    SentenceReadFault fault;
    if (!readSentenceText(record.text, lines, fault)) {
        return "line " + std::to_string(lineOffset + fault.dataLine) + ": " + fault.message;
    }
    for (int& line : lines.premiseLineNumbers) line += lineOffset;
    lines.conclusionLineNumber += lineOffset;
    return {};
}

constexpr const char* kCannotBeRead = "cannot be read";

// The sentence whose "\name" line is the evidence's line, or the only one of the file.
std::string findSentence(std::istream& data, const json& evidence, SentenceRecord& found) {
    const json* line = jsonMember(evidence, "line");
    std::int64_t wantedLine = 0;
    if (line == nullptr || !readJsonIndex(*line, INT32_MAX, wantedLine)) wantedLine = 0;
    SentenceStream stream{&data};
    SentenceRecord record;
    int sentences = 0;
    while (readNextSentence(stream, record)) {
        ++sentences;
        if (record.firstLine == wantedLine) {
            found = std::move(record);
            return {};
        }
        if (sentences == 1) found = record;
    }
    if (sentences == 1) return {};
    if (sentences == 0) return "no sentence (no \\name line)";
    return "none of its " + std::to_string(sentences) + " sentences starts at line " +
           (wantedLine > 0 ? std::to_string(wantedLine) : shownJson(line ? *line : json()));
}

// The sentence of findSentence, or why the data file cannot be read.
std::string findSentenceOrReadFault(std::istream& data, const json& evidence,
                                    SentenceRecord& found) {
    try {
        std::string fault = findSentence(data, evidence, found);
        return data.bad() ? std::string(kCannotBeRead) : fault;
    } catch (const std::ios_base::failure&) {
        return kCannotBeRead;
    }
}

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

bool readSentenceText(std::string_view text, SentenceLines& lines, SentenceReadFault& fault) {
    std::istringstream noInput;
    std::ostringstream discarded;
    auto store = std::make_unique<ProblemStore>(noInput, discarded);
    resetStore(*store);
    allocateTables(*store);
    store->sentenceLines = &lines;
    store->reduceWhileReading = false;
    useDataFile(*store, std::make_unique<std::istringstream>(std::string(text)));
    try {
        readSentenceSections(*store);
    } catch (const FatalReport& report) {
        fault.message = report.message.view();
        fault.dataLine = store->dataLineNumber;
        return false;
    }
    return true;
}

std::string checkEvidence(const SentenceLines& lines, const json& evidence) {
    std::string fault = checkHeader(lines, evidence);
    if (!fault.empty()) return fault;
    CheckedSentence terms;
    fault = readCheckedSentence(lines, terms);
    if (!fault.empty()) return "the sentence: " + fault;
    if (evidence["verdict"] == "holds") return verifyDerivation(terms, evidence["derivation"]);
    return verifyCountermodel(lines, terms, evidence["countermodel"]);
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
    SentenceRecord record;
    SentenceLines lines;
    CheckedSentence terms;
    if (fault.empty()) fault = findSentenceOrReadFault(*dataInput, evidence, record);
    if (fault.empty()) fault = readSentence(record, lines);
    if (fault.empty()) fault = readCheckedSentence(lines, terms);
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
