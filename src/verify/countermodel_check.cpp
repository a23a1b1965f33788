#include <string>
#include <utility>
#include <vector>

#include "verify/element_set.hpp"
#include "verify/evidence_checks.hpp"

using nlohmann::json;

namespace {

// The order that the listed covers generate, and what the checks learn about it on the way.
struct CountermodelOrder {
    int elementCount = 0;                       // elements 0..elementCount-1
    std::vector<std::pair<int, int>> covers;    // the listed pairs [lower, upper], in their order
    std::vector<std::vector<int>> upperCovers;  // upperCovers[i]: every j of a listed [i, j]
    std::vector<std::vector<int>> lowerCovers;  // lowerCovers[j]: every i of a listed [i, j]
    std::vector<ElementSet> above;              // above[i]: every j with i ≤ j
    std::vector<ElementSet> below;              // below[j]: every i with i ≤ j
    ElementSet scratch;                         // room for one intersection at a time
};

std::string pairText(int lower, int upper) {
    // Appended piece by piece: g++ 12 at -O3 warns falsely of overlapping copies in "[" + text.
    std::string text = "[";
    text += std::to_string(lower);
    text += ", ";
    text += std::to_string(upper);
    text += "]";
    return text;
}

std::string readCovers(const json& countermodel, CountermodelOrder& order) {
    const json* covers = jsonMember(countermodel, "covers");
    if (covers == nullptr || !covers->is_array()) return "covers: missing or not a list";
    const int n = order.elementCount;
    std::vector<ElementSet> listed(static_cast<std::size_t>(n), ElementSet(n));
    order.upperCovers.assign(static_cast<std::size_t>(n), {});
    order.lowerCovers.assign(static_cast<std::size_t>(n), {});
    for (std::size_t k = 0; k < covers->size(); ++k) {
        const json& pair = (*covers)[k];
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        if (!pair.is_array() || pair.size() != 2 || !readJsonIndex(pair[0], n, lower) ||
            !readJsonIndex(pair[1], n, upper)) {
            return "covers: entry " + std::to_string(k + 1) + " " + shownJson(pair) +
                   " is not a pair of elements 0.." + std::to_string(n - 1);
        }
        int i = static_cast<int>(lower);
        int j = static_cast<int>(upper);
        if (listed[static_cast<std::size_t>(i)].contains(j)) {
            return "cover " + pairText(i, j) + " is listed twice";
        }
        listed[static_cast<std::size_t>(i)].include(j);
        order.covers.emplace_back(i, j);
        order.upperCovers[static_cast<std::size_t>(i)].push_back(j);
        order.lowerCovers[static_cast<std::size_t>(j)].push_back(i);
    }
    return {};
}

// The elements in an order where every listed cover goes forward, or a fault naming an element
// on a cycle of covers, which no partial order has.
std::string sortElements(const CountermodelOrder& order, std::vector<int>& sorted) {
    const std::size_t n = static_cast<std::size_t>(order.elementCount);
    std::vector<std::size_t> coversFromBelow(n);
    for (std::size_t j = 0; j < n; ++j) coversFromBelow[j] = order.lowerCovers[j].size();
    sorted.clear();
    for (std::size_t e = 0; e < n; ++e) {
        if (coversFromBelow[e] == 0) sorted.push_back(static_cast<int>(e));
    }
    for (std::size_t next = 0; next < sorted.size(); ++next) {
        for (int j : order.upperCovers[static_cast<std::size_t>(sorted[next])]) {
            if (--coversFromBelow[static_cast<std::size_t>(j)] == 0) sorted.push_back(j);
        }
    }
    if (sorted.size() == n) return {};
    // Every element left over has a cover from below that is left over too; going down n times
    // from one of them ends on a cycle.
    int e = 0;
    while (coversFromBelow[static_cast<std::size_t>(e)] == 0) ++e;
    for (std::size_t step = 0; step < n; ++step) {
        for (int lower : order.lowerCovers[static_cast<std::size_t>(e)]) {
            if (coversFromBelow[static_cast<std::size_t>(lower)] != 0) {
                e = lower;
                break;
            }
        }
    }
    return "covers: a cycle through element " + std::to_string(e) +
           ", so they make no partial order";
}

void buildOrder(CountermodelOrder& order, const std::vector<int>& sorted) {
    const int n = order.elementCount;
    order.above.assign(static_cast<std::size_t>(n), ElementSet(n));
    order.below.assign(static_cast<std::size_t>(n), ElementSet(n));
    order.scratch = ElementSet(n);
    for (std::size_t k = sorted.size(); k-- > 0;) {
        int i = sorted[k];
        ElementSet& up = order.above[static_cast<std::size_t>(i)];
        up.include(i);
        for (int j : order.upperCovers[static_cast<std::size_t>(i)]) {
            up.unite(order.above[static_cast<std::size_t>(j)]);
        }
    }
    for (int j : sorted) {
        ElementSet& down = order.below[static_cast<std::size_t>(j)];
        down.include(j);
        for (int i : order.lowerCovers[static_cast<std::size_t>(j)]) {
            down.unite(order.below[static_cast<std::size_t>(i)]);
        }
    }
}

// Every listed pair must be a cover of the order (nothing strictly between), and the numbering a
// linear extension of it. The order is generated by the listed pairs, so every one of its covers
// is listed.
std::string checkCoversAndNumbering(CountermodelOrder& order) {
    for (auto [i, j] : order.covers) {
        order.scratch.assignIntersection(order.above[static_cast<std::size_t>(i)],
                                         order.below[static_cast<std::size_t>(j)]);
        order.scratch.exclude(i);
        order.scratch.exclude(j);
        int between = order.scratch.firstMember();
        if (between >= 0) {
            return "cover " + pairText(i, j) + " is no cover: " + std::to_string(between) +
                   " lies between " + std::to_string(i) + " and " + std::to_string(j);
        }
    }
    for (auto [i, j] : order.covers) {
        if (i > j) {
            return "cover " + pairText(i, j) + ": the numbering must rise along the order, and " +
                   std::to_string(i) + " is below " + std::to_string(j);
        }
    }
    return {};
}

// Which way a bound of two elements lies: above both (toward the greatest) or below both.
struct BoundSide {
    bool upper;                            // upper bounds, of which the join is the least
    const std::vector<ElementSet>* order;  // above (for upper bounds) or below, by element
};

// Finds the bound of i and j that lies below all other upper bounds (above all other lower
// bounds); the fault when there is none. The numbering rises along the order, so only the first
// upper bound (the last lower bound) can be it.
std::string nearestBound(BoundSide side, const ElementSet& bounds, int i, int j, int& bound) {
    int nearest = side.upper ? bounds.firstMember() : bounds.lastMember();
    int other = nearest < 0
                    ? -1
                    : bounds.firstMemberNotIn((*side.order)[static_cast<std::size_t>(nearest)]);
    bound = nearest;
    if (nearest >= 0 && other < 0) return {};
    bound = -1;
    const char* kind = side.upper ? "upper" : "lower";
    std::string fault = "elements " + std::to_string(i) + " and " + std::to_string(j) + " have no ";
    if (nearest < 0) {
        fault += std::string(kind) + " bound";
    } else {
        fault += std::string(side.upper ? "least " : "greatest ") + kind +
                 " bound: " + std::to_string(nearest) + " and " + std::to_string(other) + " are " +
                 kind + " bounds, neither " + (side.upper ? "below" : "above") + " the other";
    }
    return fault;
}

// Find the join and the meet of two elements; the fault when there is none.
std::string joinOf(CountermodelOrder& order, int i, int j, int& join) {
    join = order.above[static_cast<std::size_t>(i)].contains(j)   ? j
           : order.above[static_cast<std::size_t>(j)].contains(i) ? i
                                                                  : -1;
    if (join >= 0) return {};
    order.scratch.assignIntersection(order.above[static_cast<std::size_t>(i)],
                                     order.above[static_cast<std::size_t>(j)]);
    return nearestBound({true, &order.above}, order.scratch, i, j, join);
}

std::string meetOf(CountermodelOrder& order, int i, int j, int& meet) {
    meet = order.above[static_cast<std::size_t>(i)].contains(j)   ? i
           : order.above[static_cast<std::size_t>(j)].contains(i) ? j
                                                                  : -1;
    if (meet >= 0) return {};
    order.scratch.assignIntersection(order.below[static_cast<std::size_t>(i)],
                                     order.below[static_cast<std::size_t>(j)]);
    return nearestBound({false, &order.below}, order.scratch, i, j, meet);
}

// A recorded table, when there is one, must be elementCount rows of elementCount entries.
std::string checkTableShape(const json* table, const char* name, int elementCount) {
    if (table == nullptr) return {};
    std::string fault = std::string(name) + " table: not " + std::to_string(elementCount) +
                        " rows of " + std::to_string(elementCount) + " elements";
    if (!table->is_array() || table->size() != static_cast<std::size_t>(elementCount)) return fault;
    for (const json& row : *table) {
        if (!row.is_array() || row.size() != static_cast<std::size_t>(elementCount)) return fault;
    }
    return {};
}

std::string checkTableEntry(const json* table, const char* name, int i, int j, int computed,
                            int elementCount) {
    if (table == nullptr) return {};
    const json& entry = (*table)[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    std::int64_t recorded = 0;
    if (readJsonIndex(entry, elementCount, recorded) && recorded == computed) return {};
    return std::string(name) + " table: row " + std::to_string(i) + ", column " +
           std::to_string(j) + " holds " + shownJson(entry) + ", the " + name + " of " +
           std::to_string(i) + " and " + std::to_string(j) + " is " + std::to_string(computed);
}

// Every pair must have a join and a meet; the recorded tables, when present, must say the same.
std::string checkLattice(CountermodelOrder& order, const json& countermodel) {
    const int n = order.elementCount;
    const json* joinTable = jsonMember(countermodel, "join");
    const json* meetTable = jsonMember(countermodel, "meet");
    std::string fault = checkTableShape(joinTable, "join", n);
    if (fault.empty()) fault = checkTableShape(meetTable, "meet", n);
    if (!fault.empty()) return fault;
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            int join = -1;
            int meet = -1;
            fault = joinOf(order, i, j, join);
            if (fault.empty()) fault = meetOf(order, i, j, meet);
            if (!fault.empty()) return fault;
            for (auto [row, column] : {std::pair{i, j}, std::pair{j, i}}) {
                fault = checkTableEntry(joinTable, "join", row, column, join, n);
                if (fault.empty()) fault = checkTableEntry(meetTable, "meet", row, column, meet, n);
                if (!fault.empty()) return fault;
            }
        }
    }
    return {};
}

