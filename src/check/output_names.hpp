#pragma once

// The names of a run's output files: a stem from the data file's name, numbered for a sentence
// of a file that holds several, and the guard that no output file of a run can overwrite one of
// its data files.

#include <filesystem>
#include <string>
#include <string_view>

#include "check/check_run.hpp"
#include "check/check_tasks.hpp"

constexpr std::string_view kDetailsExtension = ".det";

// The stem of a data file's output files: its file name without extension, "stdin" for "-".
std::string stemOf(const std::string& file);
// The stem of sentence n of a file, numbered (stem@n) only when the file holds several.
std::string sentenceStem(const std::string& file, int sentenceNumber, bool severalInFile);
// The stem of a task's output files; the sentences given with -e take kCommandLineStem.
std::string stemOfTask(const CheckOptions& options, const CheckTask& task);
// The details file of a task's sentence, in the details folder.
std::filesystem::path detailsPathOf(const CheckOptions& options, const CheckTask& task);

// Empty when no output file of the run can overwrite a data file; else why one would.
std::string overwriteConflict(const CheckOptions& options);
