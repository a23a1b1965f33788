// The least order on a sentence's subterms: textbook laws past the data file's limits, identities
// against a small Whitman check of the test's own, agreement with the data-file engine on random
// sentences within its limits, derivations that the evidence checker accepts, and the whole
// closed relation of a failing sentence checked rule by rule.

#include "engine/subterm_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/interruption.hpp"
#include "engine/subterm_dag.hpp"
#include "evidence/language_decision.hpp"
#include "properties/random_language_sentences.hpp"
#include "verify/language_evidence_check.hpp"

namespace {

LanguageSentence parsed(const std::string& text) {
    // Only the first 200 characters go into the message, since some sentences here have 300
    // premises.
    const LanguageParse parse = parseLanguageSentence(text);
    EXPECT_TRUE(parse.ok) << text.substr(0, 200) << ": " << parse.error.message;
    return parse.sentence;
}

// Each call starts from a new relation, so the verdict of one method cannot lean on what another
// has derived.
bool holdsBy(const SubtermDag& dag, SubtermMethod method) {
    SubtermRelation order;
    return decideSubtermOrder(dag, order, {method}).holds;
}

// These words go into the "rule" field that the evidence checker reads, so they must match what it
// accepts. The switch has no default, which lets a compiler warn when a rule is added without a
// name here.
const char* ruleName(SubtermRule rule) {
    switch (rule) {
        case SubtermRule::Premise:
            return "premise";
        case SubtermRule::Reflexivity:
            return "reflexivity";
        case SubtermRule::Transitivity:
            return "transitivity";
        case SubtermRule::MeetLower:
            return "meet-lower";
        case SubtermRule::MeetGreatest:
            return "meet-greatest";
        case SubtermRule::JoinUpper:
            return "join-upper";
        case SubtermRule::JoinLeast:
            return "join-least";
        case SubtermRule::Least:
            return "least";
        case SubtermRule::Greatest:
            return "greatest";
    }
    return "";
}

// The derivation as the evidence document holds it, for the checker of the evidence.
nlohmann::json derivationEvidence(const LanguageSentence& sentence, const SubtermDag& dag,
                                  const std::vector<SubtermStep>& steps) {
    nlohmann::json derivation = nlohmann::json::array();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        // Step ids start at 1, and the numbers in "uses" refer to these ids, so a step's position
        // in the vector is its id less one.
        derivation.push_back({{"id", k + 1},
                              {"lhs", languageTermText(languageTermOf(dag, steps[k].lhs))},
                              {"rhs", languageTermText(languageTermOf(dag, steps[k].rhs))},
                              {"rule", ruleName(steps[k].rule)},
                              {"uses", steps[k].uses}});
    }
    return {{"sentence", languageSentenceText(sentence)},
            {"bounded", sentence.bounded},
            {"verdict", "holds"},
            {"derivation", derivation}};
}

// Empty when the derivation of a holding sentence passes the checker and every step but the
// last is used by a later one; else what is wrong.
std::string derivationFault(const LanguageSentence& sentence, SubtermMethod method) {
    // Decides the sentence, takes the derivation out of the same relation, looks for idle steps,
    // and then hands the whole to the evidence checker, whose message becomes the result.
    const SubtermDag dag = subtermDagOf(sentence);
    SubtermRelation order;
    if (!decideSubtermOrder(dag, order, {method}).holds) return "does not hold";
    const std::vector<SubtermStep> steps = subtermDerivation(dag, order);
    // One slot more than there are steps, because uses are ids from 1; slot 0 stays unused.
    std::vector<bool> used(steps.size() + 1, false);
    for (const SubtermStep& step : steps) {
        for (int use : step.uses) used[static_cast<std::size_t>(use)] = true;
    }
    // k is a step's id, so the step itself is steps[k - 1]. The loop stops before the last id, as
    // nothing can come after the last step to use it.
    for (std::size_t k = 1; k < steps.size(); ++k) {
        // A conclusion that is an equation has two goals, and the step that proves the first need
        // not be used by the second. So a step that states a goal is allowed to stand unused.
        const bool goal = std::any_of(dag.goals.begin(), dag.goals.end(), [&](const auto& g) {
            return g.lhs == steps[k - 1].lhs && g.rhs == steps[k - 1].rhs;
        });
        if (!used[k] && !goal) return "step " + std::to_string(k) + " is used by no step";
    }
    return checkLanguageEvidence(sentence, derivationEvidence(sentence, dag, steps));
}

