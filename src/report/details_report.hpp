#pragma once

#include <string_view>

#include "store/problem_store.hpp"

// The writers of the details file. Each writes unconditionally; the caller checks the level.
void writeReportHeader(ProblemStore& store, std::string_view sentenceName);
void writeOriginalPremise(ProblemStore& store, std::string_view premiseLine);
void writeTraceLine(ProblemStore& store, char marker, std::string_view premiseText);
void writeConclusionBlock(ProblemStore& store, std::string_view conclusionLine);
void writeFurtherDetails(ProblemStore& store);
void writeAssignment(ProblemStore& store);
void writeClosures(ProblemStore& store, bool lastStep);
void writeNote(ProblemStore& store);
// Writes the verdict and closes the details file, so that it is complete before the final wait.
void writeVerdictCopy(ProblemStore& store, bool holds);
