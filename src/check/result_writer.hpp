#pragma once

// The results of a run in input order: the output lines, buffered, the output files named once
// their lines are out, the tally for the exit status, the progress line and the summary.

#include <bitset>
#include <chrono>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "base/whole_file.hpp"
#include "check/check_run.hpp"
#include "check/check_tasks.hpp"

// A note of a sentence, with its place, as standard error shows it.
struct PlacedNote {
    LanguageNoteKind kind = LanguageNoteKind::LessThanSign;
    std::string line;  // "FILE:LINE: note: TEXT\n"
};

// Counts for the exit status and the progress line.
struct Tally {
    long long holds = 0;      // sentences
    long long doNotHold = 0;  // sentences
    long long errors = 0;     // sentences and files that could not be decided
    long long language = 0;   // of the sentences, those of the language
    long long done() const { return holds + doNotHold + errors; }
};

using Clock = std::chrono::steady_clock;

// Writes the results in input order, buffered, and keeps the tally and the progress line.
struct ResultWriter {
    const CheckOptions& options;             // the format, quiet and progress options
    std::ostream& out;                       // the output lines
    std::ostream& err;                       // the progress line
    std::string buffer;                      // output lines not yet handed to out
    Tally tally;                             // results written so far
    Clock::time_point start = Clock::now();  // when the run began
    Clock::time_point lastProgress{};        // when the progress line was last written
    std::size_t progressLength = 0;          // characters of the progress line last written
    std::bitset<2> notesShown{};             // the kinds of LanguageNote shown so far
    // The output files of the sentences whose lines are in buffer (or, quiet, were counted), named
    // once these are written: a file stands for a line that its reader was given.
    std::vector<StagedFiles> pending{};
    bool outputFailed = false;  // a write of out failed: the run stops, nothing more is named
};

// Hands the buffered lines to out and names the files that wait for them; a failed write stops
// the run as an interrupt would.
void flushOutput(ResultWriter& writer);
// flushOutput once enough lines or files wait.
void flushIfDue(ResultWriter& writer);
// A progress line once the work has taken a second (at once when forced), then a few a second.
void progressIfDue(ResultWriter& writer);

// Counts the task's verdict.
void countResult(Tally& tally, const CheckTask& task);
// Appends the task's output line in the run's format.
void appendTaskLine(std::string& output, const CheckOptions& options, const CheckTask& task);
// The task's notes, each as its line on standard error will read.
void appendTaskNotes(std::vector<PlacedNote>& notes, const CheckOptions& options,
                     const CheckTask& task);
// Shows each kind of note the first time it comes, whichever thread decided it.
void showNotes(ResultWriter& writer, const std::vector<PlacedNote>& notes);

// One thread reads, decides and writes every task, each as soon as it is read; empty, or why the
// reading stopped early.
std::string decideInOneThread(const CheckOptions& options, std::istream& standardInput,
                              ResultWriter& writer);

// Ends the run: the last lines and the progress line, the note on missing details files, the
// summary, and the exit status. failure is why the reading stopped early, empty when it did not.
int finishRun(ResultWriter& writer, const std::string& failure);
