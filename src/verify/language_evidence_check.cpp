#include "verify/language_evidence_check.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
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

// A term read modulo associativity: its key, and the keys of its operands when it is a meet or
// a join.
struct CheckedTerm {
    LanguageTermKind kind = LanguageTermKind::Variable;
    std::string key;                    // the flattened term, fully parenthesised
    std::vector<std::string> operands;  // keys of the flattened operands; empty for no operation
};

CheckedTerm checkedTermOf(const LanguageTerm& term) {
    const LanguageTerm flat = flattened(term);
    CheckedTerm checked;
    checked.kind = flat.kind;
    checked.key = fullyParenthesisedText(flat);
    for (const LanguageTerm& operand : flat.operands) {
        checked.operands.push_back(fullyParenthesisedText(operand));
    }
    return checked;
}

// The operands of a term as a meet (kind Meet) or a join: its own when it is one, else itself.
std::vector<std::string> partsAs(const CheckedTerm& term, LanguageTermKind kind) {
    if (term.kind == kind) return term.operands;
    return {term.key};
}

// A term's operands as a set: a meet or join may have any number of them.
std::set<std::string_view> keySet(const std::vector<std::string>& keys) {
    return {keys.begin(), keys.end()};
}

bool usesConstant(const LanguageTerm& term) {
    if (term.kind == LanguageTermKind::Least || term.kind == LanguageTermKind::Greatest) {
        return true;
    }
    return std::any_of(term.operands.begin(), term.operands.end(), usesConstant);
}

struct CheckedStep {
    CheckedTerm lhs;
    CheckedTerm rhs;
    std::string text;  // "lhs <= rhs" as the evidence writes it
};

std::string readSide(const json& step, const char* side, const std::string& label, bool bounded,
                     CheckedTerm& term, std::string& text) {
    const json* value = jsonMember(step, side);
    if (value == nullptr || !value->is_string()) {
        return label + ": " + side + " missing or not a text";
    }
    LanguageTerm parsed;
    LanguageError error;
    if (!parseLanguageTerm(value->get_ref<const std::string&>(), parsed, error)) {
        return label + ": " + side + " " + shownJson(*value) + " is no term: " + error.message;
    }
    if (!bounded && usesConstant(parsed)) {
        return label + ": " + side + " " + shownJson(*value) +
               " has 0 or 1, which the sentence does not have";
    }
    term = checkedTermOf(parsed);
    text = value->get<std::string>();
    return {};
}

const char* kRuleNames =
    "premise, reflexivity, transitivity, meet-lower, meet-greatest, join-upper, join-least, "
    "least, greatest";

// For meet-greatest (op Meet) and join-least (op Join).
std::string checkOperandUses(const std::vector<CheckedStep>& steps, const CheckedStep& claim,
                             const std::vector<int>& uses, LanguageTermKind op,
                             const std::string& label) {
    const bool meet = op == LanguageTermKind::Meet;
    const CheckedTerm& compound = meet ? claim.rhs : claim.lhs;
    const CheckedTerm& other = meet ? claim.lhs : claim.rhs;
    if (compound.kind != op) {
        return label + ": " +
               (meet ? "meet-greatest needs a meet on its right side"
                     : "join-least needs a join on its left side");
    }
    std::vector<std::string> covered;
    for (int use : uses) {
        const CheckedStep& used = steps[static_cast<std::size_t>(use - 1)];
        const CheckedTerm& usedOther = meet ? used.lhs : used.rhs;
        if (usedOther.key != other.key) {
            return label + ": step " + std::to_string(use) + " (" + shownText(used.text) +
                   ") does not have " + shownText(other.key) + " on its " +
                   (meet ? "left" : "right") + " side";
        }
        for (std::string& part : partsAs(meet ? used.rhs : used.lhs, op)) {
            covered.push_back(std::move(part));
        }
    }
    const std::set<std::string_view> coveredSet = keySet(covered);
    for (const std::string& operand : compound.operands) {
        if (coveredSet.count(operand) == 0) {
            return label + ": no used step bounds the operand " + shownText(operand) + " of " +
                   shownText(compound.key);
        }
    }
    return {};
}

// For meet-lower (op Meet) and join-upper (op Join).
std::string checkOperandBound(const CheckedStep& claim, LanguageTermKind op,
                              const std::string& label) {
    const bool meet = op == LanguageTermKind::Meet;
    const CheckedTerm& compound = meet ? claim.lhs : claim.rhs;
    const CheckedTerm& part = meet ? claim.rhs : claim.lhs;
    if (compound.kind != op) {
        return label + ": " +
               (meet ? "meet-lower needs a meet on its left side"
                     : "join-upper needs a join on its right side");
    }
    const std::set<std::string_view> operands = keySet(compound.operands);
    for (const std::string& operand : partsAs(part, op)) {
        if (operands.count(operand) == 0) {
            return label + ": " + shownText(operand) + " is no operand of " +
                   shownText(compound.key);
        }
    }
    return {};
}

