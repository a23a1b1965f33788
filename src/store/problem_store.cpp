#include "store/problem_store.hpp"

#include <new>
#include <string>

#include "run/fatal_report.hpp"

void resetStore(ProblemStore& store) {
    store.meetColumn.reset();
    store.joinColumn.reset();
    store.closureTable.reset();
    store.variableTable.reset();
    store.varCount = 0;
    store.premiseCount = 0;
    store.conclusionLeft = 0;
    store.conclusionRight = 0;
}

namespace {

// A block is only taken whole: a failed request is the free-memory test.
template <typename Entry>
std::unique_ptr<Entry[]> obtainBlock(int capacity, std::string_view shortageMessage) {
    Entry* block = new (std::nothrow) Entry[static_cast<std::size_t>(capacity)];
    if (block == nullptr) reportDataError(shortageMessage);
    return std::unique_ptr<Entry[]>(block);
}

}  // namespace

void allocateTables(ProblemStore& store) {
    store.meetColumn = obtainBlock<VarSet>(kMaxPremises, "4: Not enough memory");
    store.joinColumn = obtainBlock<VarSet>(kMaxPremises, "5: Not enough memory");
    store.variableTable = obtainBlock<VarName>(kMaxVariables, "10: not eough memeory");
    store.closureTable = obtainBlock<VarSet>(kMaxVariables, "3: not enough memory");
}

VarIndex findVariable(const ProblemStore& store, std::string_view name) {
    std::string_view searched = name.substr(0, kMaxNameLength);
    for (int i = 1; i <= store.varCount; ++i) {
        if (store.variableTable[i - 1].view() == searched) return static_cast<VarIndex>(i);
    }
    return 0;
}

VarIndex newAuxVariable(ProblemStore& store) {
    if (store.varCount >= kMaxVariables) reportDataError("56: too many variables");
    ++store.varCount;
    VarName& name = store.nameOf(store.varCount);
    name.assign("@");
    name.append(std::to_string(store.varCount));
    return static_cast<VarIndex>(store.varCount);
}
