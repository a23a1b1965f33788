// The premise reduction on an arbitrary premise text over a fixed variable table; then the
// reader's two ways with a premise line, on texts and on nodes, held against each other.
//
// Input: the first byte chooses the table (even: nine variables; odd: the same nine and 231 more,
// so that the auxiliary variables reach the 255th); the rest is the premise text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "base/fatal_report.hpp"
#include "fuzz_checks.hpp"
#include "reduction/premise_reduction.hpp"
#include "reduction/term_scanning.hpp"
#include "reduction/term_tree.hpp"
#include "reduction/tree_reduction.hpp"
#include "store/problem_store.hpp"

namespace {

constexpr std::string_view kNames[] = {"a", "b", "c", "d", "x", "y", "abcd", "e", "A"};
constexpr int kFillerCount = 231;

struct Session {
    std::istringstream consoleInput;
    std::ostringstream consoleOutput;
    ProblemStore store{consoleInput, consoleOutput};

    explicit Session(bool details = true) {
        resetStore(store);
        allocateTables(store);
        store.detailsOn = details;
        if (details) store.detailsFile = std::make_unique<std::ostringstream>();
    }

    void clear() {
        store.premiseCount = 0;
        store.traceDepth = 0;
        consoleOutput.str("");
        if (store.detailsFile) static_cast<std::ostringstream&>(*store.detailsFile).str("");
    }

    int declare(bool large) {
        store.varCount = 0;
        for (std::string_view name : kNames) store.nameOf(++store.varCount).assign(name);
        if (large) {
            for (int i = 1; i <= kFillerCount; ++i) {
                store.nameOf(++store.varCount).assign("v" + std::to_string(i));
            }
        }
        return store.varCount;
    }
};

// The report a run ended with and everything it left in the store, as one text.
std::string outcomeOf(ProblemStore& store, const FatalReport* report) {
    std::string text = report == nullptr ? "no report" : std::string(report->message.view());
    if (report != nullptr && report->hasLineAbove)
        text += " | " + std::string(report->lineAbove.view());
    text += "\n" + std::to_string(store.premiseCount) + " " + std::to_string(store.varCount) + "\n";
    for (int i = 1; i <= store.premiseCount; ++i) {
        for (const VarSet* set : {&store.meetSet(i), &store.joinSet(i)}) {
            for (std::uint64_t word : set->words) text += std::to_string(word) + " ";
        }
        text += "\n";
    }
    for (int v = 1; v <= store.varCount; ++v) {
        text += std::string(store.nameOf(v).view()) + "=" + std::string(store.auxTermOf(v).view()) +
                "\n";
    }
    return text;
}

// The reader's way with a premise line: checked, then reduced; on nodes when it can be read
// into them, which checks it on the way.
std::string readerOutcome(ProblemStore& store, std::string_view line, bool onNodes) {
    try {
        TermTree tree;
        if (onNodes && readTermTree(store, line, tree)) {
            // A line read into nodes is one that the check takes.
            try {
                checkTermLine(line);
            } catch (const FatalReport&) {
                check(false);
            }
            if (!reduceTermTree(store, tree)) reducePremise(store, line);
        } else {
            checkTermLine(line);
            reducePremise(store, line);
        }
    } catch (const FatalReport& report) {
        return outcomeOf(store, &report);
    }
    return outcomeOf(store, nullptr);
}

bool isSubsetOfVariables(const VarSet& members, int varCount) {
    if (members.contains(0)) return false;
    for (int v = varCount + 1; v <= 255; ++v) {
        if (members.contains(static_cast<VarIndex>(v))) return false;
    }
    return true;
}

// The reduction of the text as it is: what it records, or a report of its own.
void checkReduction(const std::uint8_t* bytes, std::size_t size) {
    static Session session;
    ProblemStore& store = session.store;
    const int userCount = session.declare((bytes[0] & 1) != 0);
    session.clear();

    std::string_view premise(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    bool reported = false;
    try {
        reducePremise(store, premise);
    } catch (const FatalReport& report) {
        reported = true;
        check(isReductionMessage(report.message.view()));
    }

    check(store.varCount >= userCount && store.varCount <= kMaxVariables);
    check(store.premiseCount >= 0 && store.premiseCount <= kMaxPremises);
    for (int v = userCount + 1; v <= store.varCount; ++v) {
        check(store.nameOf(v).view() == "@" + std::to_string(v));
    }
    if (reported) return;

    check(store.traceDepth == 0);
    check(store.premiseCount >= 1);
    for (int i = 1; i <= store.premiseCount; ++i) {
        check(store.meetSet(i) != VarSet{} && store.joinSet(i) != VarSet{});
        check(isSubsetOfVariables(store.meetSet(i), store.varCount));
        check(isSubsetOfVariables(store.joinSet(i), store.varCount));
    }
}

// The line as the reader hands it on (at most 255 characters) on texts, with a trace, and on
// nodes, each in a store of its own: the same report or none, and the same store after it.
void checkReaderWays(const std::uint8_t* bytes, std::size_t size) {
    static Session onTexts(true);
    static Session onNodes(false);
    const bool large = (bytes[0] & 1) != 0;
    onTexts.declare(large);
    onNodes.declare(large);
    onTexts.clear();
    onNodes.clear();
    const Text line(std::string_view(reinterpret_cast<const char*>(bytes) + 1, size - 1));
    check(readerOutcome(onTexts.store, line, false) == readerOutcome(onNodes.store, line, true));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    checkReduction(bytes, size);
    checkReaderWays(bytes, size);
    return 0;
}
