#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/whole_file.hpp"
#include "evidence/countermodel.hpp"
#include "evidence/evidence_document.hpp"
#include "input/data_file_stream.hpp"
#include "input/language_parser.hpp"
#include "store/problem_store.hpp"

enum class Verdict { Holds, DoesNotHold, Error };

inline constexpr int kPassesNotCounted = -1;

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

// Hands the bytes of a string to a stream without copying them.
struct TextBuffer : std::streambuf {
    explicit TextBuffer(const std::string& text);
};

// Takes whatever is written and keeps nothing: the console of a sentence checked from the shell.
struct DiscardBuffer : std::streambuf {
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// One store and its tables, used for sentence after sentence by one worker.
struct SentenceChecker {
    DiscardBuffer discard;                  // the console's output, dropped
    std::istringstream noInput;             // the console types nothing
    std::ostream noOutput{&discard};        // and shows nothing
    ProblemStore store{noInput, noOutput};  // tables obtained once, by prepareChecker
    // What the evidence of a verdict is made from, obtained with the first sentence that wants it.
    std::unique_ptr<SentenceLines> lines;                    // the sentence's lines as read
    std::unique_ptr<ClosureReasons> closureReasons;          // why members entered closures
    std::unique_ptr<std::vector<std::string>> reducedTexts;  // text of reduced premise i at i - 1
};

// Empties the store and obtains its tables; a shortage of memory ends with a fatal report.
void prepareChecker(SentenceChecker& checker);
// Reads and decides one sentence with the dialogue's reader and closures; its files wait in the
// result's outputFiles for their names.
SentenceResult decideRecord(SentenceChecker& checker, const SentenceRecord& record,
                            const SentenceFiles& files);
