#pragma once

// Random premise and conclusion lines, spaces deleted, for holding the reduction on nodes against
// the reduction on texts: most are well formed, the rest carry the faults the reader and the
// reduction report (parentheses, operators, names, signs) and the lengths where limits lie.

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_report.hpp"
#include "store/problem_store.hpp"
#include "support/run_harness.hpp"

struct RandomTermLines {
    std::mt19937 random;
    std::vector<std::string> known;    // names of variables the lines use, declared
    std::vector<std::string> unknown;  // names no variable has, one of them too long
    std::vector<std::string> usable;   // the names the lines use: the known ones, extra ones
    int unknownPercent = 2;            // of the names: one of the unknown ones
    int strayPercent = 4;              // of the operators of a side: the other operator
    int spoiledPercent = 25;           // of the lines: one or two faults put in

    explicit RandomTermLines(unsigned seed)
        : random(seed),
          known{"a", "b", "c", "ab", "abc", "abcd", "x1", "Q"},
          unknown{"z", "zz", "Ab", "abcde"} {}

    int below(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(int percent) { return below(100) < percent; }

    // The known names and extra ones v1, v2, ..., which the lines use from now on.
    std::vector<std::string> useNames(int extra) {
        usable = known;
        for (int i = 1; i <= extra; ++i) usable.push_back("v" + std::to_string(i));
        return usable;
    }

    // Declares the names of useNames(extra) as the store's variables.
    void declareInto(StoreFixture& fixture, int extra) {
        ProblemStore& store = fixture.store;
        for (const std::string& name : useNames(extra)) {
            ++store.varCount;
            store.nameOf(store.varCount).assign(name);
        }
        store.userVarCount = store.varCount;
        indexVariableNames(store);
    }

    std::string name() {
        if (chance(unknownPercent))
            return unknown[static_cast<std::size_t>(below(static_cast<int>(unknown.size())))];
        return usable[static_cast<std::size_t>(below(static_cast<int>(usable.size())))];
    }

    std::string operand(int depth) {
        if (depth > 0 && chance(40)) {
            std::string inner = side(depth - 1);
            // Now and then more than one pair, around a name too.
            while (chance(15)) inner = "(" + inner + ")";
            return "(" + inner + ")";
        }
        return name();
    }

    std::string side(int depth) {
        const char sideOperator = chance(50) ? '*' : '+';
        std::string text = operand(depth);
        const int more = chance(30) ? 0 : 1 + below(chance(10) ? 12 : 3);
        for (int i = 0; i < more; ++i) {
            text +=
                chance(strayPercent) ? static_cast<char>('*' + '+' - sideOperator) : sideOperator;
            text += operand(depth);
        }
        return text;
    }

    // A side long enough to bring a premise made from it near 255 characters: pairs around one
    // operand, layer upon layer, or a long meet or join.
    std::string longSide(std::size_t target) {
        std::string text = name();
        if (chance(50)) {
            while (text.size() + 2 <= target) {
                text = chance(70) ? "(" + text + ")"
                                  : "(" + text + (chance(50) ? "*" : "+") + name() + ")";
            }
            return text;
        }
        const char sideOperator = chance(50) ? '*' : '+';
        // Names in parentheses get auxiliary variables whose names may be longer than they are.
        const int pairsPercent = chance(50) ? 90 : 10;
        while (text.size() + 7 <= target) {
            text += sideOperator;
            text += chance(pairsPercent) ? "(" + name() + ")" : operand(chance(20) ? 1 : 0);
        }
        return text;
    }

    // One of the faults a line can have, somewhere in it.
    void spoil(std::string& line) {
        static const std::vector<std::string> pieces = {"(",  ")",  "*",  "+",  "<",  "@", ")(",
                                                        "()", "a(", ")a", "**", "+*", " ", "z"};
        const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(line.size()) + 1));
        switch (below(3)) {
            case 0:
                line.insert(
                    at, pieces[static_cast<std::size_t>(below(static_cast<int>(pieces.size())))]);
                break;
            case 1:
                if (at < line.size()) line.erase(at, 1);
                break;
            default:
                if (at < line.size()) {
                    line[at] =
                        pieces[static_cast<std::size_t>(below(static_cast<int>(pieces.size())))][0];
                }
        }
    }

    // A name in many pairs of parentheses as an operand that gets an auxiliary variable, the line
    // 252 to 255 characters long: the premises that tie it to its variable would be longer.
    std::string pairsAroundAName() {
        const std::string inner = name();
        // Names of one character leave the most room for the pairs.
        const std::string other = known[static_cast<std::size_t>(below(3))];
        const std::string last = known[static_cast<std::size_t>(below(3))];
        const std::size_t target = 252 + static_cast<std::size_t>(below(4));
        const std::size_t rest = inner.size() + 2 + other.size() + last.size();
        const std::size_t pairs = target > rest ? (target - rest) / 2 : 0;
        const std::string operand = std::string(pairs, '(') + inner + std::string(pairs, ')');
        return chance(50) ? operand + "*" + other + "<" + last : last + "<" + other + "+" + operand;
    }

    std::string line() {
        std::string text;
        if (chance(3)) {
            text = pairsAroundAName();
        } else if (chance(8)) {
            const std::size_t target = 200 + static_cast<std::size_t>(below(60));
            text = chance(50) ? longSide(target) + "<" + side(0) : side(0) + "<" + longSide(target);
        } else {
            text = side(below(4)) + "<" + side(below(4));
        }
        if (chance(spoiledPercent)) {
            const int faults = 1 + below(2);
            for (int i = 0; i < faults; ++i) spoil(text);
        }
        if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
        return text;
    }
};

inline std::string memberList(const VarSet& set) {
    std::string text;
    for (int v = 1; v <= kMaxVariables; ++v) {
        if (set.contains(static_cast<VarIndex>(v))) text += " " + std::to_string(v);
    }
    return text;
}

// Everything a reduction leaves in the store, and the report it ended with, as one text.
inline std::string reductionOutcome(ProblemStore& store, const std::optional<FatalReport>& report) {
    std::string text;
    if (report) {
        text += report->kind == FatalKind::DataError ? "data error " : "design error ";
        text += std::string(report->message.view());
        if (report->hasLineAbove) text += " above: " + std::string(report->lineAbove.view());
        text += "\n";
    }
    text += "premises " + std::to_string(store.premiseCount) + ", variables " +
            std::to_string(store.varCount) + ", depth " + std::to_string(store.traceDepth) +
            ", nesting " + std::to_string(store.reductionNesting) + "\n";
    for (int i = 1; i <= store.premiseCount; ++i) {
        text += std::to_string(i) + ":" + memberList(store.meetSet(i)) + " <" +
                memberList(store.joinSet(i)) + "\n";
    }
    for (int v = 1; v <= store.varCount; ++v) {
        text += std::string(store.nameOf(v).view()) + " = " +
                std::string(store.auxTermOf(v).view()) + "\n";
    }
    return text;
}