// The element of every declared variable: each has one, and the assignment names nothing else,
// so that an element given to a variable that occurs in no term is checked too.
std::string readAssignment(const CheckedSentence& terms, const json& countermodel, int elementCount,
                           std::vector<int>& elementOf) {
    const json* assignment = jsonMember(countermodel, "assignment");
    if (assignment == nullptr || !assignment->is_object()) {
        return "assignment: missing or not an object";
    }
    elementOf.assign(terms.variableNames.size(), 0);
    for (std::size_t v = 0; v < terms.variableNames.size(); ++v) {
        const std::string name = shownText(terms.variableNames[v]);
        const json* element = jsonMember(*assignment, terms.variableNames[v].c_str());
        std::int64_t value = 0;
        if (element == nullptr) return "assignment: variable " + name + " has no element";
        if (!readJsonIndex(*element, elementCount, value)) {
            return "assignment: variable " + name + " is given " + shownJson(*element) +
                   ", not an element 0.." + std::to_string(elementCount - 1);
        }
        elementOf[v] = static_cast<int>(value);
    }
    for (const auto& [name, element] : assignment->items()) {
        if (terms.variableIds.find(name) == terms.variableIds.end()) {
            return "assignment: " + shownJson(json(name)) + " is no variable of the sentence";
        }
    }
    return {};
}

