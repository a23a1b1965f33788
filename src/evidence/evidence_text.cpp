/*
 * Puts the evidence into plain text for a reader and holds the wording and tables that other
 * outputs can share. evidenceText writes the header and then takes one of three ways: the
 * derivation of a holding sentence, a note when there is no countermodel, or the countermodel with
 * its tables, assignment and checked inequalities. The helpers append to one TextLines, so the
 * order of calls is the order of the text. The last functions translate a catalogue name of a
 * lattice into words or into a Sage expression.
 */
#include "evidence/evidence_text.hpp"

#include "evidence/lattice_catalogue.hpp"

// A text already as wide as the field comes back whole, never cut. The width counts bytes, which
// suits the numbers and signs padded here.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string derivationLengthText(std::size_t steps, bool capitalised) {
    return std::string(capitalised ? "A" : "a") + " derivation in " + std::to_string(steps) +
           (steps == 1 ? " step" : " steps") +
           ", each a premise or a rule of lattices applied to earlier steps";
}

// All smaller sizes are covered once refuted reaches size - 1. Otherwise the sizes from refuted +
// 1 to size - 1 are named as open: for size 6, refuted 3 gives "4 to 5" and refuted 4 gives just
// "5".
std::string smallerSizesText(int refuted, int size) {
    if (refuted >= size - 1) {
        // Size 2 leaves only the one-element lattice below it, which needs no solver, so the
        // reason given is a mathematical one.
        if (size == 2) {
            return "No lattice with fewer elements is a countermodel: in a lattice of one element "
                   "every inequality holds.";
        }
        return "No lattice with fewer elements is a countermodel: the solver ruled out every "
               "lattice of up to " +
               std::to_string(refuted) + " elements.";
    }
    // Having ruled out one element at most counts as nothing, since a one-element lattice cannot
    // be a countermodel anyway.
    std::string text = refuted <= 1 ? std::string("The solver ruled out no smaller lattice")
                                    : "The solver ruled out every lattice of up to " +
                                          std::to_string(refuted) + " elements";
    return text + "; lattices of " + std::to_string(refuted + 1) +
           (refuted + 1 == size - 1 ? "" : " to " + std::to_string(size - 1)) +
           " elements were not all searched, so a smaller countermodel may exist.";
}

void writeOperationTable(TextLines& out, const FiniteLattice& lattice, bool joins) {
    const int n = lattice.size;
    // The digits of the largest element plus one space between columns: 10 elements end at 9 and
    // need width 2, 11 end at 10 and need width 3.
    const std::size_t width = std::to_string(n - 1).size() + 1;
    std::string header = padded(joins ? "+" : "*", width) + " |";
    for (int j = 0; j < n; ++j) header += padded(std::to_string(j), width);
    out.line(header);
    // The dashes before the "+" span the row label and the space after it, so the "+" stands under
    // the "|" of the header.
    out.line(std::string(width + 1, '-') + "+" +
             std::string(width * static_cast<std::size_t>(n), '-'));
    for (int i = 0; i < n; ++i) {
        std::string row = padded(std::to_string(i), width) + " |";
        for (int j = 0; j < n; ++j) {
            row += padded(std::to_string(joins ? lattice.join(i, j) : lattice.meet(i, j)), width);
        }
        out.line(row);
    }
}

void writeLatticeTables(TextLines& out, const FiniteLattice& lattice,
                        const std::vector<std::pair<int, int>>& covers) {
    std::string coverLine = "Covering pairs (i < j, j covers i):";
    for (auto [i, j] : covers) {
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on " " + a string.
        coverLine += ' ';
        coverLine += std::to_string(i);
        coverLine += '<';
        coverLine += std::to_string(j);
    }
    out.line(coverLine);
    out.line();
    out.line("Join table:");
    writeOperationTable(out, lattice, true);
    out.line();
    out.line("Meet table:");
    writeOperationTable(out, lattice, false);
    out.line();
}

namespace {

void writeHeader(TextLines& out, const EvidenceDocument& document) {
    const char* verdict = document.holds ? "holds" : "does not hold";
    out.line("Sentence: " + document.name);
    // A data file's sentence gets no "As read" line and is always judged over all lattices; the
    // bounded wording belongs to sentences of the language.
    if (document.source == EvidenceSource::DataFile) {
        out.line("Data file: " + document.file + ", line " + std::to_string(document.line));
        out.line(std::string("Verdict: the Horn sentence ") + verdict + " in all lattices.");
    } else {
        out.line("As read: " + document.sentence);
        out.line("File: " + document.file + ", line " + std::to_string(document.line));
        out.line(
            std::string("Verdict: the Horn sentence ") + verdict +
            (document.bounded ? " in all bounded lattices (0 and 1 occur)." : " in all lattices."));
    }
    out.line();
}

void writeDerivation(TextLines& out, const std::vector<EvidenceStep>& steps) {
    out.line(derivationLengthText(steps.size(), true) + ":");
    // The width of the last step's number, so that the points line up: with 12 steps, step 1 is
    // written " 1.".
    const std::size_t width = std::to_string(steps.size()).size();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const EvidenceStep& step = steps[k];
        std::string reason = step.rule;
        // A rule that uses steps 1 and 2 reads "rule; 1, 2", and one that uses none is the rule's
        // name alone. The numbers are printed as stored while the steps are numbered k + 1, so
        // uses must count from 1.
        for (std::size_t u = 0; u < step.uses.size(); ++u) {
            reason += (u == 0 ? "; " : ", ") + std::to_string(step.uses[u]);
        }
        out.line(padded(std::to_string(k + 1), width) + ". " + step.lhs.text + " \xE2\x89\xA4 " +
                 step.rhs.text + "   [" + reason + "]");
    }
}

