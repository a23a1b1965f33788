#include "input/keyword_spelling.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "base/line_ends.hpp"

namespace {

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (insert, delete, change a character) between two short texts, letter case ignored.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            std::size_t changed = diagonal + (lowerCase(a[i - 1]) == lowerCase(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, changed});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

bool looksLikeKeyword(std::string_view text, std::string_view keyword) {
    text = withoutComment(text);
    // A keyword line holds little else: a long line is passed over before anything is copied.
    if (text.size() > keyword.size() + 16) return false;
    std::string squeezed(text);
    std::erase(squeezed, ' ');
    const std::size_t allowed = keyword.size() <= 5 ? 1 : 2;
    if (squeezed.size() + allowed < keyword.size() || squeezed.size() > keyword.size() + allowed) {
        return false;
    }
    if (squeezed.find(keyword) != std::string::npos) return false;
    return editDistance(squeezed, keyword) <= allowed;
}