// The element of every term of the sentence under the assignment; operands come before the
// terms that have them, so one pass in id order suffices.
std::string evaluateTerms(CountermodelOrder& order, const CheckedSentence& terms,
                          const std::vector<int>& elementOf, std::vector<int>& valueOf) {
    valueOf.assign(terms.nodes.size(), 0);
    std::string fault;
    for (std::size_t id = 0; id < terms.nodes.size(); ++id) {
        const CheckedNode& node = terms.nodes[id];
        if (node.op == 0) {
            valueOf[id] = elementOf[static_cast<std::size_t>(node.variable)];
            continue;
        }
        int value = valueOf[static_cast<std::size_t>(node.operands.front())];
        for (std::size_t k = 1; k < node.operands.size(); ++k) {
            int operand = valueOf[static_cast<std::size_t>(node.operands[k])];
            fault = node.op == '*' ? meetOf(order, value, operand, value)
                                   : joinOf(order, value, operand, value);
            if (!fault.empty()) return fault;
        }
        valueOf[id] = value;
    }
    return {};
}

std::string sidesText(const CheckedSentence& terms, CheckedSides side) {
    return shownTermText(terms, side.lhs) + "<" + shownTermText(terms, side.rhs);
}

std::string sideElements(const std::vector<int>& valueOf, CheckedSides side) {
    return "its left side is element " +
           std::to_string(valueOf[static_cast<std::size_t>(side.lhs)]) +
           ", its right side element " +
           std::to_string(valueOf[static_cast<std::size_t>(side.rhs)]);
}

