#include "store/var_set.hpp"

void VarSet::unite(const VarSet& other) {
    for (std::size_t w = 0; w < words.size(); ++w) words[w] |= other.words[w];
}

void VarSet::intersect(const VarSet& other) {
    for (std::size_t w = 0; w < words.size(); ++w) words[w] &= other.words[w];
}