std::string usesCount(const std::vector<int>& uses, std::size_t wanted, const std::string& rule,
                      const std::string& label) {
    if (uses.size() == wanted) return {};
    return label + ": " + rule + " uses " + std::to_string(wanted) + " steps, not " +
           std::to_string(uses.size());
}

// The inequalities of the premises, each as the keys of its two sides.
using PremiseKeys = std::set<std::pair<std::string, std::string>>;

std::string checkRule(const std::vector<CheckedStep>& steps, const CheckedStep& claim,
                      const std::string& rule, const std::vector<int>& uses,
                      const PremiseKeys& premises, const std::string& label) {
    if (rule == "premise") {
        std::string fault = usesCount(uses, 0, rule, label);
        if (!fault.empty()) return fault;
        if (premises.count({claim.lhs.key, claim.rhs.key}) > 0) return {};
        return label + ": " + shownText(claim.text) + " is no premise of the sentence";
    }
    if (rule == "reflexivity") {
        std::string fault = usesCount(uses, 0, rule, label);
        if (!fault.empty() || claim.lhs.key == claim.rhs.key) return fault;
        return label + ": reflexivity needs one term on both sides, not " + shownText(claim.text);
    }
    if (rule == "transitivity") {
        std::string fault = usesCount(uses, 2, rule, label);
        if (!fault.empty()) return fault;
        const CheckedStep& first = steps[static_cast<std::size_t>(uses[0] - 1)];
        const CheckedStep& second = steps[static_cast<std::size_t>(uses[1] - 1)];
        if (first.lhs.key == claim.lhs.key && first.rhs.key == second.lhs.key &&
            second.rhs.key == claim.rhs.key) {
            return {};
        }
        return label + ": transitivity from step " + std::to_string(uses[0]) + " (" +
               shownText(first.text) + ") and step " + std::to_string(uses[1]) + " (" +
               shownText(second.text) + ") does not give " + shownText(claim.text);
    }
    if (rule == "least" || rule == "greatest") {
        std::string fault = usesCount(uses, 0, rule, label);
        if (!fault.empty()) return fault;
        const bool least = rule == "least";
        const CheckedTerm& side = least ? claim.lhs : claim.rhs;
        if (side.kind == (least ? LanguageTermKind::Least : LanguageTermKind::Greatest)) return {};
        return label + ": " + rule + " needs " + (least ? "0 on its left" : "1 on its right") +
               " side, not " + shownText(claim.text);
    }
    if (rule == "meet-lower" || rule == "join-upper") {
        std::string fault = usesCount(uses, 0, rule, label);
        if (!fault.empty()) return fault;
        return checkOperandBound(
            claim, rule == "meet-lower" ? LanguageTermKind::Meet : LanguageTermKind::Join, label);
    }
    if (uses.empty()) return label + ": " + rule + " uses no step";
    return checkOperandUses(
        steps, claim, uses,
        rule == "meet-greatest" ? LanguageTermKind::Meet : LanguageTermKind::Join, label);
}

std::vector<CheckedStep> checkedInequalities(const std::vector<LanguageRelation>& relations) {
    std::vector<CheckedStep> inequalities;
    for (const LanguageRelation& relation : relations) {
        for (const LanguageRelation& inequality : inequalitiesOf(relation)) {
            inequalities.push_back({checkedTermOf(inequality.lhs), checkedTermOf(inequality.rhs),
                                    languageRelationText(inequality)});
        }
    }
    return inequalities;
}

