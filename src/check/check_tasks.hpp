#pragma once

// One sentence on its way from the input to the output, or a file that gave none: what it is,
// where it stands in the input, and how it is decided.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "check/check_run.hpp"
#include "check/language_check.hpp"
#include "check/sentence_check.hpp"
#include "input/data_file_stream.hpp"

// A sentence of a data file, one of the language, a file that was read but holds none, or a
// file that could not be read.
enum class TaskKind { Sentence, Language, NoSentence, WholeFile };

// The file index of a sentence given with -e.
constexpr std::size_t kCommandLineIndex = static_cast<std::size_t>(-1);

// One sentence on its way from the stream to the output, or a file that gave none.
struct CheckTask {
    TaskKind kind = TaskKind::Sentence;
    std::size_t fileIndex = 0;   // into CheckOptions::files
    int sentenceNumber = 0;      // in its file, from 1
    bool severalInFile = false;  // its file holds more than one sentence
    SentenceRecord record;       // its text keeps its room from sentence to sentence
    LanguageLine sentenceLine;   // a sentence of the language: its text and lines
    SentenceResult result;
};

// The input's name as the output lines show it: the file as named, or "<command line>".
std::string_view inputNameOf(const CheckOptions& options, const CheckTask& task);

// Makes the task a fresh one of its kind and place, its result empty.
void startTask(CheckTask& task, TaskKind kind, std::size_t fileIndex, int sentenceNumber);
// Makes the task the error of its whole file, with the error's line (0 for none) and hint.
void failWholeFile(CheckTask& task, std::string error, int line, std::string hint);

// Decides the task's sentence into its result, with the output files that the options ask for.
void decideTask(Workspace& workspace, CheckTask& task, const CheckOptions& options);

// Why a read failed: the system's word for it where the stream buffer gave one.
std::string readFailureReason(const std::system_error& failure);

// True when the stream's source has nothing more ready and has not ended: a pipe that waits for
// its writer. What the stream holds may be no whole sentence (text between sentences, the start of
// one), so that the reader may wait next: what is decided is shown first.
bool streamWaits(const SentenceStream* stream);
