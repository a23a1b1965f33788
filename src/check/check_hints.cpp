/*
 * Turns a numbered report and the sentence record it concerns into a short hint, or an empty
 * string when no test fits. The line read last is tried first: for reports on term lines it is
 * searched for a foreign relation sign, then for any report it is compared with the section
 * keywords. If neither fits, reports 10 and 15 lead to a search of the record from its third line.
 * The first test that succeeds gives the hint. Views into the record last only for the call; the
 * returned strings own their text.
 */
#include "check/check_hints.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "input/keyword_spelling.hpp"

namespace {

// The reports that a premise or conclusion line can end with.
constexpr std::string_view kTermLineMessages[] = {
    "22:", "23:", "25:", "26:", "29:", "31:", "32:", "35:",
    "36:", "39:", "40:", "46:", "61:", "78:", "79:", "80:",
};

constexpr std::string_view kKeywords[] = {"\\name", "\\variables", "\\premises", "\\conclusion",
                                          "\\end"};

struct SignHint {
    std::string_view sign;
    std::string_view hint;
};

// Longer signs first: "<=" is not to be taken for "=".
constexpr SignHint kSignHints[] = {
    {"\xE2\x89\xA4", "write \"<\" for \"\xE2\x89\xA4\": \"<\" means less than or equal to"},
    {"\xE2\x89\xA5", "write a \xE2\x89\xA5 b as b < a"},
    {"<=", "\"<\" already means less than or equal to: write \"<\" for \"<=\""},
    {"=<", "\"<\" already means less than or equal to: write \"<\" for \"=<\""},
    {">=", "write a >= b as b < a"},
    {">", "write a > b as b < a (\"<\" means less than or equal to)"},
    {"=", "write a = b as two premises, a < b and b < a"},
};

// The colon belongs to each prefix, so that "22:" does not match a message that begins "221:".
bool startsWithOneOf(std::string_view message, const auto& prefixes) {
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](std::string_view prefix) { return message.starts_with(prefix); });
}

// Line n of the record, from 1, without its line end; empty past its end.
std::string_view recordLine(const SentenceRecord& record, int n) {
    std::string_view text = record.text;
    // For n = 3 two line ends are passed. When none is left the text becomes empty, which ends the
    // loop and makes the result empty.
    for (int i = 1; i < n && !text.empty(); ++i) {
        std::size_t end = text.find("\r\n");
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
    }
    return text.substr(0, text.find("\r\n"));
}

int recordLineCount(const SentenceRecord& record) {
    return static_cast<int>(std::count(record.text.begin(), record.text.end(), '\n'));
}

std::string_view withoutComment(std::string_view line) { return line.substr(0, line.find('{')); }

std::string keywordHint(std::string_view keyword, int lineNumber, std::string_view line) {
    std::string hint = "did you mean \"";
    hint += keyword;
    hint += "\"? line ";
    hint += std::to_string(lineNumber);
    hint += " reads \"";
    hint += withoutComment(line);
    hint += "\"";
    return hint;
}

// The first line of the record from line from on that looks like the keyword.
std::string misspeltIn(const SentenceRecord& record, int from, std::string_view keyword) {
    // Counts line ends, so a last line without one is not searched.
    const int count = recordLineCount(record);
    for (int n = from; n <= count; ++n) {
        std::string_view line = recordLine(record, n);
        if (looksLikeKeyword(line, keyword)) {
            return keywordHint(keyword, record.firstLine + n - 1, line);
        }
    }
    return {};
}

std::string relationSignHint(std::string_view line) {
    // A sign inside a comment must give no hint: "a < b {x = y}" is searched as "a < b ".
    line = withoutComment(line);
    for (const SignHint& sign : kSignHints) {
        if (line.find(sign.sign) != std::string_view::npos) return std::string(sign.hint);
    }
    return {};
}

}  // namespace

std::string nameHintFor(const MisspeltLine& line) {
    // Line number 0 stands for no line found.
    if (line.lineNumber == 0) return {};
    return keywordHint("\\name", line.lineNumber, line.text);
}

std::string hintFor(const SentenceRecord& record, std::string_view message, int lineInRecord) {
    const std::string_view line = recordLine(record, lineInRecord);
    if (startsWithOneOf(message, kTermLineMessages)) {
        std::string hint = relationSignHint(line);
        // Without a foreign sign the line may still be a misspelt keyword, so the tests go on.
        if (!hint.empty()) return hint;
    }
    // A misspelt keyword is read as a line of the section before it, and fails there.
    for (std::string_view keyword : kKeywords) {
        if (looksLikeKeyword(line, keyword)) {
            return keywordHint(keyword, record.firstLine + lineInRecord - 1, line);
        }
    }
    if (message.starts_with("10:")) return misspeltIn(record, 3, "\\variables");
    if (message.starts_with("15:")) {
        std::string hint = misspeltIn(record, 3, "\\conclusion");
        // "\premises" is sought only when no line looks like "\conclusion".
        return hint.empty() ? misspeltIn(record, 3, "\\premises") : hint;
    }
    return {};
}
