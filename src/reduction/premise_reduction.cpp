#include "reduction/premise_reduction.hpp"

#include "base/fatal_report.hpp"
#include "reduction/premise_recording.hpp"
#include "reduction/term_scanning.hpp"
#include "report/details_report.hpp"

namespace {

enum class SplitCase { LeftJoin, LeftMeet, RightMeet, RightJoin };

// One count per thread: the check mode reduces sentences on several threads at once.
thread_local int nestingLevel = 0;

// Counts the nested reductions for as long as one runs; also when a fatal report unwinds it.
struct NestingGuard {
    NestingGuard() {
        if (++nestingLevel > kMaxReductionNesting) {
            --nestingLevel;
            reportDataError("72: premise nested too deeply");
        }
    }
    ~NestingGuard() { --nestingLevel; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

Text joined(std::string_view left, std::string_view right) {
    Text text(left);
    text.append('<');
    text.append(right);
    return text;
}

bool isPlainName(std::string_view operand) {
    return operand.find_first_of("()*+") == std::string_view::npos;
}

void reduce(ProblemStore& store, const Text& premise);

// A plain operand that names a variable stands for itself; any other gets an auxiliary variable,
// tied to it by the two premises operand < @n and @n < operand.
VarName chooseName(ProblemStore& store, const Text& operand) {
    if (isPlainName(operand) && findVariable(store, operand) != 0) {
        return VarName(operand.view().substr(0, kMaxNameLength));
    }
    VarIndex aux = newAuxVariable(store);
    store.auxTermOf(aux).assign(operand);
    const VarName& name = store.nameOf(aux);  // the table stays in place while reduce adds to it
    ++store.traceDepth;
    reduce(store, joined(operand, name));
    reduce(store, joined(name, operand));
    --store.traceDepth;
    return name;
}

void splitSide(ProblemStore& store, const Text& premise, int r, bool leftSide) {
    std::string_view text = premise.view();
    const int n = static_cast<int>(text.size());
    int sideFrom = leftSide ? 1 : r + 1;
    int sideTo = leftSide ? r - 1 : n;
    int k = outerParenDepth(text, sideFrom, sideTo);
    int from = sideFrom + k;
    int to = sideTo - k;
    int p = findTopOperator(text, from, to);
    char o = leftSide ? '+' : '*';
    if (p == 0) {
        // A lone term in parentheses, such as (x) or ((x)): without all its pairs it is the one
        // operand of a join on the left or of a meet on the right, and the end marker closes it.
        int pairs = enclosingPairs(text, from, to);
        if (pairs == 0) reportDesignError("22:");
        from += pairs;
        to -= pairs;
        p = to + 1;
    } else {
        o = text[static_cast<std::size_t>(p - 1)];
    }
    SplitCase split = leftSide ? (o == '+' ? SplitCase::LeftJoin : SplitCase::LeftMeet)
                               : (o == '*' ? SplitCase::RightMeet : SplitCase::RightJoin);
    std::string_view mixedMessage = split == SplitCase::LeftJoin || split == SplitCase::RightMeet
                                        ? "29: Syntax error in above line"
                                        : "23: Syntax error in above line";
    std::string_view leftText = text.substr(0, static_cast<std::size_t>(r - 1));
    std::string_view rightText = text.substr(static_cast<std::size_t>(r));
    Text nameList;

    int s = from;
    for (;;) {
        // Each operator is tested just before the operand it closes; one in the last place is not.
        if (p < to && text[static_cast<std::size_t>(p - 1)] != o) {
            reportDataError(mixedMessage, text);
        }
        Text operand(text.substr(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(p - s)));
        stripOuterParens(operand);
        switch (split) {
            case SplitCase::LeftJoin:
                reduce(store, joined(operand, rightText));
                break;
            case SplitCase::RightMeet:
                reduce(store, joined(leftText, operand));
                break;
            case SplitCase::LeftMeet:
            case SplitCase::RightJoin: {
                VarName name = chooseName(store, operand);
                if (!nameList.empty()) nameList.append(o);
                nameList.append(name.view());
                break;
            }
        }
        // An operator in the last place closes no operand: the side is not a term, and reading
        // it without that operator would decide a sentence that was never written.
        if (p == to) reportDataError("82: operand missing after an operator", text);
        s = p + 1;
        p = s <= to ? findTopOperator(text, s, to) : 0;
        if (p == 0) p = to + 1;
        if (s > to) break;
    }
    if (split == SplitCase::LeftMeet) reduce(store, joined(nameList, rightText));
    if (split == SplitCase::RightJoin) reduce(store, joined(leftText, nameList));
}

void reduce(ProblemStore& store, const Text& premise) {
    NestingGuard guard;
    std::string_view text = premise.view();
    int r = findRelationSign(text);
    ++store.traceDepth;
    const int n = static_cast<int>(text.size());
    bool leftPlain = isPlainSide(text, 1, r - 1, '*');
    bool rightPlain = isPlainSide(text, r + 1, n, '+');
    if (leftPlain && rightPlain) {
        if (store.detailsOn) writeTraceLine(store, 'R', text);
        recordReducedPremise(store, text);
    } else {
        if (store.detailsOn) writeTraceLine(store, '&', text);
        splitSide(store, premise, r, !leftPlain);
    }
    --store.traceDepth;
}

}  // namespace

void reducePremise(ProblemStore& store, std::string_view premiseText) {
    reduce(store, Text(premiseText));
}
