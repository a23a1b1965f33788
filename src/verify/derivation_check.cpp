#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "verify/evidence_checks.hpp"

using nlohmann::json;

namespace {

// What a checked step says: lhs ≤ rhs, both terms of the sentence.
struct CheckedStep {
    int lhs = -1;  // node id
    int rhs = -1;  // node id
};

// One step while it is checked: what it claims and what it uses.
struct StepClaim {
    int id = 0;             // from 1
    CheckedStep claim;      // its two sides
    std::string rule;       // as named in the evidence
    std::vector<int> uses;  // ids of earlier steps
    std::string label;      // "step 3", for messages
};

constexpr std::array<std::string_view, 7> kRules = {"premise",    "reflexivity",   "transitivity",
                                                    "meet-lower", "meet-greatest", "join-upper",
                                                    "join-least"};

std::string textOf(const CheckedSentence& terms, int node) { return shownTermText(terms, node); }

std::string stepText(const CheckedSentence& terms, CheckedStep step) {
    return textOf(terms, step.lhs) + "<" + textOf(terms, step.rhs);
}

std::string readSide(const CheckedSentence& terms, const json& step, const char* side,
                     const std::string& label, int& node) {
    const json* text = jsonMember(step, side);
    if (text == nullptr || !text->is_string())
        return label + ": " + side + " missing or not a text";
    std::string fault = findCheckedTerm(terms, text->get_ref<const std::string&>(), node);
    if (!fault.empty()) return label + ": " + side + " " + shownJson(*text) + " " + fault;
    return {};
}

std::string readStep(const CheckedSentence& terms, const json& step, int id, StepClaim& claim) {
    claim = StepClaim{};
    claim.id = id;
    claim.label = "step " + std::to_string(id);
    if (!step.is_object()) return claim.label + ": not an object";
    const json* recordedId = jsonMember(step, "id");
    std::int64_t value = 0;
    if (recordedId == nullptr || !readJsonIndex(*recordedId, id + 1, value) || value != id) {
        return claim.label + ": id " +
               (recordedId == nullptr ? "missing" : shownJson(*recordedId)) +
               ", the steps must be numbered 1, 2, 3, ... in order";
    }
    std::string fault = readSide(terms, step, "lhs", claim.label, claim.claim.lhs);
    if (fault.empty()) fault = readSide(terms, step, "rhs", claim.label, claim.claim.rhs);
    if (!fault.empty()) return fault;
    const json* rule = jsonMember(step, "rule");
    if (rule == nullptr || !rule->is_string() ||
        std::find(kRules.begin(), kRules.end(), rule->get_ref<const std::string&>()) ==
            kRules.end()) {
        return claim.label + ": rule " + (rule == nullptr ? "missing" : shownJson(*rule)) +
               " is none of premise, reflexivity, transitivity, meet-lower, meet-greatest, "
               "join-upper, join-least";
    }
    claim.rule = rule->get<std::string>();
    const json* uses = jsonMember(step, "uses");
    if (uses == nullptr || !uses->is_array()) return claim.label + ": uses missing or not a list";
    for (const json& use : *uses) {
        std::int64_t used = 0;
        if (!readJsonIndex(use, id, used) || used == 0) {
            return claim.label + ": uses " + shownJson(use) + ", which is no earlier step";
        }
        claim.uses.push_back(static_cast<int>(used));
    }
    return {};
}

std::string usesCountFault(const StepClaim& step, std::size_t expected) {
    if (step.uses.size() == expected) return {};
    return step.label + ": " + step.rule + " uses " + std::to_string(expected) + " steps, not " +
           std::to_string(step.uses.size());
}

// For meet-greatest and join-least: one used step for each operand of the compound side, in the
// operands' order, each with the other side as it stands.
std::string checkOperandUses(const CheckedSentence& terms, const std::vector<CheckedStep>& steps,
                             const StepClaim& step, char op) {
    int compound = op == '*' ? step.claim.rhs : step.claim.lhs;
    int other = op == '*' ? step.claim.lhs : step.claim.rhs;
    const CheckedNode& node = terms.nodes[static_cast<std::size_t>(compound)];
    const char* kind = op == '*' ? "a meet" : "a join";
    if (node.op != op) {
        return step.label + ": " + step.rule + " needs " + kind + " on its " +
               (op == '*' ? "right" : "left") + " side, not " + textOf(terms, compound);
    }
    std::string fault = usesCountFault(step, node.operands.size());
    if (!fault.empty()) return fault;
    for (std::size_t k = 0; k < node.operands.size(); ++k) {
        CheckedStep wanted =
            op == '*' ? CheckedStep{other, node.operands[k]} : CheckedStep{node.operands[k], other};
        CheckedStep used = steps[static_cast<std::size_t>(step.uses[k] - 1)];
        if (used.lhs != wanted.lhs || used.rhs != wanted.rhs) {
            return step.label + ": " + step.rule + " use " + std::to_string(k + 1) + " is step " +
                   std::to_string(step.uses[k]) + " (" + stepText(terms, used) + "), not " +
                   stepText(terms, wanted);
        }
    }
    return {};
}

// For meet-lower and join-upper: the compound side has the other side among its operands.
std::string checkOperandBound(const CheckedSentence& terms, const StepClaim& step, char op) {
    std::string fault = usesCountFault(step, 0);
    if (!fault.empty()) return fault;
    int compound = op == '*' ? step.claim.lhs : step.claim.rhs;
    int operand = op == '*' ? step.claim.rhs : step.claim.lhs;
    const CheckedNode& node = terms.nodes[static_cast<std::size_t>(compound)];
    if (node.op != op) {
        return step.label + ": " + step.rule + " needs " + (op == '*' ? "a meet" : "a join") +
               " on its " + (op == '*' ? "left" : "right") + " side, not " +
               textOf(terms, compound);
    }
    if (std::find(node.operands.begin(), node.operands.end(), operand) != node.operands.end()) {
        return {};
    }
    return step.label + ": " + step.rule + ": " + textOf(terms, operand) + " is no operand of " +
           textOf(terms, compound);
}

std::string checkRule(const CheckedSentence& terms, const std::vector<CheckedStep>& steps,
                      const StepClaim& step) {
    const CheckedStep claim = step.claim;
    if (step.rule == "premise") {
        std::string fault = usesCountFault(step, 0);
        if (!fault.empty()) return fault;
        for (CheckedSides premise : terms.premises) {
            if (premise.lhs == claim.lhs && premise.rhs == claim.rhs) return {};
        }
        return step.label + ": " + stepText(terms, claim) + " is no premise of the sentence";
    }
    if (step.rule == "reflexivity") {
        std::string fault = usesCountFault(step, 0);
        if (!fault.empty() || claim.lhs == claim.rhs) return fault;
        return step.label + ": reflexivity needs one term on both sides, not " +
               stepText(terms, claim);
    }
    if (step.rule == "transitivity") {
        std::string fault = usesCountFault(step, 2);
        if (!fault.empty()) return fault;
        CheckedStep first = steps[static_cast<std::size_t>(step.uses[0] - 1)];
        CheckedStep second = steps[static_cast<std::size_t>(step.uses[1] - 1)];
        if (first.lhs == claim.lhs && first.rhs == second.lhs && second.rhs == claim.rhs) {
            return {};
        }
        return step.label + ": transitivity from step " + std::to_string(step.uses[0]) + " (" +
               stepText(terms, first) + ") and step " + std::to_string(step.uses[1]) + " (" +
               stepText(terms, second) + ") does not give " + stepText(terms, claim);
    }
    if (step.rule == "meet-lower") return checkOperandBound(terms, step, '*');
    if (step.rule == "join-upper") return checkOperandBound(terms, step, '+');
    if (step.rule == "meet-greatest") return checkOperandUses(terms, steps, step, '*');
    return checkOperandUses(terms, steps, step, '+');  // join-least, the one rule left
}

}  // namespace

std::string verifyDerivation(const CheckedSentence& terms, const json& derivation) {
    if (!derivation.is_array() || derivation.empty()) return "derivation: not a list of steps";
    std::vector<CheckedStep> steps;
    steps.reserve(derivation.size());
    StepClaim step;
    for (std::size_t k = 0; k < derivation.size(); ++k) {
        std::string fault = readStep(terms, derivation[k], static_cast<int>(k + 1), step);
        if (fault.empty()) fault = checkRule(terms, steps, step);
        if (!fault.empty()) return fault;
        steps.push_back(step.claim);
    }
    if (step.claim.lhs != terms.conclusion.lhs || step.claim.rhs != terms.conclusion.rhs) {
        return step.label + ", the last: " + stepText(terms, step.claim) +
               " is not the conclusion " + textOf(terms, terms.conclusion.lhs) + "<" +
               textOf(terms, terms.conclusion.rhs);
    }
    return {};
}