void writeCountermodel(TextLines& out, const EvidenceDocument& document,
                       const EvidenceCountermodel& model) {
    const FiniteLattice& lattice = model.lattice;
    const std::string known = knownLatticeDescription(knownAs(lattice));
    // A lattice without a known name goes straight to its number of elements. The sentence relies
    // on the numbering of the lattice: 0 at the bottom, size - 1 at the top.
    out.line(std::string("A ") + (document.bounded ? "bounded " : "") +
             "lattice in which every premise holds and the conclusion fails: " +
             (known.empty() ? "" : known + ", ") + std::to_string(lattice.size) +
             " elements, 0 the least and " + std::to_string(lattice.size - 1) + " the greatest.");
    out.line();
    writeLatticeTables(out, lattice, coveringPairs(lattice));
    out.line("Elements of the variables:");
    for (const auto& [name, element] : model.assignment) {
        out.line("  " + name + " = " + std::to_string(element));
    }
    out.line();
    // A data file's relation sign is "<", the language's "<=".
    const std::string sign = document.source == EvidenceSource::DataFile ? " < " : " <= ";
    // The caller says whether the inequality holds and so picks the wording; the elements are not
    // compared here. A premise may read "x < y+z   is   1 <= 3".
    auto inequalityLine = [&](const EvidenceInequality& inequality, bool holds) {
        return "  " + inequality.lhs.text + sign + inequality.rhs.text + "   is   " +
               std::to_string(inequality.lhsElement) + (holds ? " <= " : " not <= ") +
               std::to_string(inequality.rhsElement);
    };
    out.line(model.premises.empty() ? "No premises." : "Premises, each holding:");
    for (const EvidenceInequality& premise : model.premises)
        out.line(inequalityLine(premise, true));
    out.line("Conclusion, failing:");
    out.line(inequalityLine(model.conclusion, false));
    out.line();
    out.line(smallerSizesText(model.smallerSizesRefuted, lattice.size));
    out.line(model.construction.note);
}

}  // namespace

std::string evidenceText(const EvidenceDocument& document, const std::string& stem,
                         const std::string& drawingNote) {
    TextLines out;
    writeHeader(out, document);
    if (document.holds) {
        writeDerivation(out, document.derivation);
        return out.text;
    }
    // A failing sentence may come without a countermodel; its note then takes the place of the
    // tables, and no picture is mentioned.
    if (!document.countermodel) {
        out.line(document.countermodelNote);
        return out.text;
    }
    writeCountermodel(out, document, *document.countermodel);
    out.line();
    if (drawingNote.empty()) {
        out.line("Picture: " + stem + ".svg; the diagram for Graphviz: " + stem + ".dot.");
    } else {
        out.line(drawingNote);
    }
    return out.text;
}

namespace {

// The factors of a product of chains named "chain:AxchainB...", or nothing.
std::vector<std::string> chainFactorsOf(const std::string& knownName) {
    // For "chain:2xchain:3" the first factor is "2", cut at the "x" in position 7; the search
    // resumes at 8 and takes "3" up to the end.
    std::vector<std::string> factors;
    const std::string prefix = "chain:";
    std::size_t at = 0;
    // A name ending in "x" leaves at equal to its size, which compare accepts and answers as a
    // mismatch.
    while (knownName.compare(at, prefix.size(), prefix) == 0) {
        const std::size_t from = at + prefix.size();
        const std::size_t end = knownName.find('x', from);
        factors.push_back(knownName.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) return factors;
        at = end + 1;
    }
    // Reached when a piece lacks the prefix: the factors found so far are dropped, so a name is
    // read completely or not at all.
    return {};
}

}  // namespace

// The fixed names are tried first, then the prefixes, then chains: "M:4" gives "the lattice M4 of
// 4 atoms". A name that fits no case gives an empty text, which writeCountermodel leaves out.
std::string knownLatticeDescription(const std::string& knownName) {
    if (knownName == "2") return "the two-element chain";
    if (knownName == "M3") return "the diamond M3";
    if (knownName == "N5") return "the pentagon N5";
    if (knownName.starts_with("M:"))
        return "the lattice M" + knownName.substr(2) + " of " + knownName.substr(2) + " atoms";
    if (knownName.starts_with("2^")) return "the Boolean lattice " + knownName;
    const std::vector<std::string> factors = chainFactorsOf(knownName);
    if (factors.size() == 1) return "the chain of " + factors[0] + " elements";
    if (factors.empty()) return "";
    std::string product = "the product of chains";
    for (std::size_t k = 0; k < factors.size(); ++k) product += (k == 0 ? " " : " x ") + factors[k];
    return product;
}

std::string sageKnownLattice(const std::string& knownName) {
    if (knownName == "2") return "posets.ChainPoset(2)";
    if (knownName == "M3") return "posets.DiamondPoset(5)";
    if (knownName == "N5") return "posets.PentagonPoset()";
    // DiamondPoset takes the number of all elements, so the least and the greatest are added to
    // the atoms: "M:4" gives DiamondPoset(6), as M3 above gives 5.
    if (knownName.starts_with("M:"))
        return "posets.DiamondPoset(" + std::to_string(std::stoi(knownName.substr(2)) + 2) + ")";
    if (knownName.starts_with("2^")) return "posets.BooleanLattice(" + knownName.substr(2) + ")";
    const std::vector<std::string> factors = chainFactorsOf(knownName);
    // Must come before factors[0] is read. One factor gives a plain chain; further ones are
    // chained on as ".product(...)" calls.
    if (factors.empty()) return "";
    std::string product = "posets.ChainPoset(" + factors[0] + ")";
    for (std::size_t k = 1; k < factors.size(); ++k)
        product += ".product(posets.ChainPoset(" + factors[k] + "))";
    return product;
}
