/*
 * Decides one data-file record by running the reader, the closures and the verdict test in a
 * part's store, and turns a fatal report thrown on the way into the fields of a Decision. Parts
 * are made on demand and reused, so each run first sets its hooks and readies the store again. A
 * sentence of the language is handed to decideByClosures, which comes back to decideInPart for
 * each engine sentence.
 */
#include "engine/engine.hpp"

#include <algorithm>

#include "closure/closure_computation.hpp"
#include "details/details_file.hpp"
#include "details/fixed_texts.hpp"
#include "engine/deciders.hpp"
#include "input/data_file_reader.hpp"

namespace {

// The hooks of the part's store, set as keep asks: a hook left unset costs nothing.
void hangHooks(DecidedPart& part, const Keep& keep) {
    ProblemStore& store = part.store;
    const bool reasons = keep.reasons || keep.evidence;
    // Made at the first request and then kept with the part, so later sentences reuse the same
    // object.
    if (reasons && !part.reasons) part.reasons = std::make_unique<ClosureReasons>();
    store.sentenceLines = keep.lines || keep.evidence ? &part.lines : nullptr;
    store.reducedTexts = keep.reducedTexts || keep.evidence ? &part.reducedTexts : nullptr;
    store.closureReasons = reasons ? part.reasons.get() : nullptr;
}

// The caller's details stream, written through its own buffer; the store never owns it.
struct DetailsView {
    std::ostream* target = nullptr;

    void open(ProblemStore& store, const Keep& keep) {
        target = keep.details;
        if (target == nullptr) return;
        store.detailsOn = true;
        store.allDetails = keep.allDetails;
        // A second stream over the caller's buffer: it has its own state flags, and destroying it
        // leaves the buffer alone.
        store.detailsFile = std::make_unique<std::ostream>(target->rdbuf());
    }
    // What failed in the writing shows in the caller's stream.
    void close(ProblemStore& store) {
        if (target == nullptr) return;
        // The failure bits must be copied before the reset below destroys the stream that holds
        // them.
        target->setstate(store.detailsFile->rdstate());
        store.detailsFile.reset();
        store.detailsOn = false;
        store.allDetails = false;
    }
};

}  // namespace

std::string_view engineVersion() { return kProgramVersion; }

// Clearing destroys the old parts, so the part pointers of earlier decisions end here.
void prepareWorkspace(Workspace& workspace) {
    workspace.parts.clear();
    preparedPart(workspace, 0);
}

DecidedPart& preparedPart(Workspace& workspace, std::size_t index) {
    // Fills every gap up to index: asking for 2 in an empty workspace makes parts 0, 1 and 2.
    while (workspace.parts.size() <= index) {
        auto part = std::make_unique<DecidedPart>();
        resetStore(part->store);
        allocateTables(part->store);
        // Added only once its tables are there. The unique_ptr keeps a part's address when the
        // vector grows, which the pointers in hooks and decisions need.
        workspace.parts.push_back(std::move(part));
    }
    return *workspace.parts[index];
}

void decideInPart(DecidedPart& part, const SentenceRecord& record, const Keep& keep,
                  Decision& decision) {
    ProblemStore& store = part.store;
    hangHooks(part, keep);
    readyForNextSentence(store);
    // Cleared first, so that an error does not leave the previous sentence's verdict standing.
    part.holds = false;
    if (record.ctrlZLine > 0) {
        // Not read: the dialogue would have read it only up to the Ctrl-Z.
        decision.error = kCtrlZBeforeTheEnd;
        // The verdict is not set on this path: it stays the Error that a fresh Decision starts
        // with.
        decision.errorLine = record.ctrlZLine;
        return;
    }
    DetailsView details;
    details.open(store, keep);
    try {
        readSentenceOf(store, record.text);
        computeClosures(store);
        part.holds = conclusionHolds(store);
        if (store.detailsOn) writeVerdictCopy(store, part.holds);
        decision.verdict = part.holds ? Verdict::Holds : Verdict::DoesNotHold;
    } catch (const FatalReport& report) {
        decision.verdict = Verdict::Error;
        decision.error = report.message.view();
        // The record's lines are the stream's from its first line on, without a gap.
        const int lineInRecord = std::max(store.dataLineNumber, 1);
        decision.errorLine = record.firstLine + lineInRecord - 1;
        decision.hint = hintFor(record, store, report, lineInRecord);
        decision.report = report;
    }
    // Reached after a verdict and after a report alike, so the details flags do not carry over to
    // the next sentence.
    details.close(store);
}

Decision decide(Workspace& workspace, const SentenceRecord& record, const Keep& keep) {
    DecidedPart& part = preparedPart(workspace, 0);
    Decision decision;
    decideInPart(part, record, keep, decision);
    const ProblemStore& store = part.store;
    decision.name = store.sentenceName.view();
    if (decision.verdict != Verdict::Error) {
        decision.variables = store.userVarCount;
        // varCount includes the user's variables, so the difference is what was added to them.
        decision.auxiliaryVariables = store.varCount - store.userVarCount;
        decision.reducedPremises = store.premiseCount;
        decision.passes = store.passesCounted ? store.stepCount : kPassesNotCounted;
        if (keep.variableNames) {
            for (int v = 1; v <= store.userVarCount; ++v) {
                decision.variableNames.emplace_back(part.store.nameOf(v).view());
            }
        }
    }
    if (decision.verdict != Verdict::Error &&
        (keep.evidence || keep.lines || keep.reducedTexts || keep.reasons)) {
        decision.parts.push_back(&part);
    }
    return decision;
}

Decision decide(Workspace& workspace, const LanguageSentence& sentence, const Keep& keep) {
    return decideByClosures(workspace, sentence, keep);
}
