#include "evidence/language_decision.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "evidence/evidence.hpp"
#include "evidence/finite_lattice.hpp"
#include "verify/language_evidence_check.hpp"

namespace {

struct VerdictCase {
    std::string sentence;
    LanguageVerdict verdict;
};

const VerdictCase kVerdicts[] = {
    {"x*(y+z) <= x*y + x*z", LanguageVerdict::DoesNotHold},
    {"x*y + x*z <= x*(y+z)", LanguageVerdict::Holds},
    {"Modular law: x <= z => (x+y)*z <= x+(y*z)", LanguageVerdict::DoesNotHold},
    {"x <= z => x+(y*z) <= (x+y)*z", LanguageVerdict::Holds},
    // Precedence: a+b*c is a+(b*c), which is not (a+b)*c.
    {"a+b*c = a+(b*c)", LanguageVerdict::Holds},
    {"a+b*c <= (a+b)*c", LanguageVerdict::DoesNotHold},
    {"a*(a+b) = a", LanguageVerdict::Holds},
    {"a+b = b+a", LanguageVerdict::Holds},
    {"a+b <= a", LanguageVerdict::DoesNotHold},
    // Equations among the premises are both their inequalities.
    {"a = b => a+c = b+c", LanguageVerdict::Holds},
    {"a = b*c => a <= c", LanguageVerdict::Holds},
    {"a <= b*c => a = c", LanguageVerdict::DoesNotHold},
    // An equation as the conclusion fails when either of its inequalities does, the first or
    // the last.
    {"x = x*y", LanguageVerdict::DoesNotHold},
    {"x*y = x", LanguageVerdict::DoesNotHold},
    {"x = y => x*z = z*y", LanguageVerdict::Holds},
    {"a >= b, b >= c => c <= a", LanguageVerdict::Holds},
    // 0 and 1, over bounded lattices.
    {"x*0 = 0", LanguageVerdict::Holds},
    {"x+0 = x", LanguageVerdict::Holds},
    {"x*1 = x", LanguageVerdict::Holds},
    {"x+1 <= x", LanguageVerdict::DoesNotHold},
    {"0 <= 1", LanguageVerdict::Holds},
    {"1 <= 0", LanguageVerdict::DoesNotHold},
    {"x*y = 0, x+y = 1 => x = 1", LanguageVerdict::DoesNotHold},
    {"x*y = 0, x+y = 1, y = 0 => x = 1", LanguageVerdict::Holds},
    // A name with characters that a data file's name line cannot hold as they are.
    {"A {comment} and a Ctrl-Z \x1a: a <= a", LanguageVerdict::Holds},
};

// The verdict is the same with and without the evidence, which is made only when asked for.
TEST(LanguageDecision, EachSentenceGetsItsVerdict) {
    for (const VerdictCase& test : kVerdicts) {
        for (bool withEvidence : {true, false}) {
            const LanguageDecision decision = decideLanguageText(test.sentence, {}, withEvidence);
            EXPECT_EQ(decision.verdict, test.verdict)
                << test.sentence << (withEvidence ? "" : " without evidence: ") << decision.error;
            EXPECT_EQ(decision.evidence.is_null(), !withEvidence) << test.sentence;
        }
    }
}

TEST(LanguageDecision, ZeroTimesXHoldsByADerivationInTheUsersTerms) {
    const LanguageDecision decision = decideLanguageText("x*0 = 0");
    ASSERT_EQ(decision.verdict, LanguageVerdict::Holds) << decision.error;
    EXPECT_TRUE(decision.bounded);
    const nlohmann::json& steps = decision.evidence.at("derivation");
    // Both inequalities are derived, one after the other.
    bool down = false;
    bool up = false;
    // Set by any step that uses the rule "least", whichever direction it serves.
    bool least = false;
    for (const nlohmann::json& step : steps) {
        down = down || (step["lhs"] == "x*0" && step["rhs"] == "0");
        up = up || (step["lhs"] == "0" && step["rhs"] == "x*0");
        least = least || step["rule"] == "least";
        // The user wrote 0, so neither side of a step may show "bot" in its place.
        for (const char* side : {"lhs", "rhs"}) {
            const std::string text = step[side].get<std::string>();
            EXPECT_EQ(text.find("bot"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(down && up && least) << steps.dump();
}

// One element is too few, since 0 and 1 coincide there and x+1 <= x holds. With two, x at 0 gives
// x+1 = 1, and 1 <= 0 fails.
TEST(LanguageDecision, XPlusOneBelowXFailsInTheTwoElementLattice) {
    const LanguageDecision decision = decideLanguageText("x+1 <= x");
    ASSERT_EQ(decision.verdict, LanguageVerdict::DoesNotHold) << decision.error;
    const nlohmann::json& model = decision.evidence.at("countermodel");
    EXPECT_EQ(model["elements"], 2);
    // The whole object is compared, so an extra entry for a variable the user did not write would
    // fail here too.
    EXPECT_EQ(model["assignment"], (nlohmann::json{{"x", 0}, {"0", 0}, {"1", 1}}));
    EXPECT_EQ(model["conclusion"]["lhs"], "x + 1");
    EXPECT_EQ(model["conclusion"]["lhs_element"], 1);
}

TEST(LanguageDecision, ACountermodelOfABoundedSentenceHasZeroLeastAndOneGreatest) {
    // The engine's countermodel need not have the variable of 0 at its bottom: x*0 would then
    // not be the least element. The interval from 0 to 1 is taken.
    const LanguageDecision decision = decideLanguageText("x*y <= 0 => x <= 0");
    ASSERT_EQ(decision.verdict, LanguageVerdict::DoesNotHold) << decision.error;
    const nlohmann::json& model = decision.evidence.at("countermodel");
    const int n = model["elements"].get<int>();
    EXPECT_EQ(model["assignment"]["0"], 0);
    EXPECT_EQ(model["assignment"]["1"], n - 1);
    // The tables must agree with the assignment: row 0 of the meet is all 0, and row n-1 of the
    // join is all n-1. The numbers given to 0 and 1 alone would not show that they are the least
    // and greatest elements.
    for (int e = 0; e < n; ++e) {
        EXPECT_EQ(model["meet"][0][e], 0);
        EXPECT_EQ(model["join"][n - 1][e], n - 1);
    }
}

TEST(LanguageDecision, ASentenceSplitWithDefinitionalVariablesKeepsItsVerdict) {
    std::string join;
    // Eighty variables, x10 to x89, in one join. x47 is one of them, so x47 <= join <= y holds,
    // while x47 at 0 and y at 1 refute the converse.
    for (int k = 10; k < 90; ++k) join += (join.empty() ? "x" : " + x") + std::to_string(k);
    const LanguageDecision holds = decideLanguageText(join + " <= y => x47 <= y");
    EXPECT_EQ(holds.verdict, LanguageVerdict::Holds) << holds.error;
    const LanguageDecision fails = decideLanguageText(join + " <= y => y <= x47");
    EXPECT_EQ(fails.verdict, LanguageVerdict::DoesNotHold) << fails.error;
    const LanguageDecision identity = decideLanguageText(join + " = (" + join + ")*(" + join + ")");
    EXPECT_EQ(identity.verdict, LanguageVerdict::Holds) << identity.error;
    for (const nlohmann::json& step : identity.evidence["derivation"]) {
        // The typed names here begin with x, so "d1" could only come from a variable added by the
        // translation.
        EXPECT_EQ(step["lhs"].get<std::string>().find("d1"), std::string::npos);
    }
}

TEST(LanguageDecision, AParseErrorHasItsColumnAndALimitItsNeed) {
    const LanguageDecision typo = decideLanguageText("a v b <= c");
    EXPECT_EQ(typo.verdict, LanguageVerdict::Error);
    // Columns count from 1: "a" is at 1, the space at 2 and the unexpected "v" at 3.
    EXPECT_EQ(typo.errorColumn, 3);
    EXPECT_FALSE(typo.hint.empty());
    std::string join = "a0";
    for (int k = 1; k < 300; ++k) join += "+a" + std::to_string(k);
    const LanguageDecision large = decideLanguageText(join + " <= b");
    EXPECT_EQ(large.verdict, LanguageVerdict::Error);
    // a0 to a299 and b are the 301 variables of the user; the other 6 are added by the
    // translation.
    EXPECT_EQ(large.error, "the sentence needs 307 variables, 301 of them yours; the limit is 255");
}

// A random term over a few variables, 0 and 1 sometimes, to the given depth.
std::string randomTerm(std::mt19937& random, int depth, bool constants) {
    std::uniform_int_distribution<int> pick(0, 9);
    const int choice = pick(random);
    // Choices 0 to 3 end the term early, 4 to 6 make a join and 7 to 9 a meet. At depth 0 any
    // choice gives a leaf, which ends the recursion. Without constants, choices 0 and 1 fall
    // through to a name.
    if (depth == 0 || choice < 4) {
        if (constants && choice == 0) return "0";
        if (constants && choice == 1) return "1";
        const char* names[] = {"a", "b", "c", "long_name", "d'"};
        return names[pick(random) % 5];
    }
    const int operands = 2 + pick(random) % 2;
    const char* sign = choice < 7 ? " + " : "*";
    std::string term = "(";
    for (int k = 0; k < operands; ++k) {
        if (k > 0) term += sign;
        term += randomTerm(random, depth - 1, constants);
    }
    // The brackets keep a join whole when it becomes an operand of a product.
    return term + ")";
}

// What the translation counts before the run is what the engine makes: the limits are reported
// from it.
TEST(LanguageDecision, TheCountOfTheTranslationIsTheEnginesOwn) {
    // The fixed seed lets a failing round come back on the next run of the same build.
    std::mt19937 random(15);
    for (int round = 0; round < 300; ++round) {
        const bool constants = round % 3 == 0;
        std::string text;
        const int premises = static_cast<int>(random() % 3);
        for (int p = 0; p < premises; ++p) {
            text += (p > 0 ? ", " : "") + randomTerm(random, 3, constants) +
                    (random() % 4 == 0 ? " = " : " <= ") + randomTerm(random, 3, constants);
        }
        if (premises > 0) text += " => ";
        text += randomTerm(random, 3, constants) + " <= " + randomTerm(random, 3, constants);
        const LanguageParse parse = parseLanguageSentence(text);
        ASSERT_TRUE(parse.ok) << text << ": " << parse.error.message;
        const LanguageTranslation translation = translateSentence(parse.sentence);
        // The conclusion is written with <= in each round, and one sentence for the engine is
        // expected even when premises are equations.
        ASSERT_EQ(translation.sentences.size(), 1u);
        const EngineSentence& engine = translation.sentences[0];
        DecidedSentence decided = decideForEvidence(engine.dataFile);
        // The store is read below only once it is known that the engine gave no report.
        ASSERT_FALSE(decided.report) << text << ": " << decided.report->message.view();
        EXPECT_EQ(engine.variables, decided.store->varCount) << text;
        EXPECT_EQ(engine.reducedPremises, decided.store->premiseCount) << text;
    }
}

// A sentence's terms as nodes, operands before the terms they are in, and its inequalities:
// quick to evaluate under every assignment of a lattice.
struct FlatNode {
    LanguageTermKind kind = LanguageTermKind::Variable;
    int variable = -1;          // for a variable: its index in the sentence's variables
    std::vector<int> operands;  // for a meet or a join: node indices
};
struct FlatSentence {
    std::vector<FlatNode> nodes;
    std::vector<std::pair<int, int>> premises;    // every inequality of every premise
    std::vector<std::pair<int, int>> conclusion;  // one, or two for an equation
};

int flatten(const LanguageTerm& term, const LanguageSentence& sentence, FlatSentence& flat) {
    FlatNode node;
    node.kind = term.kind;
    for (const LanguageTerm& operand : term.operands) {
        node.operands.push_back(flatten(operand, sentence, flat));
    }
    if (term.kind == LanguageTermKind::Variable) {
        const auto at = std::find(sentence.variables.begin(), sentence.variables.end(), term.name);
        node.variable = static_cast<int>(at - sentence.variables.begin());
    }
    flat.nodes.push_back(std::move(node));
    return static_cast<int>(flat.nodes.size()) - 1;
}

FlatSentence flatSentence(const LanguageSentence& sentence) {
    FlatSentence flat;
    auto add = [&](const LanguageRelation& relation, std::vector<std::pair<int, int>>& to) {
        for (const LanguageRelation& inequality : inequalitiesOf(relation)) {
            const int lhs = flatten(inequality.lhs, sentence, flat);
            to.emplace_back(lhs, flatten(inequality.rhs, sentence, flat));
        }
    };
    for (const LanguageRelation& premise : sentence.premises) add(premise, flat.premises);
    add(sentence.conclusion, flat.conclusion);
    return flat;
}

// Whether some assignment in the lattice makes every premise hold and the conclusion fail, tried
// one by one; 0 and 1 are the least and the greatest element, as in the lattices of the list.
bool refutedIn(const FiniteLattice& lattice, const FlatSentence& flat, std::size_t variables) {
    std::vector<int> assignment(variables, 0);
    std::vector<int> values(flat.nodes.size(), 0);
    auto holds = [&](const std::pair<int, int>& inequality) {
        return lattice.below(values[static_cast<std::size_t>(inequality.first)],
                             values[static_cast<std::size_t>(inequality.second)]);
    };
    for (;;) {
        for (std::size_t k = 0; k < flat.nodes.size(); ++k) {
            const FlatNode& node = flat.nodes[k];
            switch (node.kind) {
                case LanguageTermKind::Variable:
                    values[k] = assignment[static_cast<std::size_t>(node.variable)];
                    break;
                case LanguageTermKind::Least:
                    values[k] = 0;
                    break;
                case LanguageTermKind::Greatest:
                    values[k] = lattice.size - 1;
                    break;
                case LanguageTermKind::Meet:
                case LanguageTermKind::Join: {
                    int element = values[static_cast<std::size_t>(node.operands[0])];
                    for (std::size_t o = 1; o < node.operands.size(); ++o) {
                        const int other = values[static_cast<std::size_t>(node.operands[o])];
                        element = node.kind == LanguageTermKind::Meet
                                      ? lattice.meet(element, other)
                                      : lattice.join(element, other);
                    }
                    values[k] = element;
                }
            }
        }
        if (std::all_of(flat.premises.begin(), flat.premises.end(), holds) &&
            !std::all_of(flat.conclusion.begin(), flat.conclusion.end(), holds))
            return true;
        std::size_t v = 0;
        while (v < variables && ++assignment[v] == lattice.size) assignment[v++] = 0;
        if (v == variables) return false;
    }
}

// The size of the smallest lattice of the list, up to maxSize elements, that refutes the
// sentence; 0 when none does.
int smallestRefutingSize(const LanguageSentence& sentence, int maxSize) {
    const FlatSentence flat = flatSentence(sentence);
    for (const FiniteLattice& lattice : smallLattices()) {
        if (lattice.size > maxSize) break;
        if (refutedIn(lattice, flat, sentence.variables.size())) return lattice.size;
    }
    return 0;
}

// The equation s = t written t = s, and every equation among the premises too.
std::string withSidesSwapped(const LanguageSentence& sentence) {
    auto swapped = [](const LanguageRelation& relation) {
        const std::string lhs = languageTermText(relation.lhs);
        const std::string rhs = languageTermText(relation.rhs);
        switch (relation.kind) {
            case RelationKind::Equal:
                return rhs + " = " + lhs;
            case RelationKind::LessEqual:
                return lhs + " <= " + rhs;
            case RelationKind::GreaterEqual:
                break;
        }
        return lhs + " >= " + rhs;
    };
    std::string text;
    for (const LanguageRelation& premise : sentence.premises) {
        text += (text.empty() ? "" : ", ") + swapped(premise);
    }
    if (!text.empty()) text += " => ";
    return text + swapped(sentence.conclusion);
}

// The size of the countermodel and the sizes ruled out are the sentence's, as a whole: the
// smallest lattice that refutes it, whichever inequality of an equation fails there and in
// whichever order its sides and those of its premises are written.
struct SmallestCase {
    std::string sentence;
    int elements;  // of the smallest countermodel
};
const SmallestCase kSmallest[] = {
    // Each refutes only through the inequality that a two-element lattice refutes, written
    // second, or only through the other, which needs the diamond or the pentagon.
    {"(x+y)*z = y + x*z", 2},
    {"y + x*z = (x+y)*z", 2},
    {"x = x*y", 2},
    {"x*y = x", 2},
    {"x*(y+z) = x*y + x*z", 5},
    {"x*y + x*z = x*(y+z)", 5},
    {"x = x+y*z => x*(y+z) = x*y + x*z", 5},
    {"x+y*z = x => x*y + x*z = x*(y+z)", 5},
    {"x*y = 0, x+y = 1, x*z = 0 => x+z = 1", 2},
    {"x*y = 0, x*z = 0 => x*(y+z) = 0", 5},
    {"x+y = 1, x*y = 0, x+z = 1, x*z = 0 => y = z", 5},
};

TEST(LanguageDecision, TheCountermodelOfAnEquationIsTheSmallestOfBothSides) {
    for (const SmallestCase& test : kSmallest) {
        SCOPED_TRACE(test.sentence);
        const LanguageParse parse = parseLanguageSentence(test.sentence);
        ASSERT_TRUE(parse.ok) << parse.error.message;
        EXPECT_EQ(smallestRefutingSize(parse.sentence, kSmallLatticeMaxSize), test.elements);
        for (const std::string& text : {test.sentence, withSidesSwapped(parse.sentence)}) {
            const LanguageDecision decision = decideLanguageText(text);
            ASSERT_EQ(decision.verdict, LanguageVerdict::DoesNotHold) << text << decision.error;
            const nlohmann::json& model = decision.evidence["countermodel"];
            EXPECT_EQ(model["elements"], test.elements) << text;
            EXPECT_EQ(model["smaller_sizes_refuted"], test.elements - 1) << text;
            const LanguageParse reread = parseLanguageSentence(text);
            EXPECT_EQ(checkLanguageEvidence(reread.sentence, decision.evidence), "") << text;
        }
    }
}

// Without the solver each failing inequality of an equation gets the construction, and the
// smaller is kept, in either order of the sides; only the one-element lattice is ruled out.
TEST(LanguageDecision, WithoutTheSolverAnEquationGetsTheSmallerConstruction) {
    LanguagePlace place;
    place.searchLimit = 0;
    auto countermodelOf = [&](const std::string& text) {
        const LanguageDecision decision = decideLanguageText(text, place);
        EXPECT_EQ(decision.verdict, LanguageVerdict::DoesNotHold) << text << decision.error;
        return decision.evidence["countermodel"];
    };
    const int first = countermodelOf("x*(y+z) <= x*y + x*z + y*z")["elements"].get<int>();
    const int second = countermodelOf("x*y + x*z + y*z <= x*(y+z)")["elements"].get<int>();
    ASSERT_NE(first, second);
    for (const char* text : {"x*(y+z) = x*y + x*z + y*z", "x*y + x*z + y*z = x*(y+z)"}) {
        const nlohmann::json model = countermodelOf(text);
        EXPECT_EQ(model["elements"], std::min(first, second)) << text;
        EXPECT_EQ(model["smaller_sizes_refuted"], 1) << text;
        EXPECT_EQ(model["construction"]["search_limit"], 0) << text;
    }
    // An equation with one inequality that holds: that one has no construction.
    EXPECT_EQ(countermodelOf("x = x*y")["elements"], 2);
    // The least limit asks the solver, which needs no conflict for two elements.
    place.searchLimit = 1;
    const nlohmann::json searched = countermodelOf("x = x*y");
    EXPECT_TRUE(searched["construction"]["found_by_search"].get<bool>());
    EXPECT_EQ(searched["elements"], 2);
}

// A term over the variables a, b, c and d, and the meets of sets of variables whose join is
// equal to it in every distributive lattice.
struct NormalFormTerm {
    std::string text;
    std::vector<std::set<char>> meets;
};

NormalFormTerm joinOf(const NormalFormTerm& left, const NormalFormTerm& right) {
    NormalFormTerm term{"(" + left.text + " + " + right.text + ")", left.meets};
    term.meets.insert(term.meets.end(), right.meets.begin(), right.meets.end());
    return term;
}

NormalFormTerm meetOf(const NormalFormTerm& left, const NormalFormTerm& right) {
    NormalFormTerm term{left.text + "*" + right.text, {}};
    for (const std::set<char>& one : left.meets) {
        for (const std::set<char>& other : right.meets) {
            std::set<char> both = one;
            both.insert(other.begin(), other.end());
            term.meets.push_back(std::move(both));
        }
    }
    return term;
}

NormalFormTerm randomNormalFormTerm(std::mt19937& random, int depth) {
    if (depth == 0 || random() % 4 == 0) {
        const char variable = static_cast<char>('a' + random() % 4);
        return {std::string(1, variable), {{variable}}};
    }
    const NormalFormTerm left = randomNormalFormTerm(random, depth - 1);
    const NormalFormTerm right = randomNormalFormTerm(random, depth - 1);
    return random() % 2 == 0 ? joinOf(left, right) : meetOf(left, right);
}

std::string joinOfMeets(const std::vector<std::set<char>>& meets) {
    std::string text;
    for (const std::set<char>& meet : meets) {
        if (!text.empty()) text += " + ";
        for (char variable : meet) {
            if (text.size() > 0 && text.back() != ' ') text += "*";
            text += variable;
        }
    }
    return text;
}

// Random equations s = t where s <= t holds in every distributive lattice (t is s in normal form,
// joined with more) and t <= s often fails in the two-element lattice, written in both orders,
// some with premises, equations among them: the countermodel has the size of the smallest
// lattice of the list that refutes the sentence, tried assignment by assignment, and the sizes
// below it are all ruled out; where none of up to five elements does, none is claimed.
TEST(LanguageDecision, RandomEquationsGetTheirSmallestCountermodel) {
    std::mt19937 random(2027);
    const int maxSize = 5;
    int failing = 0;
    int smallerBySecondSide = 0;
    for (int round = 0; round < 200; ++round) {
        // A meet of joins, where distributivity has work to do.
        NormalFormTerm term =
            meetOf(joinOf(randomNormalFormTerm(random, 1), randomNormalFormTerm(random, 1)),
                   joinOf(randomNormalFormTerm(random, 1), randomNormalFormTerm(random, 1)));
        if (random() % 2 == 0) term = joinOf(term, randomNormalFormTerm(random, 1));
        std::vector<std::set<char>> meets = term.meets;
        if (random() % 3 != 0) {
            const NormalFormTerm more = randomNormalFormTerm(random, 1);
            meets.insert(meets.end(), more.meets.begin(), more.meets.end());
        }
        std::string lhs = term.text;
        std::string rhs = joinOfMeets(meets);
        if (random() % 2 == 0) std::swap(lhs, rhs);
        std::string text = lhs + " = " + rhs;
        if (random() % 3 == 0) {
            text = randomNormalFormTerm(random, 1).text + (random() % 2 == 0 ? " = " : " <= ") +
                   randomNormalFormTerm(random, 1).text + " => " + text;
        }
        const LanguageParse parse = parseLanguageSentence(text);
        ASSERT_TRUE(parse.ok) << text << ": " << parse.error.message;
        const LanguageDecision decision = decideLanguageSentence(parse.sentence);
        ASSERT_NE(decision.verdict, LanguageVerdict::Error) << text << ": " << decision.error;
        const int smallest = smallestRefutingSize(parse.sentence, maxSize);
        if (decision.verdict == LanguageVerdict::Holds) {
            EXPECT_EQ(smallest, 0) << text;
            continue;
        }
        ++failing;
        const nlohmann::json& model = decision.evidence["countermodel"];
        const int elements = model["elements"].get<int>();
        if (smallest > 0) {
            EXPECT_EQ(elements, smallest) << text;
        } else {
            EXPECT_GT(elements, maxSize) << text;
        }
        EXPECT_EQ(model["smaller_sizes_refuted"], elements - 1) << text;
        LanguageSentence firstSide = parse.sentence;
        firstSide.conclusion.kind = RelationKind::LessEqual;
        const int firstSmallest = smallestRefutingSize(firstSide, maxSize);
        if (firstSmallest != elements) ++smallerBySecondSide;
    }
    EXPECT_GE(failing, 100);
    EXPECT_GE(smallerBySecondSide, 30) << "too few refuted at their size by the second side alone";
}

}  // namespace