// ---- Laws written out at sizes past the data file's limits -----------------------------------

// A term of the given depth over x, y, z: joins of meets of joins, every operand a new subtree.
std::string alternatingTerm(int depth, int& next, bool join) {
    // The leaves run through x, y, z in turn, with the counter carried by the caller. From next =
    // 0, depth 2 with a join on top gives "((x*y) + (z*x))". Depth 5 has 32 leaves.
    if (depth == 0) return std::string(1, static_cast<char>('x' + next++ % 3));
    // Two statements, so that the left side takes its leaves first. Within one expression the
    // order of the two calls would be unspecified, and the terms could differ between compilers.
    const std::string left = alternatingTerm(depth - 1, next, !join);
    const std::string right = alternatingTerm(depth - 1, next, !join);
    return "(" + left + (join ? " + " : "*") + right + ")";
}

// n premises link n + 1 variables. Two give "x0 <= x1, x1 <= x2 => x0 <= x2", which holds;
// backwards the conclusion is x2 <= x0, which does not follow.
std::string chainSentence(int premises, bool backwards) {
    std::string text;
    for (int k = 0; k < premises; ++k) {
        text += (k > 0 ? ", x" : "x") + std::to_string(k) + " <= x" + std::to_string(k + 1);
    }
    const std::string first = "x0";
    const std::string last = "x" + std::to_string(premises);
    return text + " => " + (backwards ? last + " <= " + first : first + " <= " + last);
}

// x1 <= y, ..., xn <= y (one left out when `gap`) => x1 + ... + xn <= y.
std::string boundedJoinSentence(int operands, bool gap) {
    std::string premises;
    std::string join;
    for (int k = 1; k <= operands; ++k) {
        const std::string x = "x" + std::to_string(k);
        // The operand enters the join before the gap is tested, so the one left out of the
        // premises still stands in the conclusion. With 300 operands that is x150: nothing puts it
        // below y, and the sentence fails.
        join += (k > 1 ? " + " : "") + x;
        if (gap && k == operands / 2) continue;
        // The comma depends on whether a premise was written and not on k: with two operands and a
        // gap, x1 is skipped and x2 must start the list.
        premises += (premises.empty() ? "" : ", ") + x + " <= y";
    }
    return premises + " => " + join + " <= y";
}

// Jónsson's Arguesian law: (a0+b0)(a1+b1)(a2+b2) <= a0(a1+c) + b0(b1+c), with
// c = c2(c0+c1) and ci = (aj+ak)(bj+bk), c standing twice.
std::string arguesianLaw() {
    // c("0", "1") gives "(a0 + a1)*(b0 + b1)", the c2 of the law.
    auto c = [](const char* j, const char* k) {
        // The first piece must be a std::string, as two character pointers cannot be added.
        return std::string("(a") + j + " + a" + k + ")*(b" + j + " + b" + k + ")";
    };
    // The parentheses matter: c0+c1 is one factor beside c2. The terms with indices 1, 2 and 0, 2
    // are c0 and c1.
    const std::string cc = "(" + c("0", "1") + ")*(" + c("1", "2") + " + " + c("0", "2") + ")";
    return "(a0 + b0)*(a1 + b1)*(a2 + b2) <= a0*(a1 + " + cc + ") + b0*(b1 + " + cc + ")";
}

// Huhn's n-distributive law, x*(y0 + ... + yn) <= the join over j of x*(the yi but yj); with
// `converse` the other way round.
std::string distributiveLaw(int n, bool converse) {
    // For n = 1 this is "x*(y0 + y1) <= x*(y1) + x*(y0)", plain distributivity. n must be at least
    // 1: for n = 0 the only part would have no operand left in its parentheses. The converse holds
    // for each n, since every part is below x and below the full join.
    std::string all;
    std::string parts;
    for (int j = 0; j <= n; ++j) {
        all += (j > 0 ? " + y" : "y") + std::to_string(j);
        std::string others;
        for (int i = 0; i <= n; ++i) {
            if (i != j) others += (others.empty() ? "y" : " + y") + std::to_string(i);
        }
        parts += (j > 0 ? " + " : "") + ("x*(" + others + ")");
    }
    const std::string left = "x*(" + all + ")";
    return converse ? parts + " <= " + left : left + " <= " + parts;
}

