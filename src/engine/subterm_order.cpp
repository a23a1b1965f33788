#include "engine/subterm_order.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <unordered_map>

#include "base/interruption.hpp"

namespace {

constexpr std::uint64_t kFreeKey = ~std::uint64_t{0};

std::uint64_t pairKey(SubtermId lhs, SubtermId rhs) {
    return (static_cast<std::uint64_t>(lhs) << 32) | rhs;
}

std::size_t slotHash(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
}

// An open-addressing table from pairs of nodes to a number, kept at most half full.
struct PairNumbers {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> values;
    std::size_t used = 0;
};

std::size_t findSlot(const std::vector<std::uint64_t>& keys, std::uint64_t key) {
    const std::size_t mask = keys.size() - 1;
    std::size_t slot = slotHash(key) & mask;
    while (keys[slot] != kFreeKey && keys[slot] != key) slot = (slot + 1) & mask;
    return slot;
}

void growTable(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& values) {
    std::vector<std::uint64_t> oldKeys(keys.empty() ? 32 : keys.size() * 2, kFreeKey);
    std::vector<std::uint32_t> oldValues(oldKeys.size(), 0);
    oldKeys.swap(keys);
    oldValues.swap(values);
    for (std::size_t k = 0; k < oldKeys.size(); ++k) {
        if (oldKeys[k] == kFreeKey) continue;
        const std::size_t slot = findSlot(keys, oldKeys[k]);
        keys[slot] = oldKeys[k];
        values[slot] = oldValues[k];
    }
}

// The value's slot for the key, made with value 0 when the key is new.
std::uint32_t& valueFor(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& values,
                        std::size_t& used, std::uint64_t key, bool& added) {
    if (2 * (used + 1) > keys.size()) growTable(keys, values);
    const std::size_t slot = findSlot(keys, key);
    added = keys[slot] == kFreeKey;
    if (added) {
        keys[slot] = key;
        values[slot] = 0;
        ++used;
    }
    return values[slot];
}

// One more of the key; its count after.
std::uint32_t countOne(PairNumbers& counts, SubtermId lhs, SubtermId rhs) {
    bool added = false;
    return ++valueFor(counts.keys, counts.values, counts.used, pairKey(lhs, rhs), added);
}

// Lists per node in one array: the entries of node x are entries[first[x]..first[x+1]).
struct NodeLists {
    std::vector<std::uint32_t> first;
    std::vector<SubtermId> entries;

