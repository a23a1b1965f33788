#include "engine/sentence_hints.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "base/line_ends.hpp"
#include "base/numbered_reports.hpp"
#include "input/keyword_spelling.hpp"

namespace {

constexpr std::string_view kKeywords[] = {"\\name", "\\variables", "\\premises", "\\conclusion",
                                          "\\end"};

struct SignHint {
    std::string_view sign;
    std::string_view hint;
};

// Longer signs first: "<=" is not to be taken for "=". The signs of papers and their commands of
// TeX, which the sentence language reads, are named too.
constexpr SignHint kSignHints[] = {
    {"\xE2\x89\xA4", "write \"<\" for \"\xE2\x89\xA4\": \"<\" means less than or equal to"},
    {"\xE2\xA9\xBD", "write \"<\" for \"\xE2\xA9\xBD\": \"<\" means less than or equal to"},
    {"\xE2\x89\xA6", "write \"<\" for \"\xE2\x89\xA6\": \"<\" means less than or equal to"},
    {"\\leq", "write \"<\" for \"\\leq\": \"<\" means less than or equal to"},
    {"\\le", "write \"<\" for \"\\le\": \"<\" means less than or equal to"},
    {"\xE2\x89\xA5", "write a \xE2\x89\xA5 b as b < a"},
    {"\xE2\xA9\xBE", "write a \xE2\xA9\xBE b as b < a"},
    {"\xE2\x89\xA7", "write a \xE2\x89\xA7 b as b < a"},
    {"\\geq", "write a \\geq b as b < a"},
    {"\\ge", "write a \\ge b as b < a"},
    {"<=", "\"<\" already means less than or equal to: write \"<\" for \"<=\""},
    {"=<", "\"<\" already means less than or equal to: write \"<\" for \"=<\""},
    {">=", "write a >= b as b < a"},
    {">", "write a > b as b < a (\"<\" means less than or equal to)"},
    {"=", "write a = b as two premises, a < b and b < a"},
};

// Line n of the record, from 1, without its line end; empty past its end.
std::string_view recordLine(const SentenceRecord& record, int n) {
    std::string_view text = record.text;
    for (int i = 1; i < n && !text.empty(); ++i) {
        std::size_t end = text.find("\r\n");
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
    }
    return text.substr(0, text.find("\r\n"));
}

// The record's lines, each ended by its CR LF, without it: line n is lines[n - 1]. Split once, so
// that a search over a record of many lines reads each line once.
std::vector<std::string_view> recordLines(const SentenceRecord& record) {
    std::vector<std::string_view> lines;
    std::string_view rest = record.text;
    for (std::size_t end = rest.find("\r\n"); end != std::string_view::npos;
         end = rest.find("\r\n")) {
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 2);
    }
    return lines;
}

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
    const std::vector<std::string_view> lines = recordLines(record);
    for (int n = from; n <= static_cast<int>(lines.size()); ++n) {
        const std::string_view line = lines[static_cast<std::size_t>(n - 1)];
        if (looksLikeKeyword(line, keyword)) {
            return keywordHint(keyword, record.firstLine + n - 1, line);
        }
    }
    return {};
}

std::string relationSignHint(std::string_view line) {
    line = withoutComment(line);
    for (const SignHint& sign : kSignHints) {
        if (line.find(sign.sign) != std::string_view::npos) return std::string(sign.hint);
    }
    return {};
}

std::string quoted(std::string_view text) {
    std::string result = "\"";
    result += text;
    result += '"';
    return result;
}

std::string lineText(const SentenceRecord& record, int lineInRecord) {
    return "line " + std::to_string(record.firstLine + lineInRecord - 1);
}

bool isTermSeparator(char c) {
    return c == '(' || c == ')' || c == '*' || c == '+' || c == '<' || c == ' ';
}

