/*
 * Turns a decided sentence into its evidence record: a derivation when it holds, a countermodel or
 * a note when it fails. dataFileEvidence reads the sentence's terms into one pool, and whatever
 * follows refers to them by pool index until they are rendered as text and tree. buildEvidence and
 * writeEvidence both start from that record, convert it to JSON and have the checker confirm it
 * before it is returned or written. For a single sentence, decideForEvidence must run first, since
 * evidenceFor takes the store, lines and verdict it leaves behind.
 */
#include "evidence/evidence.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/line_ends.hpp"
#include "base/utf8_text.hpp"
#include "base/whole_file.hpp"
#include "evidence/countermodel.hpp"
#include "evidence/derivation.hpp"

namespace {

// Copies the term recursively, operands in their order, so the call depth follows the nesting of
// the term. A node that is neither meet nor join becomes a variable.
LanguageTerm treeOf(const TermPool& pool, int term) {
    const TermNode& node = pool.nodes[static_cast<std::size_t>(term)];
    LanguageTerm tree;
    tree.kind = node.kind == TreeKind::Meet   ? LanguageTermKind::Meet
                : node.kind == TreeKind::Join ? LanguageTermKind::Join
                                              : LanguageTermKind::Variable;
    tree.name = node.name;
    for (int operand : node.operands) tree.operands.push_back(treeOf(pool, operand));
    return tree;
}

EvidenceTerm evidenceTerm(const SentenceTerms& terms, int term) {
    return {termText(terms.pool, term), treeOf(terms.pool, term)};
}

// values is indexed by pool term, so it must come from the same pool as sides.
EvidenceInequality inequalityOf(const SentenceTerms& terms, std::pair<int, int> sides,
                                const std::vector<int>& values) {
    return {evidenceTerm(terms, sides.first), evidenceTerm(terms, sides.second),
            values[static_cast<std::size_t>(sides.first)],
            values[static_cast<std::size_t>(sides.second)]};
}

EvidenceCountermodel evidenceCountermodel(const SentenceTerms& terms, const Countermodel& model) {
    EvidenceCountermodel evidence;
    evidence.lattice = model.lattice;
    // elementOfUser runs parallel to userNames; a declared variable that occurs nowhere is still
    // listed, with element 0.
    for (std::size_t u = 0; u < terms.userNames.size(); ++u) {
        evidence.assignment.emplace_back(terms.userNames[u], model.elementOfUser[u]);
    }
    // One evaluation covers the whole pool, so the premises and the conclusion only look their
    // values up.
    const std::vector<int> values = termElements(
        terms.pool, model.lattice, elementsByName(terms.userNames, model.elementOfUser));
    for (const auto& premise : terms.premises) {
        evidence.premises.push_back(inequalityOf(terms, premise, values));
    }
    evidence.conclusion = inequalityOf(terms, terms.conclusion, values);
    evidence.smallerSizesRefuted = model.smallerSizesRefuted;
    evidence.construction = {model.classCount,      model.generatedSize, model.quotientSize,
                             model.foundBySearch,   model.searchedUpTo,  model.searchLimit,
                             model.searchConflicts, model.note};
    return evidence;
}

// The line of the first "\name" line, found as the reader finds it; 0 when there is none.
int nameLineOf(std::string_view text) {
    int line = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] != kCtrlZ) {
        // A line ends at a CR or at Ctrl-Z; a lone LF does not end one, so it adds nothing to the
        // count.
        std::size_t end = text.find_first_of("\r\x1a", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view content = keptLine(text.substr(at, end - at));
        ++line;
        if (content.find("\\name") != std::string_view::npos) return line;
        at = end;
        // CR LF counts as one line end: in "a", CR LF, "\name x" the second pass starts at the
        // backslash and returns 2. At a Ctrl-Z the position stays put, and the loop condition then
        // stops the scan.
        if (at < text.size() && text[at] == '\r') {
            ++at;
            if (at < text.size() && text[at] == '\n') ++at;
        }
    }
    return 0;
}

}  // namespace

