#include "reduction/term_scanning.hpp"

#include <algorithm>
#include <utility>

#include "base/fatal_report.hpp"

namespace {

int length(std::string_view text) { return static_cast<int>(text.size()); }
char charAt(std::string_view text, int position) {
    return text[static_cast<std::size_t>(position - 1)];
}

bool isOperatorChar(char c) { return c == '(' || c == ')' || c == '*' || c == '+'; }

// The position of the ")" that closes the "(" at position open, or 0 when it stays open.
int matchingParenthesis(std::string_view text, int open, int to) {
    int depth = 0;
    for (int i = open; i <= to; ++i) {
        if (charAt(text, i) == '(') ++depth;
        if (charAt(text, i) == ')' && --depth == 0) return i;
    }
    return 0;
}

}  // namespace

namespace {

// Below this length one loop over the text costs less than the two searches of a longer one.
constexpr std::size_t kShortPremise = 48;

// The place of the first "<" from 0, npos for none, and whether another follows it.
std::pair<std::size_t, bool> relationSigns(std::string_view text) {
    if (text.size() > kShortPremise) {
        const std::size_t first = text.find('<');
        const bool another =
            first != std::string_view::npos && text.find('<', first + 1) != std::string_view::npos;
        return {first, another};
    }
    std::size_t first = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') continue;
        if (first != std::string_view::npos) return {first, true};
        first = i;
    }
    return {first, false};
}

}  // namespace

int findRelationSign(std::string_view text) {
    const auto [first, another] = relationSigns(text);
    int p = first == std::string_view::npos ? 0 : static_cast<int>(first) + 1;
    if (p < 2 || p >= length(text)) reportDataError("25: invalid occurrence of < sign");
    if (another) reportDataError("26: double occurrrence of < sign");
    return p;
}

Token nextToken(const ProblemStore& store, std::string_view text, int start) {
    const int n = length(text);
    int i = start;
    while (i <= n && charAt(text, i) == ' ') ++i;
    if (i > n) return Token{{}, 0, n};
    if (isOperatorChar(charAt(text, i))) return Token{text.substr(i - 1, 1), 0, i};
    // A name ends at a space, an operator or its fourth character.
    const int begin = i;
    const int last = std::min(n, begin + static_cast<int>(kMaxNameLength) - 1);
    while (i <= last && charAt(text, i) != ' ' && !isOperatorChar(charAt(text, i))) ++i;
    const std::string_view name =
        text.substr(static_cast<std::size_t>(begin - 1), static_cast<std::size_t>(i - begin));
    VarIndex v = findVariable(store, name);
    if (v == 0) reportDataError("46: Invalid variable reference", text);
    return Token{name, v, i - 1};
}

int findTopOperator(std::string_view text, int from, int to) {
    if (from == 0 || to == 0 || to < from || to > length(text)) reportDesignError("31: at outer");
    int depth = 0;
    for (int i = from; i <= to; ++i) {
        char c = charAt(text, i);
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if ((c == '*' || c == '+') && depth == 0) return i;
        if (depth < 0) reportDataError("32: too many )", text);
    }
    return 0;
}

int outerParenDepth(std::string_view text, int from, int to) {
    int k = 0;
    int top = findTopOperator(text, from, to);
    while (top == 0 && from + k + 1 <= to - k - 1) {
        ++k;
        top = findTopOperator(text, from + k, to - k);
    }
    // Layers count only when taking them off shows an operator: a lone name stays enclosed.
    return top != 0 ? k : 0;
}

void stripOuterParens(Text& text) {
    int k = outerParenDepth(text.view(), 1, static_cast<int>(text.size()));
    if (k > 0) {
        text.eraseBack(static_cast<std::size_t>(k));
        text.eraseFront(static_cast<std::size_t>(k));
    }
}

bool isPlainSide(std::string_view text, int from, int to, char sideOperator) {
    char otherOperator = sideOperator == '*' ? '+' : '*';
    for (int i = from; i <= to; ++i) {
        char c = charAt(text, i);
        if (c == '(' || c == ')' || c == otherOperator) return false;
    }
    return true;
}

void checkTermLine(std::string_view line) {
    // One pass finds all the faults; they are reported in this order whatever their places.
    bool hasAt = false;
    bool nameTooLong = false;
    bool unbalanced = false;
    // A name written against a parenthesis, as in x(a+b)y: the reduction would take the layer
    // off as if it were a pair of parentheses and decide a sentence that was never written.
    bool nameAgainstParenthesis = false;
    // "()", and an operator with no operand before it: the reduction would meet an empty operand,
    // a fault of its own design rather than of the line.
    bool emptyParentheses = false;
    bool operandMissing = false;
    std::size_t nameRun = 0;
    bool afterClosing = false;  // the character before was ")"
    bool afterOpening = false;  // the character before was "("
    bool operandDue = true;     // at the start of a side, after "(" or after an operator
    bool sawSign = false;
    int depth = 0;  // of the side under way
    for (char c : line) {
        bool closing = false;
        bool opening = false;
        bool due = false;
        switch (c) {
            case '(':
                if (nameRun > 0) nameAgainstParenthesis = true;
                ++depth;
                nameRun = 0;
                opening = true;
                due = true;
                break;
            case ')':
                if (--depth < 0) unbalanced = true;
                if (afterOpening) emptyParentheses = true;
                nameRun = 0;
                closing = true;
                break;
            case '*':
            case '+':
                if (operandDue) operandMissing = true;
                nameRun = 0;
                due = true;
                break;
            case '<':
                // Only the first "<" divides the sides: a later one pairs nothing up.
                if (!sawSign && depth != 0) unbalanced = true;
                if (!sawSign) {
                    depth = 0;
                    due = true;
                }
                sawSign = true;
                nameRun = 0;
                break;
            default:
                if (c == '@') hasAt = true;
                if (afterClosing) nameAgainstParenthesis = true;
                if (++nameRun > kMaxNameLength) nameTooLong = true;
        }
        afterClosing = closing;
        afterOpening = opening;
        operandDue = due;
    }
    if (depth != 0) unbalanced = true;
    if (hasAt) reportDataError("79: \"@\" is not allowed in a term", line);
    if (nameTooLong) reportDataError("61: variable-name too long", line);
    if (unbalanced) reportDataError("78: unbalanced parentheses", line);
    if (nameAgainstParenthesis) {
        reportDataError("81: operator missing next to a parenthesis", line);
    }
    if (emptyParentheses) reportDataError("84: empty parentheses", line);
    if (operandMissing) reportDataError("83: operand missing before an operator", line);
}

int enclosingPairs(std::string_view text, int from, int to) {
    int pairs = 0;
    while (from + pairs < to - pairs && charAt(text, from + pairs) == '(' &&
           matchingParenthesis(text, from + pairs, to - pairs) == to - pairs) {
        ++pairs;
    }
    return pairs;
}
