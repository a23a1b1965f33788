#include "store/problem_store.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>

#include "base/fatal_report.hpp"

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

void readyForNextSentence(ProblemStore& store) {
    // Only the terms of the variables the last sentence made can be left over.
    const int used = std::min<int>(store.varCount, kMaxVariables);
    for (int v = 1; v <= used; ++v) store.auxTermOf(v).clear();
    store.premiseCount = 0;
    store.varCount = 0;
    store.userVarCount = 0;
    store.conclusionLeft = 0;
    store.conclusionRight = 0;
    store.stepCount = 0;
    store.dataLineNumber = 0;
    store.traceDepth = 0;
    store.sentenceName.clear();
    store.conclusionLeftText.clear();
    store.conclusionRightText.clear();
    store.detailsOn = false;
    store.allDetails = false;
    store.detailsFile.reset();
    store.lookupHints.fill(0);
    if (store.sentenceLines != nullptr) *store.sentenceLines = SentenceLines{};
    if (store.reducedTexts != nullptr) store.reducedTexts->clear();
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

constexpr std::size_t kHintSlots = std::tuple_size_v<decltype(ProblemStore::lookupHints)>;

// A name of at most four characters as one number: its characters from the lowest byte up, 0
// beyond its end, and its length above them. Two names are the same when their keys are.
std::uint64_t nameKey(std::string_view name) {
    std::uint64_t key = std::uint64_t{name.size()} << 32;
    auto byte = [&name](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    };
    switch (name.size()) {
        case 4:
            key |= byte(3);
            [[fallthrough]];
        case 3:
            key |= byte(2);
            [[fallthrough]];
        case 2:
            key |= byte(1);
            [[fallthrough]];
        case 1:
            key |= byte(0);
            break;
        default:
            break;
    }
    return key;
}

std::size_t hintSlot(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15u >> 32) % kHintSlots; }

std::size_t nextSlot(std::size_t slot) { return (slot + 1) % kHintSlots; }

// The key of a stored name, from its four characters at once, those beyond its length masked off:
// the same number nameKey makes of the name. Cheaper than comparing it character by character.
std::uint64_t storedNameKey(const VarName& name) {
    static_assert(kMaxNameLength == 4);
    const std::uint32_t length = name.length;
    std::uint32_t bytes = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bytes, name.chars.data(), sizeof bytes);
    } else {
        for (std::uint32_t i = 0; i < length; ++i) {
            bytes |= std::uint32_t{static_cast<unsigned char>(name.chars[i])} << (8 * i);
        }
    }
    const std::uint32_t kept =
        length >= 4 ? ~std::uint32_t{0} : (std::uint32_t{1} << (8 * length)) - 1;
    return (std::uint64_t{length} << 32) | (bytes & kept);
}

bool isNamed(const VarName& candidate, std::uint64_t key) {
    return storedNameKey(candidate) == key;
}

}  // namespace

VarIndex findVariable(const ProblemStore& store, std::string_view name) {
    return findVariableByKey(store, nameKey(name.substr(0, kMaxNameLength)));
}

VarIndex findVariableByKey(const ProblemStore& store, std::uint64_t searched) {
    std::array<VarIndex, kHintSlots>& hints = store.lookupHints;
    // A hint is trusted only for the name it holds now. Names are given in ascending number and
    // never twice, so the variable a whole search found first stays the first of that name.
    std::size_t slot = hintSlot(searched);
    for (std::size_t probe = 0; probe < kHintSlots && hints[slot] != 0; ++probe) {
        const VarIndex hint = hints[slot];
        if (hint <= store.varCount && isNamed(store.variableTable[hint - 1], searched)) {
            return hint;
        }
        slot = nextSlot(slot);
    }
    for (int i = 1; i <= store.varCount; ++i) {
        if (isNamed(store.variableTable[i - 1], searched)) {
            // slot is the first free one, or the name's own when every slot is taken.
            hints[slot] = static_cast<VarIndex>(i);
            return hints[slot];
        }
    }
    return 0;
}

VarIndex indexVariableNames(const ProblemStore& store) {
    std::array<VarIndex, kHintSlots>& hints = store.lookupHints;
    hints.fill(0);
    for (int v = 1; v <= store.varCount; ++v) {
        const std::uint64_t key = storedNameKey(store.variableTable[v - 1]);
        // At most 255 of the slots are taken: a free one always ends the search.
        std::size_t slot = hintSlot(key);
        for (; hints[slot] != 0; slot = nextSlot(slot)) {
            if (isNamed(store.variableTable[hints[slot] - 1], key)) return static_cast<VarIndex>(v);
        }
        hints[slot] = static_cast<VarIndex>(v);
    }
    return 0;
}

VarIndex newAuxVariable(ProblemStore& store) {
    if (store.varCount >= kMaxVariables) reportDataError("56: too many variables");
    ++store.varCount;
    store.auxTermOf(store.varCount).clear();
    // "@" and the number, 1..255, written without making a string.
    VarName& name = store.nameOf(store.varCount);
    const int number = store.varCount;
    name.assign("@");
    if (number >= 100) name.append(static_cast<char>('0' + number / 100));
    if (number >= 10) name.append(static_cast<char>('0' + number / 10 % 10));
    name.append(static_cast<char>('0' + number % 10));
    return static_cast<VarIndex>(store.varCount);
}

void useDataFile(ProblemStore& store, std::unique_ptr<std::istream> file) {
    store.dataFile = std::move(file);
    store.dataWindow.at = 0;
    store.dataWindow.end = 0;
    store.dataWindow.source = store.dataFile.get();
    store.dataWindow.wholeText = nullptr;
    store.dataLineNumber = 0;
    store.dataLineRunsOn = false;
}

void useDataText(ProblemStore& store, std::string_view text) {
    useDataFile(store, nullptr);
    store.dataWindow.wholeText = text.data();
    store.dataWindow.end = text.size();
}
