#pragma once

// The pieces of the evidence's text files that both kinds of sentence share.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evidence/evidence_document.hpp"
#include "evidence/finite_lattice.hpp"

// Lines for a person, each ended by CR LF as every text the program writes.
struct TextLines {
    std::string text;  // the lines so far
    void line(std::string_view content = {}) {
        text += content;
        text += "\r\n";
    }
};

// The text right-aligned in a field of the width.
std::string padded(std::string text, std::size_t width);

// "A derivation in 3 steps, each ...", "1 step" for one: the line above a derivation's steps,
// which the text and the LaTeX document share; capitalised for the start of a line.
std::string derivationLengthText(std::size_t steps, bool capitalised);

// What the solver showed of the lattices smaller than a countermodel of size elements: it ruled
// out every lattice of up to refuted elements.
std::string smallerSizesText(int refuted, int size);

// The join table (joins) or the meet table of the lattice, with a header row and column.
void writeOperationTable(TextLines& out, const FiniteLattice& lattice, bool joins);

// The covering pairs of the lattice, then its join and meet tables, each block followed by an
// empty line.
void writeLatticeTables(TextLines& out, const FiniteLattice& lattice,
                        const std::vector<std::pair<int, int>>& covers);

// The evidence for a person: the sentence and its verdict, then the derivation's numbered steps,
// or the countermodel's tables, the elements of the variables and of every premise's sides, and
// the picture (stem.svg) or, when drawingNote is not empty, why it is absent.
std::string evidenceText(const EvidenceDocument& document, const std::string& stem,
                         const std::string& drawingNote);

// What a reader calls the lattice ("the diamond M3", "the pentagon N5", "the chain of 3
// elements", "the Boolean lattice 2^3", "the product of chains 2 x 3"), from its name in the
// catalogue; empty for a lattice that has none.
std::string knownLatticeDescription(const std::string& knownName);

// The same lattice built by Sage's own constructors ("posets.DiamondPoset(5)"); empty for none.
std::string sageKnownLattice(const std::string& knownName);