bool isNameSeparator(char c) { return c == ' ' || c == ','; }

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first name of a premise or conclusion side that names no variable, as the reduction reads
// names: runs of at most four characters between operators and parentheses.
std::string undeclaredNameHint(const ProblemStore& store, std::string_view side) {
    std::size_t i = 0;
    while (i < side.size()) {
        if (isTermSeparator(side[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < side.size() && !isTermSeparator(side[end]) && end - i < kMaxNameLength) ++end;
        const std::string_view name = side.substr(i, end - i);
        i = end;
        if (findVariable(store, name) != 0) continue;
        std::string hint = quoted(name) + " is not a declared variable";
        for (int v = 1; v <= store.userVarCount; ++v) {
            const std::string_view declared = store.variableTable[std::size_t(v - 1)].view();
            if (std::equal(name.begin(), name.end(), declared.begin(), declared.end(),
                           [](char x, char y) { return lowerCase(x) == lowerCase(y); })) {
                hint += " (letter case counts: " + quoted(declared) + " is)";
                break;
            }
        }
        return hint;
    }
    return {};
}

// The record's lines of the variables section, as the reader finds them: after the first line
// from line 3 on that holds "\variables" once its spaces are deleted, up to the line that holds
// "\premises".
std::vector<int> variablesLines(const std::vector<std::string_view>& recordText) {
    const int count = static_cast<int>(recordText.size());
    auto line = [&](int n) { return recordText[static_cast<std::size_t>(n - 1)]; };
    int n = 3;
    for (; n <= count; ++n) {
        std::string squeezed(withoutComment(line(n)));
        std::erase(squeezed, ' ');
        if (squeezed.find("\\variables") != std::string::npos) break;
    }
    std::vector<int> lines;
    for (++n; n <= count; ++n) {
        if (withoutComment(line(n)).find("\\premises") != std::string::npos) break;
        lines.push_back(n);
    }
    return lines;
}

// The first name of the variables section that an earlier one already gave, with both lines.
std::string twiceDeclaredHint(const SentenceRecord& record) {
    std::vector<std::pair<std::string_view, int>> seen;  // each name with its line in the record
    const std::vector<std::string_view> recordText = recordLines(record);
    for (int n : variablesLines(recordText)) {
        std::string_view rest = withoutComment(recordText[static_cast<std::size_t>(n - 1)]);
        while (!rest.empty()) {
            if (isNameSeparator(rest[0])) {
                rest.remove_prefix(1);
                continue;
            }
            std::size_t k = 0;
            while (k < rest.size() && !isNameSeparator(rest[k])) ++k;
            const std::string_view name = rest.substr(0, k);
            rest.remove_prefix(k);
            auto earlier = std::find_if(seen.begin(), seen.end(),
                                        [&](const auto& entry) { return entry.first == name; });
            if (earlier == seen.end()) {
                seen.emplace_back(name, n);
                continue;
            }
            std::string hint = quoted(name) + " is declared twice";
            if (earlier->second == n) return hint + ", on " + lineText(record, n);
            return hint + ": on " + lineText(record, earlier->second) + " and on " +
                   lineText(record, n);
        }
    }
    return {};
}

// A name of more than four characters in the line, in a term or among the variables.
std::string longNameHint(std::string_view line) {
    line = withoutComment(line);
    std::size_t i = 0;
    while (i < line.size()) {
        if (isTermSeparator(line[i]) || line[i] == ',') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !isTermSeparator(line[end]) && line[end] != ',') ++end;
        if (end - i > kMaxNameLength) {
            return quoted(line.substr(i, end - i)) + " is longer than 4 characters";
        }
        i = end;
    }
    return {};
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The first character of a variables line that is neither a name's nor a separator, whole when it
// is the first byte of a UTF-8 sequence.
std::string invalidCharacterHint(std::string_view line) {
    line = withoutComment(line);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (isNameCharacter(line[i]) || isNameSeparator(line[i])) continue;
        std::size_t end = i + 1;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
        return quoted(line.substr(i, end - i)) +
               " cannot stand in a name: names are letters and digits, separated by spaces or "
               "commas";
    }
    return {};
}

// A side without the pairs of parentheses around the whole of it.
std::string_view withoutEnclosingPairs(std::string_view side) {
    while (side.size() >= 2 && side.front() == '(' && side.back() == ')') {
        int depth = 0;
        std::size_t close = 0;
        for (std::size_t i = 0; i < side.size() && close == 0; ++i) {
            depth += side[i] == '(' ? 1 : side[i] == ')' ? -1 : 0;
            if (depth == 0) close = i;
        }
        if (close != side.size() - 1) break;
        side = side.substr(1, side.size() - 2);
    }
    return side;
}

// The operands of a term at its outermost level and the operators between them.
struct TopLevelTerm {
    std::vector<std::string_view> operands;  // in order, one more than operators
    std::string operators;                   // "+" and "*", operators[i] after operands[i]
};

TopLevelTerm topLevelOf(std::string_view term) {
    TopLevelTerm top;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < term.size(); ++i) {
        const char c = term[i];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth != 0 || (c != '*' && c != '+')) continue;
        top.operands.push_back(term.substr(start, i - start));
        top.operators += c;
        start = i + 1;
    }
    top.operands.push_back(term.substr(start));
    return top;
}

