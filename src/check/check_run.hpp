#pragma once

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "check/check_output.hpp"
#include "evidence/countermodel.hpp"

// Everything a check run is asked to do.
struct CheckOptions {
    std::vector<std::string> sentences;        // given with -e, decided before the files
    std::vector<std::string> files;            // data files in order; "-" is standard input
    OutputFormat format = OutputFormat::Text;  // the form of the output lines
    int jobs = 1;                              // threads that decide, 1..
    char detailsLevel = 'N';                   // 'A', 'P' or 'N'
    std::filesystem::path detailsDir;          // where details files go, with detailsLevel A or P
    std::filesystem::path evidenceDir;         // where evidence goes; empty for none
    long searchLimit = kDefaultSearchLimit;    // conflicts the solver may spend per countermodel
    bool quiet = false;                        // no output lines, the exit status only
    bool timing = false;                       // tsv and jsonl lines carry each sentence's time
    bool progress = false;                     // a progress line on err even when it is no terminal
    bool progressOnTerminal = false;  // err is a terminal: a progress line once work is slow
};

// Decides every sentence of the files and writes one line a sentence, in input order; the exit
// status: kAllHold, kSomeDoNotHold when none failed, kNotDecided when any sentence or file failed
// or out did (its caller says so).
int runCheck(const CheckOptions& options, std::istream& standardInput, std::ostream& out,
             std::ostream& err);
