/*
 * Checks a recorded derivation step by step and returns the first fault as text, or an empty
 * string when the steps prove the goal. For each step, the JSON is first read into a claim whose
 * sides are node numbers of the sentence's terms, and then the claim is tested against its named
 * rule. Only a step that passes both is added to the list that later steps may refer to, so a rule
 * never rests on an unchecked claim. After the last step, the claims are compared with the goal's
 * conclusion. Terms are compared by node number throughout, not by their text.
 */
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "verify/evidence_checks.hpp"

using nlohmann::json;

namespace {

// One step while it is checked: what it claims and what it uses.
struct StepClaim {
    int id = 0;             // from 1
    CheckedSides claim;     // lhs <= rhs, two terms of the sentence
    std::string rule;       // as named in the evidence
    std::vector<int> uses;  // ids of earlier steps
    std::string label;      // "step 3", for messages
};

// The names readStep accepts. checkRule treats a name it has no branch for as join-least, so a
// name added here needs its own branch there.
constexpr std::array<std::string_view, 9> kRules = {"premise",    "reflexivity",   "transitivity",
                                                    "meet-lower", "meet-greatest", "join-upper",
                                                    "join-least", "least",         "greatest"};

// The same names as kRules, written out for the message; the two must be kept in step by hand.
const char* kRuleList =
    "premise, reflexivity, transitivity, meet-lower, meet-greatest, join-upper, join-least, "
    "least, greatest";

std::string textOf(const CheckedSentence& terms, int node) { return shownTermText(terms, node); }

// The < in the message stands for <=, since a step claims lhs <= rhs.
std::string stepText(const CheckedSentence& terms, CheckedSides step) {
    return textOf(terms, step.lhs) + "<" + textOf(terms, step.rhs);
}

// The index is not range-checked here, so node must already be a valid position in terms.nodes.
const CheckedNode& nodeOf(const CheckedSentence& terms, int node) {
    return terms.nodes[static_cast<std::size_t>(node)];
}

// The operands of a term as a meet (op '*') or a join: its own when it is one, else itself.
std::vector<int> partsAs(const CheckedSentence& terms, int node, char op) {
    // With op '*', a*b gives the numbers of a and b, while a+b or a plain variable gives just its
    // own number.
    const CheckedNode& term = nodeOf(terms, node);
    if (term.op == op) return term.operands;
    return {node};
}

bool isOperandOf(const CheckedNode& compound, int node) {
    return std::find(compound.operands.begin(), compound.operands.end(), node) !=
           compound.operands.end();
}

std::string readSide(const CheckedSentence& terms, const json& step, const char* side,
                     const std::string& label, int& node) {
    const json* text = jsonMember(step, side);
    if (text == nullptr || !text->is_string())
        return label + ": " + side + " missing or not a text";
    // findCheckedTerm both judges the text and sets node; its fault is put behind the step, the
    // side and the offending JSON.
    std::string fault = findCheckedTerm(terms, text->get_ref<const std::string&>(), node);
    if (!fault.empty()) return label + ": " + side + " " + shownJson(*text) + " " + fault;
    return {};
}

std::string readStep(const CheckedSentence& terms, const json& step, int id,
                     const std::string& sideFault, StepClaim& claim) {
    // The caller passes the same StepClaim for every step, so it is cleared first; otherwise the
    // uses of earlier steps would pile up in it. The label is set before the first return because
    // the fault texts begin with it.
    claim = StepClaim{};
    claim.id = id;
    claim.label = "step " + std::to_string(id);
    if (!step.is_object()) return claim.label + ": not an object";
    const json* recordedId = jsonMember(step, "id");
    std::int64_t value = 0;
    // The bound id + 1 admits 0..id, and the last test then leaves id alone. For step 3, the
    // values 0 to 3 can be read, but only 3 passes.
    if (recordedId == nullptr || !readJsonIndex(*recordedId, id + 1, value) || value != id) {
        return claim.label + ": id " +
               (recordedId == nullptr ? "missing" : shownJson(*recordedId)) +
               ", the steps must be numbered 1, 2, 3, ... in order";
    }
    // Reported after the object and id checks, so a misnumbered step is named as such first, and
    // before the sides are looked up in the terms.
    if (!sideFault.empty()) return sideFault;
    std::string fault = readSide(terms, step, "lhs", claim.label, claim.claim.lhs);
    if (fault.empty()) fault = readSide(terms, step, "rhs", claim.label, claim.claim.rhs);
    if (!fault.empty()) return fault;
    const json* rule = jsonMember(step, "rule");
    // The order of the tests matters: get_ref to a string throws when the JSON value is of another
    // type.
    if (rule == nullptr || !rule->is_string() ||
        std::find(kRules.begin(), kRules.end(), rule->get_ref<const std::string&>()) ==
            kRules.end()) {
        return claim.label + ": rule " + (rule == nullptr ? "missing" : shownJson(*rule)) +
               " is none of " + kRuleList;
    }
    claim.rule = rule->get<std::string>();
    const json* uses = jsonMember(step, "uses");
    if (uses == nullptr || !uses->is_array()) return claim.label + ": uses missing or not a list";
    for (const json& use : *uses) {
        std::int64_t used = 0;
        // Allows 1..id-1, so step 1 can use nothing and step 3 can use 1 and 2. The rule checks
        // index the earlier steps by these numbers without a further range check, and a step
        // cannot use itself or a later one. Repeated ids are accepted.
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

// For meet-greatest (op '*') and join-least: the compound side is bounded by the used steps,
// each with the other side as it stands; their bounds, and the operands of a bound of the same
// kind, take in every operand of the compound side.
std::string checkOperandUses(const CheckedSentence& terms, const std::vector<CheckedSides>& steps,
                             const StepClaim& step, char op) {
    // The claim is other <= compound for a meet and compound <= other for a join; picking the
    // sides here lets one body serve both rules.
    const bool meet = op == '*';
    const int compound = meet ? step.claim.rhs : step.claim.lhs;
    const int other = meet ? step.claim.lhs : step.claim.rhs;
    const CheckedNode& node = nodeOf(terms, compound);
    if (node.op != op) {
        return step.label + ": " + step.rule + " needs " + (meet ? "a meet" : "a join") +
               " on its " + (meet ? "right" : "left") + " side, not " + textOf(terms, compound);
    }
    if (step.uses.empty()) return step.label + ": " + step.rule + " uses no step";
    std::vector<int> covered;
    for (int use : step.uses) {
        // Ids start at 1 and the vector at 0; readStep has already limited use to earlier steps.
        const CheckedSides used = steps[static_cast<std::size_t>(use - 1)];
        if ((meet ? used.lhs : used.rhs) != other) {
            return step.label + ": " + step.rule + ": step " + std::to_string(use) + " (" +
                   stepText(terms, used) + ") does not have " + textOf(terms, other) + " on its " +
                   (meet ? "left" : "right") + " side";
        }
        const int bound = meet ? used.rhs : used.lhs;
        // The bound itself is kept besides its parts, as it may be an operand as a whole. For
        // x<a*b*c from x<a*b and x<c, covered becomes a*b, a, b, c, c, which takes in a, b and c.
        // Duplicates don't matter, since covered is only searched.
        covered.push_back(bound);
        for (int part : partsAs(terms, bound, op)) covered.push_back(part);
    }
    for (int operand : node.operands) {
        if (std::find(covered.begin(), covered.end(), operand) == covered.end()) {
            return step.label + ": " + step.rule + ": no used step bounds the operand " +
                   textOf(terms, operand) + " of " + textOf(terms, compound);
        }
    }
    return {};
}

// For meet-lower (op '*') and join-upper: the other side is an operand of the compound side, or
// a term of the same kind whose every operand is one.
std::string checkOperandBound(const CheckedSentence& terms, const StepClaim& step, char op) {
    std::string fault = usesCountFault(step, 0);
    if (!fault.empty()) return fault;
    const bool meet = op == '*';
    const int compound = meet ? step.claim.lhs : step.claim.rhs;
    const int part = meet ? step.claim.rhs : step.claim.lhs;
    const CheckedNode& node = nodeOf(terms, compound);
    if (node.op != op) {
        return step.label + ": " + step.rule + " needs " + (meet ? "a meet" : "a join") +
               " on its " + (meet ? "left" : "right") + " side, not " + textOf(terms, compound);
    }
    // Accepts the other side as a whole before it is taken apart, which matters when it is a term
    // of the same kind and itself an operand.
    if (isOperandOf(node, part)) return {};
    // For a*b*c<a*c the parts are a and c, both operands of the left side. For a*b<a*c the part c
    // is not, and it is the one named in the fault.
    for (int operand : partsAs(terms, part, op)) {
        if (!isOperandOf(node, operand)) {
            return step.label + ": " + step.rule + ": " + textOf(terms, operand) +
                   " is no operand of " + textOf(terms, compound);
        }
    }
    return {};
}

// For least and greatest: the side is the variable named 0 (or 1) of a bounded sentence.
std::string checkBound(const CheckedSentence& terms, const DerivationGoal& goal,
                       const StepClaim& step) {
    std::string fault = usesCountFault(step, 0);
    if (!fault.empty()) return fault;
    const bool least = step.rule == "least";
    if (!goal.bounded) {
        return step.label + ": " + step.rule +
               " is a rule of bounded lattices, and the sentence has neither 0 nor 1";
    }
    const CheckedNode& side = nodeOf(terms, least ? step.claim.lhs : step.claim.rhs);
    // The op test comes first so that variable is used as an index only for a node whose op is 0.
    if (side.op == 0 &&
        terms.variableNames[static_cast<std::size_t>(side.variable)] == (least ? "0" : "1")) {
        return {};
    }
    return step.label + ": " + step.rule + " needs " +
           (least ? "0 on its left" : "1 on its right") + " side, not " +
           stepText(terms, step.claim);
}

std::string checkRule(const CheckedSentence& terms, const DerivationGoal& goal,
                      const std::vector<CheckedSides>& steps, const StepClaim& step) {
    const CheckedSides claim = step.claim;
    if (step.rule == "premise") {
        std::string fault = usesCountFault(step, 0);
        if (!fault.empty()) return fault;
        // The direction counts: a premise a<b does not justify the step b<a.
        for (CheckedSides premise : terms.premises) {
            if (premise.lhs == claim.lhs && premise.rhs == claim.rhs) return {};
        }
        return step.label + ": " + stepText(terms, claim) + " is no premise of the sentence";
    }
    if (step.rule == "reflexivity") {
        std::string fault = usesCountFault(step, 0);
        // One return for two outcomes: the count fault if there is one, else the empty text
        // because both sides are the same node.
        if (!fault.empty() || claim.lhs == claim.rhs) return fault;
        return step.label + ": reflexivity needs one term on both sides, not " +
               stepText(terms, claim);
    }
    if (step.rule == "transitivity") {
        std::string fault = usesCountFault(step, 2);
        if (!fault.empty()) return fault;
        // The order of uses counts. With step 1 a<b and step 2 b<c, uses [1, 2] give a<c, but [2,
        // 1] are refused because the first must start at the claim's left side.
        CheckedSides first = steps[static_cast<std::size_t>(step.uses[0] - 1)];
        CheckedSides second = steps[static_cast<std::size_t>(step.uses[1] - 1)];
        if (first.lhs == claim.lhs && first.rhs == second.lhs && second.rhs == claim.rhs) {
            return {};
        }
        return step.label + ": transitivity from step " + std::to_string(step.uses[0]) + " (" +
               stepText(terms, first) + ") and step " + std::to_string(step.uses[1]) + " (" +
               stepText(terms, second) + ") does not give " + stepText(terms, claim);
    }
    if (step.rule == "least" || step.rule == "greatest") return checkBound(terms, goal, step);
    if (step.rule == "meet-lower") return checkOperandBound(terms, step, '*');
    if (step.rule == "join-upper") return checkOperandBound(terms, step, '+');
    if (step.rule == "meet-greatest") return checkOperandUses(terms, steps, step, '*');
    return checkOperandUses(terms, steps, step, '+');  // join-least, the one rule left
}

bool isStep(CheckedSides inequality, CheckedSides step) {
    return step.lhs == inequality.lhs && step.rhs == inequality.rhs;
}

}  // namespace

// goal.conclusion must hold at least one inequality, since the messages below read its first
// element.
std::string verifyDerivation(const CheckedSentence& terms, const DerivationGoal& goal,
                             const json& derivation, const std::vector<std::string>& sideFaults) {
    if (!derivation.is_array() || derivation.empty()) return "derivation: not a list of steps";
    std::vector<CheckedSides> steps;
    steps.reserve(derivation.size());
    StepClaim step;
    for (std::size_t k = 0; k < derivation.size(); ++k) {
        const std::string noFault;
        // sideFaults may be shorter than the derivation, or empty; steps past its end count as
        // having no such fault. noFault is a named object so that the reference binds without
        // copying.
        const std::string& sideFault = k < sideFaults.size() ? sideFaults[k] : noFault;
        std::string fault =
            readStep(terms, derivation[k], static_cast<int>(k + 1), sideFault, step);
        // steps holds just the earlier claims at this point; the present one is added after it has
        // passed, so it cannot support itself.
        if (fault.empty()) fault = checkRule(terms, goal, steps, step);
        if (!fault.empty()) return fault;
        steps.push_back(step.claim);
    }
    // The derivation ends with the conclusion: its last step is an inequality of it, and an
    // equation has its other inequality among the steps.
    const std::vector<CheckedSides>& wanted = goal.conclusion;
    // step still holds the last claim read by the loop, which ran at least once because an empty
    // derivation was refused above.
    if (std::none_of(wanted.begin(), wanted.end(),
                     [&](CheckedSides inequality) { return isStep(inequality, step.claim); })) {
        if (wanted.size() == 1) {
            return step.label + ", the last: " + stepText(terms, step.claim) +
                   " is not the conclusion " + stepText(terms, wanted.front());
        }
        return step.label + ", the last: " + stepText(terms, step.claim) +
               " is no inequality of the conclusion " + textOf(terms, wanted.front().lhs) + "=" +
               textOf(terms, wanted.front().rhs);
    }
    // For an equation a=b, wanted is a<b and b<a. Ending with a<b satisfies the test above, and
    // this loop still demands b<a somewhere among the steps. With a single inequality, the last
    // step has already met it.
    for (CheckedSides inequality : wanted) {
        if (std::none_of(steps.begin(), steps.end(),
                         [&](CheckedSides done) { return isStep(inequality, done); })) {
            return "the conclusion's " + stepText(terms, inequality) +
                   " is no step of the derivation";
        }
    }
    return {};
}
