/*
 * Decides lattice sentences by looking for an assignment in a finite lattice that makes the
 * premises hold and the conclusion fail. Candidate lattices are evaluated one after another, and
 * the enumeration up to a size, with its optional modular filter, feeds that same loop. For
 * distributive lattices only the two-element lattice is consulted: sentences with few variables
 * are evaluated in it directly, larger ones become clauses for a SAT solver. On that path the
 * nodes are encoded before the refutation, which numbers its extra literals after theirs, and a
 * model is evaluated in the lattice before it is returned.
 */
#include "evidence/sentence_exploration.hpp"

#include <cadical.hpp>
#include <initializer_list>
#include <stdexcept>

#include "base/interruption.hpp"
#include "evidence/lattice_catalogue.hpp"
#include "evidence/lattice_enumeration.hpp"

namespace {

// The sentence in the two-element lattice as clauses: one Boolean per compound term and per
// variable, true for the greatest element; a meet is a conjunction and a join a disjunction.
struct TwoElementEncoding {
    const LatticeSentence* sentence = nullptr;
    CaDiCaL::Solver solver;
    // Set by encodeNodes and advanced by encodeRefutation for each literal it adds.
    int literalCount = 0;  // literals 1..literalCount in use
};

void addClause(TwoElementEncoding& encoding, std::initializer_list<int> literals) {
    for (int literal : literals) encoding.solver.add(literal);
    encoding.solver.add(0);
}

// The literal of node t: the variable's own for a variable, t's own otherwise.
int literalOf(const LatticeSentence& sentence, int t) {
    // Variables take literals from 1, since 0 ends a clause, and node t takes the number after
    // them plus t. With 3 variables, variable 2 is literal 3 and compound node 4 is literal 8.
    // Nodes of the same variable share one literal, so they cannot get different values.
    const SentenceNode& node = sentence.nodes[static_cast<std::size_t>(t)];
    if (node.kind == SentenceNodeKind::Variable) return 1 + node.variable;
    return 1 + static_cast<int>(sentence.variables.size()) + t;
}

void encodeNodes(TwoElementEncoding& encoding) {
    const LatticeSentence& sentence = *encoding.sentence;
    for (std::size_t t = 0; t < sentence.nodes.size(); ++t) {
        const SentenceNode& node = sentence.nodes[t];
        const int self = literalOf(sentence, static_cast<int>(t));
        switch (node.kind) {
            case SentenceNodeKind::Variable:
                continue;
            case SentenceNodeKind::Least:
                addClause(encoding, {-self});
                continue;
            case SentenceNodeKind::Greatest:
                addClause(encoding, {self});
                continue;
            case SentenceNodeKind::Meet:
            case SentenceNodeKind::Join:
                break;
        }
        // A meet is true when all operands are, a join when one is: sign flips one into the other.
        const int sign = node.kind == SentenceNodeKind::Meet ? 1 : -1;
        // For a meet t of a and b this gives (-t a), (-t b) and, below, (t -a -b); for a join (t
        // -a), (t -b) and (-t a b). Both directions are needed because a term may stand on either
        // side of an inequality.
        for (int operand : node.operands)
            addClause(encoding, {-sign * self, sign * literalOf(sentence, operand)});
        encoding.solver.add(sign * self);
        for (int operand : node.operands) encoding.solver.add(-sign * literalOf(sentence, operand));
        encoding.solver.add(0);
    }
    // The highest number literalOf can give, that of the last node. With 3 variables and 5 nodes
    // it is 8, so the first literal of the refutation is 9.
    encoding.literalCount =
        static_cast<int>(sentence.variables.size()) + static_cast<int>(sentence.nodes.size());
}

// Every premise holds and some inequality of the conclusion fails: its left side true and its
// right side false, chosen by a literal of its own.
void encodeRefutation(TwoElementEncoding& encoding) {
    const LatticeSentence& sentence = *encoding.sentence;
    // Between the elements 0 and 1, lhs ≤ rhs fails only for lhs = 1 and rhs = 0, so a premise is
    // the single implication from lhs to rhs.
    for (const SentenceInequality& premise : sentence.premises)
        addClause(encoding, {-literalOf(sentence, premise.lhs), literalOf(sentence, premise.rhs)});
    std::vector<int> chosen;
    // A choice implies that its inequality fails, but not the reverse: the clause below demands
    // one true choice, and that is enough to force a failure.
    for (const SentenceInequality& alternative : sentence.conclusion) {
        int choice = ++encoding.literalCount;
        chosen.push_back(choice);
        addClause(encoding, {-choice, literalOf(sentence, alternative.lhs)});
        addClause(encoding, {-choice, -literalOf(sentence, alternative.rhs)});
    }
    for (int choice : chosen) encoding.solver.add(choice);
    encoding.solver.add(0);
}

// Returns the index of the first inequality of the conclusion that fails under the assignment, or
// the size of the conclusion when all of them hold, which callers must test for.
std::size_t firstFailingAlternative(const LatticeSentence& sentence, const FiniteLattice& lattice,
                                    const std::vector<int>& elementOf) {
    std::size_t k = 0;
    while (k < sentence.conclusion.size() &&
           lattice.below(elementOfNode(sentence, lattice, sentence.conclusion[k].lhs, elementOf),
                         elementOfNode(sentence, lattice, sentence.conclusion[k].rhs, elementOf)))
        ++k;
    return k;
}

DistributiveDecision decideBySolver(const LatticeSentence& sentence) {
    TwoElementEncoding encoding;
    encoding.sentence = &sentence;
    // A sentence whose constants alone decide it gives clauses that the solver refutes at once,
    // which it would otherwise report on standard output.
    encoding.solver.set("quiet", 1);
    encodeNodes(encoding);
    encodeRefutation(encoding);
    DistributiveDecision decision;
    decision.bySolver = true;
    const int answer = encoding.solver.solve();
    // The solver answers 20 for unsatisfiable and 10 for satisfiable; anything else is no decision
    // and must not pass for either.
    if (answer == 20) {
        decision.holds = true;
        decision.how = "The SAT solver found no assignment of the " +
                       std::to_string(sentence.variables.size()) +
                       " variables in the two-element lattice under which every premise holds "
                       "and the conclusion fails.";
        return decision;
    }
    if (answer != 10) throw std::logic_error("the SAT solver gave no answer");
    // Variable v has literal v + 1, as in literalOf; a true literal becomes element 1, the
    // greatest of the two-element chain, and a false one element 0.
    for (std::size_t v = 0; v < sentence.variables.size(); ++v)
        decision.elementOf.push_back(encoding.solver.val(static_cast<int>(v) + 1) > 0 ? 1 : 0);
    const FiniteLattice two = chainLattice(2);
    decision.failingAlternative = firstFailingAlternative(sentence, two, decision.elementOf);
    // The solver's assignment is evaluated before it is believed.
    if (decision.failingAlternative == sentence.conclusion.size() ||
        decideInLattice(sentence, two).verdict != LatticeVerdict::Fails)
        throw std::logic_error("the SAT solver's assignment does not refute the sentence");
    decision.how =
        "The SAT solver found an assignment in the two-element lattice under which "
        "every premise holds and the conclusion fails.";
    return decision;
}

}  // namespace

