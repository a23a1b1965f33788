/*
 * Checks the evaluation of lattice sentences against a slower second reckoning, done here directly
 * on the parsed term trees. Each text is parsed once: the plain functions take the parsed
 * sentence, the searches under test take what latticeSentenceOf makes of it. Both sides go through
 * assignments in the same order, so the first refuting assignment can be compared and not just the
 * verdict. The plain side keeps an assignment by name and the other by variable index, so one is
 * translated before the two are compared. One list of true and false sentences serves the verdict,
 * countermodel and distributive tests.
 */
#include "evidence/sentence_in_lattice.hpp"

#include <gtest/gtest.h>

#include <map>

#include "evidence/evidence.hpp"
#include "evidence/lattice_catalogue.hpp"
#include "evidence/sentence_exploration.hpp"
#include "evidence_checks.hpp"

namespace {

// The plain way: every assignment in turn, the first variable slowest, each term evaluated from
// its tree.
using Assignment = std::map<std::string, int>;

// Recursive on the tree, with every subterm evaluated anew. The assignment must cover the term's
// variables, since at() throws for a missing name.
int plainValue(const LanguageTerm& term, const FiniteLattice& lattice,
               const Assignment& elementOf) {
    switch (term.kind) {
        case LanguageTermKind::Variable:
            return elementOf.at(term.name);
        case LanguageTermKind::Least:
        case LanguageTermKind::Greatest: {
            // Folding over all elements finds the bound whatever the numbering, without assuming
            // that element 0 is the least. In a one-element lattice the loop does not run and both
            // bounds are element 0.
            int bound = 0;
            for (int e = 1; e < lattice.size; ++e) {
                bound = term.kind == LanguageTermKind::Least ? lattice.meet(bound, e)
                                                             : lattice.join(bound, e);
            }
            return bound;
        }
        default:
            break;
    }
    // Operands are folded from the left, so three operands a, b, c of a join give (a+b)+c. The
    // first is read unconditionally: an operator term needs at least one operand, and any kind
    // other than Meet is joined here.
    int value = plainValue(term.operands[0], lattice, elementOf);
    for (std::size_t k = 1; k < term.operands.size(); ++k) {
        int operand = plainValue(term.operands[k], lattice, elementOf);
        value = term.kind == LanguageTermKind::Meet ? lattice.meet(value, operand)
                                                    : lattice.join(value, operand);
    }
    return value;
}

bool plainHolds(const LanguageRelation& relation, const FiniteLattice& lattice,
                const Assignment& elementOf) {
    int lhs = plainValue(relation.lhs, lattice, elementOf);
    int rhs = plainValue(relation.rhs, lattice, elementOf);
    switch (relation.kind) {
        case RelationKind::LessEqual:
            return lattice.below(lhs, rhs);
        case RelationKind::GreaterEqual:
            return lattice.below(rhs, lhs);
        case RelationKind::Equal:
            break;
    }
    return lhs == rhs;
}

// An assignment refutes only if all premises hold and the conclusion fails. Without premises the
// conclusion alone decides.
bool plainRefutes(const LanguageSentence& sentence, const FiniteLattice& lattice,
                  const Assignment& elementOf) {
    for (const LanguageRelation& premise : sentence.premises) {
        if (!plainHolds(premise, lattice, elementOf)) return false;
    }
    return !plainHolds(sentence.conclusion, lattice, elementOf);
}

// The first refuting assignment, or none.
std::optional<Assignment> plainFirstRefutation(const LanguageSentence& sentence,
                                               const FiniteLattice& lattice) {
    const std::vector<std::string>& names = sentence.variables;
    // The digits count like an odometer in base lattice.size, the last variable fastest. With two
    // variables in two elements: 00, 01, then the last digit reaches 2, is reset and carries,
    // giving 10, then 11. After 11 both digits wrap, v reaches 0 and the search ends.
    std::vector<int> digits(names.size(), 0);
    for (;;) {
        Assignment elementOf;
        for (std::size_t v = 0; v < names.size(); ++v) elementOf[names[v]] = digits[v];
        // A sentence without variables, such as 1 <= 0, is still tried once, with an empty map. A
        // refutation by that empty map is not the same as nullopt, so callers must test the
        // optional and not whether the map is empty.
        if (plainRefutes(sentence, lattice, elementOf)) return elementOf;
        std::size_t v = names.size();
        while (v > 0 && ++digits[v - 1] == lattice.size) digits[--v] = 0;
        if (v == 0) return std::nullopt;
    }
}

// The element at index v belongs to the variable at index v, so elementOf must be at least as long
// as the variable list.
Assignment assignmentOf(const LatticeSentence& sentence, const std::vector<int>& elementOf) {
    Assignment assignment;
    for (std::size_t v = 0; v < sentence.variables.size(); ++v)
        assignment[sentence.variables[v]] = elementOf[v];
    return assignment;
}

// Throws on a text that does not parse, so that a mistyped sentence fails its test instead of an
// unfilled sentence being compared.
LanguageSentence parsed(const char* text) {
    LanguageParse parse = parseLanguageSentence(text);
    if (!parse.ok) throw std::invalid_argument(parse.error.message);
    return parse.sentence;
}

// The sentences differ in shape as well as in truth: with and without premises, with the bounds 0
// and 1, without variables, and with four variables. The lower limits on the counts in the tests
// below depend on this mix.
const char* const kSentences[] = {
    "x*(y+z) <= x*y + x*z",
    "x*(y+z) = x*y + x*z",
    "x <= z => x + y*z = (x+y)*z",
    "x*y = x*z => x*y = x*(y+z)",
    "x+y = x+z => x+y = x + y*z",
    "x <= y, y <= x => x = y",
    "x*y <= z => x <= z",
    "x*y = 0, x+y = 1, x*z = 0, x+z = 1 => y = z",
    "x*y = 0 => x*(y+z) = x*z",
    "1 <= 0",
    "1 <= 0 => x <= y",
    "x <= 0 => x <= y",
    "x >= y => x + y*z >= y + x*z",
    "x*(y+z+w) <= x*y + x*z + x*w",
    "y <= x, z <= x => x*(y+z) = y+z",
    "x + y <= x",
};

// The plain search may try size to the power of the number of variables, 6^4 = 1296 assignments
// for the four-variable sentence in six elements, so the larger lattices are left out here.
std::vector<FiniteLattice> latticesUpToSix() {
    std::vector<FiniteLattice> lattices;
    for (const FiniteLattice& lattice : smallLattices()) {
        if (lattice.size <= 6) lattices.push_back(lattice);
    }
    return lattices;
}

// Every sentence in every lattice of up to 6 elements: the same verdict as the plain way, and the
// same first assignment, with the conclusion's failing inequality named.
TEST(SentenceInLattice, VerdictsInEveryLatticeOfUpToSixElements) {
    int failing = 0;
    int holding = 0;
    for (const char* text : kSentences) {
        SCOPED_TRACE(text);
        const LanguageSentence sentence = parsed(text);
        const LatticeSentence evaluable = latticeSentenceOf(sentence);
        // Which assignment comes first depends on the order of the variables, so the comparison
        // further down means something only if both sides agree on it.
        ASSERT_EQ(evaluable.variables, sentence.variables);
        for (const FiniteLattice& lattice : latticesUpToSix()) {
            SCOPED_TRACE(knownAs(lattice) + " of " + std::to_string(lattice.size));
            const SentenceInLattice decided = decideInLattice(evaluable, lattice);
            const std::optional<Assignment> expected = plainFirstRefutation(sentence, lattice);
            ASSERT_EQ(decided.verdict, expected ? LatticeVerdict::Fails : LatticeVerdict::Holds);
            if (!expected) {
                ++holding;
                EXPECT_TRUE(decided.elementOf.empty());
                continue;
            }
            ++failing;
            ASSERT_EQ(assignmentOf(evaluable, decided.elementOf), *expected);
            // The conclusion is a list of inequalities lhs <= rhs. The index reported must be that
            // of the first one to fail: this one is checked to fail, and the loop below checks
            // that those before it hold.
            const SentenceInequality& fails = evaluable.conclusion[decided.failingAlternative];
            EXPECT_FALSE(
                lattice.below(elementOfNode(evaluable, lattice, fails.lhs, decided.elementOf),
                              elementOfNode(evaluable, lattice, fails.rhs, decided.elementOf)));
            for (std::size_t k = 0; k < decided.failingAlternative; ++k) {
                const SentenceInequality& holds = evaluable.conclusion[k];
                EXPECT_TRUE(
                    lattice.below(elementOfNode(evaluable, lattice, holds.lhs, decided.elementOf),
                                  elementOfNode(evaluable, lattice, holds.rhs, decided.elementOf)));
            }
        }
    }
    // Guards against a comparison that passes with one of its two branches hardly ever reached.
    EXPECT_GT(failing, 50);
    EXPECT_GT(holding, 50);
}

// A data file's sentence gets the verdict and the assignment of the same sentence written in the
// language, its variables taken in the order declared (here as they occur in the language's).
TEST(SentenceInLattice, DataFileSentencesAsTheLanguagesOnes) {
    // The variables are declared as x, z, y because that is the order in which they occur in the
    // language's sentence. The elementOf vectors are compared index by index, without names, so
    // another order could match the wrong variables.
    DecidedSentence decided =
        decideForEvidence(sentenceFile("Modular law", "x, z, y", {"x<z"}, "(x+(y*z))*z<x+(y*(z))"));
    // The store and the lines are dereferenced next, so a run that ended in a report has to stop
    // the test here.
    ASSERT_FALSE(decided.report);
    const LatticeSentence fromFile =
        latticeSentenceOf(readSentenceTerms(*decided.store, *decided.lines));
    const LatticeSentence fromText = latticeSentenceOf(parsed("x <= z => (x + y*z)*z <= x + y*z"));
    ASSERT_EQ(fromFile.variables, fromText.variables);
    for (const char* name : {"N5", "M3", "2^2x2"}) {
        SentenceInLattice a = decideInLattice(fromFile, namedLattice(name));
        SentenceInLattice b = decideInLattice(fromText, namedLattice(name));
        EXPECT_EQ(a.verdict, b.verdict) << name;
        EXPECT_EQ(a.elementOf, b.elementOf) << name;
    }
    EXPECT_EQ(decideInLattice(fromFile, pentagonLattice()).verdict, LatticeVerdict::Holds)
        << "(x + y*z)*z <= x + y*z holds everywhere: (x+y*z)*z is below x+y*z";
}

// A failing premise cuts off every extension: x runs through 6 elements, and only x = 0 goes on
// to the 6 elements of y. A limit stops the search undecided.
TEST(SentenceInLattice, PremisesPruneAndTheLimitStops) {
    const LatticeSentence sentence = latticeSentenceOf(parsed("x <= 0 => x <= y"));
    SentenceInLattice decided = decideInLattice(sentence, chainLattice(6));
    EXPECT_EQ(decided.verdict, LatticeVerdict::Holds);
    // Partial assignments count as tried: six values of x, then six of y under x = 0. Trying full
    // assignments only would take 6 * 6 = 36.
    EXPECT_EQ(decided.assignmentsTried, 6 + 6);

    const LatticeSentence distributive = latticeSentenceOf(parsed("x*(y+z) <= x*y + x*z"));
    SentenceInLattice cut = decideInLattice(distributive, subsetLattice(3), 20);
    EXPECT_EQ(cut.verdict, LatticeVerdict::Undecided);
    EXPECT_EQ(cut.assignmentsTried, 20);
    // The same sentence in the same lattice is decided without the limit, so it was the limit of
    // 20 that left it undecided above.
    EXPECT_EQ(decideInLattice(distributive, subsetLattice(3)).verdict, LatticeVerdict::Holds);
    EXPECT_EQ(decideInLattice(latticeSentenceOf(parsed("1 <= 0")), chainLattice(1)).verdict,
              LatticeVerdict::Holds)
        << "in one element 0 is 1";
}

// One distributive law is enough, as in a lattice it implies its dual. In M3, with x, y, z the
// three middle elements, x*(y+z) = x*1 = x but x*y + x*z = 0, so the result is false.
bool plainDistributive(const FiniteLattice& lattice) {
    for (int x = 0; x < lattice.size; ++x) {
        for (int y = 0; y < lattice.size; ++y) {
            for (int z = 0; z < lattice.size; ++z) {
                if (lattice.meet(x, lattice.join(y, z)) !=
                    lattice.join(lattice.meet(x, y), lattice.meet(x, z)))
                    return false;
            }
        }
    }
    return true;
}

// Only triples with x below z matter. In the pentagon, take x < z and y beside both: x + y*z = x +
// 0 = x, while (x+y)*z = 1*z = z, so the result is false.
bool plainModular(const FiniteLattice& lattice) {
    for (int x = 0; x < lattice.size; ++x) {
        for (int y = 0; y < lattice.size; ++y) {
            for (int z = 0; z < lattice.size; ++z) {
                if (lattice.below(x, z) &&
                    lattice.join(x, lattice.meet(y, z)) != lattice.meet(lattice.join(x, y), z))
                    return false;
            }
        }
    }
    return true;
}

// Every countermodel of up to 6 elements, and only those: as many as the plain way finds in the
// list of small lattices, each refuting with its assignment; the modular ones likewise.
TEST(SentenceExploration, CountermodelsUpToSixElements) {
    int listed = 0;
    for (const char* text : kSentences) {
        SCOPED_TRACE(text);
        const LanguageSentence sentence = parsed(text);
        const LatticeSentence evaluable = latticeSentenceOf(sentence);
        for (bool modularOnly : {false, true}) {
            int expected = 0;
            for (const FiniteLattice& lattice : latticesUpToSix()) {
                // In one element both sides of a relation are equal, so nothing is refuted there
                // and leaving that size out does not change the count.
                if (lattice.size >= 2 && (!modularOnly || plainModular(lattice)) &&
                    plainFirstRefutation(sentence, lattice))
                    ++expected;
            }
            const CountermodelList list = countermodelsUpTo(evaluable, 6, modularOnly);
            EXPECT_EQ(static_cast<int>(list.countermodels.size()), expected) << modularOnly;
            EXPECT_EQ(list.undecided, 0);
            // Starting at 2 makes the first comparison also reject a countermodel of fewer than
            // two elements; after that the sizes may not decrease.
            int lastSize = 2;
            for (const FoundCountermodel& found : list.countermodels) {
                EXPECT_GE(found.lattice.size, lastSize) << "by size";
                lastSize = found.lattice.size;
                EXPECT_TRUE(!modularOnly || plainModular(found.lattice));
                EXPECT_TRUE(plainRefutes(sentence, found.lattice,
                                         assignmentOf(evaluable, found.elementOf)));
            }
            listed += static_cast<int>(list.countermodels.size());
        }
    }
    EXPECT_GT(listed, 100);
    // There are 1, 1, 2, 5 and 15 lattices of 2, 3, 4, 5 and 6 elements. x <= y fails in each of
    // these 24, by x = 1 and y = 0, so the total also shows that a countermodel found does not end
    // the search.
    EXPECT_EQ(countermodelsUpTo(latticeSentenceOf(parsed("x <= y")), 6).latticesTried,
              1 + 1 + 2 + 5 + 15)
        << "every lattice of 2 to 6 elements";
    for (const FiniteLattice& lattice : smallLattices()) {
        EXPECT_EQ(isModular(lattice), plainModular(lattice));
        EXPECT_EQ(isDistributive(lattice), plainDistributive(lattice));
    }
}

// Over distributive lattices, the two-element lattice decides: its verdict is the verdict in every
// distributive lattice of up to 8 elements, by the assignments as by the solver.
TEST(SentenceExploration, DistributiveVerdictsAsInTheTwoElementLattice) {
    // Two elements suffice because every finite distributive lattice embeds, bounds included, in a
    // power of the two-element one, and a sentence with premises and a single conclusion carries
    // over to powers and sublattices.
    const FiniteLattice two = chainLattice(2);
    for (const char* text : kSentences) {
        SCOPED_TRACE(text);
        const LanguageSentence sentence = parsed(text);
        const LatticeSentence evaluable = latticeSentenceOf(sentence);
        const std::optional<Assignment> inTwo = plainFirstRefutation(sentence, two);
        bool holdsInAllDistributive = true;
        for (const FiniteLattice& lattice : smallLattices()) {
            if (plainDistributive(lattice) && plainFirstRefutation(sentence, lattice))
                holdsInAllDistributive = false;
        }
        EXPECT_EQ(holdsInAllDistributive, !inTwo);

        const DistributiveDecision tried = decideOverDistributive(evaluable);
        EXPECT_FALSE(tried.bySolver);
        EXPECT_EQ(tried.holds, !inTwo);
        // The second argument of -1 sends the decision to the solver, where the call without it
        // went through the assignments.
        const DistributiveDecision solved = decideOverDistributive(evaluable, -1);
        EXPECT_TRUE(solved.bySolver);
        EXPECT_EQ(solved.holds, !inTwo);
        if (inTwo) {
            // Going through the assignments must give the first refutation: for x*y <= z => x <= z
            // that is x = 1, y = 0, z = 0. The solver may find any, so its assignment is only
            // checked to refute.
            EXPECT_EQ(assignmentOf(evaluable, tried.elementOf), *inTwo) << "the first";
            EXPECT_TRUE(plainRefutes(sentence, two, assignmentOf(evaluable, solved.elementOf)));
            EXPECT_NE(tried.how.find("The first of the "), std::string::npos) << tried.how;
        } else {
            EXPECT_NE(tried.how.find("Every one of the "), std::string::npos) << tried.how;
            EXPECT_NE(solved.how.find("The SAT solver found no assignment"), std::string::npos);
        }
    }
}

}  // namespace