struct Law {
    std::string what;
    std::string text;
    bool holds;
};

std::vector<Law> textbookLaws() {
    // One counter serves both terms. u takes 32 leaves, so v starts at 32 % 3 = 2, which is z. u
    // has a join on top and v a meet.
    int next = 0;
    const std::string u = alternatingTerm(5, next, true);
    const std::string v = alternatingTerm(5, next, false);
    // Some verdicts need a second look. "x + y <= z, z <= x*y" closes the cycle x <= x + y <= z <=
    // x*y <= y, and the same with x and y exchanged, so x = y. "1 <= x" makes x the greatest
    // element, so y <= x*x holds. The Arguesian law fails in general, yet follows from itself as a
    // premise.
    std::vector<Law> laws = {
        {"meet below an operand", "x*y <= x", true},
        {"absorption", "x + x*y = x", true},
        {"the distributive inequality that holds", "x*y + x*z <= x*(y + z)", true},
        {"distributivity", "x*(y + z) <= x*y + x*z", false},
        {"the modular law", "x <= z => (x + y)*z <= x + y*z", false},
        {"meet semidistributivity", "x*y = x*z => x*y = x*(y + z)", false},
        {"join semidistributivity", "x + y = x + z => x + y = x + y*z", false},
        {"Whitman's condition", "x*y <= z + w", false},
        {"associativity across groupings", "(x*y)*z = x*(y*z)", true},
        {"transitivity", "x <= y, y <= z => x <= z", true},
        {"antisymmetry", "x <= y, x >= y => x = y", true},
        {"monotone meet", "x <= y => x*z <= y*z", true},
        {"monotone join", "x <= y => x + z <= y + z", true},
        {"a premise above a meet", "a*b <= c => a*b*d <= c", true},
        {"a premise that closes a cycle", "x + y <= z, z <= x*y => x = y", true},
        {"0 absorbs a meet", "x*0 = 0", true},
        {"1 absorbs a join", "x + 1 = 1", true},
        {"1 below a join", "1 <= x + y", false},
        {"0 above a meet", "x*y <= 0 => x <= 0", false},
        {"below 0", "x <= 0 => x*y = x + 0", true},
        {"1 below a variable", "1 <= x => y <= x*x", true},
        {"u below u + v, u and v of depth 5", u + " <= " + u + " + " + v, true},
        {"u*v below u, depth 5", u + "*" + v + " <= " + u, true},
        {"u below u*w", u + " <= " + u + "*w", false},
        {"a chain of 300 premises", chainSentence(300, false), true},
        {"a chain of 300 premises read backwards", chainSentence(300, true), false},
        {"300 premises bound a join", boundedJoinSentence(300, false), true},
        {"300 premises but one bound a join", boundedJoinSentence(300, true), false},
        {"the Arguesian law", arguesianLaw(), false},
        {"the Arguesian law as its own premise", arguesianLaw() + " => " + arguesianLaw(), true},
    };
    // Each law is paired with its converse over the same terms, so a method that gave one answer
    // to both would be caught.
    for (int n = 1; n <= 6; ++n) {
        laws.push_back({std::to_string(n) + "-distributivity", distributiveLaw(n, false), false});
        laws.push_back({"the converse of " + std::to_string(n) + "-distributivity",
                        distributiveLaw(n, true), true});
    }
    return laws;
}

// EXPECT and not ASSERT, so one wrong verdict does not hide those of the laws after it. Only
// holding laws have a derivation to check, and each method must produce its own.
TEST(SubtermOrder, TextbookLawsGetTheirVerdictsByBothMethods) {
    for (const Law& law : textbookLaws()) {
        const LanguageSentence sentence = parsed(law.text);
        const SubtermDag dag = subtermDagOf(sentence);
        EXPECT_EQ(holdsBy(dag, SubtermMethod::Automatic), law.holds) << law.what;
        EXPECT_EQ(holdsBy(dag, SubtermMethod::Closure), law.holds) << law.what;
        if (law.holds) {
            EXPECT_EQ(derivationFault(sentence, SubtermMethod::Automatic), "") << law.what;
            EXPECT_EQ(derivationFault(sentence, SubtermMethod::Closure), "") << law.what;
        }
    }
}