    std::span<const SubtermId> of(SubtermId node) const {
        return {entries.data() + first[node], first[node + 1] - first[node]};
    }
};

// Lists from (node, entry) pairs, each list in the order the pairs were given.
NodeLists nodeListsOf(std::size_t nodeCount,
                      const std::vector<std::pair<SubtermId, SubtermId>>& pairs) {
    NodeLists lists;
    lists.first.assign(nodeCount + 1, 0);
    for (const auto& entry : pairs) ++lists.first[entry.first + 1];
    for (std::size_t x = 0; x < nodeCount; ++x) lists.first[x + 1] += lists.first[x];
    lists.entries.resize(pairs.size());
    std::vector<std::uint32_t> next(lists.first.begin(), lists.first.end() - 1);
    for (const auto& entry : pairs) lists.entries[next[entry.first]++] = entry.second;
    return lists;
}

// Each compound node's operands without repetition (a*a is a meet of one operand for the rules).
NodeLists distinctOperandsOf(const SubtermDag& dag) {
    std::vector<std::pair<SubtermId, SubtermId>> pairs;
    std::vector<SubtermId> lastSeenIn(dag.nodes.size(), SubtermDag::kNoSubterm);
    for (SubtermId node = 0; node < dag.nodes.size(); ++node) {
        for (SubtermId operand : dag.operandsOf(node)) {
            if (lastSeenIn[operand] == node) continue;
            lastSeenIn[operand] = node;
            pairs.emplace_back(node, operand);
        }
    }
    return nodeListsOf(dag.nodes.size(), pairs);
}

std::uint32_t& indexSlot(SubtermRelation& order, std::uint64_t key, bool& added) {
    return valueFor(order.keys, order.indices, order.used, key, added);
}

void recordPair(SubtermRelation& order, const DerivedPair& pair, std::uint32_t& slot) {
    slot = static_cast<std::uint32_t>(order.pairs.size());
    order.pairs.push_back(pair);
}

// The steps between two looks at the interrupt flag and the memory taken.
constexpr std::size_t kStepsBetweenLooks = 4096;

std::size_t tableBytes(const SubtermRelation& order) {
    return order.pairs.capacity() * sizeof(DerivedPair) +
           order.keys.capacity() * (sizeof(std::uint64_t) + sizeof(std::uint32_t));
}

// Why the decision must stop now, or Decided when it may go on.
SubtermOutcome stopReason(std::size_t bytes, const SubtermOrderOptions& options) {
    if (interruptRequested()) return SubtermOutcome::Interrupted;
    if (options.maxBytes > 0 && bytes > options.maxBytes) return SubtermOutcome::MemoryBound;
    return SubtermOutcome::Decided;
}

// ---- Without premises: Whitman's condition, each pair decided once --------------------------

// s <= t is decided by one of three shapes of its subproblems: all of them must hold (s a
// join, or t a meet), or one of them must (s a meet or t a join, Whitman's condition).
enum class WhitmanShape : std::uint8_t { AllLeftOperands, AllRightOperands, AnyOperand };

struct WhitmanFrame {
    SubtermId lhs;
    SubtermId rhs;
    WhitmanShape shape;
    std::uint32_t next;  // the subproblem under way, 0..
};

// The variables below a term (x <= t) or above it (t <= x), ascending, when there are at most
// kMaxBoundingVariables of them; `known` is false past that, or where 0 or 1 stands inside.
struct BoundingVariables {
    bool known = true;
    std::vector<SubtermId> variables{};  // variable nodes
};

constexpr std::size_t kMaxBoundingVariables = 64;

struct WhitmanRun {
    const SubtermDag& dag;
    SubtermRelation& order;
    NodeLists operands{};  // distinct operands
    std::vector<WhitmanFrame> frames{};
    // s <= t needs every variable below s below t, and every variable above t above s: a test
    // of two short lists that refutes most pairs of a deep term without looking inside them.
    std::vector<BoundingVariables> variablesBelow{};
    std::vector<BoundingVariables> variablesAbove{};
};

BoundingVariables combined(const std::vector<BoundingVariables>& of,
                           std::span<const SubtermId> operands, bool unite) {
    BoundingVariables result = of[operands[0]];
    for (std::size_t k = 1; k < operands.size() && result.known; ++k) {
        const BoundingVariables& next = of[operands[k]];
        if (!next.known) return {false};
        std::vector<SubtermId> merged;
        if (unite) {
            std::set_union(result.variables.begin(), result.variables.end(), next.variables.begin(),
                           next.variables.end(), std::back_inserter(merged));
        } else {
            std::set_intersection(result.variables.begin(), result.variables.end(),
                                  next.variables.begin(), next.variables.end(),
                                  std::back_inserter(merged));
        }
        if (merged.size() > kMaxBoundingVariables) return {false};
        result.variables = std::move(merged);
    }
    return result;
}

// Operands come before the terms that hold them, so one pass in node order makes every list.
void findBoundingVariables(WhitmanRun& run) {
    const std::size_t n = run.dag.nodes.size();
    run.variablesBelow.resize(n);
    run.variablesAbove.resize(n);
    for (SubtermId node = 0; node < n; ++node) {
        const SubtermKind kind = run.dag.nodes[node].kind;
        if (kind == SubtermKind::Variable) {
            run.variablesBelow[node].variables = {node};
            run.variablesAbove[node].variables = {node};
        } else if (kind == SubtermKind::Least) {
            run.variablesAbove[node].known = false;  // 0 lies below every variable
        } else if (kind == SubtermKind::Greatest) {
            run.variablesBelow[node].known = false;  // 1 lies above every variable
        } else {
            const bool join = kind == SubtermKind::Join;
            run.variablesBelow[node] = combined(run.variablesBelow, run.operands.of(node), join);
            run.variablesAbove[node] = combined(run.variablesAbove, run.operands.of(node), !join);
        }
    }
}

bool includes(const BoundingVariables& larger, const BoundingVariables& smaller) {
    return std::includes(larger.variables.begin(), larger.variables.end(),
                         smaller.variables.begin(), smaller.variables.end());
}

bool refutedByVariables(const WhitmanRun& run, SubtermId lhs, SubtermId rhs) {
    const BoundingVariables& belowLeft = run.variablesBelow[lhs];
    const BoundingVariables& belowRight = run.variablesBelow[rhs];
    if (belowLeft.known && belowRight.known && !includes(belowRight, belowLeft)) return true;
    const BoundingVariables& aboveLeft = run.variablesAbove[lhs];
    const BoundingVariables& aboveRight = run.variablesAbove[rhs];
    return aboveLeft.known && aboveRight.known && !includes(aboveLeft, aboveRight);
}

// The k-th subproblem of a frame, false when there is none.
bool subproblem(const WhitmanRun& run, const WhitmanFrame& frame, std::uint32_t k, SubtermId& lhs,
                SubtermId& rhs) {
    const std::span<const SubtermId> left = run.dag.nodes[frame.lhs].kind == SubtermKind::Meet ||
                                                    frame.shape == WhitmanShape::AllLeftOperands
                                                ? run.operands.of(frame.lhs)
                                                : std::span<const SubtermId>{};
    const std::span<const SubtermId> right = run.dag.nodes[frame.rhs].kind == SubtermKind::Join ||
                                                     frame.shape == WhitmanShape::AllRightOperands
                                                 ? run.operands.of(frame.rhs)
                                                 : std::span<const SubtermId>{};
    if (frame.shape == WhitmanShape::AllLeftOperands) {
        if (k >= left.size()) return false;
        lhs = left[k];
        rhs = frame.rhs;
        return true;
    }
    if (frame.shape == WhitmanShape::AllRightOperands) {
        if (k >= right.size()) return false;
        lhs = frame.lhs;
        rhs = right[k];
        return true;
    }
    if (k < left.size()) {
        lhs = left[k];
        rhs = frame.rhs;
        return true;
    }
    if (k - left.size() < right.size()) {
        lhs = frame.lhs;
        rhs = right[k - left.size()];
        return true;
    }
    return false;
}

// Decides s <= t at once when no subproblem is needed, or starts a frame for it.
void enterPair(WhitmanRun& run, SubtermId lhs, SubtermId rhs) {
    bool added = false;
    std::uint32_t& slot = indexSlot(run.order, pairKey(lhs, rhs), added);
    if (!added) return;
    const SubtermKind left = run.dag.nodes[lhs].kind;
    const SubtermKind right = run.dag.nodes[rhs].kind;
    if (lhs == rhs) {
        recordPair(run.order, {lhs, rhs, PairReason::Reflexivity}, slot);
    } else if (left == SubtermKind::Least) {
        recordPair(run.order, {lhs, rhs, PairReason::Least}, slot);
    } else if (right == SubtermKind::Greatest) {
        recordPair(run.order, {lhs, rhs, PairReason::Greatest}, slot);
    } else if (refutedByVariables(run, lhs, rhs)) {
        slot = SubtermRelation::kRefuted;
    } else if (left == SubtermKind::Join) {
        run.frames.push_back({lhs, rhs, WhitmanShape::AllLeftOperands, 0});
    } else if (right == SubtermKind::Meet) {
        run.frames.push_back({lhs, rhs, WhitmanShape::AllRightOperands, 0});
    } else if (left == SubtermKind::Meet || right == SubtermKind::Join) {
        run.frames.push_back({lhs, rhs, WhitmanShape::AnyOperand, 0});
    } else {
        slot = SubtermRelation::kRefuted;  // two variables, 1 below a variable, ...
    }
}

void finishFrame(WhitmanRun& run, bool holds, const DerivedPair& pair) {
    const WhitmanFrame frame = run.frames.back();
    run.frames.pop_back();
    bool added = false;
    std::uint32_t& slot = indexSlot(run.order, pairKey(frame.lhs, frame.rhs), added);
    if (holds) {
        recordPair(run.order, pair, slot);
    } else {
        slot = SubtermRelation::kRefuted;
    }
}

// The frame on top has its next subproblem decided or started.
void stepFrame(WhitmanRun& run) {
    WhitmanFrame& frame = run.frames.back();
    SubtermId lhs = 0;
    SubtermId rhs = 0;
    if (!subproblem(run, frame, frame.next, lhs, rhs)) {
        // Every subproblem held (all of them needed) or none did (one was enough).
        const bool holds = frame.shape != WhitmanShape::AnyOperand;
        const PairReason reason = frame.shape == WhitmanShape::AllLeftOperands
                                      ? PairReason::JoinLeast
                                      : PairReason::MeetGreatest;
        finishFrame(run, holds, {frame.lhs, frame.rhs, reason});
        return;
    }
    const std::uint64_t key = pairKey(lhs, rhs);
    const std::size_t slot = findSlot(run.order.keys, key);
    if (run.order.keys[slot] != key) {
        enterPair(run, lhs, rhs);  // may push a frame: `frame` is not used after this
        return;
    }
    const bool subHolds = run.order.indices[slot] != SubtermRelation::kRefuted;
    if (frame.shape != WhitmanShape::AnyOperand) {
        if (subHolds) {
            ++frame.next;
        } else {
            finishFrame(run, false, {});
        }
        return;
    }
    if (!subHolds) {
        ++frame.next;
        return;
    }
    // One operand was enough: s = s1*...*sk with si <= t, or t = t1+...+tk with s <= tj.
    if (lhs != frame.lhs) {
        finishFrame(run, true,
                    {frame.lhs, frame.rhs, PairReason::AxiomThenPair, SubtermRule::MeetLower, lhs});
    } else {
        finishFrame(run, true,
                    {frame.lhs, frame.rhs, PairReason::PairThenAxiom, SubtermRule::JoinUpper, rhs});
    }
}

bool decideByWhitman(WhitmanRun& run, SubtermId lhs, SubtermId rhs,
                     const SubtermOrderOptions& options, SubtermOutcome& outcome) {
    enterPair(run, lhs, rhs);
    for (std::size_t steps = 1; !run.frames.empty(); ++steps) {
        if (steps % kStepsBetweenLooks == 0) {
            outcome = stopReason(
                tableBytes(run.order) + run.frames.capacity() * sizeof(WhitmanFrame), options);
            if (outcome != SubtermOutcome::Decided) return false;
        }
        stepFrame(run);
    }
    return derivedPair(run.order, lhs, rhs) != SubtermRelation::kRefuted;
}

// ---- With premises: the closure of the upper sets of the needed sources --------------------

struct ClosureRun {
    const SubtermDag& dag;
    SubtermRelation& order;
    NodeLists operands{};      // distinct operands of each meet and join
    NodeLists joinParents{};   // the joins that hold a node as an operand, each once
    NodeLists meetParents{};   // the meets that hold it
    NodeLists premisesFrom{};  // the premises (indices into dag.premises) with the node on the left

