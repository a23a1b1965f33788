#include "reduction/premise_reduction.hpp"

#include "base/fatal_report.hpp"
#include "details/details_file.hpp"
#include "reduction/premise_recording.hpp"
#include "reduction/term_scanning.hpp"

namespace {

enum class SplitCase { LeftJoin, LeftMeet, RightMeet, RightJoin };

// Counts the store's nested reductions for as long as one runs; also when a fatal report unwinds
// it.
struct NestingGuard {
    explicit NestingGuard(ProblemStore& store) : nesting(store.reductionNesting) {
        if (++nesting > kMaxReductionNesting) {
            --nesting;
            reportDataError("72: premise nested too deeply");
        }
    }
    ~NestingGuard() { --nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    int& nesting;  // the store's count of reductions under way
};

// A derived premise cut to 255 characters would say less or more than the one derived: a side
// that lost its last operands, an auxiliary variable's name cut to another's. It ends the run.
Text joined(std::string_view left, std::string_view right) {
    if (left.size() + 1 + right.size() > kMaxTextLength) {
        reportDataError("85: derived premise longer than 255 characters");
    }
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

// The side of a premise that is not plain, as it is split into its operands.
struct SideSplit {
    SplitCase split;                // which side, and whether its top operator is its own
    char sideOperator;              // the operator between the operands
    int from;                       // position of the first operand, layers taken off
    int to;                         // position of the last operand's last character
    int firstOperator;              // position of the first top operator; to + 1 when none
    std::string_view leftText;      // the premise before its "<"
    std::string_view rightText;     // the premise after its "<"
    std::string_view mixedMessage;  // the report of an operator that is not the side's
};

SideSplit findSideSplit(std::string_view text, int relationSign, bool leftSide) {
    const int textLength = static_cast<int>(text.size());
    const int sideFrom = leftSide ? 1 : relationSign + 1;
    const int sideTo = leftSide ? relationSign - 1 : textLength;
    const int layers = outerParenDepth(text, sideFrom, sideTo);
    SideSplit side{};
    side.from = sideFrom + layers;
    side.to = sideTo - layers;
    side.firstOperator = findTopOperator(text, side.from, side.to);
    side.sideOperator = leftSide ? '+' : '*';
    if (side.firstOperator == 0) {
        // A lone term in parentheses, such as (x) or ((x)): without all its pairs it is the one
        // operand of a join on the left or of a meet on the right, and the end marker closes it.
        int pairs = enclosingPairs(text, side.from, side.to);
        if (pairs == 0) reportDesignError("22:");
        side.from += pairs;
        side.to -= pairs;
        side.firstOperator = side.to + 1;
    } else {
        side.sideOperator = text[static_cast<std::size_t>(side.firstOperator - 1)];
    }
    const char o = side.sideOperator;
    side.split = leftSide ? (o == '+' ? SplitCase::LeftJoin : SplitCase::LeftMeet)
                          : (o == '*' ? SplitCase::RightMeet : SplitCase::RightJoin);
    side.mixedMessage = side.split == SplitCase::LeftJoin || side.split == SplitCase::RightMeet
                            ? "29: Syntax error in above line"
                            : "23: Syntax error in above line";
    side.leftText = text.substr(0, static_cast<std::size_t>(relationSign - 1));
    side.rightText = text.substr(static_cast<std::size_t>(relationSign));
    return side;
}

// A join on the left or a meet on the right splits into one premise per operand; a meet on the
// left or a join on the right keeps one premise, its operands named.
void reduceOperand(ProblemStore& store, const SideSplit& side, const Text& operand,
                   Text& nameList) {
    switch (side.split) {
        case SplitCase::LeftJoin:
            reduce(store, joined(operand, side.rightText));
            break;
        case SplitCase::RightMeet:
            reduce(store, joined(side.leftText, operand));
            break;
        case SplitCase::LeftMeet:
        case SplitCase::RightJoin: {
            VarName name = chooseName(store, operand);
            if (!nameList.empty()) nameList.append(side.sideOperator);
            nameList.append(name.view());
            break;
        }
    }
}

void splitSide(ProblemStore& store, const Text& premise, int relationSign, bool leftSide) {
    std::string_view text = premise.view();
    const SideSplit side = findSideSplit(text, relationSign, leftSide);
    Text nameList;
    int operandStart = side.from;
    int operatorAt = side.firstOperator;
    for (;;) {
        // Each operator is tested just before the operand it closes; one in the last place is not.
        if (operatorAt < side.to &&
            text[static_cast<std::size_t>(operatorAt - 1)] != side.sideOperator) {
            reportDataError(side.mixedMessage, text);
        }
        Text operand(text.substr(static_cast<std::size_t>(operandStart - 1),
                                 static_cast<std::size_t>(operatorAt - operandStart)));
        stripOuterParens(operand);
        reduceOperand(store, side, operand, nameList);
        // An operator in the last place closes no operand: the side is not a term, and reading
        // it without that operator would decide a sentence that was never written.
        if (operatorAt == side.to) reportDataError("82: operand missing after an operator", text);
        operandStart = operatorAt + 1;
        operatorAt = operandStart <= side.to ? findTopOperator(text, operandStart, side.to) : 0;
        if (operatorAt == 0) operatorAt = side.to + 1;
        if (operandStart > side.to) break;
    }
    if (side.split == SplitCase::LeftMeet) reduce(store, joined(nameList, side.rightText));
    if (side.split == SplitCase::RightJoin) reduce(store, joined(side.leftText, nameList));
}

void reduce(ProblemStore& store, const Text& premise) {
    NestingGuard guard(store);
    std::string_view text = premise.view();
    const int relationSign = findRelationSign(text);
    ++store.traceDepth;
    const int textLength = static_cast<int>(text.size());
    bool leftPlain = isPlainSide(text, 1, relationSign - 1, '*');
    bool rightPlain = isPlainSide(text, relationSign + 1, textLength, '+');
    if (leftPlain && rightPlain) {
        if (store.detailsOn) writeTraceLine(store, 'R', text);
        recordReducedPremise(store, text);
    } else {
        if (store.detailsOn) writeTraceLine(store, '&', text);
        splitSide(store, premise, relationSign, !leftPlain);
    }
    --store.traceDepth;
}

}  // namespace

void reducePremise(ProblemStore& store, std::string_view premiseText) {
    reduce(store, Text(premiseText));
}
