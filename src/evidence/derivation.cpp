#include "evidence/derivation.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "closure/closure_computation.hpp"

namespace {

// Steps as they are made, numbered from 0; every inequality is made once.
struct DerivationBuilder {
    ProblemStore* store = nullptr;
    SentenceTerms* terms = nullptr;
    std::vector<DerivationStep> steps;          // uses hold step numbers from 0 here
    std::map<std::pair<int, int>, int> stepOf;  // (lhs, rhs) to the step that shows it
    std::vector<int> reducedPremiseStep;        // [i]: step of reduced premise i, or -1
    int variableStride = 0;                     // varCount + 1: the variables are 1..varCount
    std::vector<int> variableStep;              // [x * variableStride + y]: step of x ≤ y, or -1
};

int addStep(DerivationBuilder& b, int lhs, int rhs, DerivationRule rule, std::vector<int> uses) {
    auto found = b.stepOf.find({lhs, rhs});
    if (found != b.stepOf.end()) return found->second;
    int step = static_cast<int>(b.steps.size());
    b.steps.push_back(DerivationStep{lhs, rhs, rule, std::move(uses)});
    b.stepOf.emplace(std::pair<int, int>{lhs, rhs}, step);
    return step;
}

int reflexivity(DerivationBuilder& b, int term) {
    return addStep(b, term, term, DerivationRule::Reflexivity, {});
}

// From s ≤ t and t ≤ u; a reflexive half is left out.
int transitive(DerivationBuilder& b, int first, int second) {
    const DerivationStep& a = b.steps[static_cast<std::size_t>(first)];
    const DerivationStep& c = b.steps[static_cast<std::size_t>(second)];
    if (a.rhs != c.lhs) throw std::logic_error("a transitivity step whose halves do not meet");
    if (a.lhs == a.rhs) return second;
    if (c.lhs == c.rhs) return first;
    if (a.lhs == c.rhs) return reflexivity(b, a.lhs);
    return addStep(b, a.lhs, c.rhs, DerivationRule::Transitivity, {first, second});
}

// The terms from root down to target, each an operand of the one before, going only through terms
// of the given kind; empty when target is not reached that way.
std::vector<int> operandPath(const TermPool& pool, int root, int target, TreeKind kind) {
    std::vector<std::pair<int, int>> pending{{root, -1}};  // (term, index of its parent in visited)
    std::vector<std::pair<int, int>> visited;
    while (!pending.empty()) {
        auto [term, parent] = pending.back();
        pending.pop_back();
        visited.emplace_back(term, parent);
        if (term == target) {
            std::vector<int> path;
            for (int at = static_cast<int>(visited.size()) - 1; at >= 0;
                 at = visited[static_cast<std::size_t>(at)].second) {
                path.push_back(visited[static_cast<std::size_t>(at)].first);
            }
            std::reverse(path.begin(), path.end());
            return path;
        }
        const TermNode& node = pool.nodes[static_cast<std::size_t>(term)];
        if (node.kind != kind) continue;
        for (int operand : node.operands) {
            pending.emplace_back(operand, static_cast<int>(visited.size()) - 1);
        }
    }
    return {};
}

// path[n] ≤ path[0] by join-upper steps (or path[0] ≤ path[n] by meet-lower steps); -1 for a path
// of one term.
int operandChain(DerivationBuilder& b, const std::vector<int>& path, bool joinOperands) {
    int chain = -1;
    for (std::size_t k = path.size() - 1; k >= 1; --k) {
        int step = joinOperands ? addStep(b, path[k], path[k - 1], DerivationRule::JoinUpper, {})
                                : addStep(b, path[k - 1], path[k], DerivationRule::MeetLower, {});
        if (chain < 0) {
            chain = step;
        } else {
            chain = joinOperands ? transitive(b, chain, step) : transitive(b, step, chain);
        }
    }
    return chain;
}

struct ReducedSides {
    std::vector<VarIndex> meetMembers;  // the names of the left side, in the written order
    std::vector<VarIndex> joinMembers;  // the names of the right side, in the written order
    int lhs = 0;                        // the left side as a term
    int rhs = 0;                        // the right side as a term
};

std::vector<VarIndex> membersOf(ProblemStore& store, std::string_view side, char op) {
    std::vector<VarIndex> members;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = side.find(op, start);
        std::string_view name =
            side.substr(start, end == std::string_view::npos ? side.npos : end - start);
        VarIndex v = findVariable(store, name);
        if (v == 0)
            throw std::logic_error("a reduced premise names no variable: " + std::string(name));
        members.push_back(v);
        if (end == std::string_view::npos) return members;
        start = end + 1;
    }
}

int sideTerm(DerivationBuilder& b, const std::vector<VarIndex>& members, TreeKind kind) {
    if (members.size() == 1) return b.terms->termOfVariable[members[0]];
    std::vector<int> operands;
    for (VarIndex v : members) operands.push_back(b.terms->termOfVariable[v]);
    return compoundTerm(b.terms->pool, kind, std::move(operands));
}

