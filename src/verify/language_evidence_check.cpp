#include "verify/language_evidence_check.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/exit_status.hpp"
#include "verify/evidence_checks.hpp"

using nlohmann::json;

namespace {

bool isCompound(const LanguageTerm& term) {
    return term.kind == LanguageTermKind::Meet || term.kind == LanguageTermKind::Join;
}

// The term with a meet inside a meet and a join inside a join taken apart: associativity.
LanguageTerm flattened(const LanguageTerm& term) {
    if (!isCompound(term)) return term;
    LanguageTerm flat;
    flat.kind = term.kind;
    // The recursion works from the inside out: part is already flat, so lifting its operands by
    // one level is enough. For a*((b*c)*d) the inner meet comes back with b, c, d, and the result
    // has the four operands a, b, c, d. In a*(b+c) the join is of the other kind and stays one
    // operand.
    for (const LanguageTerm& operand : term.operands) {
        LanguageTerm part = flattened(operand);
        if (part.kind == term.kind) {
            for (LanguageTerm& inner : part.operands) flat.operands.push_back(std::move(inner));
        } else {
            flat.operands.push_back(std::move(part));
        }
    }
    return flat;
}

// Looks at every depth, so the 1 in a+(b*1) is found. A term with no operands that is neither
// constant ends the recursion with false.
bool usesConstant(const LanguageTerm& term) {
    if (term.kind == LanguageTermKind::Least || term.kind == LanguageTermKind::Greatest) {
        return true;
    }
    return std::any_of(term.operands.begin(), term.operands.end(), usesConstant);
}

// The sentence in the checker's own form of a data file's lines: the user's names, 0 and 1 as two
// more names, every inequality of a premise a line of its own; with flat, every term read modulo
// associativity.
SentenceLines checkerLines(const LanguageSentence& sentence, const LanguageRelation& conclusion,
                           bool flat = false) {
    auto form = [flat](const LanguageTerm& term) {
        return fullyParenthesisedText(flat ? flattened(term) : term);
    };
    SentenceLines lines;
    lines.name = languageSentenceName(sentence);
    lines.variables = sentence.variables;
    if (sentence.bounded) {
        lines.variables.emplace_back("0");
        lines.variables.emplace_back("1");
    }
    for (const LanguageRelation& premise : sentence.premises) {
        for (const LanguageRelation& inequality : inequalitiesOf(premise)) {
            lines.premises.push_back(form(inequality.lhs) + "<" + form(inequality.rhs));
            lines.premiseLineNumbers.push_back(0);
        }
    }
    lines.conclusion = form(conclusion.lhs) + "<" + form(conclusion.rhs);
    return lines;
}

// A derivation is checked by the one derivation check, on the sentence's terms in the checker's
// form read modulo associativity (a*(b*c) is a*b*c), so that the rules need no law of
// associativity of their own. Each side of a step is read with the language's parser first and
// written in that form; a side that is no term, or has 0 or 1 in a sentence without them, is the
// step's fault.
std::string verifyLanguageDerivation(const LanguageSentence& sentence, const json& derivation) {
    if (!derivation.is_array() || derivation.empty()) return "derivation: not a list of steps";
    const SentenceLines lines =
        checkerLines(sentence, inequalitiesOf(sentence.conclusion).front(), true);
    CheckedSentence terms;
    std::string fault = readCheckedSentence(lines, terms);
    if (!fault.empty()) return "the sentence: " + fault;
    DerivationGoal goal{{terms.conclusion}, sentence.bounded};
    if (sentence.conclusion.kind == RelationKind::Equal) {
        goal.conclusion.push_back({terms.conclusion.rhs, terms.conclusion.lhs});
    }
    json steps = derivation;
    std::vector<std::string> sideFaults(steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k) {
        json& step = steps[k];
        if (!step.is_object()) continue;
        const std::string label = "step " + std::to_string(k + 1);
        for (const char* side : {"lhs", "rhs"}) {
            json* text = step.contains(side) ? &step[side] : nullptr;
            if (text == nullptr || !text->is_string()) break;
            LanguageTerm parsed;
            LanguageError error;
            const std::string written = text->get<std::string>();
            if (!parseLanguageTerm(written, parsed, error)) {
                sideFaults[k] =
                    label + ": " + side + " " + shownJson(*text) + " is no term: " + error.message;
                break;
            }
            if (!sentence.bounded && usesConstant(parsed)) {
                sideFaults[k] = label + ": " + side + " " + shownJson(*text) +
                                " has 0 or 1, which the sentence does not have";
                break;
            }
            const std::string form = fullyParenthesisedText(flattened(parsed));
            int node = -1;
            fault = addCheckedTerm(terms, form, node);
            if (!fault.empty()) {
                sideFaults[k] = label + ": " + side + " " + shownJson(*text) + " " + fault;
                break;
            }
            *text = form;
        }
    }
    return verifyDerivation(terms, goal, steps, sideFaults);
}

// The recorded sides of the countermodel in the checker's form, so that its own check compares
// them with the sentence's; a side that is no term is a fault.
std::string recordedInCheckerForm(json& recorded, const std::string& label) {
    // A record of another shape, or a side that is missing or no text, is left as it stands and
    // goes on to verifyCountermodel with the rest.
    if (!recorded.is_object()) return {};
    for (const char* side : {"lhs", "rhs"}) {
        // The test with contains comes first because indexing a non-const object with an absent
        // key would add that key with a null value.
        json* text = recorded.contains(side) ? &recorded[side] : nullptr;
        if (text == nullptr || !text->is_string()) continue;
        LanguageTerm term;
        LanguageError error;
        if (!parseLanguageTerm(text->get_ref<const std::string&>(), term, error)) {
            return label + ": " + side + " " + shownJson(*text) + " is no term: " + error.message;
        }
        *text = fullyParenthesisedText(term);
    }
    return {};
}

// The element of a bound ("0" or "1") is below (or above) every element, by the join table.
// The countermodel check has found the bound an element and the table the lattice's joins.
std::string checkBound(const json& countermodel, const char* name, bool least) {
    const json* elements = jsonMember(countermodel, "elements");
    const json* assignment = jsonMember(countermodel, "assignment");
    const json* element = assignment == nullptr ? nullptr : jsonMember(*assignment, name);
    std::int64_t n = 0;
    std::int64_t e = 0;
    if (elements == nullptr || element == nullptr ||
        !readJsonIndex(*elements, kMaxCountermodelElements + 1, n) ||
        !readJsonIndex(*element, n, e)) {
        return std::string("assignment: ") + name + " has no element";
    }
    const json* join = jsonMember(countermodel, "join");
    if (join == nullptr) return "join: missing; the elements of 0 and 1 are read from it";
    for (std::int64_t other = 0; other < n; ++other) {
        const json& entry = (*join)[static_cast<std::size_t>(e)][static_cast<std::size_t>(other)];
        const std::int64_t bound = least ? other : e;
        if (entry != bound) {
            return std::string("assignment: ") + name + " is element " + std::to_string(e) +
                   ", which is not the " + (least ? "least" : "greatest") +
                   " element: its join with " + std::to_string(other) + " is " + shownJson(entry);
        }
    }
    return {};
}

std::string verifyLanguageCountermodel(const LanguageSentence& sentence, const json& countermodel) {
    if (countermodel.is_null()) return kNoCountermodelGiven;
    if (!countermodel.is_object()) return "countermodel: not an object";
    json copy = countermodel;
    std::string fault;
    if (json* premises = copy.contains("premises") ? &copy["premises"] : nullptr;
        premises != nullptr && premises->is_array()) {
        for (std::size_t i = 0; i < premises->size() && fault.empty(); ++i) {
            fault = recordedInCheckerForm((*premises)[i], "premise " + std::to_string(i + 1));
        }
    }
    LanguageRelation conclusion = inequalitiesOf(sentence.conclusion).front();
    if (fault.empty() && copy.contains("conclusion")) {
        fault = recordedInCheckerForm(copy["conclusion"], "the conclusion");
        // An equation fails when either inequality does: the recorded one is the one checked.
        const json& recorded = copy["conclusion"];
        if (fault.empty() && sentence.conclusion.kind == RelationKind::Equal &&
            recorded.is_object() && recorded.contains("lhs") &&
            recorded["lhs"] == fullyParenthesisedText(sentence.conclusion.rhs)) {
            conclusion = inequalitiesOf(sentence.conclusion).back();
        }
    }
    if (!fault.empty()) return fault;
    const SentenceLines lines = checkerLines(sentence, conclusion);
    CheckedSentence terms;
    fault = readCheckedSentence(lines, terms);
    if (!fault.empty()) return "the sentence: " + fault;
    fault = verifyCountermodel(lines, terms, copy);
    if (fault.empty() && sentence.bounded) fault = checkBound(copy, "0", true);
    if (fault.empty() && sentence.bounded) fault = checkBound(copy, "1", false);
    return fault;
}

std::string checkHeader(const LanguageSentence& sentence, const json& evidence) {
    const std::string fault = verdictFault(evidence);
    if (!fault.empty()) return fault;
    // The name is no part of the sentence: evidence of "Meet: x*y <= x" is evidence of x*y <= x.
    const json* text = jsonMember(evidence, "sentence");
    if (text == nullptr || !text->is_string()) return "sentence: missing or not a text";
    const LanguageParse recorded = parseLanguageSentence(text->get_ref<const std::string&>());
    if (!recorded.ok || languageSentenceText(recorded.sentence) != languageSentenceText(sentence)) {
        return "sentence: " + shownJson(*text) + " is not the sentence " +
               shownJson(json(languageSentenceText(sentence)));
    }
    const json* bounded = jsonMember(evidence, "bounded");
    if (bounded == nullptr || *bounded != sentence.bounded) {
        return std::string("bounded: ") + (bounded == nullptr ? "missing" : shownJson(*bounded)) +
               ", and the sentence " + (sentence.bounded ? "has" : "has neither") + " 0 or 1";
    }
    return evidenceKindFault(evidence);
}

}  // namespace

// Tells the two kinds of evidence apart by the presence of the field, whatever its value. Evidence
// that is no object gives false.
bool isLanguageEvidence(const json& evidence) {
    return jsonMember(evidence, "sentence") != nullptr;
}

std::string checkLanguageEvidence(const LanguageSentence& sentence, const json& evidence) {
    std::string fault = checkHeader(sentence, evidence);
    if (!fault.empty()) return fault;
    // The header has shown that the verdict is one of the two and that the matching member exists,
    // which indexing a const object requires.
    if (evidence["verdict"] == "holds") {
        return verifyLanguageDerivation(sentence, evidence["derivation"]);
    }
    return verifyLanguageCountermodel(sentence, evidence["countermodel"]);
}
