/*
 * Checks the evidence of a verdict, a JSON object, against one sentence of a data file.
 * readEvidenceSentence finds and reads the sentence, and checkEvidence then goes through the
 * header fields before it hands the derivation or the countermodel to its own check. The order
 * matters: the later steps index members that only the header check has shown to exist. Faults
 * travel back as texts, the first one found ending the work, and an empty text means that nothing
 * was found. The JSON helpers and the verdict checks stand outside the unnamed namespace because
 * the checker of language evidence calls them too.
 */
#include "verify/verify.hpp"

#include <cstdint>
#include <ios>
#include <memory>
#include <sstream>

#include "base/fatal_report.hpp"
#include "base/utf8_text.hpp"
#include "input/data_file_reader.hpp"
#include "input/data_file_stream.hpp"
#include "verify/evidence_checks.hpp"

using nlohmann::json;

// The pointer goes into value, so it lasts only while value is alive and unchanged. A member that
// holds null is still found: the result is null only for an absent member or a value that is no
// object.
const json* jsonMember(const json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

// Takes whole numbers from 0 to bound - 1 and leaves index as it was on refusal. With bound 5, 4
// is taken, while 5, -1 and 4.0 are refused. bound must not be negative, as the cast below would
// make it huge.
bool readJsonIndex(const json& value, std::int64_t bound, std::int64_t& index) {
    if (value.is_number_unsigned()) {
        std::uint64_t number = value.get<std::uint64_t>();
        // Compared while still unsigned: a number of 2^63 or more would turn negative in the cast
        // and slip under the bound.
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
        // With the replace handler, bytes that are not UTF-8 are substituted; the default handler
        // would throw while a fault is being reported.
        return scalar.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    std::string text;
    if (!value.is_structured()) {
        text = scalarText(value);
    } else {
        // One level deep only: evidence may nest deeper than any call stack would.
        text = value.is_array() ? "[" : "{";
        // Stops once the text is over the limit, so a long list is not written out.
        // [1,[2,3],{"a":4}] gives [1,[...],{...}].
        for (auto item = value.begin(); item != value.end() && text.size() <= kShownLength;
             ++item) {
            if (item != value.begin()) text += ",";
            if (value.is_object()) text += scalarText(json(item.key())) + ":";
            text += item->is_array() ? "[...]" : item->is_object() ? "{...}" : scalarText(*item);
        }
        // After an early stop this bracket lies beyond the 40 bytes kept, so a cut list never
        // looks closed.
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

// Call it only after verdictFault has returned empty, since the const lookup of "verdict" needs
// the member to be there. It looks at presence alone; what the derivation or countermodel contains
// is left to the check that follows.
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
    // readJsonIndex lets 0 through, but lines count from 1, so 0 is refused separately.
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
    // 0 stands for no usable line; the search then succeeds only if the file has a single
    // sentence.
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
        // A failed read can look like the end of the file, so the stream's state outranks both a
        // sentence found and a fault such as "no sentence".
        return data.bad() ? std::string(kCannotBeRead) : fault;
    } catch (const std::ios_base::failure&) {
        return kCannotBeRead;
    }
}

}  // namespace

std::string checkEvidence(const SentenceLines& lines, const json& evidence) {
    std::string fault = checkHeader(lines, evidence);
    if (!fault.empty()) return fault;
    CheckedSentence terms;
    fault = readCheckedSentence(lines, terms);
    if (!fault.empty()) return "the sentence: " + fault;
    if (evidence["verdict"] == "holds") {
        // The goal is a single inequality here, whereas an equation of the language sets two.
        return verifyDerivation(terms, DerivationGoal{{terms.conclusion}}, evidence["derivation"]);
    }
    return verifyCountermodel(lines, terms, evidence["countermodel"]);
}

std::string readEvidenceSentence(std::istream& data, const json& evidence, SentenceLines& lines) {
    SentenceRecord record;
    CheckedSentence terms;
    std::string fault = findSentenceOrReadFault(data, evidence, record);
    if (fault.empty()) fault = readSentence(record, lines);
    // The terms are dropped, and checkEvidence reads them again. Reading them here reports a
    // sentence the checker cannot read before its evidence is looked at.
    if (fault.empty()) fault = readCheckedSentence(lines, terms);
    return fault;
}
