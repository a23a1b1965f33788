// Names and sentences of the language in LaTeX's text mode, which sets ASCII and the Latin
// letters of T1 and nothing else.

#include <gtest/gtest.h>

#include <string>

#include "evidence/evidence_exports.hpp"

namespace {

TEST(TexText, CharactersWithoutAGlyphInTextModeAreWrittenAsCommands) {
    const std::pair<std::string, std::string> kWritten[] = {
        {"x_1", "x\\_1"},
        {"Élan", "Élan"},
        {"α₁", "$\\alpha$\\textsubscript{1}"},
        {"Ωβω", "$\\Omega$$\\beta$$\\omega$"},
        {"\xCE\x91o", "Ao"},  // capital alpha: the Latin letter it looks like
        {"ℓ′″", "$\\ell$$'$$''$"},
        {"ж", "U+0436"},
        {"𝑥", "U+1D465"},
        {"a ⩽ b ⟹ a·b ⊓ ⊥ ⊔ ⊤",
         "a $\\leq$ b $\\Longrightarrow$ a$\\cdot$b $\\sqcap$ $\\bot$ $\\sqcup$ "
         "$\\top$"},
    };
    for (const auto& [text, written] : kWritten) {
        EXPECT_EQ(texText(text), written) << text;
    }
}

}  // namespace