    std::vector<bool> isSource{};                         // its upper set is being closed
    std::vector<std::vector<SubtermId>> above{};          // above[u]: what u lies below, so far
    std::vector<std::vector<SubtermId>> importers{};      // for a join source j: u with u <= j
    std::vector<std::vector<SubtermId>> aboveOperands{};  // for a join source j: the w above
                                                          // it by join-least, so far
    std::vector<std::vector<SubtermId>> joinsOf{};  // for a source o: the join sources it is an
                                                    // operand of
    PairNumbers meetCounts{};              // (u, m): operands of the meet m above the source u
    PairNumbers joinCounts{};              // (j, w): operands of the join source j below w
    std::deque<DerivedPair> candidates{};  // pairs a rule has given, not yet taken
    std::vector<SubtermId> joinsToSetUp{};

    PairNumbers targets{};  // the pairs the goals come down to: 1 while open, 2 once derived
    std::size_t targetsOpen = 0;
    std::size_t sources = 0;
};

void offer(ClosureRun& run, const DerivedPair& pair) {
    if (!run.order.keys.empty()) {
        const std::uint64_t key = pairKey(pair.lhs, pair.rhs);
        if (run.order.keys[findSlot(run.order.keys, key)] == key) return;
    }
    run.candidates.push_back(pair);
}

void offerThroughAxiom(ClosureRun& run, SubtermId lhs, SubtermId via, SubtermId rhs,
                       SubtermRule axiom, std::uint32_t premise = 0) {
    offer(run, {lhs, rhs, PairReason::PairThenAxiom, axiom, via, premise});
}

void makeSource(ClosureRun& run, SubtermId node) {
    if (run.isSource[node]) return;
    run.isSource[node] = true;
    ++run.sources;
    offer(run, {node, node, PairReason::Reflexivity});
    if (run.dag.greatestNode != SubtermDag::kNoSubterm) {
        offer(run, {node, run.dag.greatestNode, PairReason::Greatest});
    }
    if (run.dag.nodes[node].kind == SubtermKind::Join) run.joinsToSetUp.push_back(node);
}

// What lies above every operand of the join lies above the join.
void countBelow(ClosureRun& run, SubtermId join, SubtermId upper) {
    if (countOne(run.joinCounts, join, upper) == run.operands.of(join).size()) {
        offer(run, {join, upper, PairReason::JoinLeast});
    }
}

void setUpJoin(ClosureRun& run, SubtermId join) {
    for (SubtermId operand : run.operands.of(join)) {
        makeSource(run, operand);
        run.joinsOf[operand].push_back(join);
        for (std::size_t k = 0; k < run.above[operand].size(); ++k) {
            countBelow(run, join, run.above[operand][k]);
        }
    }
}

// u <= v is new: every rule with it among its conditions gives what it gives.
void takePair(ClosureRun& run, const DerivedPair& pair) {
    bool added = false;
    std::uint32_t& slot = indexSlot(run.order, pairKey(pair.lhs, pair.rhs), added);
    if (!added) return;
    recordPair(run.order, pair, slot);
    const SubtermId u = pair.lhs;
    const SubtermId v = pair.rhs;
    run.above[u].push_back(v);
    if (run.targetsOpen > 0 && !run.targets.keys.empty()) {
        const std::size_t target = findSlot(run.targets.keys, pairKey(u, v));
        if (run.targets.keys[target] != kFreeKey && run.targets.values[target] == 1) {
            run.targets.values[target] = 2;
            --run.targetsOpen;
        }
    }
    for (SubtermId join : run.joinsOf[u]) countBelow(run, join, v);
    if (pair.reason == PairReason::JoinLeast) {
        run.aboveOperands[u].push_back(v);
        for (SubtermId lower : run.importers[u]) {
            offer(run, {lower, v, PairReason::PairThenPair, SubtermRule::Transitivity, u});
        }
    }
    const SubtermKind kind = run.dag.nodes[v].kind;
    if (kind == SubtermKind::Least) {
        for (SubtermId w = 0; w < run.dag.nodes.size(); ++w) {
            offerThroughAxiom(run, u, v, w, SubtermRule::Least);
        }
    }
    if (kind == SubtermKind::Meet) {
        for (SubtermId operand : run.operands.of(v)) {
            offerThroughAxiom(run, u, v, operand, SubtermRule::MeetLower);
        }
    }
    for (SubtermId join : run.joinParents.of(v)) {
        offerThroughAxiom(run, u, v, join, SubtermRule::JoinUpper);
    }
    for (SubtermId meet : run.meetParents.of(v)) {
        if (countOne(run.meetCounts, u, meet) == run.operands.of(meet).size()) {
            offer(run, {u, meet, PairReason::MeetGreatest});
        }
    }
    for (SubtermId premise : run.premisesFrom.of(v)) {
        offerThroughAxiom(run, u, v, run.dag.premises[premise].rhs, SubtermRule::Premise, premise);
    }
    // Above a join lies what lies above all its operands: the join's own upper set, closed as a
    // source, is handed on to u now and as it grows.
    if (kind == SubtermKind::Join && v != u) {
        makeSource(run, v);
        run.importers[v].push_back(u);
        for (std::size_t k = 0; k < run.above[v].size(); ++k) {
            offer(run,
                  {u, run.above[v][k], PairReason::PairThenPair, SubtermRule::Transitivity, v});
        }
    }
}

std::size_t closureBytes(const ClosureRun& run) {
    return tableBytes(run.order) + run.candidates.size() * sizeof(DerivedPair) +
           (run.meetCounts.keys.capacity() + run.joinCounts.keys.capacity()) *
               (sizeof(std::uint64_t) + sizeof(std::uint32_t)) +
           run.order.pairs.size() * sizeof(SubtermId);  // the members of the upper sets
}

SubtermOutcome closeUpperSets(ClosureRun& run, const SubtermOrderOptions& options) {
    for (std::size_t steps = 1;; ++steps) {
        if (steps % kStepsBetweenLooks == 0) {
            const SubtermOutcome outcome = stopReason(closureBytes(run), options);
            if (outcome != SubtermOutcome::Decided) return outcome;
        }
        while (!run.joinsToSetUp.empty()) {
            const SubtermId join = run.joinsToSetUp.back();
            run.joinsToSetUp.pop_back();
            setUpJoin(run, join);
        }
        if (run.candidates.empty()) break;
        const DerivedPair pair = run.candidates.front();
        run.candidates.pop_front();
        takePair(run, pair);
        if (run.targetsOpen == 0 && !options.wholeRelation) break;
    }
    return SubtermOutcome::Decided;
}

// A goal with a join on its left or a meet on its right holds exactly when each of the goals of
// its operands does; the closure is asked only for what is left, from fewer and smaller sources.
enum class GoalShape : std::uint8_t { Target, AllLeftOperands, AllRightOperands };

struct GoalPiece {
    SubtermId lhs;
    SubtermId rhs;
    GoalShape shape;
};

// The pieces of every goal, each once, every piece after the pieces it is split into.
std::vector<GoalPiece> goalPiecesOf(const SubtermDag& dag, const NodeLists& operands) {
    std::vector<GoalPiece> pieces;
    PairNumbers seen;
    std::vector<std::pair<GoalPiece, bool>> pending;  // true: its parts are written
    for (const SubtermInequality& goal : dag.goals) {
        pending.push_back({{goal.lhs, goal.rhs, GoalShape::Target}, false});
        while (!pending.empty()) {
            auto [piece, partsWritten] = pending.back();
            pending.pop_back();
            if (partsWritten) {
                pieces.push_back(piece);
                continue;
            }
            if (countOne(seen, piece.lhs, piece.rhs) > 1) continue;
            const SubtermKind left = dag.nodes[piece.lhs].kind;
            const SubtermKind right = dag.nodes[piece.rhs].kind;
            const bool settled = piece.lhs == piece.rhs || left == SubtermKind::Least ||
                                 right == SubtermKind::Greatest;
            if (!settled && left == SubtermKind::Join) piece.shape = GoalShape::AllLeftOperands;
            if (!settled && left != SubtermKind::Join && right == SubtermKind::Meet) {
                piece.shape = GoalShape::AllRightOperands;
            }
            pending.push_back({piece, true});
            if (piece.shape == GoalShape::AllLeftOperands) {
                for (SubtermId operand : operands.of(piece.lhs)) {
                    pending.push_back({{operand, piece.rhs, GoalShape::Target}, false});
                }
            } else if (piece.shape == GoalShape::AllRightOperands) {
                for (SubtermId operand : operands.of(piece.rhs)) {
                    pending.push_back({{piece.lhs, operand, GoalShape::Target}, false});
                }
            }
        }
    }
    return pieces;
}

// The pieces that hold without the closure: t <= t, 0 <= t, t <= 1.
PairReason settledReason(const SubtermDag& dag, const GoalPiece& piece, bool& settled) {
    settled = true;
    if (piece.lhs == piece.rhs) return PairReason::Reflexivity;
    if (dag.nodes[piece.lhs].kind == SubtermKind::Least) return PairReason::Least;
    if (dag.nodes[piece.rhs].kind == SubtermKind::Greatest) return PairReason::Greatest;
    settled = false;
    return PairReason::Reflexivity;
}

// After the closure: every piece whose parts hold is derived, split pieces by their rule.
void deriveGoalPieces(const SubtermDag& dag, SubtermRelation& order, const NodeLists& operands,
                      const std::vector<GoalPiece>& pieces) {
    for (const GoalPiece& piece : pieces) {
        if (derivedPair(order, piece.lhs, piece.rhs) != SubtermRelation::kRefuted) continue;
        DerivedPair pair{piece.lhs, piece.rhs, PairReason::Reflexivity};
        bool holds = true;
        if (piece.shape == GoalShape::Target) {
            pair.reason = settledReason(dag, piece, holds);
        } else {
            const bool left = piece.shape == GoalShape::AllLeftOperands;
            pair.reason = left ? PairReason::JoinLeast : PairReason::MeetGreatest;
            for (SubtermId operand : operands.of(left ? piece.lhs : piece.rhs)) {
                const SubtermId lhs = left ? operand : piece.lhs;
                const SubtermId rhs = left ? piece.rhs : operand;
                holds = holds && derivedPair(order, lhs, rhs) != SubtermRelation::kRefuted;
            }
        }
        if (!holds) continue;
        bool added = false;
        std::uint32_t& slot = indexSlot(order, pairKey(piece.lhs, piece.rhs), added);
        recordPair(order, pair, slot);
    }
}

ClosureRun closureRunOf(const SubtermDag& dag, SubtermRelation& order) {
    ClosureRun run{.dag = dag, .order = order, .operands = distinctOperandsOf(dag)};
    std::vector<std::pair<SubtermId, SubtermId>> joinPairs;
    std::vector<std::pair<SubtermId, SubtermId>> meetPairs;
    for (SubtermId node = 0; node < dag.nodes.size(); ++node) {
        auto& into = dag.nodes[node].kind == SubtermKind::Join ? joinPairs : meetPairs;
        for (SubtermId operand : run.operands.of(node)) into.emplace_back(operand, node);
    }
    run.joinParents = nodeListsOf(dag.nodes.size(), joinPairs);
    run.meetParents = nodeListsOf(dag.nodes.size(), meetPairs);
    std::vector<std::pair<SubtermId, SubtermId>> premisePairs;
    for (SubtermId k = 0; k < dag.premises.size(); ++k)
        premisePairs.emplace_back(dag.premises[k].lhs, k);
    run.premisesFrom = nodeListsOf(dag.nodes.size(), premisePairs);
    run.isSource.assign(dag.nodes.size(), false);
    run.above.resize(dag.nodes.size());
    run.importers.resize(dag.nodes.size());
    run.aboveOperands.resize(dag.nodes.size());
    run.joinsOf.resize(dag.nodes.size());
    return run;
}

}  // namespace

