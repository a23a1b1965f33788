/*
 * Turns parsed terms into shared nodes of a DAG, and nodes back into terms. Each term is walked
 * operands first, and a finished node is looked up by variable name, constant kind or operand
 * list; one is appended only when the lookup misses, so an operand has a smaller id than the term
 * that holds it. findBoundingVariables relies on that order for its single pass. The table of
 * compound nodes stores ids alone, so hashing and comparing read kind and operands back from the
 * DAG. Nodes are only appended here, which keeps ids valid while the vectors grow.
 */
#include "engine/subterm_dag.hpp"

#include <utility>

namespace {

// The hash depends on operand order, so a*b and b*a are separate nodes. The last shift mixes high
// bits into the low ones, which are all that the slot mask keeps.
std::uint64_t operationHash(SubtermKind kind, std::span<const SubtermId> operands) {
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL * (static_cast<std::uint64_t>(kind) + 1);
    for (SubtermId operand : operands) {
        hash ^= operand + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return hash ^ (hash >> 29);
}

// Comparing operand ids one level deep is enough, since equal subterms already share an id.
bool sameOperation(const SubtermDag& dag, SubtermId node, SubtermKind kind,
                   std::span<const SubtermId> operands) {
    if (dag.nodes[node].kind != kind) return false;
    const std::span<const SubtermId> held = dag.operandsOf(node);
    if (held.size() != operands.size()) return false;
    for (std::size_t k = 0; k < held.size(); ++k) {
        if (held[k] != operands[k]) return false;
    }
    return true;
}

// The table is kept at most half full, so that a search ends soon at a free slot.
void growOperationSlots(SubtermDag& dag) {
    // The size stays a power of two (64, 128, ...), which the mask below needs.
    std::vector<SubtermId> slots(dag.operationSlots.empty() ? 64 : dag.operationSlots.size() * 2,
                                 SubtermDag::kNoSubterm);
    const std::size_t mask = slots.size() - 1;
    for (SubtermId node : dag.operationSlots) {
        if (node == SubtermDag::kNoSubterm) continue;
        std::size_t slot = operationHash(dag.nodes[node].kind, dag.operandsOf(node)) & mask;
        while (slots[slot] != SubtermDag::kNoSubterm) slot = (slot + 1) & mask;
        // The nodes moved are distinct, so a free slot is all the search looks for.
        slots[slot] = node;
    }
    dag.operationSlots = std::move(slots);
}

SubtermId newNode(SubtermDag& dag, const SubtermNode& node) {
    dag.nodes.push_back(node);
    return static_cast<SubtermId>(dag.nodes.size() - 1);
}

SubtermKind subtermKindOf(LanguageTermKind kind) {
    switch (kind) {
        case LanguageTermKind::Variable:
            return SubtermKind::Variable;
        case LanguageTermKind::Least:
            return SubtermKind::Least;
        case LanguageTermKind::Greatest:
            return SubtermKind::Greatest;
        case LanguageTermKind::Meet:
            return SubtermKind::Meet;
        case LanguageTermKind::Join:
            return SubtermKind::Join;
    }
    return SubtermKind::Variable;
}

LanguageTermKind languageKindOf(SubtermKind kind) {
    switch (kind) {
        case SubtermKind::Variable:
            return LanguageTermKind::Variable;
        case SubtermKind::Least:
            return LanguageTermKind::Least;
        case SubtermKind::Greatest:
            return LanguageTermKind::Greatest;
        case SubtermKind::Meet:
            return LanguageTermKind::Meet;
        case SubtermKind::Join:
            return LanguageTermKind::Join;
    }
    return LanguageTermKind::Variable;
}

void addInequalities(SubtermDag& dag, const LanguageRelation& relation, int userRelation,
                     std::vector<SubtermInequality>& into) {
    for (const LanguageRelation& inequality : inequalitiesOf(relation)) {
        // Braces evaluate left to right, so the left side's new nodes get their ids before the
        // right side's.
        into.push_back(
            {internTerm(dag, inequality.lhs), internTerm(dag, inequality.rhs), userRelation});
    }
}

}  // namespace

SubtermId internVariable(SubtermDag& dag, std::string_view name) {
    auto [place, added] = dag.variableNodes.try_emplace(std::string(name), 0);
    if (!added) return place->second;
    dag.names.emplace_back(name);
    // newNode does not touch variableNodes, so `place` is still valid and replaces the placeholder
    // 0.
    place->second = newNode(
        dag, {SubtermKind::Variable, static_cast<std::uint32_t>(dag.names.size() - 1), 0, 0});
    return place->second;
}

SubtermId internConstant(SubtermDag& dag, SubtermKind kind) {
    // A reference into the DAG itself, so the assignment below records the new node for later
    // calls.
    SubtermId& node = kind == SubtermKind::Least ? dag.leastNode : dag.greatestNode;
    if (node == SubtermDag::kNoSubterm) node = newNode(dag, {kind, 0, 0, 0});
    dag.bounded = true;
    return node;
}

SubtermId internOperation(SubtermDag& dag, SubtermKind kind, std::span<const SubtermId> operands) {
    // Growth comes before the slot is computed, because it changes the mask and moves entries. All
    // nodes are counted, variables too, which overstates the load: with 64 slots and 32 nodes, 2 *
    // 33 > 64 doubles the table to 128.
    if (2 * (dag.nodes.size() + 1) > dag.operationSlots.size()) growOperationSlots(dag);
    const std::size_t mask = dag.operationSlots.size() - 1;
    std::size_t slot = operationHash(kind, operands) & mask;
    while (dag.operationSlots[slot] != SubtermDag::kNoSubterm) {
        if (sameOperation(dag, dag.operationSlots[slot], kind, operands)) {
            return dag.operationSlots[slot];
        }
        slot = (slot + 1) & mask;
    }
    // Taken before the insert, as the new operands start at the old end. `operands` must not view
    // operandList, which the insert may reallocate.
    const auto first = static_cast<std::uint32_t>(dag.operandList.size());
    dag.operandList.insert(dag.operandList.end(), operands.begin(), operands.end());
    const SubtermId node =
        newNode(dag, {kind, 0, first, static_cast<std::uint32_t>(operands.size())});
    dag.operationSlots[slot] = node;
    return node;
}

SubtermId internTerm(SubtermDag& dag, const LanguageTerm& term) {
    // Operands first: a frame waits until the nodes of all its operands stand on `done`.
    struct Frame {
        const LanguageTerm* term;
        std::size_t doneBefore;  // size of `done` when the frame was entered
    };
    std::vector<Frame> frames{{&term, 0}};
    std::vector<SubtermId> done;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const LanguageTerm& current = *frame.term;
        // How many operands of this term are finished, and so the index of the next one. For
        // a*(b+c), `done` grows to a, b, c; the join, entered at size 1, replaces b, c by its
        // node, and the meet then finds two ready.
        const std::size_t ready = done.size() - frame.doneBefore;
        if (ready < current.operands.size()) {
            // The push may move the frames, so `frame` is not used after it; the loop fetches it
            // again.
            frames.push_back({&current.operands[ready], done.size()});
            continue;
        }
        SubtermId node = 0;
        switch (current.kind) {
            case LanguageTermKind::Variable:
                node = internVariable(dag, current.name);
                break;
            case LanguageTermKind::Least:
            case LanguageTermKind::Greatest:
                node = internConstant(dag, subtermKindOf(current.kind));
                break;
            case LanguageTermKind::Meet:
            case LanguageTermKind::Join: {
                const std::span<const SubtermId> operands(done.data() + frame.doneBefore, ready);
                node = internOperation(dag, subtermKindOf(current.kind), operands);
                break;
            }
        }
        // Operands leave the stack only now, since the span given to internOperation views them.
        done.resize(frame.doneBefore);
        done.push_back(node);
        frames.pop_back();
    }
    return done.back();
}

