#include "verify/checked_sentence.hpp"

#include <algorithm>

#include "base/utf8_text.hpp"

namespace {

bool isOperator(char c) { return c == '*' || c == '+'; }
bool isNameCharacter(char c) { return c != '(' && c != ')' && c != '<' && !isOperator(c); }

// What is open at one parenthesis level while a term is read from left to right.
struct OpenLevel {
    char op = 0;                // the operator of this level, 0 until one is seen
    std::vector<int> operands;  // node ids of the operands read so far
    bool wantsOperand = true;   // at the start, or right after an operator
};

// Reads terms into the nodes of a sentence (adding them) or only finds them there. Its steps
// keep the first fault here and say whether to go on; readTerm returns it.
struct TermReader {
    const CheckedSentence& terms;
    CheckedSentence* growing;  // the same terms when new nodes are added; nullptr when only found
    std::string fault;         // empty while all is well
};

int nodeFor(TermReader& reader, CheckedNode node) {
    auto key = std::make_tuple(node.op, node.variable, node.operands);
    auto found = reader.terms.nodeIds.find(key);
    if (found != reader.terms.nodeIds.end()) return found->second;
    if (reader.growing == nullptr) {
        reader.fault = "is not a term of the sentence";
        return -1;
    }
    CheckedSentence& terms = *reader.growing;
    int id = static_cast<int>(terms.nodes.size());
    terms.nodes.push_back(std::move(node));
    terms.nodeIds.emplace(std::move(key), id);
    return id;
}

// The term of a closed level: its one operand when it has no operator (the parentheses around a
// term are dropped), else the meet or join of its operands.
int closeLevel(TermReader& reader, OpenLevel& level) {
    if (level.wantsOperand) {
        reader.fault = level.operands.empty() ? "has an empty term" : "ends with an operator";
        return -1;
    }
    if (level.operands.size() == 1) return level.operands.front();
    return nodeFor(reader, CheckedNode{level.op, -1, std::move(level.operands)});
}

bool addOperand(TermReader& reader, OpenLevel& level, int operand) {
    if (operand < 0) return false;
    if (!level.wantsOperand) {
        reader.fault = "has two terms without an operator between them";
        return false;
    }
    level.operands.push_back(operand);
    level.wantsOperand = false;
    return true;
}

// A term while it is read from left to right: the levels open at the place reached.
struct TermScan {
    std::string_view text;                       // the term
    std::size_t at = 0;                          // the next character to read
    std::vector<OpenLevel> levels{OpenLevel{}};  // the outermost first; never empty
};

bool refuse(TermReader& reader, std::string fault) {
    reader.fault = std::move(fault);
    return false;
}

bool openParenthesis(TermReader& reader, TermScan& scan) {
    if (!scan.levels.back().wantsOperand) {
        return refuse(reader, "has two terms without an operator between them");
    }
    scan.levels.emplace_back();
    ++scan.at;
    return true;
}

bool closeParenthesis(TermReader& reader, TermScan& scan) {
    if (scan.levels.size() == 1) return refuse(reader, "has a ) without its (");
    int closed = closeLevel(reader, scan.levels.back());
    scan.levels.pop_back();
    ++scan.at;
    return addOperand(reader, scan.levels.back(), closed);
}

bool takeOperator(TermReader& reader, TermScan& scan, char op) {
    OpenLevel& level = scan.levels.back();
    if (level.wantsOperand) return refuse(reader, "has an operator without a term before it");
    if (level.op != 0 && level.op != op) {
        return refuse(reader, "mixes * and + without parentheses");
    }
    level.op = op;
    level.wantsOperand = true;
    ++scan.at;
    return true;
}

bool takeName(TermReader& reader, TermScan& scan) {
    std::size_t end = scan.at;
    while (end < scan.text.size() && isNameCharacter(scan.text[end])) ++end;
    std::string_view name = scan.text.substr(scan.at, end - scan.at);
    auto declared = reader.terms.variableIds.find(name);
    if (declared == reader.terms.variableIds.end()) {
        return refuse(reader, "names " + shownText(name) + ", which is no declared variable");
    }
    const int variable = declared->second;
    scan.at = end;
    return addOperand(reader, scan.levels.back(), nodeFor(reader, CheckedNode{0, variable, {}}));
}

// Reads a term with an explicit stack of open levels, so that deep nesting costs memory in
// proportion to the text and never the call stack. The fault, if any; node -1 with it.
std::string readTerm(TermReader& reader, std::string_view text, int& node) {
    node = -1;
    TermScan scan{text};
    while (scan.at < text.size()) {
        const char c = text[scan.at];
        bool read = c == '('        ? openParenthesis(reader, scan)
                    : c == ')'      ? closeParenthesis(reader, scan)
                    : isOperator(c) ? takeOperator(reader, scan, c)
                    : c == '<'      ? refuse(reader, "has a < inside a term")
                                    : takeName(reader, scan);
        if (!read) return reader.fault;
    }
    if (scan.levels.size() > 1) return "has a ( that is not closed";
    node = closeLevel(reader, scan.levels.back());
    return reader.fault;
}

std::string readInequality(TermReader& reader, std::string_view line, CheckedSides& side) {
    std::size_t sign = line.find('<');
    if (sign == std::string_view::npos) return "has no <";
    if (line.find('<', sign + 1) != std::string_view::npos) return "has more than one <";
    std::string fault = readTerm(reader, line.substr(0, sign), side.lhs);
    if (!fault.empty()) return "left side " + fault;
    fault = readTerm(reader, line.substr(sign + 1), side.rhs);
    if (!fault.empty()) return "right side " + fault;
    return {};
}

// Appends the term's text until it is longer than limit; the descent stops there too, so that
// its depth is bounded by the limit and never by the term's nesting.
void appendTermText(const CheckedSentence& terms, int node, std::size_t limit, std::string& text) {
    const CheckedNode& term = terms.nodes[static_cast<std::size_t>(node)];
    if (term.op == 0) {
        text += terms.variableNames[static_cast<std::size_t>(term.variable)];
        return;
    }
    for (std::size_t i = 0; i < term.operands.size() && text.size() <= limit; ++i) {
        if (i > 0) text += term.op;
        const int operand = term.operands[i];
        const bool compound = terms.nodes[static_cast<std::size_t>(operand)].op != 0;
        if (compound) text += '(';
        appendTermText(terms, operand, limit, text);
        if (compound) text += ')';
    }
}

}  // namespace

