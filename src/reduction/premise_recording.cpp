#include "reduction/premise_recording.hpp"

#include "base/fatal_report.hpp"
#include "reduction/term_scanning.hpp"

namespace {

bool endsName(char c) { return c == ' ' || c == '(' || c == ')' || c == '*' || c == '+'; }

// The variable named at position (from 1) and the position of the name's last character, as
// nextToken reads them, when a name of a known variable starts there; else nextToken's token,
// which also makes its report of an unknown name. Most operands are such names: they are read
// here without making a token.
Token operandAt(const ProblemStore& store, std::string_view side, int position) {
    const std::size_t begin = static_cast<std::size_t>(position - 1);
    std::size_t end = begin;
    while (end < side.size() && end - begin < kMaxNameLength && !endsName(side[end])) ++end;
    if (end > begin) {
        const VarIndex v = findVariable(store, side.substr(begin, end - begin));
        if (v != 0) return Token{{}, v, static_cast<int>(end)};
    }
    return nextToken(store, side, position);
}

// Reads names separated by the side's operator into members; misplaced operators end the run.
void readSide(const ProblemStore& store, std::string_view premiseText, std::string_view side,
              char sideOperator, VarSet& members, std::string_view operandMessage,
              std::string_view operatorMessage) {
    const int sideLength = static_cast<int>(side.size());
    int position = 1;
    for (;;) {
        Token operand = operandAt(store, side, position);
        position = operand.endPosition + 1;
        if (operand.variable == 0) reportDataError(operandMessage, premiseText);
        members.include(operand.variable);
        if (position > sideLength) return;
        // The common case, the side's operator right after the name, needs no token.
        if (side[static_cast<std::size_t>(position - 1)] == sideOperator) {
            ++position;
            if (position > sideLength) reportDataError(operatorMessage, premiseText);
            continue;
        }
        Token separator = nextToken(store, side, position);
        position = separator.endPosition + 1;
        bool isSideOperator = separator.text.size() == 1 && separator.text.chars[0] == sideOperator;
        if (!isSideOperator || position > sideLength) reportDataError(operatorMessage, premiseText);
    }
}

}  // namespace

void recordReducedPremise(ProblemStore& store, std::string_view premiseText) {
    if (store.premiseCount >= kMaxPremises) reportDataError("71: more than 500 reduced premises");
    ++store.premiseCount;
    if (store.reducedTexts != nullptr) {
        store.reducedTexts->resize(static_cast<std::size_t>(store.premiseCount));
        store.reducedTexts->back().assign(premiseText);
    }
    VarSet& meetSet = store.meetSet(store.premiseCount);
    VarSet& joinSet = store.joinSet(store.premiseCount);
    meetSet.makeEmpty();
    joinSet.makeEmpty();
    int r = findRelationSign(premiseText);
    std::string_view left = premiseText.substr(0, static_cast<std::size_t>(r - 1));
    std::string_view right = premiseText.substr(static_cast<std::size_t>(r));
    readSide(store, premiseText, left, '*', meetSet, "35: Syntax", "36: Syntax");
    readSide(store, premiseText, right, '+', joinSet, "39: Syntax", "40: Syntax");
}
