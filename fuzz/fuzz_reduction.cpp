// The premise reduction on an arbitrary premise text over a fixed variable table.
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
#include "store/problem_store.hpp"

namespace {

constexpr std::string_view kNames[] = {"a", "b", "c", "d", "x", "y", "abcd", "e", "A"};
constexpr int kFillerCount = 231;

struct Session {
    std::istringstream consoleInput;
    std::ostringstream consoleOutput;
    ProblemStore store{consoleInput, consoleOutput};

    Session() {
        resetStore(store);
        allocateTables(store);
        store.detailsOn = true;
        store.detailsFile = std::make_unique<std::ostringstream>();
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

bool isSubsetOfVariables(const VarSet& members, int varCount) {
    if (members.contains(0)) return false;
    for (int v = varCount + 1; v <= 255; ++v) {
        if (members.contains(static_cast<VarIndex>(v))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static Session session;
    ProblemStore& store = session.store;
    if (size == 0) return 0;
    const int userCount = session.declare((bytes[0] & 1) != 0);
    store.premiseCount = 0;
    store.traceDepth = 0;
    session.consoleOutput.str("");
    static_cast<std::ostringstream&>(*store.detailsFile).str("");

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
    if (reported) return 0;

    check(store.traceDepth == 0);
    check(store.premiseCount >= 1);
    for (int i = 1; i <= store.premiseCount; ++i) {
        check(store.meetSet(i) != VarSet{} && store.joinSet(i) != VarSet{});
        check(isSubsetOfVariables(store.meetSet(i), store.varCount));
        check(isSubsetOfVariables(store.joinSet(i), store.varCount));
    }
    return 0;
}
