#include "check/sentence_check.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "base/fatal_report.hpp"
#include "base/whole_file.hpp"
#include "check/check_hints.hpp"
#include "closure/closure_computation.hpp"
#include "details/details_file.hpp"
#include "evidence/evidence.hpp"
#include "input/data_file_reader.hpp"

namespace {

// Empty when the details file is open, written whole or not at all; else why it is not.
std::string openDetailsFile(ProblemStore& store, const SentenceFiles& files) {
    if (files.detailsLevel == 'N' || files.detailsPath.empty()) return {};
    auto file = std::make_unique<WholeFileStream>();
    std::string why = openWholeFile(*file, files.detailsPath);
    if (!why.empty()) return why;
    store.detailsOn = true;
    store.allDetails = files.detailsLevel == 'A';
    store.detailsFile = std::move(file);
    return {};
}

// Writes the details file whole once the sentence is done, to be named with the sentence's other
// files; empty when it is written, else why not.
std::string finishDetailsFile(ProblemStore& store, StagedFiles& outputFiles) {
    if (!store.detailsFile) return {};
    // Only openDetailsFile puts a details file into the store of a check.
    auto& file = static_cast<WholeFileStream&>(*store.detailsFile);
    std::string why = stageWholeFile(outputFiles, file);
    store.detailsFile.reset();
    return why;
}

// The reader keeps the lines, the reduction the texts and the closures the reasons: the
// evidence is made from them.
void keepWhatEvidenceNeeds(SentenceChecker& checker) {
    if (!checker.lines) {
        checker.lines = std::make_unique<SentenceLines>();
        checker.closureReasons = std::make_unique<ClosureReasons>();
        checker.reducedTexts = std::make_unique<std::vector<std::string>>();
    }
    checker.store.sentenceLines = checker.lines.get();
    checker.store.closureReasons = checker.closureReasons.get();
    checker.store.reducedTexts = checker.reducedTexts.get();
}

void writeEvidenceOf(ProblemStore& store, bool holds, const SentenceRecord& record,
                     const SentenceFiles& files, StagedFiles& outputFiles) {
    EvidencePlace place;
    place.directory = files.evidenceDir;
    place.stem = files.evidenceStem;
    place.dataFile = files.dataFile;
    place.searchLimit = files.searchLimit;
    place.firstLine = record.firstLine;
    place.checker = files.checker;
    place.staged = &outputFiles;
    writeEvidence(store, *store.sentenceLines, holds, place);
}

}  // namespace

TextBuffer::TextBuffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
}

void prepareChecker(SentenceChecker& checker) {
    resetStore(checker.store);
    allocateTables(checker.store);
}

SentenceResult decideRecord(SentenceChecker& checker, const SentenceRecord& record,
                            const SentenceFiles& files) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ProblemStore& store = checker.store;
    const bool evidenceWanted = !files.evidenceDir.empty();
    if (evidenceWanted) keepWhatEvidenceNeeds(checker);
    readyForNextSentence(store);
    SentenceResult result;
    if (record.ctrlZLine > 0) {
        // Not read: the dialogue would have read it only up to the Ctrl-Z.
        result.error = kCtrlZBeforeTheEnd;
        result.errorLine = record.ctrlZLine;
        return result;
    }
    if (std::string why = openDetailsFile(store, files); !why.empty()) {
        result.error =
            "the details file cannot be created: " + files.detailsPath.string() + ": " + why;
        result.errorLine = record.firstLine;
        return result;
    }
    try {
        useDataText(store, record.text);
        readSentenceSections(store);
        computeClosures(store);
        const bool holds = conclusionHolds(store);
        if (store.detailsOn) writeVerdictCopy(store, holds);
        result.verdict = holds ? Verdict::Holds : Verdict::DoesNotHold;
        result.variables = store.userVarCount;
        result.auxiliaryVariables = store.varCount - store.userVarCount;
        result.reducedPremises = store.premiseCount;
        result.passes = store.passesCounted ? store.stepCount : kPassesNotCounted;
        if (evidenceWanted) writeEvidenceOf(store, holds, record, files, result.outputFiles);
    } catch (const std::exception& failure) {
        // The verdict stands, but its evidence could not be made or written: the run failed.
        result.verdict = Verdict::Error;
        result.error = std::string("no evidence: ") + failure.what();
        result.errorLine = record.firstLine;
    } catch (const FatalReport& report) {
        result.verdict = Verdict::Error;
        result.error = report.message.view();
        // The record's lines are the stream's from its first line on, without a gap.
        const int lineInRecord = std::max(store.dataLineNumber, 1);
        result.errorLine = record.firstLine + lineInRecord - 1;
        result.hint = hintFor(record, store, report, lineInRecord);
    }
    // What the dialogue leaves in the details file, at a report too: all written so far; a file
    // that could not be written whole is not left at all.
    if (std::string why = finishDetailsFile(store, result.outputFiles);
        !why.empty() && result.error.empty()) {
        result.verdict = Verdict::Error;
        result.error =
            "the details file cannot be written: " + files.detailsPath.string() + ": " + why;
        result.errorLine = record.firstLine;
    }
    result.name = store.sentenceName.view();
    result.microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return result;
}