ReducedSides reducedSides(DerivationBuilder& b, int premise) {
    if (b.store->reducedTexts == nullptr ||
        b.store->reducedTexts->size() < static_cast<std::size_t>(premise)) {
        throw std::logic_error("the text of reduced premise " + std::to_string(premise) +
                               " was not kept");
    }
    std::string_view text = (*b.store->reducedTexts)[static_cast<std::size_t>(premise - 1)];
    std::size_t sign = text.find('<');
    ReducedSides sides;
    sides.meetMembers = membersOf(*b.store, text.substr(0, sign), '*');
    sides.joinMembers = membersOf(*b.store, text.substr(sign + 1), '+');
    sides.lhs = sideTerm(b, sides.meetMembers, TreeKind::Meet);
    sides.rhs = sideTerm(b, sides.joinMembers, TreeKind::Join);
    return sides;
}

// lhs ≤ rhs from a source s ≤ t (a premise, or s ≤ s for the term of an auxiliary variable) when
// lhs is reached from s through join operands and rhs from t through meet operands.
int fromSource(DerivationBuilder& b, int lhs, int rhs, int s, int t, int sourceStep) {
    std::vector<int> down = operandPath(b.terms->pool, s, lhs, TreeKind::Join);
    if (down.empty()) return -1;
    std::vector<int> up = operandPath(b.terms->pool, t, rhs, TreeKind::Meet);
    if (up.empty()) return -1;
    int step = sourceStep < 0 ? reflexivity(b, s) : sourceStep;
    int left = operandChain(b, down, true);
    if (left >= 0) step = transitive(b, left, step);
    int right = operandChain(b, up, false);
    if (right >= 0) step = transitive(b, step, right);
    return step;
}

// The reduced premise as an inequality of terms, from the premise line or auxiliary term it was
// reduced from: the reduction takes join operands on the left and meet operands on the right.
int reducedPremiseStep(DerivationBuilder& b, int premise, const ReducedSides& sides) {
    int& known = b.reducedPremiseStep[static_cast<std::size_t>(premise)];
    if (known >= 0) return known;
    if (sides.lhs == sides.rhs) return known = reflexivity(b, sides.lhs);
    const SentenceTerms& terms = *b.terms;
    for (const auto& [s, t] : terms.premises) {
        if (operandPath(terms.pool, s, sides.lhs, TreeKind::Join).empty() ||
            operandPath(terms.pool, t, sides.rhs, TreeKind::Meet).empty()) {
            continue;
        }
        return known = fromSource(b, sides.lhs, sides.rhs, s, t,
                                  addStep(b, s, t, DerivationRule::Premise, {}));
    }
    for (int v = b.store->userVarCount + 1; v <= b.store->varCount; ++v) {
        int s = terms.termOfVariable[static_cast<std::size_t>(v)];
        int step = fromSource(b, sides.lhs, sides.rhs, s, s, -1);
        if (step >= 0) return known = step;
    }
    throw std::logic_error("reduced premise " + std::to_string(premise) +
                           " comes from no premise of the sentence");
}

int& variableStepOf(DerivationBuilder& b, int x, int y) {
    return b.variableStep[static_cast<std::size_t>(x * b.variableStride + y)];
}