SubtermDag subtermDagOf(const LanguageSentence& sentence) {
    SubtermDag dag;
    // Both inequalities of an equation carry the same k, so a step can be traced to the premise as
    // written.
    for (std::size_t k = 0; k < sentence.premises.size(); ++k) {
        addInequalities(dag, sentence.premises[k], static_cast<int>(k), dag.premises);
    }
    addInequalities(dag, sentence.conclusion, -1, dag.goals);
    return dag;
}

LanguageTerm languageTermOf(const SubtermDag& dag, SubtermId node) {
    LanguageTerm term;
    // Targets point into the growing term. They stay valid because each operands vector is resized
    // once, before pointers to its elements are taken.
    std::vector<std::pair<SubtermId, LanguageTerm*>> pending{{node, &term}};
    while (!pending.empty()) {
        auto [current, target] = pending.back();
        pending.pop_back();
        const SubtermNode& n = dag.nodes[current];
        target->kind = languageKindOf(n.kind);
        if (n.kind == SubtermKind::Variable) target->name = dag.names[n.name];
        const std::span<const SubtermId> operands = dag.operandsOf(current);
        target->operands.resize(operands.size());
        for (std::size_t k = 0; k < operands.size(); ++k) {
            // A shared node is queued once per occurrence, so the tree can be far larger than the
            // DAG: ten nested meets of a node with itself give 1024 leaves.
            pending.emplace_back(operands[k], &target->operands[k]);
        }
    }
    return term;
}
