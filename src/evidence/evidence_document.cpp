/*
 * Turns the record of one verdict into the JSON document that a checker reads, and has a checker
 * confirm it. evidenceJson writes the fields common to both verdicts and then either the
 * derivation or the countermodel, with a null countermodel when none was built. confirmEvidence
 * takes the record and its JSON side by side: the record decides whether there is anything to
 * check, the JSON is what gets checked. The caller must therefore pass the JSON rendered from that
 * same record.
 */
#include "evidence/evidence_document.hpp"

#include "base/utf8_text.hpp"
#include "verify/language_evidence_check.hpp"
#include "verify/verify.hpp"

using nlohmann::json;

namespace {

json inequalityJson(const EvidenceInequality& inequality) {
    return {{"lhs", inequality.lhs.text},
            {"rhs", inequality.rhs.text},
            {"lhs_element", inequality.lhsElement},
            {"rhs_element", inequality.rhsElement}};
}

// The join and meet tables are written out in full, row i and column j holding the result for
// elements i and j, so 5 elements give 25 entries in each table. The covers are listed beside
// them.
json countermodelJson(const EvidenceCountermodel& model) {
    const FiniteLattice& lattice = model.lattice;
    json covers = json::array();
    for (auto [i, j] : coveringPairs(lattice)) covers.push_back({i, j});
    // Starting from an explicit object and explicit arrays makes empty lists come out as {} and
    // [], where a default json value would be null.
    json assignment = json::object();
    for (const auto& [name, element] : model.assignment) assignment[name] = element;
    json join = json::array();
    json meet = json::array();
    for (int i = 0; i < lattice.size; ++i) {
        json joinRow = json::array();
        json meetRow = json::array();
        for (int j = 0; j < lattice.size; ++j) {
            joinRow.push_back(lattice.join(i, j));
            meetRow.push_back(lattice.meet(i, j));
        }
        join.push_back(std::move(joinRow));
        meet.push_back(std::move(meetRow));
    }
    json premises = json::array();
    for (const EvidenceInequality& premise : model.premises) {
        premises.push_back(inequalityJson(premise));
    }
    const EvidenceConstruction& made = model.construction;
    return {{"elements", lattice.size},
            {"smaller_sizes_refuted", model.smallerSizesRefuted},
            {"covers", std::move(covers)},
            {"assignment", std::move(assignment)},
            {"join", std::move(join)},
            {"meet", std::move(meet)},
            {"premises", std::move(premises)},
            {"conclusion", inequalityJson(model.conclusion)},
            {"construction",
             {{"classes", made.classes},
              {"generated_sublattice", made.generatedSublattice},
              {"after_quotients", made.afterQuotients},
              {"found_by_search", made.foundBySearch},
              {"searched_up_to", made.searchedUpTo},
              {"search_limit", made.searchLimit},
              {"search_conflicts", made.searchConflicts},
              {"note", made.note}}}};
}

}  // namespace

json evidenceJson(const EvidenceDocument& document) {
    json evidence;
    evidence["verdict"] = document.holds ? "holds" : "does not hold";
    // A data file need not be UTF-8, a JSON text must.
    evidence["file"] = utf8Text(document.file);
    evidence["line"] = document.line;
    evidence["name"] = document.name;
    // A data file's document lacks these two keys altogether; they are not written as empty
    // values.
    if (document.source == EvidenceSource::Language) {
        evidence["sentence"] = document.sentence;
        evidence["bounded"] = document.bounded;
    }
    if (document.holds) {
        json steps = json::array();
        for (std::size_t k = 0; k < document.derivation.size(); ++k) {
            const EvidenceStep& step = document.derivation[k];
            // The id is the place counted from 1, the same count that uses refers to, so uses is
            // copied unchanged: derivation[0] gets id 1, and a later step that rests on it lists
            // 1.
            steps.push_back({{"id", static_cast<int>(k + 1)},
                             {"lhs", step.lhs.text},
                             {"rhs", step.rhs.text},
                             {"rule", step.rule},
                             {"uses", step.uses}});
        }
        evidence["derivation"] = std::move(steps);
    } else if (document.countermodel) {
        evidence["countermodel"] = countermodelJson(*document.countermodel);
    } else {
        // The null is written out on purpose: the JSON overload of hasSomethingToCheck tells this
        // case by a key that is present and null.
        evidence["countermodel"] = nullptr;
        evidence["countermodel_note"] = document.countermodelNote;
    }
    return evidence;
}

bool hasSomethingToCheck(const EvidenceDocument& document) {
    return document.holds || document.countermodel.has_value();
}

// A missing key means a derivation and an object means a countermodel, both of which can be
// checked; a null one cannot.
bool hasSomethingToCheck(const json& document) {
    const auto countermodel = document.find("countermodel");
    return countermodel == document.end() || !countermodel->is_null();
}

// The sentence wins when it is set; otherwise lines is dereferenced, so one of the two pointers
// must be set.
std::string independentCheck(const EvidenceSubject& subject, const json& document) {
    if (subject.sentence != nullptr) return checkLanguageEvidence(*subject.sentence, document);
    return checkEvidence(*subject.lines, document);
}

// Inside the body the parameter json hides the type of that name. A null checker selects
// independentCheck, and an empty answer counts as confirmation.
void confirmEvidence(EvidenceChecker checker, const EvidenceSubject& subject,
                     const EvidenceDocument& document, const json& json) {
    if (!hasSomethingToCheck(document)) return;
    const std::string fault = (checker != nullptr ? checker : independentCheck)(subject, json);
    if (!fault.empty()) throw EvidenceRefused("the evidence fails the independent check: " + fault);
}
