#pragma once

#include <ostream>
#include <string>

// The command convert --to tptp: a sentence given on the command line, or every sentence of a
// data file or a sentence file, as a first-order problem with the lattice axioms and one
// conjecture. A prover reads one problem at a time: one problem goes to out, several need
// outputDir, where each gets a file of its own, named as the check mode names evidence
// (stem.p, stem@n.p). Exit 0, or 2 with the errors on err.
int runConvertToTptp(const std::string& sentenceOrFile, const std::string& outputDir,
                     std::ostream& out, std::ostream& err);

// The command convert: prints the data file (or the two of an equation as the conclusion) that
// a sentence, or each sentence of a sentence file, becomes. Exit 0, or 2 with the errors on err.
int runConvert(const std::string& sentenceOrFile, std::ostream& out, std::ostream& err);
