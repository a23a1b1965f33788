#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "evidence/evidence.hpp"
#include "properties/lattice_sentences.hpp"
#include "verify/verify.hpp"

using nlohmann::json;

namespace {

constexpr unsigned kSeed = 24681;
constexpr int kSentenceCount = 1000;

// How many changed pieces of evidence were put to the checker, of each kind: each kind must be
// common, or the property says little.
struct ChangesTried {
    int coversRemoved = 0;
    int harmfulMoves = 0;   // moves of a variable that break the countermodel
    int harmlessMoves = 0;  // moves that leave it a countermodel with the same side elements
    int rulesChanged = 0;
    int sidesSwapped = 0;
};

// Random sentences over three or four variables, up to three premises, terms two levels deep:
// small enough that both verdicts are common.
Term randomTerm(std::mt19937& rng, int variableCount, int depth) {
    auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); };
    if (depth == 0 || below(5) < 2) return var(below(variableCount));
    std::vector<Term> operands;
    for (int k = 2 + below(2); k > 0; --k)
        operands.push_back(randomTerm(rng, variableCount, depth - 1));
    return below(2) == 0 ? meet(std::move(operands)) : join(std::move(operands));
}

Sentence randomSentence(std::mt19937& rng) {
    Sentence sentence;
    const int variableCount = 3 + static_cast<int>(rng() % 2);
    for (int v = 0; v < variableCount; ++v) sentence.names.push_back(std::string(1, char('a' + v)));
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
        sentence.premises.push_back(
            {randomTerm(rng, variableCount, 2), randomTerm(rng, variableCount, 2)});
    }
    sentence.conclusion = {randomTerm(rng, variableCount, 2), randomTerm(rng, variableCount, 2)};
    return sentence;
}

// The element of a term in a countermodel, evaluated with its recorded tables on the test's own
// trees: a second reading of the evidence that shares nothing with the checker.
int elementOf(const Term& term, const Sentence& sentence, const json& model,
              const json& assignment) {
    if (term.kind == TermKind::Variable) {
        return assignment[sentence.names[static_cast<std::size_t>(term.variable)]].get<int>();
    }
    const json& table = model[term.kind == TermKind::Meet ? "meet" : "join"];
    int value = elementOf(term.operands.front(), sentence, model, assignment);
    for (std::size_t k = 1; k < term.operands.size(); ++k) {
        int operand = elementOf(term.operands[k], sentence, model, assignment);
        value =
            table[static_cast<std::size_t>(value)][static_cast<std::size_t>(operand)].get<int>();
    }
    return value;
}

bool belowInModel(int lower, int upper, const json& model) {
    return model["join"][static_cast<std::size_t>(lower)][static_cast<std::size_t>(upper)] == upper;
}

// Whether the countermodel, with assignment in place of its own, still refutes the sentence with
// the same recorded side elements.
bool stillRefutes(const Sentence& sentence, const json& model, const json& assignment) {
    auto sameSides = [&](const Inequality& inequality, const json& recorded) {
        int lhs = elementOf(inequality.left, sentence, model, assignment);
        int rhs = elementOf(inequality.right, sentence, model, assignment);
        return recorded["lhs_element"] == lhs && recorded["rhs_element"] == rhs;
    };
    for (std::size_t i = 0; i < sentence.premises.size(); ++i) {
        const Inequality& premise = sentence.premises[i];
        if (!belowInModel(elementOf(premise.left, sentence, model, assignment),
                          elementOf(premise.right, sentence, model, assignment), model) ||
            !sameSides(premise, model["premises"][i])) {
            return false;
        }
    }
    const Inequality& conclusion = sentence.conclusion;
    return !belowInModel(elementOf(conclusion.left, sentence, model, assignment),
                         elementOf(conclusion.right, sentence, model, assignment), model) &&
           sameSides(conclusion, model["conclusion"]);
}

void collectVariables(const Term& term, std::vector<int>& variables) {
    if (term.kind == TermKind::Variable) {
        variables.push_back(term.variable);
        return;
    }
    for (const Term& operand : term.operands) collectVariables(operand, variables);
}