std::string shownText(std::string_view text) {
    if (text.size() <= kShownTermLength) return std::string(text);
    return std::string(utf8Prefix(text, kShownTermLength)) + "...";
}

std::string shownTermText(const CheckedSentence& terms, int node) {
    std::string text;
    appendTermText(terms, node, kShownTermLength, text);
    return shownText(text);
}

std::string premiseLabel(const SentenceLines& lines, std::size_t premise) {
    std::string label = "premise " + std::to_string(premise + 1);
    if (premise < lines.premiseLineNumbers.size() && lines.premiseLineNumbers[premise] > 0) {
        label += " (line " + std::to_string(lines.premiseLineNumbers[premise]) + ")";
    }
    return label;
}

std::string conclusionLabel(const SentenceLines& lines) {
    if (lines.conclusionLineNumber <= 0) return "the conclusion";
    return "the conclusion (line " + std::to_string(lines.conclusionLineNumber) + ")";
}

std::string readCheckedSentence(const SentenceLines& lines, CheckedSentence& terms) {
    terms = CheckedSentence{};
    terms.variableNames = lines.variables;
    for (std::size_t v = 0; v < terms.variableNames.size(); ++v) {
        terms.variableIds.emplace(terms.variableNames[v], static_cast<int>(v));
    }
    TermReader reader{terms, &terms, {}};
    for (std::size_t i = 0; i < lines.premises.size(); ++i) {
        CheckedSides premise;
        std::string fault = readInequality(reader, lines.premises[i], premise);
        if (!fault.empty()) return premiseLabel(lines, i) + " " + fault;
        terms.premises.push_back(premise);
    }
    std::string fault = readInequality(reader, lines.conclusion, terms.conclusion);
    if (!fault.empty()) return conclusionLabel(lines) + " " + fault;
    return {};
}

std::string findCheckedTerm(const CheckedSentence& terms, std::string_view text, int& node) {
    TermReader reader{terms, nullptr, {}};
    return readTerm(reader, text, node);
}

std::string addCheckedTerm(CheckedSentence& terms, std::string_view text, int& node) {
    TermReader reader{terms, &terms, {}};
    return readTerm(reader, text, node);
}