EvidenceDocument dataFileEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                                  const EvidencePlace& place) {
    EvidenceDocument document;
    SentenceTerms terms = readSentenceTerms(store, lines);
    document.name = utf8Text(lines.name);
    document.file = place.dataFile;
    document.line = place.firstLine;
    for (const auto& [lhs, rhs] : terms.premises) {
        document.premises.push_back({evidenceTerm(terms, lhs), evidenceTerm(terms, rhs), false});
    }
    document.conclusion = {evidenceTerm(terms, terms.conclusion.first),
                           evidenceTerm(terms, terms.conclusion.second), false};
    document.holds = holds;
    if (holds) {
        // The whole derivation is made before the first step is rendered. This order matters
        // because deriveConclusion can add terms to the pool, and steps may refer to them. Uses
        // are copied unchanged: they count from 1, so a use of 2 means derivation[1].
        for (const DerivationStep& step : deriveConclusion(store, terms)) {
            document.derivation.push_back({evidenceTerm(terms, step.lhs),
                                           evidenceTerm(terms, step.rhs),
                                           std::string(ruleName(step.rule)), step.uses});
        }
        return document;
    }
    const Countermodel model =
        place.search != nullptr
            ? countermodelAfterSearch(store, terms, *place.search, place.searchLimit)
            : findCountermodel(store, terms, place.searchLimit);
    // A lattice of size 0 means that no countermodel was found; the record then carries only the
    // note that says why.
    if (model.lattice.size == 0) {
        document.countermodelNote = model.note;
    } else {
        document.countermodel = evidenceCountermodel(terms, model);
    }
    return document;
}

nlohmann::json buildEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                             const EvidencePlace& place) {
    const EvidenceDocument document = dataFileEvidence(store, lines, holds, place);
    nlohmann::json json = evidenceJson(document);
    // A refusal throws, so the return below is reached only with a confirmed document.
    confirmEvidence(place.checker, {&lines, nullptr}, document, json);
    return json;
}

EvidenceFiles writeEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                            const EvidencePlace& place) {
    const EvidenceDocument document = dataFileEvidence(store, lines, holds, place);
    const nlohmann::json json = evidenceJson(document);
    // Must stay ahead of writeEvidenceFiles, or a refused document would already have left files
    // behind.
    confirmEvidence(place.checker, {&lines, nullptr}, document, json);
    return writeEvidenceFiles(document, json, place.directory, place.stem, place.staged);
}

DecidedSentence decideForEvidence(std::string_view dataFileText) {
    DecidedSentence decided;
    // The workspace lives on the heap, so the store and lines pointers set below stay valid when
    // the record is moved.
    decided.workspace = std::make_unique<Workspace>();
    prepareWorkspace(*decided.workspace);
    decided.nameLine = nameLineOf(dataFileText);
    Decision decision =
        decide(*decided.workspace, SentenceRecord{std::string(dataFileText), 1, 0}, kKeepEvidence);
    DecidedPart& part = *decided.workspace->parts.front();
    decided.store = &part.store;
    decided.lines = &part.lines;
    decided.report = std::move(decision.report);
    decided.holds = part.holds;
    return decided;
}

nlohmann::json evidenceFor(DecidedSentence& decided, std::string_view fileName, long searchLimit,
                           const LatticeSearch* search) {
    // With a report set, holds means nothing, and going on would choose between derivation and
    // countermodel at random.
    if (decided.report) throw std::logic_error("the sentence ended with a report: no verdict");
    // Directory and stem stay empty because buildEvidence writes no files; the checker keeps its
    // default, independentCheck.
    EvidencePlace place;
    place.dataFile = fileName;
    place.firstLine = decided.nameLine;
    place.searchLimit = searchLimit;
    place.search = search;
    return buildEvidence(*decided.store, *decided.lines, decided.holds, place);
}