TEST(SubtermOrder, EqualSubtermsAreOneNode) {
    // x, y, x+y, z, (x+y)*z and the right side; "a*b" and "b*a" are two terms.
    const SubtermDag dag =
        subtermDagOf(parsed("(x+y)*z = (x + y) + (x+y)*z, a*b <= b*a => x <= z"));
    // The second four are a, b, a*b and b*a. The conclusion adds nothing, as x and z are there
    // already.
    EXPECT_EQ(dag.nodes.size(), 6u + 4u);
    // The equation gives two premises, one for each direction, and the inequality a third.
    ASSERT_EQ(dag.premises.size(), 3u);
    // The two directions swap their sides, and equal terms share an id, so comparing ids is
    // enough.
    EXPECT_EQ(dag.premises[0].lhs, dag.premises[1].rhs);
    // Counted from 0 over the relations as written: the third inequality comes from the second
    // relation.
    EXPECT_EQ(dag.premises[2].userRelation, 1);
    // (a*b)*c keeps its grouping: a meet whose first operand is a meet.
    const SubtermDag grouped = subtermDagOf(parsed("(a*b)*c <= a*b*c"));
    // The six are a, b, c, a*b, (a*b)*c and a*b*c. The last is a single meet of three operands,
    // not the grouped term again.
    EXPECT_EQ(grouped.nodes.size(), 6u);
    // A meet and a join of the same operands are two terms, however many such pairs there are.
    std::string pairs;
    for (int k = 1; k <= 300; ++k) {
        const std::string x = "x" + std::to_string(k);
        const std::string y = "y" + std::to_string(k);
        pairs += (k > 1 ? ", " : "") + x + "*" + y + " <= " + x + " + " + y;
    }
    // Each k brings four nodes: x, y, their meet and their join. The conclusion reuses x1 and y1,
    // so the total is 1200.
    EXPECT_EQ(subtermDagOf(parsed(pairs + " => x1 <= y1")).nodes.size(), 4 * 300u);
}

// ---- Identities against the test's own Whitman check --------------------------------------

// s <= t in the free (bounded) lattice, by Whitman's rules on the terms as written, each pair of
// terms decided once.
struct WhitmanCheck {
    // Keyed by the terms' addresses, so the terms must stay where they are while the check is in
    // use. Equal terms at two places count as two keys, which costs time but changes no verdict.
    std::map<std::pair<const LanguageTerm*, const LanguageTerm*>, bool> known;

    // Looks the pair up before deciding it and stores the verdict after. Each recursive step goes
    // down to an operand on one side, so a pair never waits on itself and the recursion ends.
    bool below(const LanguageTerm& s, const LanguageTerm& t) {
        const auto key = std::make_pair(&s, &t);
        const auto found = known.find(key);
        if (found != known.end()) return found->second;
        const bool holds = decide(s, t);
        known.emplace(key, holds);
        return holds;
    }

    bool decide(const LanguageTerm& s, const LanguageTerm& t) {
        using K = LanguageTermKind;
        if (s.kind == K::Least || t.kind == K::Greatest) return true;
        if (s.kind == K::Variable && t.kind == K::Variable) return s.name == t.name;
        if (s.kind == K::Greatest && t.kind == K::Greatest) return true;
        // A join on the left and a meet on the right must be split before the cases that try
        // single operands. For x + y <= y + x, trying the right side first would ask for x + y <=
        // y or x + y <= x, and both fail although the inequality holds.
        if (s.kind == K::Join) {
            return std::all_of(s.operands.begin(), s.operands.end(),
                               [&](const LanguageTerm& si) { return below(si, t); });
        }
        if (t.kind == K::Meet) {
            return std::all_of(t.operands.begin(), t.operands.end(),
                               [&](const LanguageTerm& tj) { return below(s, tj); });
        }
        // What remains with a meet on the left is Whitman's condition: one operand of s is below
        // t, or s is below one operand of t. For x*y <= z + w neither x nor y is below z + w, and
        // x*y is below neither z nor w, so the answer is no.
        if (s.kind == K::Meet &&
            std::any_of(s.operands.begin(), s.operands.end(),
                        [&](const LanguageTerm& si) { return below(si, t); })) {
            return true;
        }
        // Also the end for a variable on the left. If t is not a join here, no rule is left and
        // the inequality fails.
        return t.kind == K::Join &&
               std::any_of(t.operands.begin(), t.operands.end(),
                           [&](const LanguageTerm& tj) { return below(s, tj); });
    }
};

