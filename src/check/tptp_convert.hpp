#pragma once

#include <ostream>
#include <string>

// The command convert --to tptp: every sentence of a data file, a sentence file or a sentence
// given on the command line as a first-order problem with the lattice axioms, one problem after
// another. Exit 0, or 2 with the errors on err.
int runConvertToTptp(const std::string& sentenceOrFile, std::ostream& out, std::ostream& err);
