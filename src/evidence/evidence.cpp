#include "evidence/evidence.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "base/line_ends.hpp"
#include "base/utf8_text.hpp"
#include "base/whole_file.hpp"
#include "closure/closure_computation.hpp"
#include "evidence/countermodel.hpp"
#include "evidence/derivation.hpp"
#include "evidence/evidence_exports.hpp"
#include "evidence/evidence_text.hpp"
#include "evidence/hasse_picture.hpp"
#include "input/data_file_reader.hpp"

namespace {

// The evidence in both forms: the document for a checker and the parts that the text and the
// picture are written from.
struct EvidenceRecord {
    nlohmann::json document;            // what the checker reads
    SentenceTerms terms;                // the sentence's terms as written
    Countermodel countermodel;          // for a failing sentence
    std::vector<DerivationStep> steps;  // for a holding sentence
};

nlohmann::json inequalityJson(const SentenceTerms& terms, std::pair<int, int> sides,
                              const std::vector<int>& values) {
    return {{"lhs", termText(terms.pool, sides.first)},
            {"rhs", termText(terms.pool, sides.second)},
            {"lhs_element", values[static_cast<std::size_t>(sides.first)]},
            {"rhs_element", values[static_cast<std::size_t>(sides.second)]}};
}

nlohmann::json countermodelJson(const SentenceTerms& terms, const Countermodel& model) {
    const FiniteLattice& lattice = model.lattice;
    const int n = lattice.size;
    nlohmann::json covers = nlohmann::json::array();
    for (auto [i, j] : coveringPairs(lattice)) covers.push_back({i, j});
    nlohmann::json assignment = nlohmann::json::object();
    for (std::size_t u = 0; u < terms.userNames.size(); ++u) {
        assignment[terms.userNames[u]] = model.elementOfUser[u];
    }
    nlohmann::json join = nlohmann::json::array();
    nlohmann::json meet = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        nlohmann::json joinRow = nlohmann::json::array();
        nlohmann::json meetRow = nlohmann::json::array();
        for (int j = 0; j < n; ++j) {
            joinRow.push_back(lattice.join(i, j));
            meetRow.push_back(lattice.meet(i, j));
        }
        join.push_back(std::move(joinRow));
        meet.push_back(std::move(meetRow));
    }
    std::vector<int> values =
        termElements(terms.pool, lattice, elementsByName(terms.userNames, model.elementOfUser));
    nlohmann::json premises = nlohmann::json::array();
    for (const auto& premise : terms.premises)
        premises.push_back(inequalityJson(terms, premise, values));
    return {{"elements", n},
            {"smaller_sizes_refuted", model.smallerSizesRefuted},
            {"covers", std::move(covers)},
            {"assignment", std::move(assignment)},
            {"join", std::move(join)},
            {"meet", std::move(meet)},
            {"premises", std::move(premises)},
            {"conclusion", inequalityJson(terms, terms.conclusion, values)},
            {"construction",
             {{"classes", model.classCount},
              {"generated_sublattice", model.generatedSize},
              {"after_quotients", model.quotientSize},
              {"found_by_search", model.foundBySearch},
              {"searched_up_to", model.searchedUpTo},
              {"search_limit", model.searchLimit},
              {"search_conflicts", model.searchConflicts},
              {"note", model.note}}}};
}

nlohmann::json derivationJson(const SentenceTerms& terms,
                              const std::vector<DerivationStep>& steps) {
    nlohmann::json derivation = nlohmann::json::array();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const DerivationStep& step = steps[k];
        derivation.push_back({{"id", static_cast<int>(k + 1)},
                              {"lhs", termText(terms.pool, step.lhs)},
                              {"rhs", termText(terms.pool, step.rhs)},
                              {"rule", std::string(ruleName(step.rule))},
                              {"uses", step.uses}});
    }
    return derivation;
}

EvidenceRecord recordEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                              const EvidencePlace& place) {
    EvidenceRecord record;
    record.terms = readSentenceTerms(store, lines);
    nlohmann::json& document = record.document;
    document["verdict"] = holds ? "holds" : "does not hold";
    document["file"] = utf8Text(place.dataFile);
    document["line"] = place.firstLine;
    document["name"] = utf8Text(lines.name);
    if (holds) {
        record.steps = deriveConclusion(store, record.terms);
        document["derivation"] = derivationJson(record.terms, record.steps);
        return record;
    }
    record.countermodel =
        place.search != nullptr
            ? countermodelAfterSearch(store, record.terms, *place.search, place.searchLimit)
            : findCountermodel(store, record.terms, place.searchLimit);
    if (record.countermodel.lattice.size == 0) {
        document["countermodel"] = nullptr;
        document["countermodel_note"] = record.countermodel.note;
    } else {
        document["countermodel"] = countermodelJson(record.terms, record.countermodel);
    }
    return record;
}