bool holdsIn(const CountermodelOrder& order, const std::vector<int>& valueOf, CheckedSides side) {
    int lhs = valueOf[static_cast<std::size_t>(side.lhs)];
    int rhs = valueOf[static_cast<std::size_t>(side.rhs)];
    return order.above[static_cast<std::size_t>(lhs)].contains(rhs);
}

// The sentence's terms with the element that each came out as.
struct EvaluatedTerms {
    const CheckedSentence& terms;     // every term of the sentence
    const std::vector<int>& valueOf;  // valueOf[id]: the element of term id
};

// One side of a recorded inequality and the term that it must be.
struct RecordedSide {
    const char* textField;     // "lhs" or "rhs": the side as a text
    const char* elementField;  // "lhs_element" or "rhs_element": its element
    int node;                  // the side as written in the sentence
};

// A recorded side, when present, must be the side as written and its element the computed one.
std::string checkRecordedSide(const EvaluatedTerms& evaluated, const json& recorded,
                              RecordedSide side, const std::string& label) {
    const std::string written = shownTermText(evaluated.terms, side.node);
    const json* text = jsonMember(recorded, side.textField);
    if (text != nullptr) {
        std::string fault =
            std::string(side.textField) + " " + shownJson(*text) + " is not " + written;
        if (!text->is_string()) return label + ": " + fault;
        int found = -1;
        findCheckedTerm(evaluated.terms, text->get_ref<const std::string&>(), found);
        if (found != side.node) return label + ": " + fault;
    }
    const json* element = jsonMember(recorded, side.elementField);
    if (element == nullptr) return {};
    int computed = evaluated.valueOf[static_cast<std::size_t>(side.node)];
    std::int64_t value = 0;
    if (readJsonIndex(*element, computed + 1, value) && value == computed) return {};
    return label + ": " + side.elementField + " is " + shownJson(*element) + ", but " + written +
           " is element " + std::to_string(computed);
}

std::string checkRecordedSides(const CheckedSentence& terms, const std::vector<int>& valueOf,
                               const json& recorded, CheckedSides side, const std::string& label) {
    if (!recorded.is_object()) return label + ": the recorded sides are not an object";
    const EvaluatedTerms evaluated{terms, valueOf};
    std::string fault =
        checkRecordedSide(evaluated, recorded, {"lhs", "lhs_element", side.lhs}, label);
    if (fault.empty()) {
        fault = checkRecordedSide(evaluated, recorded, {"rhs", "rhs_element", side.rhs}, label);
    }
    return fault;
}