std::string verifyLanguageDerivation(const LanguageSentence& sentence, const json& derivation) {
    if (!derivation.is_array() || derivation.empty()) return "derivation: not a list of steps";
    PremiseKeys premises;
    for (CheckedStep& premise : checkedInequalities(sentence.premises)) {
        premises.emplace(std::move(premise.lhs.key), std::move(premise.rhs.key));
    }
    std::vector<CheckedStep> steps;
    for (std::size_t k = 0; k < derivation.size(); ++k) {
        const json& step = derivation[k];
        const int id = static_cast<int>(k + 1);
        const std::string label = "step " + std::to_string(id);
        if (!step.is_object()) return label + ": not an object";
        const json* recordedId = jsonMember(step, "id");
        std::int64_t value = 0;
        if (recordedId == nullptr || !readJsonIndex(*recordedId, id + 1, value) || value != id) {
            return label + ": id " + (recordedId == nullptr ? "missing" : shownJson(*recordedId)) +
                   ", the steps must be numbered 1, 2, 3, ... in order";
        }
        CheckedStep claim;
        std::string lhsText;
        std::string rhsText;
        std::string fault = readSide(step, "lhs", label, sentence.bounded, claim.lhs, lhsText);
        if (fault.empty()) {
            fault = readSide(step, "rhs", label, sentence.bounded, claim.rhs, rhsText);
        }
        if (!fault.empty()) return fault;
        claim.text = lhsText + " <= " + rhsText;
        const json* rule = jsonMember(step, "rule");
        if (rule == nullptr || !rule->is_string()) {
            return label + ": rule missing; the rules are " + kRuleNames;
        }
        const std::string ruleName = rule->get<std::string>();
        const std::string known = std::string(", ") + kRuleNames + ",";
        if (known.find(", " + ruleName + ",") == std::string::npos || ruleName.empty()) {
            return label + ": rule " + shownJson(*rule) + " is none of " + kRuleNames;
        }
        if ((ruleName == "least" || ruleName == "greatest") && !sentence.bounded) {
            return label + ": " + ruleName +
                   " is a rule of bounded lattices, and the sentence "
                   "has neither 0 nor 1";
        }
        const json* uses = jsonMember(step, "uses");
        if (uses == nullptr || !uses->is_array()) return label + ": uses missing or not a list";
        std::vector<int> used;
        for (const json& use : *uses) {
            std::int64_t earlier = 0;
            if (!readJsonIndex(use, id, earlier) || earlier == 0) {
                return label + ": uses " + shownJson(use) + ", which is no earlier step";
            }
            used.push_back(static_cast<int>(earlier));
        }
        fault = checkRule(steps, claim, ruleName, used, premises, label);
        if (!fault.empty()) return fault;
        steps.push_back(std::move(claim));
    }
    // The derivation ends with the conclusion: its last step is an inequality of it, and an
    // equation has its other inequality among the steps.
    const std::vector<CheckedStep> wanted = checkedInequalities({sentence.conclusion});
    auto isStep = [&](const CheckedStep& inequality, const CheckedStep& step) {
        return step.lhs.key == inequality.lhs.key && step.rhs.key == inequality.rhs.key;
    };
    const CheckedStep& last = steps.back();
    if (std::none_of(wanted.begin(), wanted.end(),
                     [&](const CheckedStep& inequality) { return isStep(inequality, last); })) {
        return "step " + std::to_string(steps.size()) + ", the last: " + shownText(last.text) +
               " is no inequality of the conclusion " +
               shownText(languageRelationText(sentence.conclusion));
    }
    for (const CheckedStep& inequality : wanted) {
        if (std::none_of(steps.begin(), steps.end(),
                         [&](const CheckedStep& step) { return isStep(inequality, step); })) {
            return "the conclusion's " + shownText(inequality.text) +
                   " is no step of the derivation";
        }
    }
    return {};
}

// The sentence in the checker's own form of a data file's lines: the user's names, 0 and 1 as two
// more names, every inequality of a premise a line of its own.
SentenceLines checkerLines(const LanguageSentence& sentence, const LanguageRelation& conclusion) {
    SentenceLines lines;
    lines.name = languageSentenceName(sentence);
    lines.variables = sentence.variables;
    if (sentence.bounded) {
        lines.variables.emplace_back("0");
        lines.variables.emplace_back("1");
    }
    for (const LanguageRelation& premise : sentence.premises) {
        for (const LanguageRelation& inequality : inequalitiesOf(premise)) {
            lines.premises.push_back(fullyParenthesisedText(inequality.lhs) + "<" +
                                     fullyParenthesisedText(inequality.rhs));
            lines.premiseLineNumbers.push_back(0);
        }
    }
    lines.conclusion =
        fullyParenthesisedText(conclusion.lhs) + "<" + fullyParenthesisedText(conclusion.rhs);
    return lines;
}

// The recorded sides of the countermodel in the checker's form, so that its own check compares
// them with the sentence's; a side that is no term is a fault.
std::string recordedInCheckerForm(json& recorded, const std::string& label) {
    if (!recorded.is_object()) return {};
    for (const char* side : {"lhs", "rhs"}) {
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

bool isLanguageEvidence(const json& evidence) {
    return jsonMember(evidence, "sentence") != nullptr;
}

std::string checkLanguageEvidence(const LanguageSentence& sentence, const json& evidence) {
    std::string fault = checkHeader(sentence, evidence);
    if (!fault.empty()) return fault;
    if (evidence["verdict"] == "holds") {
        return verifyLanguageDerivation(sentence, evidence["derivation"]);
    }
    return verifyLanguageCountermodel(sentence, evidence["countermodel"]);
}
