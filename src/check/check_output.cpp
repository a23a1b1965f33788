#include "check/check_output.hpp"

#include <nlohmann/json.hpp>

#include "base/utf8_text.hpp"

namespace {

std::string_view verdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Holds:
            return "holds";
        case Verdict::DoesNotHold:
            return "does not hold";
        case Verdict::Error:
            break;
    }
    return "error";
}

void appendNumber(std::string& output, long long number) { output += std::to_string(number); }

void appendText(std::string& output, const ResultPlace& place, const SentenceResult& result) {
    output += place.file;
    if (result.verdict == Verdict::Error) {
        if (result.errorLine > 0) {
            output += ':';
            appendNumber(output, result.errorLine);
        }
        if (result.errorColumn > 0) {
            output += ':';
            appendNumber(output, result.errorColumn);
        }
        output += ": error: ";
        output += result.error;
        if (!result.hint.empty()) {
            output += " (hint: ";
            output += result.hint;
            output += ')';
        }
    } else {
        if (place.lineShown) {
            output += ':';
            appendNumber(output, place.line);
        }
        output += ": ";
        output += verdictText(result.verdict);
        output += ": ";
        output += result.name;
        if (result.bounded) output += " (over bounded lattices)";
    }
    output += '\n';
    output += result.errorPointer;
}

// A field of a tab-separated line: tabs, line ends and backslashes written as escapes.
void appendField(std::string& output, std::string_view field) {
    for (char c : field) {
        switch (c) {
            case '\t':
                output += "\\t";
                break;
            case '\n':
                output += "\\n";
                break;
            case '\r':
                output += "\\r";
                break;
            case '\\':
                output += "\\\\";
                break;
            default:
                output += c;
        }
    }
}

void appendTsv(std::string& output, bool timing, const ResultPlace& place,
               const SentenceResult& result) {
    const bool decided = result.verdict != Verdict::Error;
    appendField(output, place.file);
    output += '\t';
    if (place.line > 0) appendNumber(output, place.line);
    output += '\t';
    appendField(output, result.name);
    output += '\t';
    output += verdictText(result.verdict);
    for (int number :
         {result.variables, result.auxiliaryVariables, result.reducedPremises, result.passes}) {
        output += '\t';
        if (decided) appendNumber(output, number);
    }
    if (timing) {
        output += '\t';
        appendNumber(output, result.microseconds);
    }
    output += '\t';
    appendField(output, result.error);
    output += '\t';
    if (!decided && result.errorLine > 0) appendNumber(output, result.errorLine);
    output += '\t';
    appendField(output, result.hint);
    output += '\n';
}

void appendJson(std::string& output, bool timing, const ResultPlace& place,
                const SentenceResult& result) {
    const bool decided = result.verdict != Verdict::Error;
    nlohmann::ordered_json line;
    line["file"] = utf8Text(place.file);
    line["line"] = place.line > 0 ? nlohmann::ordered_json(place.line) : nullptr;
    line["name"] = utf8Text(result.name);
    line["verdict"] = verdictText(result.verdict);
    auto counted = [&](int number) {
        return decided ? nlohmann::ordered_json(number) : nlohmann::ordered_json(nullptr);
    };
    line["variables"] = counted(result.variables);
    line["auxiliary_variables"] = counted(result.auxiliaryVariables);
    line["reduced_premises"] = counted(result.reducedPremises);
    line["passes"] = counted(result.passes);
    if (timing) line["microseconds"] = result.microseconds;
    if (result.bounded) line["bounded"] = true;
    if (!decided) {
        line["error"] = utf8Text(result.error);
        line["error_line"] = result.errorLine > 0 ? nlohmann::ordered_json(result.errorLine)
                                                  : nlohmann::ordered_json(nullptr);
        if (result.errorColumn > 0) line["error_column"] = result.errorColumn;
        line["hint"] = result.hint.empty() ? nlohmann::ordered_json(nullptr)
                                           : nlohmann::ordered_json(utf8Text(result.hint));
    }
    // Names are bytes of any kind: every text above went through utf8Text, as in the evidence,
    // so that a name reads the same in both; the handler only keeps a dump from throwing.
    output += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    output += '\n';
}

}  // namespace

void appendResultLine(std::string& output, OutputFormat format, bool timing,
                      const ResultPlace& place, const SentenceResult& result) {
    switch (format) {
        case OutputFormat::Text:
            appendText(output, place, result);
            return;
        case OutputFormat::Tsv:
            appendTsv(output, timing, place, result);
            return;
        case OutputFormat::Jsonl:
            appendJson(output, timing, place, result);
            return;
    }
}