std::string checkSentence(const SentenceLines& lines, const CheckedSentence& terms,
                          const CountermodelOrder& order, const std::vector<int>& valueOf,
                          const json& countermodel) {
    for (std::size_t i = 0; i < terms.premises.size(); ++i) {
        if (!holdsIn(order, valueOf, terms.premises[i])) {
            return premiseLabel(lines, i) + " " + sidesText(terms, terms.premises[i]) +
                   " fails: " + sideElements(valueOf, terms.premises[i]) + ", not above it";
        }
    }
    if (holdsIn(order, valueOf, terms.conclusion)) {
        return conclusionLabel(lines) + " " + sidesText(terms, terms.conclusion) +
               " holds: " + sideElements(valueOf, terms.conclusion) + ", above it";
    }
    if (const json* premises = jsonMember(countermodel, "premises")) {
        if (!premises->is_array() || premises->size() != terms.premises.size()) {
            return "premises: not a list of " + std::to_string(terms.premises.size()) +
                   " recorded premises";
        }
        for (std::size_t i = 0; i < terms.premises.size(); ++i) {
            std::string fault = checkRecordedSides(terms, valueOf, (*premises)[i],
                                                   terms.premises[i], premiseLabel(lines, i));
            if (!fault.empty()) return fault;
        }
    }
    if (const json* conclusion = jsonMember(countermodel, "conclusion")) {
        return checkRecordedSides(terms, valueOf, *conclusion, terms.conclusion,
                                  conclusionLabel(lines));
    }
    return {};
}

// "smaller_sizes_refuted": k says that no lattice of at most k elements is a countermodel. That
// is a claim of the search and not checked here, but one that the countermodel itself refutes,
// k at least its own size, is refused, as is a value that is no count.
std::string smallerSizesFault(const json& countermodel, std::int64_t elementCount) {
    const json* refuted = jsonMember(countermodel, "smaller_sizes_refuted");
    std::int64_t count = 0;
    if (refuted == nullptr || readJsonIndex(*refuted, elementCount, count)) return {};
    return "smaller_sizes_refuted: " + shownJson(*refuted) + ", and the countermodel has " +
           std::to_string(elementCount) + " elements: it must be a count from 0 to " +
           std::to_string(elementCount - 1);
}

}  // namespace

std::string verifyCountermodel(const SentenceLines& lines, const CheckedSentence& terms,
                               const json& countermodel) {
    if (countermodel.is_null()) return kNoCountermodelGiven;
    if (!countermodel.is_object()) return "countermodel: not an object";
    const json* elements = jsonMember(countermodel, "elements");
    std::int64_t elementCount = 0;
    if (elements == nullptr ||
        !readJsonIndex(*elements, kMaxCountermodelElements + 1, elementCount) || elementCount < 1) {
        std::string bound = std::to_string(kMaxCountermodelElements);
        if (elements == nullptr) return "elements: missing";
        return "elements: " + shownJson(*elements) + " is not a number from 1 to " + bound;
    }
    std::string fault = smallerSizesFault(countermodel, elementCount);
    if (!fault.empty()) return fault;
    CountermodelOrder order;
    order.elementCount = static_cast<int>(elementCount);
    fault = readCovers(countermodel, order);
    std::vector<int> sorted;
    if (fault.empty()) fault = sortElements(order, sorted);
    if (!fault.empty()) return fault;
    buildOrder(order, sorted);
    fault = checkCoversAndNumbering(order);
    if (fault.empty()) fault = checkLattice(order, countermodel);
    std::vector<int> elementOf;
    std::vector<int> valueOf;
    if (fault.empty()) fault = readAssignment(terms, countermodel, order.elementCount, elementOf);
    if (fault.empty()) fault = evaluateTerms(order, terms, elementOf, valueOf);
    if (fault.empty()) fault = checkSentence(lines, terms, order, valueOf, countermodel);
    return fault;
}
