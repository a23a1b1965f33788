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
    store.userVarCount = 0;
    store.premiseCount = 0;
    store.conclusionLeft = 0;
    store.conclusionRight = 0;
    store.lookupHints.fill(0);
    useDataFile(store, nullptr);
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
    store.lookupHints.fill(0);
}

namespace {

std::size_t hintSlot(std::string_view name, std::size_t slots) {
    std::uint32_t hash = static_cast<std::uint32_t>(name.size());
    for (char c : name) hash = hash * 131 + static_cast<unsigned char>(c);
    return (hash * 2654435761u >> 16) % slots;
}

// Names are at most four characters long: a loop is cheaper than a call to compare them.
bool isNamed(const VarName& candidate, std::string_view name) {
    if (candidate.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (candidate.chars[i] != name[i]) return false;
    }
    return true;
}

}  // namespace

VarIndex findVariable(const ProblemStore& store, std::string_view name) {
    std::string_view searched = name.substr(0, kMaxNameLength);
    VarIndex& hint = store.lookupHints[hintSlot(searched, store.lookupHints.size())];
    // A hint is trusted only for the name it holds now. Names are given in ascending number and
    // never twice, so the variable a whole search found first stays the first of that name.
    if (hint != 0 && hint <= store.varCount && isNamed(store.variableTable[hint - 1], searched)) {
        return hint;
    }
    for (int i = 1; i <= store.varCount; ++i) {
        if (isNamed(store.variableTable[i - 1], searched)) {
            hint = static_cast<VarIndex>(i);
            return hint;
        }
    }
    return 0;
}

VarIndex newAuxVariable(ProblemStore& store) {
    if (store.varCount >= kMaxVariables) reportDataError("56: too many variables");
    ++store.varCount;
    store.auxTermOf(store.varCount).clear();
    VarName& name = store.nameOf(store.varCount);
    name.assign("@");
    name.append(std::to_string(store.varCount));
    return static_cast<VarIndex>(store.varCount);
}

void useDataFile(ProblemStore& store, std::unique_ptr<std::istream> file) {
    store.dataFile = std::move(file);
    store.dataWindow.at = 0;
    store.dataWindow.end = 0;
    store.dataWindow.source = store.dataFile.get();
    store.dataLineNumber = 0;
    store.dataLineRunsOn = false;
}