// Reads the conclusion only, so it is meant for sentences without premises. An equation is two
// inequalities, and both must hold.
bool holdsByWhitmanCheck(const LanguageSentence& sentence) {
    WhitmanCheck check;
    for (const LanguageRelation& inequality : inequalitiesOf(sentence.conclusion)) {
        if (!check.below(inequality.lhs, inequality.rhs)) return false;
    }
    return true;
}

TEST(SubtermOrder, IdentitiesAgreeWithAWhitmanCheck) {
    std::mt19937 random(26);
    RandomSentenceShape shape;
    // The Whitman check does not look at premises, so this shape has to give sentences that have
    // none.
    shape.premiseChoices = 1;
    shape.names = {"x", "y", "z"};
    int holds = 0;
    int fails = 0;
    for (int round = 0; round < 400; ++round) {
        // Depths go from 2 to 6 in turn.
        shape.conclusionDepth = 2 + round % 5;
        const LanguageSentence sentence = parsed(randomSentence(random, round % 3 == 0, shape));
        const bool expected = holdsByWhitmanCheck(sentence);
        const SubtermDag dag = subtermDagOf(sentence);
        // ASSERT ends the test at the first disagreement and prints the sentence, which can then
        // be tried alone.
        ASSERT_EQ(holdsBy(dag, SubtermMethod::Whitman), expected) << languageSentenceText(sentence);
        ASSERT_EQ(holdsBy(dag, SubtermMethod::Closure), expected) << languageSentenceText(sentence);
        // The conditional yields the counter itself, so the increment reaches either holds or
        // fails.
        ++(expected ? holds : fails);
    }
    // Guards the test's worth: if nearly all sentences had the same verdict, agreement would say
    // little.
    EXPECT_GT(holds, 60);
    EXPECT_GT(fails, 60);
}

// ---- Within the data file's limits: the data-file engine's verdict --------------------------

TEST(SubtermOrder, AgreesWithTheDataFileEngineOnRandomSentences) {
    std::mt19937 random(2027);
    RandomSentenceShape shape;
    shape.premiseChoices = 5;
    shape.names = {"a", "b", "c", "d"};
    int holds = 0;
    int fails = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string text = randomSentence(random, round % 2 == 0, shape);
        const LanguageSentence sentence = parsed(text);
        const LanguageDecision engine = decideLanguageSentence(sentence, {}, false);
        // An error would otherwise count as "does not hold" on the next line, and the comparison
        // would run against a verdict that the engine never gave.
        ASSERT_NE(engine.verdict, LanguageVerdict::Error) << text << ": " << engine.error;
        const bool expected = engine.verdict == LanguageVerdict::Holds;
        const SubtermDag dag = subtermDagOf(sentence);
        ASSERT_EQ(holdsBy(dag, SubtermMethod::Automatic), expected) << text;
        ASSERT_EQ(holdsBy(dag, SubtermMethod::Closure), expected) << text;
        // Beyond the verdict, a holding sentence must have a derivation that the evidence checker
        // accepts.
        if (expected) {
            ASSERT_EQ(derivationFault(sentence, SubtermMethod::Automatic), "") << text;
        }
        ++(expected ? holds : fails);
    }
    EXPECT_GT(holds, 60);
    EXPECT_GT(fails, 60);
}

// ---- The certificate of a failing sentence ------------------------------------------------