bool isModular(const FiniteLattice& lattice) {
    const int n = lattice.size;
    for (int x = 0; x < n; ++x) {
        for (int z = 0; z < n; ++z) {
            // The law is only required for x ≤ z: with x the greatest and z the least element, its
            // left side is the greatest and its right side the least in any lattice of two or more
            // elements. In the pentagon with x < z and y beside them, x + y*z = x but (x + y)*z =
            // z, so it is rejected.
            if (!lattice.below(x, z)) continue;
            for (int y = 0; y < n; ++y) {
                if (lattice.join(x, lattice.meet(y, z)) != lattice.meet(lattice.join(x, y), z))
                    return false;
            }
        }
    }
    return true;
}

bool isDistributive(const FiniteLattice& lattice) {
    const int n = lattice.size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            for (int z = 0; z < n; ++z) {
                // One distributive law is enough, since in a lattice it implies its dual. With
                // three atoms a, b, c between least and greatest, a*(b + c) = a while a*b + a*c is
                // the least element, so the test fails.
                if (lattice.meet(x, lattice.join(y, z)) !=
                    lattice.join(lattice.meet(x, y), lattice.meet(x, z)))
                    return false;
            }
        }
    }
    return true;
}

CountermodelList countermodelsAmong(const LatticeSentence& sentence,
                                    const std::vector<FiniteLattice>& candidates,
                                    long long assignmentLimit) {
    CountermodelList list;
    for (const FiniteLattice& lattice : candidates) {
        // Hundreds of thousands of candidates may take hours: an interrupt ends the list.
        if (interruptRequested()) {
            // The countermodels found so far are kept; the flag tells the caller that the list may
            // be incomplete.
            list.interrupted = true;
            break;
        }
        ++list.latticesTried;
        SentenceInLattice decided = decideInLattice(sentence, lattice, assignmentLimit);
        // An undecided lattice is counted and then skipped by the next test, so a list without
        // countermodels proves nothing about the candidates while this count is above zero.
        if (decided.verdict == LatticeVerdict::Undecided) ++list.undecided;
        if (decided.verdict != LatticeVerdict::Fails) continue;
        FoundCountermodel found;
        // A copy, because the candidates may be gone before the list is, as those of
        // countermodelsUpTo are.
        found.lattice = lattice;
        found.elementOf = std::move(decided.elementOf);
        found.failingAlternative = decided.failingAlternative;
        list.countermodels.push_back(std::move(found));
    }
    return list;
}