std::string countermodelText(const EvidenceRecord& record, const EvidencePlace& place,
                             const std::string& drawingNote) {
    const SentenceTerms& terms = record.terms;
    const Countermodel& model = record.countermodel;
    const FiniteLattice& lattice = model.lattice;
    const nlohmann::json& document = record.document;
    TextLines out;
    out.line("Sentence: " + document["name"].get<std::string>());
    out.line("Data file: " + place.dataFile + ", line " + std::to_string(place.firstLine));
    out.line("Verdict: the Horn sentence does not hold in all lattices.");
    out.line();
    if (lattice.size == 0) {
        out.line(model.note);
        return out.text;
    }
    out.line("A lattice in which every premise holds and the conclusion fails: " +
             std::to_string(lattice.size) + " elements, 0 the least and " +
             std::to_string(lattice.size - 1) + " the greatest.");
    out.line();
    writeLatticeTables(out, lattice, coveringPairs(lattice));
    out.line("Elements of the variables:");
    for (std::size_t u = 0; u < terms.userNames.size(); ++u) {
        out.line("  " + terms.userNames[u] + " = " + std::to_string(model.elementOfUser[u]));
    }
    out.line();
    auto inequalityLine = [&](const nlohmann::json& inequality, bool holds) {
        std::string lhs = std::to_string(inequality["lhs_element"].get<int>());
        std::string rhs = std::to_string(inequality["rhs_element"].get<int>());
        return "  " + inequality["lhs"].get<std::string>() + " < " +
               inequality["rhs"].get<std::string>() + "   is   " + lhs +
               (holds ? " <= " : " not <= ") + rhs;
    };
    const nlohmann::json& countermodel = document["countermodel"];
    out.line(terms.premises.empty() ? "No premises." : "Premises, each holding:");
    for (const nlohmann::json& premise : countermodel["premises"])
        out.line(inequalityLine(premise, true));
    out.line("Conclusion, failing:");
    out.line(inequalityLine(countermodel["conclusion"], false));
    out.line();
    out.line(smallerSizesText(model.smallerSizesRefuted, lattice.size));
    out.line(model.note);
    out.line();
    if (drawingNote.empty()) {
        out.line("Picture: " + place.stem + ".svg (drawn from " + place.stem + ".dot).");
    } else {
        out.line(drawingNote);
    }
    return out.text;
}

std::string derivationText(const EvidenceRecord& record, const EvidencePlace& place) {
    const SentenceTerms& terms = record.terms;
    TextLines out;
    out.line("Sentence: " + record.document["name"].get<std::string>());
    out.line("Data file: " + place.dataFile + ", line " + std::to_string(place.firstLine));
    out.line("Verdict: the Horn sentence holds in all lattices.");
    out.line();
    out.line(derivationLengthText(record.steps.size(), true) + ":");
    const std::size_t width = std::to_string(record.steps.size()).size();
    for (std::size_t k = 0; k < record.steps.size(); ++k) {
        const DerivationStep& step = record.steps[k];
        std::string reason(ruleName(step.rule));
        for (std::size_t u = 0; u < step.uses.size(); ++u) {
            reason += (u == 0 ? "; " : ", ") + std::to_string(step.uses[u]);
        }
        out.line(padded(std::to_string(k + 1), width) + ". " + termText(terms.pool, step.lhs) +
                 " \xE2\x89\xA4 " + termText(terms.pool, step.rhs) + "   [" + reason + "]");
    }
    return out.text;
}

std::string hasseDiagram(const EvidenceRecord& record) {
    const SentenceTerms& terms = record.terms;
    const Countermodel& model = record.countermodel;
    std::vector<std::vector<std::string>> names(static_cast<std::size_t>(model.lattice.size));
    for (std::size_t u = 0; u < terms.userNames.size(); ++u) {
        names[static_cast<std::size_t>(model.elementOfUser[u])].push_back(terms.userNames[u]);
    }
    std::vector<std::vector<std::string>> labels;
    for (const std::vector<std::string>& at : names) labels.push_back(labelLines(at));
    return hasseGraph(model.lattice, labels);
}

void writeFile(const std::filesystem::path& path, std::string_view content, StagedFiles& staged,
               EvidenceFiles& files) {
    const std::string why = stageWholeFile(staged, path, content);
    if (!why.empty()) throw std::runtime_error("cannot write " + path.string() + ": " + why);
    files.written.push_back(path);
}

// The evidence's files get their names now, or wait in place.staged for them.
void nameEvidence(StagedFiles& staged, const EvidencePlace& place) {
    const std::string why = commitOrHandOn(staged, place.staged);
    if (!why.empty()) {
        throw std::runtime_error("cannot name the evidence files " + place.stem + ": " + why);
    }
}