// The operands joined by tight, each run of two or more of them in parentheses, the runs joined
// by loose: a+b*c with "*" tight is a+(b*c).
std::string groupedBy(const TopLevelTerm& top, char tight, char loose) {
    std::string term;
    std::size_t i = 0;
    while (i < top.operands.size()) {
        std::size_t end = i;
        while (end < top.operators.size() && top.operators[end] == tight) ++end;
        if (!term.empty()) term += loose;
        if (end > i) term += '(';
        for (std::size_t k = i; k <= end; ++k) {
            if (k > i) term += tight;
            term += top.operands[k];
        }
        if (end > i) term += ')';
        i = end + 1;
    }
    return term;
}

// The side that the reduction was splitting when it met both operators outside parentheses (the
// left one unless it is a plain meet), written both ways with parentheses.
std::string mixedTermHint(std::string_view premise) {
    const std::size_t sign = premise.find('<');
    if (sign == std::string_view::npos) return {};
    std::string_view side = premise.substr(0, sign);
    if (side.find_first_of("()+") == std::string_view::npos) side = premise.substr(sign + 1);
    const TopLevelTerm top = topLevelOf(withoutEnclosingPairs(side));
    const bool operandMissing =
        std::any_of(top.operands.begin(), top.operands.end(),
                    [](std::string_view operand) { return operand.empty(); });
    if (operandMissing || top.operators.find('*') == std::string::npos ||
        top.operators.find('+') == std::string::npos) {
        return {};
    }
    return "write " + groupedBy(top, '*', '+') + " or " + groupedBy(top, '+', '*');
}

}  // namespace

std::string nameHintFor(const MisspeltLine& line) {
    if (line.lineNumber == 0) return {};
    return keywordHint("\\name", line.lineNumber, line.text);
}

std::string hintFor(const SentenceRecord& record, const ProblemStore& store,
                    const FatalReport& report, int lineInRecord) {
    const std::string_view message = report.message.view();
    const std::string_view lineAbove = report.hasLineAbove ? report.lineAbove.view() : "";
    const std::string_view line = recordLine(record, lineInRecord);
    const int code = reportCode(message);
    if (isTermLineFault(code)) {
        std::string hint = relationSignHint(line);
        if (!hint.empty()) return hint;
    }
    // A misspelt keyword is read as a line of the section before it, and fails there.
    for (std::string_view keyword : kKeywords) {
        if (looksLikeKeyword(line, keyword)) {
            return keywordHint(keyword, record.firstLine + lineInRecord - 1, line);
        }
    }
    if (code == 46) return undeclaredNameHint(store, lineAbove);
    if (code == 12) return twiceDeclaredHint(record);
    if (code == 23 || code == 29) return mixedTermHint(lineAbove);
    if (code == 61) return longNameHint(line);
    if (code == 53) return invalidCharacterHint(line);
    if (code == 10) return misspeltIn(record, 3, "\\variables");
    if (code == 15) {
        std::string hint = misspeltIn(record, 3, "\\conclusion");
        return hint.empty() ? misspeltIn(record, 3, "\\premises") : hint;
    }
    return {};
}