std::uint32_t derivedPair(const SubtermRelation& order, SubtermId lhs, SubtermId rhs) {
    if (order.keys.empty()) return SubtermRelation::kRefuted;
    const std::uint64_t key = pairKey(lhs, rhs);
    const std::size_t slot = findSlot(order.keys, key);
    return order.keys[slot] == key ? order.indices[slot] : SubtermRelation::kRefuted;
}

namespace {

// A decision that stopped has no verdict, and no goal counts as holding.
SubtermDecision stopped(SubtermDecision decision, std::size_t goals) {
    decision.holds = false;
    decision.goalHolds.assign(goals, false);
    return decision;
}

}  // namespace

SubtermDecision decideSubtermOrder(const SubtermDag& dag, SubtermRelation& order,
                                   const SubtermOrderOptions& options) {
    order = {};
    SubtermDecision decision;
    const bool whitman = options.method == SubtermMethod::Whitman ||
                         (options.method == SubtermMethod::Automatic && dag.premises.empty() &&
                          !options.wholeRelation);
    if (whitman) {
        decision.method = SubtermMethod::Whitman;
        WhitmanRun run{.dag = dag, .order = order, .operands = distinctOperandsOf(dag)};
        findBoundingVariables(run);
        decision.holds = true;
        for (const SubtermInequality& goal : dag.goals) {
            decision.goalHolds.push_back(
                decideByWhitman(run, goal.lhs, goal.rhs, options, decision.outcome));
            decision.holds = decision.holds && decision.goalHolds.back();
            if (decision.outcome != SubtermOutcome::Decided)
                return stopped(decision, dag.goals.size());
        }
        decision.pairsExamined = order.used;
        return decision;
    }
    decision.method = SubtermMethod::Closure;
    ClosureRun run = closureRunOf(dag, order);
    if (options.wholeRelation) {
        for (SubtermId node = 0; node < dag.nodes.size(); ++node) makeSource(run, node);
    }
    const std::vector<GoalPiece> pieces = goalPiecesOf(dag, run.operands);
    for (const GoalPiece& piece : pieces) {
        bool settled = false;
        settledReason(dag, piece, settled);
        if (piece.shape != GoalShape::Target || settled) continue;
        if (countOne(run.targets, piece.lhs, piece.rhs) == 1) ++run.targetsOpen;
        makeSource(run, piece.lhs);
    }
    decision.outcome = closeUpperSets(run, options);
    decision.sources = run.sources;
    if (decision.outcome != SubtermOutcome::Decided) return stopped(decision, dag.goals.size());
    deriveGoalPieces(dag, order, run.operands, pieces);
    decision.holds = true;
    for (const SubtermInequality& goal : dag.goals) {
        decision.goalHolds.push_back(derivedPair(order, goal.lhs, goal.rhs) !=
                                     SubtermRelation::kRefuted);
        decision.holds = decision.holds && decision.goalHolds.back();
    }
    decision.pairsExamined = order.pairs.size();
    decision.sources = run.sources;
    return decision;
}

