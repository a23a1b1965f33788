#include "store/var_set.hpp"

bool VarSet::isSubsetOf(const VarSet& other) const {
    for (std::size_t w = 0; w < words.size(); ++w) {
        if ((words[w] & ~other.words[w]) != 0) return false;
    }
    return true;
}

void VarSet::unite(const VarSet& other) {
    for (std::size_t w = 0; w < words.size(); ++w) words[w] |= other.words[w];
}

void VarSet::intersect(const VarSet& other) {
    for (std::size_t w = 0; w < words.size(); ++w) words[w] &= other.words[w];
}