// Every cover removed, each variable of the conclusion moved to every other element: the checker
// must refuse exactly the moves that break the countermodel, and every removal.
void expectBrokenCountermodelsRefused(const Sentence& sentence, const SentenceLines& lines,
                                      const json& evidence, ChangesTried& tried) {
    const json& model = evidence["countermodel"];
    ASSERT_TRUE(model.contains("join") && model.contains("meet") && model.contains("premises") &&
                model.contains("conclusion"));
    for (std::size_t k = 0; k < model["covers"].size(); ++k) {
        json broken = evidence;
        broken["countermodel"]["covers"].erase(k);
        EXPECT_NE(checkEvidence(lines, broken), "") << "cover " << k << " removed";
        ++tried.coversRemoved;
    }
    std::vector<int> variables;
    collectVariables(sentence.conclusion.left, variables);
    collectVariables(sentence.conclusion.right, variables);
    for (int v : variables) {
        const std::string& name = sentence.names[static_cast<std::size_t>(v)];
        for (int e = 0; e < model["elements"].get<int>(); ++e) {
            if (model["assignment"][name] == e) continue;
            json moved = evidence;
            moved["countermodel"]["assignment"][name] = e;
            bool refutes = stillRefutes(sentence, model, moved["countermodel"]["assignment"]);
            ++(refutes ? tried.harmlessMoves : tried.harmfulMoves);
            EXPECT_EQ(checkEvidence(lines, moved) == "", refutes)
                << name << " moved to " << e << ": " << checkEvidence(lines, moved);
        }
    }
}

// A rule that no step can obey when it obeys the one it replaces: the two rules put a meet or a
// join on different sides, or need different uses (a meet is below itself by meet-lower too).
std::string otherRule(const json& step) {
    const std::string rule = step["rule"];
    if (rule == "premise") return step["lhs"] == step["rhs"] ? "transitivity" : "reflexivity";
    if (rule == "reflexivity") return "transitivity";
    if (rule == "meet-lower") return "join-upper";
    if (rule == "join-upper") return "meet-lower";
    if (rule == "transitivity") return "meet-greatest";
    if (rule == "meet-greatest") return "join-least";
    return "meet-greatest";
}

bool isPremise(const Sentence& sentence, const json& lhs, const json& rhs) {
    for (const Inequality& premise : sentence.premises) {
        if (lhs == termText(premise.left, sentence.names) &&
            rhs == termText(premise.right, sentence.names)) {
            return true;
        }
    }
    return false;
}

// Every step's rule changed, and its two sides swapped wherever the swapped step cannot be right
// (a step of distinct sides and no reversed premise): each must be refused.
void expectBrokenDerivationsRefused(const Sentence& sentence, const SentenceLines& lines,
                                    const json& evidence, ChangesTried& tried) {
    const json& steps = evidence["derivation"];
    for (std::size_t k = 0; k < steps.size(); ++k) {
        json changed = evidence;
        changed["derivation"][k]["rule"] = otherRule(steps[k]);
        EXPECT_NE(checkEvidence(lines, changed), "") << "step " << k + 1 << " with another rule";
        ++tried.rulesChanged;

        const json& lhs = steps[k]["lhs"];
        const json& rhs = steps[k]["rhs"];
        if (lhs == rhs || (steps[k]["rule"] == "premise" && isPremise(sentence, rhs, lhs)))
            continue;
        json swapped = evidence;
        swapped["derivation"][k]["lhs"] = rhs;
        swapped["derivation"][k]["rhs"] = lhs;
        EXPECT_NE(checkEvidence(lines, swapped), "") << "step " << k + 1 << " with sides swapped";
        ++tried.sidesSwapped;
    }
}

TEST(EvidenceCheckProperties, EveryVerdictsEvidencePassesAndEvidenceChangedInOnePlaceFails) {
    std::mt19937 rng(kSeed);
    int holding = 0;
    int failing = 0;
    ChangesTried tried;
    for (int n = 0; n < kSentenceCount && !::testing::Test::HasFailure(); ++n) {
        const Sentence sentence = randomSentence(rng);
        const std::string file = dataFileOf(sentence);
        DecidedSentence decided = decideForEvidence(file);
        ASSERT_FALSE(decided.report) << decided.report->message.view() << "\n" << file;
        const json evidence = evidenceFor(decided);
        SCOPED_TRACE(file + evidence.dump());
        ASSERT_EQ(evidence["verdict"], decided.holds ? "holds" : "does not hold");
        ASSERT_EQ(checkEvidence(*decided.lines, evidence), "");
        if (decided.holds) {
            ++holding;
            expectBrokenDerivationsRefused(sentence, *decided.lines, evidence, tried);
        } else {
            ++failing;
            expectBrokenCountermodelsRefused(sentence, *decided.lines, evidence, tried);
        }
    }
    EXPECT_GT(holding, kSentenceCount / 10);
    EXPECT_GT(failing, kSentenceCount / 10);
    for (int count : {tried.coversRemoved, tried.harmfulMoves, tried.harmlessMoves,
                      tried.rulesChanged, tried.sidesSwapped}) {
        EXPECT_GT(count, 100);
    }
}

}  // namespace