// The reduced premise that put y into closure(x).
int reasonFor(ProblemStore& store, int x, int y) {
    int premise =
        store.closureReasons->enteredBy[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
    if (premise < 1 || premise > store.premiseCount ||
        !store.closureOf(x).contains(static_cast<VarIndex>(y))) {
        throw std::logic_error("no reason recorded for " + std::string(store.nameOf(y).view()) +
                               " in the closure of " + std::string(store.nameOf(x).view()));
    }
    return premise;
}

// The inequalities of variables that x ≤ y through the premise needs and that have no step yet:
// x ≤ m for every m of its meet side, j ≤ y for every j of its join side.
std::vector<std::pair<int, int>> missingSteps(DerivationBuilder& b, const ReducedSides& sides,
                                              int x, int y) {
    std::vector<std::pair<int, int>> missing;
    for (VarIndex m : sides.meetMembers) {
        if (variableStepOf(b, x, m) < 0) missing.emplace_back(x, m);
    }
    for (VarIndex j : sides.joinMembers) {
        if (variableStepOf(b, j, y) < 0) missing.emplace_back(j, y);
    }
    return missing;
}

// x ≤ y through the premise, every step it needs made: x ≤ the meet side, the premise across,
// the join side ≤ y.
int stepThroughPremise(DerivationBuilder& b, int x, int y, int premise, const ReducedSides& sides) {
    int tx = b.terms->termOfVariable[static_cast<std::size_t>(x)];
    int ty = b.terms->termOfVariable[static_cast<std::size_t>(y)];
    std::vector<int> toMeet;
    for (VarIndex m : sides.meetMembers) toMeet.push_back(variableStepOf(b, x, m));
    int toLeft = toMeet.size() == 1
                     ? toMeet[0]
                     : addStep(b, tx, sides.lhs, DerivationRule::MeetGreatest, toMeet);
    std::vector<int> fromJoin;
    for (VarIndex j : sides.joinMembers) fromJoin.push_back(variableStepOf(b, j, y));
    int fromRight = fromJoin.size() == 1
                        ? fromJoin[0]
                        : addStep(b, sides.rhs, ty, DerivationRule::JoinLeast, fromJoin);
    int across = reducedPremiseStep(b, premise, sides);
    return transitive(b, transitive(b, toLeft, across), fromRight);
}

// x ≤ y for y in closure(x), from the reduced premise that put y there: every member of its
// meet side and of its join side entered before, so following the reasons back ends. An explicit
// stack keeps long chains of reasons off the call stack.
int deriveVariables(DerivationBuilder& b, int fromVariable, int toVariable) {
    ProblemStore& store = *b.store;
    std::vector<std::pair<int, int>> pending{{fromVariable, toVariable}};
    std::set<std::pair<int, int>> expanded;  // waiting for the steps they need
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        if (variableStepOf(b, x, y) >= 0) {
            pending.pop_back();
            continue;
        }
        int tx = b.terms->termOfVariable[static_cast<std::size_t>(x)];
        if (tx == b.terms->termOfVariable[static_cast<std::size_t>(y)]) {
            variableStepOf(b, x, y) = reflexivity(b, tx);
            pending.pop_back();
            continue;
        }
        int premise = reasonFor(store, x, y);
        ReducedSides sides = reducedSides(b, premise);
        std::vector<std::pair<int, int>> missing = missingSteps(b, sides, x, y);
        if (!missing.empty()) {
            for (auto [from, to] : missing) {
                if (!store.closureOf(from).contains(static_cast<VarIndex>(to)) ||
                    expanded.count({from, to}) != 0) {
                    throw std::logic_error("the closure reasons go round in a circle");
                }
                pending.emplace_back(from, to);
            }
            expanded.insert({x, y});
            continue;
        }
        expanded.erase({x, y});
        pending.pop_back();
        variableStepOf(b, x, y) = stepThroughPremise(b, x, y, premise, sides);
    }
    return variableStepOf(b, fromVariable, toVariable);
}

}  // namespace

std::string_view ruleName(DerivationRule rule) {
    switch (rule) {
        case DerivationRule::Premise:
            return "premise";
        case DerivationRule::Reflexivity:
            return "reflexivity";
        case DerivationRule::Transitivity:
            return "transitivity";
        case DerivationRule::MeetLower:
            return "meet-lower";
        case DerivationRule::MeetGreatest:
            return "meet-greatest";
        case DerivationRule::JoinUpper:
            return "join-upper";
        case DerivationRule::JoinLeast:
            return "join-least";
    }
    return "";
}

std::vector<DerivationStep> deriveConclusion(ProblemStore& store, SentenceTerms& terms) {
    if (store.closureReasons == nullptr)
        throw std::logic_error("the closure reasons were not kept");
    DerivationBuilder b;
    b.store = &store;
    b.terms = &terms;
    b.reducedPremiseStep.assign(static_cast<std::size_t>(store.premiseCount) + 1, -1);
    b.variableStride = store.varCount + 1;
    b.variableStep.assign(static_cast<std::size_t>(b.variableStride * b.variableStride), -1);
    if (!conclusionHolds(store)) {
        throw std::logic_error("the conclusion is not in the closures");
    }
    int last = deriveVariables(b, store.conclusionLeft, store.conclusionRight);

    // Only the steps that the conclusion needs, numbered from 1 in the order they were made, which
    // puts every step after the ones it uses.
    std::vector<bool> needed(b.steps.size(), false);
    needed[static_cast<std::size_t>(last)] = true;
    for (int s = last; s >= 0; --s) {
        if (!needed[static_cast<std::size_t>(s)]) continue;
        for (int used : b.steps[static_cast<std::size_t>(s)].uses) {
            needed[static_cast<std::size_t>(used)] = true;
        }
    }
    std::vector<int> id(b.steps.size(), 0);
    std::vector<DerivationStep> steps;
    for (int s = 0; s <= last; ++s) {
        if (!needed[static_cast<std::size_t>(s)]) continue;
        DerivationStep step = b.steps[static_cast<std::size_t>(s)];
        for (int& used : step.uses) used = id[static_cast<std::size_t>(used)];
        steps.push_back(std::move(step));
        id[static_cast<std::size_t>(s)] = static_cast<int>(steps.size());
    }
    return steps;
}