// The line of the first "\name" line, found as the reader finds it; 0 when there is none.
int nameLineOf(std::string_view text) {
    int line = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] != kCtrlZ) {
        std::size_t end = text.find_first_of("\r\x1a", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view content = keptLine(text.substr(at, end - at));
        ++line;
        if (content.find("\\name") != std::string_view::npos) return line;
        at = end;
        if (at < text.size() && text[at] == '\r') {
            ++at;
            if (at < text.size() && text[at] == '\n') ++at;
        }
    }
    return 0;
}

}  // namespace

bool hasSomethingToCheck(const nlohmann::json& document) {
    const auto countermodel = document.find("countermodel");
    return countermodel == document.end() || !countermodel->is_null();
}

nlohmann::json buildEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                             const EvidencePlace& place) {
    return recordEvidence(store, lines, holds, place).document;
}

EvidenceFiles writeEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                            const EvidencePlace& place) {
    EvidenceRecord record = recordEvidence(store, lines, holds, place);
    if (place.checkDocument != nullptr && hasSomethingToCheck(record.document)) {
        std::string fault = place.checkDocument(lines, record.document);
        if (!fault.empty()) {
            throw std::logic_error("the evidence fails the independent check: " + fault);
        }
    }
    EvidenceFiles files;
    // The set is named as a whole once every file of it is written; a failure leaves none.
    StagedFiles staged;
    const std::filesystem::path base = place.directory / place.stem;
    auto pathWith = [&](std::string_view extension) {
        std::filesystem::path path = base;
        path += extension;
        return path;
    };
    writeFile(pathWith(".json"), record.document.dump(2) + "\n", staged, files);
    const ExportSource source{record.document["name"].get<std::string>(), place.dataFile,
                              place.firstLine};
    if (holds) {
        files.derivationSteps = static_cast<int>(record.steps.size());
        writeFile(pathWith(".tex"), texDocument(record.terms, nullptr, &record.steps, source),
                  staged, files);
        writeFile(pathWith(".txt"), derivationText(record, place), staged, files);
        nameEvidence(staged, place);
        return files;
    }
    files.countermodelElements = record.countermodel.lattice.size;
    if (files.countermodelElements > 0) {
        const std::string graph = hasseDiagram(record);
        writeFile(pathWith(".dot"), graph, staged, files);
        const DrawnDiagram drawn = drawDiagram(graph);
        std::string why = drawn.why;
        if (why.empty()) {
            try {
                writeFile(pathWith(".svg"), drawn.svg, staged, files);
            } catch (const std::runtime_error&) {
                why = "the picture " + place.stem + ".svg cannot be written";
            }
        }
        if (!why.empty()) {
            files.drawingNote = why + ": the picture was not drawn; draw it with: dot -Tsvg " +
                                place.stem + ".dot -o " + place.stem + ".svg";
        }
        writeFile(pathWith(".sage"), sageScript(record.terms, record.countermodel, source), staged,
                  files);
        // The TikZ diagram takes its places from Graphviz's layout where there is one.
        const auto positions = nodePositions(drawn.plain, files.countermodelElements);
        writeFile(pathWith(".tex"),
                  texDocument(record.terms, &record.countermodel, nullptr, source, positions),
                  staged, files);
    }
    writeFile(pathWith(".txt"), countermodelText(record, place, files.drawingNote), staged, files);
    nameEvidence(staged, place);
    return files;
}

DecidedSentence decideForEvidence(std::string_view dataFileText) {
    DecidedSentence decided;
    decided.consoleInput = std::make_unique<std::istringstream>();
    decided.consoleOutput = std::make_unique<std::ostringstream>();
    decided.store = std::make_unique<ProblemStore>(*decided.consoleInput, *decided.consoleOutput);
    decided.lines = std::make_unique<SentenceLines>();
    decided.reducedTexts = std::make_unique<std::vector<std::string>>();
    decided.closureReasons = std::make_unique<ClosureReasons>();
    decided.nameLine = nameLineOf(dataFileText);
    ProblemStore& store = *decided.store;
    try {
        resetStore(store);
        allocateTables(store);
        store.sentenceLines = decided.lines.get();
        store.reducedTexts = decided.reducedTexts.get();
        store.closureReasons = decided.closureReasons.get();
        useDataFile(store, std::make_unique<std::istringstream>(std::string(dataFileText)));
        readSentenceSections(store);
        computeClosures(store);
        decided.holds = conclusionHolds(store);
    } catch (const FatalReport& report) {
        decided.report = report;
    }
    return decided;
}

nlohmann::json evidenceFor(DecidedSentence& decided, std::string_view fileName, long searchLimit,
                           const LatticeSearch* search) {
    if (decided.report) throw std::logic_error("the sentence ended with a report: no verdict");
    EvidencePlace place;
    place.dataFile = fileName;
    place.firstLine = decided.nameLine;
    place.searchLimit = searchLimit;
    place.search = search;
    return buildEvidence(*decided.store, *decided.lines, decided.holds, place);
}
