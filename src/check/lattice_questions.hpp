#pragma once

// The check mode's questions about finite lattices: does each sentence hold in given lattices
// (--in), which lattices up to a size refute it (--countermodels), does it hold over distributive
// or modular lattices (--class). Each sentence of -e and of the files is read as check reads it,
// and answered with one line a sentence and lattice (a sentence for the other two questions), in
// the order given, as text or jsonl.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "check/check_run.hpp"

// Modular countermodels are searched up to this size, the bound of the smallest countermodel's
// search: every modular lattice of up to 12 elements.
constexpr int kModularSearchMaxSize = 12;
// --countermodels goes up to this size: the lattices of 12 elements take two seconds to list.
constexpr int kCountermodelsMaxSize = 12;

struct LatticeQuestions {
    std::vector<std::string> lattices;  // --in: names or JSON files, in order; empty when not asked
    int countermodelsUpTo = 0;          // --countermodels: 2..12; 0 when not asked
    std::string latticeClass;           // --class: "distributive" or "modular"; empty when not
    int modularUpTo = kModularSearchMaxSize;  // the modular search's bound, 2..12
};

bool asksAboutLattices(const LatticeQuestions& questions);

// Answers the questions for every sentence of the options; the exit status as runCheck's, a
// sentence that is not decided in a lattice (its limit of assignments reached) counting as one
// that could not be decided. A lattice that cannot be read is a usage error, said on err before
// anything is decided.
int runLatticeQuestions(const CheckOptions& options, const LatticeQuestions& questions,
                        std::istream& standardInput, std::ostream& out, std::ostream& err);
