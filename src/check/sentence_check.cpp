#include "check/sentence_check.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "base/fatal_report.hpp"
#include "base/whole_file.hpp"
#include "evidence/evidence.hpp"

namespace {

// Empty when the details file is open, written whole or not at all; else why it is not.
std::string openDetailsFile(std::unique_ptr<WholeFileStream>& file, const SentenceFiles& files) {
    if (files.detailsLevel == 'N' || files.detailsPath.empty()) return {};
    file = std::make_unique<WholeFileStream>();
    std::string why = openWholeFile(*file, files.detailsPath);
    if (!why.empty()) file.reset();
    return why;
}

void writeEvidenceOf(DecidedPart& part, const SentenceRecord& record, const SentenceFiles& files,
                     StagedFiles& outputFiles) {
    EvidencePlace place;
    place.directory = files.evidenceDir;
    place.stem = files.evidenceStem;
    place.dataFile = files.dataFile;
    place.searchLimit = files.searchLimit;
    place.firstLine = record.firstLine;
    place.checker = files.checker;
    place.staged = &outputFiles;
    writeEvidence(part.store, part.lines, part.holds, place);
}

}  // namespace

SentenceResult decideRecord(Workspace& workspace, const SentenceRecord& record,
                            const SentenceFiles& files) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    SentenceResult result;
    std::unique_ptr<WholeFileStream> details;
    // A record that is not read has no details file, as the dialogue never opens one for it.
    if (record.ctrlZLine == 0) {
        if (std::string why = openDetailsFile(details, files); !why.empty()) {
            result.error =
                "the details file cannot be created: " + files.detailsPath.string() + ": " + why;
            result.errorLine = record.firstLine;
            return result;
        }
    }
    Keep keep;
    keep.evidence = !files.evidenceDir.empty();
    keep.details = details.get();
    keep.allDetails = files.detailsLevel == 'A';
    Decision decision = decide(workspace, record, keep);
    result.verdict = decision.verdict;
    result.name = std::move(decision.name);
    result.variables = decision.variables;
    result.auxiliaryVariables = decision.auxiliaryVariables;
    result.reducedPremises = decision.reducedPremises;
    result.passes = decision.passes;
    result.error = std::move(decision.error);
    result.errorLine = decision.errorLine;
    result.hint = std::move(decision.hint);
    if (keep.evidence && decision.verdict != Verdict::Error) {
        try {
            writeEvidenceOf(*decision.parts.front(), record, files, result.outputFiles);
        } catch (const std::exception& failure) {
            // The verdict stands, but its evidence could not be made or written: the run failed.
            result.verdict = Verdict::Error;
            result.error = std::string("no evidence: ") + failure.what();
            result.errorLine = record.firstLine;
        }
    }
    // What the dialogue leaves in the details file, at a report too: all written so far; a file
    // that could not be written whole is not left at all.
    if (details) {
        if (std::string why = stageWholeFile(result.outputFiles, *details);
            !why.empty() && result.error.empty()) {
            result.verdict = Verdict::Error;
            result.error =
                "the details file cannot be written: " + files.detailsPath.string() + ": " + why;
            result.errorLine = record.firstLine;
        }
    }
    result.microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return result;
}