// Empty when `above` is reflexive and transitive, holds every premise, is closed under the rules
// of meets, joins, 0 and 1, and lacks a goal; else the first rule it breaks.
std::string certificateFault(const SubtermDag& dag,
                             const std::vector<std::vector<SubtermId>>& above) {
    const std::size_t n = dag.nodes.size();
    // Turns the lists into a table, le[u][v] meaning u <= v, so each rule below is a lookup. The
    // checks take cubic time, which suits the small sentences of this test.
    std::vector<std::vector<bool>> le(n, std::vector<bool>(n, false));
    for (SubtermId u = 0; u < n; ++u) {
        for (SubtermId v : above[u]) le[u][v] = true;
    }
    auto name = [&](SubtermId node) { return languageTermText(languageTermOf(dag, node)); };
    for (SubtermId u = 0; u < n; ++u) {
        if (!le[u][u]) return "not reflexive at " + name(u);
        for (SubtermId v = 0; v < n; ++v) {
            if (!le[u][v]) continue;
            for (SubtermId w = 0; w < n; ++w) {
                if (le[v][w] && !le[u][w]) return "not transitive at " + name(u);
            }
        }
    }
    // A relation that lacks a premise would say nothing about the sentence, even if it is closed
    // under all the rules.
    for (const SubtermInequality& premise : dag.premises) {
        if (!le[premise.lhs][premise.rhs]) return "lacks a premise";
    }
    for (SubtermId x = 0; x < n; ++x) {
        const SubtermKind kind = dag.nodes[x].kind;
        for (SubtermId u = 0; u < n; ++u) {
            // 0 and 1 matter only if the sentence mentions them, as only nodes of the dag are
            // looked at.
            if (kind == SubtermKind::Least && !le[x][u]) return "0 not below " + name(u);
            if (kind == SubtermKind::Greatest && !le[u][x]) return "1 not above " + name(u);
            if (!dag.isCompound(x)) continue;
            const bool meet = kind == SubtermKind::Meet;
            // Stays true while u is below every operand of a meet, or above every operand of a
            // join.
            bool boundsAll = true;
            for (SubtermId operand : dag.operandsOf(x)) {
                // A meet must be below each of its operands, a join above each.
                if (meet ? !le[x][operand] : !le[operand][x]) return "an operand of " + name(x);
                boundsAll = boundsAll && (meet ? le[u][operand] : le[operand][u]);
            }
            // The other half of the rule: if u is below a and below b, it must be below the node
            // a*b too, and dually for a join.
            if (boundsAll && (meet ? !le[u][x] : !le[x][u])) {
                return name(u) + " bounds the operands of " + name(x) + " but not it";
            }
        }
    }
    for (const SubtermInequality& goal : dag.goals) {
        // One goal outside the relation is enough, since the conclusion asks for all of them. The
        // empty string means that no fault was found.
        if (!le[goal.lhs][goal.rhs]) return {};
    }
    return "holds every goal";
}

TEST(SubtermOrder, AFailingSentenceHasItsClosedRelation) {
    std::mt19937 random(2028);
    RandomSentenceShape shape;
    shape.premiseChoices = 4;
    shape.conclusionDepth = 2;
    int checked = 0;
    for (int round = 0; round < 150; ++round) {
        const LanguageSentence sentence = parsed(randomSentence(random, round % 2 == 0, shape));
        const SubtermDag dag = subtermDagOf(sentence);
        SubtermRelation order;
        // Asks for the relation over all nodes, not just what the goals need; the certificate is
        // checked over every node.
        const SubtermDecision whole = decideSubtermOrder(dag, order, {.wholeRelation = true});
        ASSERT_EQ(whole.holds, holdsBy(dag, SubtermMethod::Automatic));
        // A holding sentence has no relation that satisfies the rules and lacks a goal, so there
        // is nothing to check.
        if (whole.holds) continue;
        ++checked;
        // Every node must have served as a source; otherwise upperSets could list too little for
        // some of them.
        EXPECT_EQ(whole.sources, dag.nodes.size());
        EXPECT_EQ(certificateFault(dag, upperSets(dag, order)), "")
            << languageSentenceText(sentence);
        // Without premises, every pair is Whitman's verdict: the relation is the least one.
        if (dag.premises.empty()) {
            SubtermRelation whitman;
            for (SubtermId u = 0; u < dag.nodes.size(); ++u) {
                for (SubtermId v = 0; v < dag.nodes.size(); ++v) {
                    // A copy of the dag whose only goal is the pair u <= v, so Whitman's method
                    // gives a verdict for that pair alone. The premises are empty here, so the
                    // pair is an identity like any other.
                    SubtermDag single = dag;
                    single.goals = {{u, v, -1}};
                    EXPECT_EQ(decideSubtermOrder(single, whitman, {SubtermMethod::Whitman}).holds,
                              derivedPair(order, u, v) != SubtermRelation::kRefuted);
                }
            }
        }
    }
    // Keeps the test from passing with hardly any failing sentence checked.
    EXPECT_GT(checked, 40);
}

