#include "check/check_output.hpp"

#include <algorithm>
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

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The escape of a control character (C0, DEL, C1 in UTF-8) of length bytes at text[at]; empty
// for any other character.
std::string controlEscape(std::string_view text, std::size_t at, std::size_t length) {
    const auto c = static_cast<unsigned char>(text[at]);
    std::string escape;
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
        const auto code = static_cast<unsigned char>(text[at + 1]);
        escape = "\\u00";
        escape += kHex[code >> 4];
        escape += kHex[code & 15];
    } else if (length == 1 && c == '\t') {
        escape = "\\t";
    } else if (length == 1 && c == '\n') {
        escape = "\\n";
    } else if (length == 1 && c == '\r') {
        escape = "\\r";
    } else if (length == 1 && (c < 0x20 || c == 0x7F)) {
        escape = "\\x";
        escape += kHex[c >> 4];
        escape += kHex[c & 15];
    }
    return escape;
}

// How a text is shown: the caret's line keeps its tabs; a file name or a name, which tell the
// sentences apart, has a backslash doubled where it would begin an escape, so that a real tab and
// the two characters "\\t" do not show alike. Messages and hints quote keywords as "\\name".
enum class Shown { Message, Name, CaretLine };

// The shown form of the character at text[at], whose sequence is length bytes long (0: a byte
// that is no UTF-8, shown as U+FFFD). A backslash begins an escape before "\\", "t", "n", "r",
// "x", "u" and an escaped character.
void appendShownCharacter(std::string& output, std::string_view text, std::size_t at,
                          std::size_t length, Shown as) {
    if (length == 0) {
        output += kReplacementCharacter;
        return;
    }
    if (as == Shown::CaretLine && text[at] == '\t') {
        output += '\t';
        return;
    }
    const std::string escape = controlEscape(text, at, length);
    if (!escape.empty()) {
        output += escape;
        return;
    }
    if (as == Shown::Name && text[at] == '\\' && at + 1 < text.size()) {
        const char next = text[at + 1];
        const std::size_t nextLength = utf8SequenceAt(text, at + 1);
        if (std::string_view("\\tnrxu").find(next) != std::string_view::npos ||
            !controlEscape(text, at + 1, nextLength).empty()) {
            output += '\\';
        }
    }
    output += text.substr(at, length);
}

// The number of characters that a shown character takes on the screen, a tab as one.
std::size_t shownWidth(std::string_view text, std::size_t at, std::size_t length) {
    std::string shownCharacter;
    appendShownCharacter(shownCharacter, text, at, length, Shown::CaretLine);
    std::size_t width = 0;
    for (char c : shownCharacter) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

std::size_t sequenceOrByte(std::string_view text, std::size_t at) {
    return std::max<std::size_t>(utf8SequenceAt(text, at), 1);
}

void appendShown(std::string& output, std::string_view text, Shown as = Shown::Message) {
    for (std::size_t at = 0; at < text.size(); at += sequenceOrByte(text, at)) {
        appendShownCharacter(output, text, at, utf8SequenceAt(text, at), as);
    }
}

// The line of a parse error and its caret line: tabs stay, so that the caret stands under its
// character, and every other character takes the room that it is shown in.
void appendPointer(std::string& output, std::string_view pointer) {
    if (pointer.empty()) return;
    const std::size_t lineEnd = pointer.find('\n');
    const std::string_view line = pointer.substr(0, lineEnd);
    std::string_view caret =
        lineEnd == std::string_view::npos ? std::string_view{} : pointer.substr(lineEnd + 1);
    appendShown(output, line, Shown::CaretLine);
    output += '\n';
    // One caret character stands for each character of the line before the caret.
    std::size_t at = 0;
    while (!caret.empty() && (caret.front() == ' ' || caret.front() == '\t')) {
        if (at < line.size()) {
            const std::size_t length = utf8SequenceAt(line, at);
            if (caret.front() == '\t') {
                output += '\t';
            } else {
                output.append(shownWidth(line, at, length), ' ');
            }
            at += std::max<std::size_t>(length, 1);
        } else {
            output += caret.front();
        }
        caret.remove_prefix(1);
    }
    output += caret;
}

}  // namespace

void appendShownText(std::string& output, std::string_view text) { appendShown(output, text); }
void appendShownName(std::string& output, std::string_view name) {
    appendShown(output, name, Shown::Name);
}

namespace {

void appendText(std::string& output, const ResultPlace& place, const SentenceResult& result) {
    appendShown(output, place.file, Shown::Name);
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
        appendShown(output, result.name, Shown::Name);
        if (result.bounded) output += " (over bounded lattices)";
    }
    output += '\n';
    appendPointer(output, result.errorPointer);
}

// A field of a tab-separated line: tabs, line ends and backslashes written as escapes, bytes
// that are no UTF-8 as U+FFFD.
void appendField(std::string& output, std::string_view field) {
    for (char c : utf8Text(field)) {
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
