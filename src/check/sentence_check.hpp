#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/whole_file.hpp"
#include "engine/engine.hpp"
#include "evidence/countermodel.hpp"
#include "evidence/evidence_document.hpp"
#include "input/data_file_stream.hpp"
#include "input/language_parser.hpp"
#include "store/problem_store.hpp"

// What became of one sentence.
struct SentenceResult {
    Verdict verdict = Verdict::Error;
    std::string name;            // the sentence's name; empty when it was not reached
    int variables = 0;           // the user's variables, 0..255
    int auxiliaryVariables = 0;  // the variables the reduction made, 0..255 with variables
    int reducedPremises = 0;     // 0..500
    int passes = 0;  // closure passes to the fixed point; kPassesNotCounted when the closures
                     // were completed by propagation, which counts none
    // From the start of decideRecord to its end: the details file opened, reading, reduction,
    // closures and verdict, and with --evidence the evidence built, checked and written.
    long long microseconds = 0;
    std::string error;  // the report that ended the sentence; empty unless Error
    int errorLine = 0;  // line of the stream that was read last at the report, from 1
    std::string hint;   // a common mistake that explains the error; empty for none
    // A sentence of the language only.
    bool bounded = false;             // decided over bounded lattices: 0 or 1 occurs
    int errorColumn = 0;              // column of a parse error, from 1; 0 for none
    std::string errorPointer;         // the line of a parse error and a caret under its column
    std::vector<LanguageNote> notes;  // what the user may have meant otherwise; the run shows
                                      // the first of each kind on standard error
    // The sentence's details file and evidence, written whole; a run names them once it has
    // written the sentence's line, and drops them when it never does.
    StagedFiles outputFiles;
};

// The files written for one sentence; an empty path writes none.
struct SentenceFiles {
    char detailsLevel = 'N';                 // 'A', 'P' or 'N', as the dialogue's levels
    std::filesystem::path detailsPath;       // the details file, with detailsLevel A or P
    std::filesystem::path evidenceDir;       // the folder of the verdict's evidence; empty for none
    std::string evidenceStem;                // the evidence files' names without extension
    std::string dataFile;                    // the data file as named on the command line
    long searchLimit = kDefaultSearchLimit;  // conflicts the solver may spend on a countermodel
    // The checker that every evidence document passes before any byte of it is written; a test
    // puts a refusing one in its place to see that it is asked.
    EvidenceChecker checker = independentCheck;
};

// Reads and decides one sentence on the worker's workspace; its files wait in the result's
// outputFiles for their names.
SentenceResult decideRecord(Workspace& workspace, const SentenceRecord& record,
                            const SentenceFiles& files);
