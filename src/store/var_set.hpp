#pragma once

#include <array>
#include <cstdint>

using VarIndex = std::uint8_t;  // 1..255; 0 means no variable

// A set of variable numbers 0..255. Fixed size: copying and every operation are allocation-free.
struct VarSet {
    std::array<std::uint64_t, 4> words{};

    void makeEmpty() { words = {}; }
    void include(VarIndex v) { words[v >> 6] |= std::uint64_t{1} << (v & 63); }
    bool contains(VarIndex v) const { return (words[v >> 6] >> (v & 63)) & 1; }
    bool isSubsetOf(const VarSet& other) const;  // every member of *this is in other
    void unite(const VarSet& other);             // *this := *this ∪ other
    void intersect(const VarSet& other);         // *this := *this ∩ other
    bool operator==(const VarSet& other) const = default;
};
