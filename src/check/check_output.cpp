/*
 * Turns the result of one checked sentence or file into output bytes: a line for people, a
 * tab-separated line or a JSON object on a line. appendResultLine picks the form and passes the
 * caller's string to appendText, appendTsv or appendJson, which only append to it and keep no
 * state between calls, so that many results can gather in one buffer. Names, messages and hints
 * may hold odd bytes, and each form has its own way to stop them from breaking its line: visible
 * escapes, field escapes, or JSON strings made from utf8Text.
 */
#include "check/check_output.hpp"

#include <nlohmann/json.hpp>

#include "base/utf8_text.hpp"

namespace {

// These words also stand in the tsv and JSON lines, so a change here reaches programs that read
// them. Error leaves the switch and shares the last return with a value outside the enum.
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

// Text as a terminal shows it: a control character (C0, DEL, C1 in UTF-8) written as an escape,
// so that a name cannot split the line or move the cursor.
void appendShown(std::string& output, std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        // U+0080 to U+009F are the byte C2 followed by 80 to 9F. The length is tested before the
        // next byte is read, and C2 A0 and above are printable text that passes unchanged.
        const bool c1 = c == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (c1) {
            const auto code = static_cast<unsigned char>(text[++at]);
            output += "\\u00";
            output += kHex[code >> 4];
            output += kHex[code & 15];
        } else if (c == '\t') {
            output += "\\t";
        } else if (c == '\n') {
            output += "\\n";
        } else if (c == '\r') {
            output += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            output += "\\x";
            // The high half of the byte comes first: 0x1B gives digits 1 and 11, written \x1b.
            output += kHex[c >> 4];
            output += kHex[c & 15];
        } else {
            output += static_cast<char>(c);
        }
    }
}

// The line of a parse error and its caret line: tabs stay, so that the caret stands under its
// character; every other control character is shown as an escape.
void appendPointer(std::string& output, std::string_view pointer) {
    std::size_t from = 0;
    // Runs one step past the end so that the piece after the last tab or line end is written as
    // well. An empty pointer appends nothing, which lets appendText call this for every result.
    for (std::size_t at = 0; at <= pointer.size(); ++at) {
        if (at < pointer.size() && pointer[at] != '\t' && pointer[at] != '\n') continue;
        appendShown(output, pointer.substr(from, at - from));
        if (at < pointer.size()) output += pointer[at];
        from = at + 1;
    }
}

void appendText(std::string& output, const ResultPlace& place, const SentenceResult& result) {
    appendShown(output, place.file);
    if (result.verdict == Verdict::Error) {
        // An error stands at its own line and column, as in f:12:5: error:, while a decided
        // sentence stands at place.line. A 0 means there is none to show.
        if (result.errorLine > 0) {
            output += ':';
            appendNumber(output, result.errorLine);
        }
        if (result.errorColumn > 0) {
            output += ':';
            appendNumber(output, result.errorColumn);
        }
        output += ": error: ";
        appendShown(output, result.error);
        if (!result.hint.empty()) {
            output += " (hint: ";
            appendShown(output, result.hint);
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
        appendShown(output, result.name);
        if (result.bounded) output += " (over bounded lattices)";
    }
    output += '\n';
    appendPointer(output, result.errorPointer);
}

// A field of a tab-separated line: tabs, line ends and backslashes written as escapes.
void appendField(std::string& output, std::string_view field) {
    // The backslash is doubled so that a reader can undo the escapes: a tab becomes \t, a
    // backslash before a t becomes \\t.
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
    // A count that is negative or belongs to an error leaves its field empty, but its tab is still
    // written, so that later columns keep their places. A count of 0 is written.
    for (int number :
         {result.variables, result.auxiliaryVariables, result.reducedPremises, result.passes}) {
        output += '\t';
        if (decided && number >= 0) appendNumber(output, number);
    }
    // Timing adds a column in the middle: the error text is field 9 without it and field 10 with
    // it.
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
    // The ordered type writes keys in the order they are assigned below, so moving an assignment
    // changes the output.
    nlohmann::ordered_json line;
    line["file"] = utf8Text(place.file);
    line["line"] = place.line > 0 ? nlohmann::ordered_json(place.line) : nullptr;
    line["name"] = utf8Text(result.name);
    line["verdict"] = verdictText(result.verdict);
    // Gives null rather than dropping the key, so that the four counts are present in every
    // object.
    auto counted = [&](int number) {
        return decided && number >= 0 ? nlohmann::ordered_json(number)
                                      : nlohmann::ordered_json(nullptr);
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
        // Unlike error_line and hint, which turn null, this key is absent when there is no column.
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
            // The text form gets no timing argument, as it does not show the time.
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
