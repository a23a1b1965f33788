/*
 * Holds the fixed wording of the details file and of the help in one table that is built at
 * compile time, and hands out single lines by number. Callers ask for ranges of numbers, so the
 * order of the entries is part of the interface. The last help line repeats the program version as
 * plain text, and a compile-time check ties it to kProgramVersion.
 */
#include "details/fixed_texts.hpp"

namespace {

// Text n is entry n - 1. The details writers use 1 to 6 for the header, 7 to 10 at step 0 and 11
// to 16 at the last step, so a line added or removed shifts every later number, and those ranges
// and the constants in the header must follow. Surplus entries do not compile; missing ones would
// leave empty views at the end.
constexpr std::array<std::string_view, kFixedTextCount> kFixedTexts = {
    // Header of the details file.
    "            The premises are the following",
    "(The original resp. reduced resp. intermediate ones are prefixed by",
    " # resp. R resp. &. The reduced premises are obtained via an easy",
    " recursion, whose current depth is indicated by the dots. Any",
    " reduced or intermediate premise comes from the (nearest) one above ",
    " which has less (generally one less) dots before it.)",
    // The note before the first closures.
    "(The closures are computed by the least-fixed-point formula described in",
    " docs/algorithm.md of the program's sources, which is used here in",
    " a bit faster form. Namely, when the (j+1)-th closure of {x} is",
    " known then the program uses that rather than the j-th closure.)",
    // The text of the last step.
    "(This is the last step. If the program asserts that the Horn",
    " sentence fails then one can use the following data to prove",
    " it. Indeed, it suffices to check that the closure S given below",
    " is a fixed point of the formula given in docs/algorithm.md. Then",
    " S >= T  and  q not in T({p}) follows from  q not in S({p}). )",
    "",
    // The help text, two pages of 18 lines.
    "This program is to test if a lattice Horn sentence holds in all",
    "lattices or not. For the algorithm used cf. docs/algorithm.md among the",
    "program's sources, which also tells why the algorithm is right, what it",
    "costs, and where to read more on deciding Horn sentences of lattices by",
    "least fixed points on subterms and on completions of posets. This is a",
    "FREE SOFTWARE !     For convenience, the program takes the Horn ",
    "sentence from a text file, which can be written by any word",
    "processor. (Some sophisticated word processors must explicitely be",
    "instructed to save the file as unformatted!) The file should follow",
    "only a small number of syntactical rules, which are as follows",
    "        (instead of reading them, a look into the  ",
    "         example files could be more economic):",
    "",
    "     The lattice variables can be any strings of length not greater",
    "than 4, consisting of characters a ... b A ... B 0 1 ... 9 only.",
    "The first line must be \"\\name\"  , the second is a freely chosen name,",
    "the 3rd line is \"\\variables\". Then, in arbitrary many lines,",
    "the lattice variables are listed separated by commas and/or spaces.",
    "Then a line \"\\premises\" must come, followed by arbitrary many lines,",
    "each of them being a premise of the Horn sentence. The only relation sign",
    "must be \"<\", meaning \"less than or equal to\". The lattice operations",
    "are denoted by + (join) and * (meet); but no precedence between them,",
    "parantheses are necessary. However, the join resp. meet of n elements",
    "needs no parantheses. The list of premises is followed by a line",
    "\"\\conclusion\". Then a single line containing the conlusion comes,",
    "followed by a line \"\\end\". ",
    "     The form and position of the control words beginning with \\ are",
    "fixed. Spacing is arbitrary. Each line is considered up to the first",
    "curly bracket \"{\", which may introduce comments. The length of lines",
    "is 255 or less. The program can handle at most 255 lattice variables,",
    "including those used to reduce the premises.",
    "",
    "     Upon request, the program prints the details of calculation into",
    "a file. Printing or viewing this file the user can check all the",
    "calculations done by the program.",
    "              Version 2.0               by the author, Dec. 2026 ",
};

// The help's version and the command line's are one; the help's text is fixed, so it is checked
// where it is written.
constexpr bool showsProgramVersion(std::string_view line) {
    constexpr std::string_view kWord = "Version ";
    const std::size_t at = line.find(kWord);
    // Without this test, npos plus the word's length would wrap round to a small offset and the
    // search would go on in unrelated text.
    if (at == std::string_view::npos) return false;
    const std::string_view rest = line.substr(at + kWord.size());
    // The space after the number makes the match exact: with kProgramVersion "2.0", a line showing
    // "2.01" is refused. The first test also guarantees that rest is long enough for the substr.
    return rest.starts_with(kProgramVersion) &&
           rest.substr(kProgramVersion.size()).starts_with(' ');
}
// Changing the version in only one of the two places stops the build here. So does a table that is
// too short, because its last entry would then be empty.
static_assert(showsProgramVersion(kFixedTexts[kFixedTextCount - 1]));

}  // namespace

// The number must lie in 1..kFixedTextCount, as it is not checked here; fixedText(17) returns
// entry 16, the first help line. The views refer to string literals, so they stay valid for the
// whole run.
std::string_view fixedText(int number) { return kFixedTexts[static_cast<std::size_t>(number - 1)]; }