namespace {

struct DerivationWriter {
    const SubtermDag& dag;
    const SubtermRelation& order;
    NodeLists operands{};
    std::vector<SubtermStep> steps{};
    std::unordered_map<std::uint32_t, int> stepOfPair{};    // pair number to its step, from 1
    std::unordered_map<std::uint64_t, int> axiomSteps{};    // (lhs, rhs) of a rule without uses
    std::vector<std::pair<std::uint32_t, bool>> pending{};  // pairs to write; true: uses written
};

int axiomStep(DerivationWriter& writer, SubtermId lhs, SubtermId rhs, SubtermRule rule,
              std::uint32_t premise) {
    // An inequality may be given by more than one rule without uses; the first kept serves all.
    auto [place, added] = writer.axiomSteps.try_emplace(pairKey(lhs, rhs), 0);
    if (added) {
        writer.steps.push_back(
            {lhs, rhs, rule, rule == SubtermRule::Premise ? static_cast<int>(premise) : -1, {}});
        place->second = static_cast<int>(writer.steps.size());
    }
    return place->second;
}

std::uint32_t pairOf(const DerivationWriter& writer, SubtermId lhs, SubtermId rhs) {
    return derivedPair(writer.order, lhs, rhs);
}

// The pairs that the pair's step uses, in the order its step lists them.
std::vector<std::uint32_t> pairsUsed(const DerivationWriter& writer, const DerivedPair& pair) {
    std::vector<std::uint32_t> used;
    switch (pair.reason) {
        case PairReason::Reflexivity:
        case PairReason::Least:
        case PairReason::Greatest:
            break;
        case PairReason::MeetGreatest:
            for (SubtermId operand : writer.operands.of(pair.rhs)) {
                used.push_back(pairOf(writer, pair.lhs, operand));
            }
            break;
        case PairReason::JoinLeast:
            for (SubtermId operand : writer.operands.of(pair.lhs)) {
                used.push_back(pairOf(writer, operand, pair.rhs));
            }
            break;
        case PairReason::PairThenAxiom:
            if (pair.lhs != pair.via) used.push_back(pairOf(writer, pair.lhs, pair.via));
            break;
        case PairReason::AxiomThenPair:
            if (pair.via != pair.rhs) used.push_back(pairOf(writer, pair.via, pair.rhs));
            break;
        case PairReason::PairThenPair:
            used.push_back(pairOf(writer, pair.lhs, pair.via));
            used.push_back(pairOf(writer, pair.via, pair.rhs));
            break;
    }
    return used;
}

int writtenStep(const DerivationWriter& writer, std::uint32_t pair) {
    return writer.stepOfPair.at(pair);
}

// The pair's step, once every pair it uses has its own.
int writeStep(DerivationWriter& writer, std::uint32_t number) {
    const DerivedPair& pair = writer.order.pairs[number];
    const std::vector<std::uint32_t> used = pairsUsed(writer, pair);
    SubtermStep step{pair.lhs, pair.rhs, SubtermRule::Transitivity, -1, {}};
    switch (pair.reason) {
        case PairReason::Reflexivity:
            return axiomStep(writer, pair.lhs, pair.rhs, SubtermRule::Reflexivity, 0);
        case PairReason::Least:
            return axiomStep(writer, pair.lhs, pair.rhs, SubtermRule::Least, 0);
        case PairReason::Greatest:
            return axiomStep(writer, pair.lhs, pair.rhs, SubtermRule::Greatest, 0);
        case PairReason::MeetGreatest:
        case PairReason::JoinLeast:
            step.rule = pair.reason == PairReason::MeetGreatest ? SubtermRule::MeetGreatest
                                                                : SubtermRule::JoinLeast;
            for (std::uint32_t u : used) step.uses.push_back(writtenStep(writer, u));
            break;
        case PairReason::PairThenAxiom: {
            const int axiom = axiomStep(writer, pair.via, pair.rhs, pair.axiom, pair.premise);
            if (used.empty()) return axiom;
            step.uses = {writtenStep(writer, used[0]), axiom};
            break;
        }
        case PairReason::AxiomThenPair: {
            const int axiom = axiomStep(writer, pair.lhs, pair.via, pair.axiom, pair.premise);
            if (used.empty()) return axiom;
            step.uses = {axiom, writtenStep(writer, used[0])};
            break;
        }
        case PairReason::PairThenPair:
            step.uses = {writtenStep(writer, used[0]), writtenStep(writer, used[1])};
            break;
    }
    writer.steps.push_back(std::move(step));
    return static_cast<int>(writer.steps.size());
}

void writeDerivationOf(DerivationWriter& writer, std::uint32_t goal) {
    writer.pending.emplace_back(goal, false);
    while (!writer.pending.empty()) {
        auto [number, usesWritten] = writer.pending.back();
        writer.pending.pop_back();
        if (writer.stepOfPair.count(number) > 0) continue;
        if (usesWritten) {
            writer.stepOfPair.emplace(number, writeStep(writer, number));
            continue;
        }
        writer.pending.emplace_back(number, true);
        for (std::uint32_t used : pairsUsed(writer, writer.order.pairs[number])) {
            if (writer.stepOfPair.count(used) == 0) writer.pending.emplace_back(used, false);
        }
    }
}

}  // namespace

std::vector<SubtermStep> subtermDerivation(const SubtermDag& dag, const SubtermRelation& order) {
    DerivationWriter writer{.dag = dag, .order = order, .operands = distinctOperandsOf(dag)};
    for (const SubtermInequality& goal : dag.goals) {
        // A goal that another goal's derivation wrote already needs no step of its own.
        const std::uint32_t number = derivedPair(order, goal.lhs, goal.rhs);
        if (number != SubtermRelation::kRefuted) writeDerivationOf(writer, number);
    }
    return std::move(writer.steps);
}

std::vector<std::vector<SubtermId>> upperSets(const SubtermDag& dag, const SubtermRelation& order) {
    std::vector<std::vector<SubtermId>> above(dag.nodes.size());
    for (const DerivedPair& pair : order.pairs) above[pair.lhs].push_back(pair.rhs);
    for (std::vector<SubtermId>& members : above) std::sort(members.begin(), members.end());
    return above;
}