// ---- Stopping: the memory bound and interrupts -------------------------------------------

// x0 <= x1, ..., x(n-1) <= xn => x0 <= xn, built without the parser.
SubtermDag longChain(int premises) {
    // Interning returns the same id for the same name, so the right side of one premise is the
    // left side of the next and n premises make n + 1 nodes. Premises carry their index, the goal
    // carries -1.
    SubtermDag dag;
    for (int k = 0; k < premises; ++k) {
        dag.premises.push_back({internVariable(dag, "x" + std::to_string(k)),
                                internVariable(dag, "x" + std::to_string(k + 1)), k});
    }
    dag.goals.push_back(
        {internVariable(dag, "x0"), internVariable(dag, "x" + std::to_string(premises)), -1});
    return dag;
}

// ak = xk*(yk + a(k-1)) <= bk = (b(k-1) + yk)*xk, nested `depth` deep: an identity that holds.
SubtermDag deepIdentity(int depth) {
    // a and b start as the same variable, but each level writes the operands in opposite orders,
    // which makes different nodes. The goal therefore holds by commutativity and not by
    // reflexivity. A level adds two variables, two joins and two meets, so depth 30000 has 180001
    // nodes.
    SubtermDag dag;
    SubtermId a = internVariable(dag, "x0");
    SubtermId b = a;
    for (int k = 1; k <= depth; ++k) {
        const SubtermId x = internVariable(dag, "x" + std::to_string(k));
        const SubtermId y = internVariable(dag, "y" + std::to_string(k));
        const SubtermId ya[] = {y, a};
        const SubtermId xya[] = {x, internOperation(dag, SubtermKind::Join, ya)};
        a = internOperation(dag, SubtermKind::Meet, xya);
        const SubtermId by[] = {b, y};
        const SubtermId byx[] = {internOperation(dag, SubtermKind::Join, by), x};
        b = internOperation(dag, SubtermKind::Meet, byx);
    }
    dag.goals.push_back({a, b, -1});
    return dag;
}

TEST(SubtermOrder, StopsAtItsMemoryBoundAndAtAnInterrupt) {
    const SubtermDag chain = longChain(100000);
    const SubtermDag identity = deepIdentity(30000);
    for (const SubtermDag* dag : {&chain, &identity}) {
        // The same relation is passed to all four decisions, so each must also cope with what the
        // previous one left, including one that stopped early.
        SubtermRelation order;
        const SubtermDecision whole = decideSubtermOrder(*dag, order);
        EXPECT_EQ(whole.outcome, SubtermOutcome::Decided);
        EXPECT_TRUE(whole.holds);
        // The tables of either take several MiB.
        const SubtermDecision bounded = decideSubtermOrder(*dag, order, {.maxBytes = 1 << 20});
        EXPECT_EQ(bounded.outcome, SubtermOutcome::MemoryBound);
        // After an early stop, false means that nothing was proved, not that the sentence fails.
        // The outcome has to be read before the verdict.
        EXPECT_FALSE(bounded.holds);
        EXPECT_EQ(bounded.goalHolds, std::vector<bool>{false});
        // 4 GiB. The cast comes before the shift because shifting a 32-bit int by 32 is undefined.
        // With this much room the bounded run must reach the same verdict as the unbounded one.
        EXPECT_TRUE(decideSubtermOrder(*dag, order, {.maxBytes = std::size_t{1} << 32}).holds);
        // The request is made before the call, so the decision meets it whatever its speed, and no
        // second thread is needed.
        requestInterrupt();
        const SubtermDecision interrupted = decideSubtermOrder(*dag, order);
        // Cleared before the checks: a request left standing would also stop the next dag's
        // decisions and any later test in the same process.
        clearInterrupt();
        EXPECT_EQ(interrupted.outcome, SubtermOutcome::Interrupted);
        EXPECT_FALSE(interrupted.holds);
    }
}

}  // namespace