CountermodelList countermodelsUpTo(const LatticeSentence& sentence, int maxSize, bool modularOnly,
                                   long long assignmentLimit) {
    std::vector<FiniteLattice> candidates;
    std::vector<std::vector<FiniteLattice>> bySize = latticesBySize(maxSize);
    // Starts at two because every inequality holds in a one-element lattice. Going up by size
    // gives the countermodels their order.
    for (int n = 2; n <= maxSize; ++n) {
        for (FiniteLattice& lattice : bySize[static_cast<std::size_t>(n)]) {
            // The modular test has to read the lattice before it is moved out of bySize.
            if (!modularOnly || isModular(lattice)) candidates.push_back(std::move(lattice));
        }
    }
    return countermodelsAmong(sentence, candidates, assignmentLimit);
}

DistributiveDecision decideOverDistributive(const LatticeSentence& sentence,
                                            int exhaustiveVariables) {
    // A sentence with exactly exhaustiveVariables variables is still evaluated directly.
    if (static_cast<int>(sentence.variables.size()) > exhaustiveVariables)
        return decideBySolver(sentence);
    SentenceInLattice decided = decideInLattice(sentence, chainLattice(2));
    // Without this check an undecided result would be returned as a failure, since holds is true
    // only for the verdict Holds.
    if (decided.verdict == LatticeVerdict::Undecided)
        throw std::logic_error("the two-element lattice took more than its limit of assignments");
    DistributiveDecision decision;
    decision.holds = decided.verdict == LatticeVerdict::Holds;
    decision.elementOf = std::move(decided.elementOf);
    decision.failingAlternative = decided.failingAlternative;
    decision.assignmentsTried = decided.assignmentsTried;
    // The number of complete assignments, 8 for 3 variables, unlike assignmentsTried, which counts
    // the partial ones visited. The shift is done in long long because the caller may raise
    // exhaustiveVariables beyond what an int could hold.
    const std::string assignments =
        std::to_string(1LL << sentence.variables.size()) + " assignments of the " +
        std::to_string(sentence.variables.size()) + " variables in the two-element lattice";
    decision.how = decision.holds
                       ? "Every one of the " + assignments +
                             " was ruled out, a failing premise or a holding conclusion ruling "
                             "out every extension of a partial one: none makes every premise hold "
                             "and the conclusion fail."
                       : "The first of the " + assignments +
                             ", in order, that makes every premise hold and the conclusion fail.";
    return decision;
}
