#include "evidence/lattice_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "evidence/evidence.hpp"
#include "evidence/language_decision.hpp"
#include "evidence_checks.hpp"
#include "properties/lattice_sentences.hpp"
#include "support/scratch_directory.hpp"
#include "verify/verify.hpp"

namespace {

int elementIn(const FiniteLattice& lattice, const Term& term, const std::vector<int>& valueOf) {
    if (term.kind == TermKind::Variable) return valueOf[static_cast<std::size_t>(term.variable)];
    int element = elementIn(lattice, term.operands[0], valueOf);
    for (std::size_t k = 1; k < term.operands.size(); ++k) {
        const int other = elementIn(lattice, term.operands[k], valueOf);
        element = term.kind == TermKind::Meet ? lattice.meet(element, other)
                                              : lattice.join(element, other);
    }
    return element;
}

// Whether some assignment of the sentence's four variables in the lattice makes every premise hold
// and the conclusion fail, tried one by one.
bool refutedIn(const FiniteLattice& lattice, const Sentence& sentence) {
    std::vector<int> valueOf(4, 0);
    for (int code = 0; code < lattice.size * lattice.size * lattice.size * lattice.size; ++code) {
        for (int v = 0, rest = code; v < 4; ++v, rest /= lattice.size)
            valueOf[static_cast<std::size_t>(v)] = rest % lattice.size;
        auto holds = [&](const Inequality& inequality) {
            return lattice.below(elementIn(lattice, inequality.left, valueOf),
                                 elementIn(lattice, inequality.right, valueOf));
        };
        if (std::all_of(sentence.premises.begin(), sentence.premises.end(), holds) &&
            !holds(sentence.conclusion))
            return true;
    }
    return false;
}

// The evidence of a failing sentence, checked by the test's own reading of the document and by
// the independent checker.
nlohmann::json checkedCountermodel(const std::string& dataFile,
                                   const std::vector<std::string>& premises,
                                   long searchLimit = kDefaultSearchLimit) {
    DecidedSentence decided = decideForEvidence(dataFile);
    EXPECT_FALSE(decided.report.has_value());
    EXPECT_FALSE(decided.holds);
    EvidencePlace place;
    place.dataFile = "sentence.txt";
    place.firstLine = decided.nameLine;
    place.searchLimit = searchLimit;
    nlohmann::json evidence = buildEvidence(*decided.store, *decided.lines, false, place);
    expectValidCountermodel(evidence, premises);
    EXPECT_EQ(checkEvidence(*decided.lines, evidence), "");
    return evidence;
}

bool isDiamond(const nlohmann::json& countermodel) {
    return countermodel["elements"] == 5 && countermodel["covers"].size() == 6;
}
bool isPentagon(const nlohmann::json& countermodel) {
    return countermodel["elements"] == 5 && countermodel["covers"].size() == 5;
}

// Every lattice of up to five elements refutes the sentence read off it under an assignment: the
// premises that hold there and a conclusion that fails. The solver must find a countermodel no
// larger, and of the smallest size: no smaller lattice holds one, by trying every assignment.
TEST(LatticeSearch, TheSentenceReadOffALatticeGetsOneNoLarger) {
    std::mt19937 rng(97531);
    auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); };
    std::function<Term(int)> randomTerm = [&](int depth) {
        if (depth == 0 || below(3) == 0) return var(below(4));
        std::vector<Term> operands{randomTerm(depth - 1), randomTerm(depth - 1)};
        return below(2) == 0 ? meet(std::move(operands)) : join(std::move(operands));
    };
    int sentences = 0;
    for (const FiniteLattice& lattice : smallLattices()) {
        if (lattice.size > 5) break;
        if (lattice.size < 2) continue;
        for (int round = 0; round < 6; ++round) {
            Sentence sentence;
            sentence.names = {"a", "b", "c", "d"};
            std::vector<int> valueOf;
            for (int v = 0; v < 4; ++v) valueOf.push_back(below(lattice.size));
            std::vector<std::string> premiseTexts;
            std::optional<Inequality> failing;
            for (int k = 0; k < 40 && (premiseTexts.size() < 5 || !failing); ++k) {
                Inequality inequality{randomTerm(2), randomTerm(2)};
                const bool holds = lattice.below(elementIn(lattice, inequality.left, valueOf),
                                                 elementIn(lattice, inequality.right, valueOf));
                if (holds && premiseTexts.size() < 5) {
                    premiseTexts.push_back(inequalityText(inequality, sentence.names));
                    sentence.premises.push_back(std::move(inequality));
                } else if (!holds && !failing) {
                    failing = std::move(inequality);
                }
            }
            if (!failing) continue;
            sentence.conclusion = *failing;
            SCOPED_TRACE(dataFileOf(sentence));
            nlohmann::json evidence = checkedCountermodel(dataFileOf(sentence), premiseTexts);
            const int found = evidence["countermodel"]["elements"].get<int>();
            EXPECT_LE(found, lattice.size);
            EXPECT_EQ(evidence["countermodel"]["smaller_sizes_refuted"], found - 1);
            for (const FiniteLattice& smaller : smallLattices()) {
                if (smaller.size >= found) break;
                EXPECT_FALSE(refutedIn(smaller, sentence)) << "a smaller countermodel was missed";
            }
            ++sentences;
        }
    }
    EXPECT_GE(sentences, 40);
}

struct LawCase {
    std::string name;
    std::string variables;
    std::vector<std::string> premises;
    std::string conclusion;
    bool diamond;  // else the pentagon
};

std::string joinOf(const std::string& stem, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += (k == 0 ? "" : "+") + stem + std::to_string(k);
    return text;
}
std::string namesOf(const std::string& stem, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += (k == 0 ? "" : ", ") + stem + std::to_string(k);
    return text;
}

// The distributive law fails in the diamond (every variable of one join at one atom, of the other
// at another) and the first five-element lattice of the list that refutes the modular law is the
// pentagon, however many variables the joins have.
TEST(LatticeSearch, LawsOverLongJoinsGetTheDiamondOrThePentagon) {
    const std::string b12 = joinOf("b", 12);
    const std::string c13 = joinOf("c", 13);
    const std::string b6 = joinOf("b", 6);
    const LawCase laws[] = {
        {"distributive law",
         "x, " + namesOf("b", 12) + ", " + namesOf("c", 13),
         {},
         "x*((" + b12 + ")+(" + c13 + "))<(x*(" + b12 + "))+(x*(" + c13 + "))",
         true},
        {"distributive law of three", "a, b, c", {}, "a*(b+c)<(a*b)+(a*c)", true},
        {"modular law",
         "a, c, " + namesOf("b", 6),
         {"a<c"},
         "(a+(" + b6 + "))*c<a+((" + b6 + ")*c)",
         false},
        {"modular law of three", "a, b, c", {"a<c"}, "(a+b)*c<a+(b*c)", false},
    };
    for (const LawCase& law : laws) {
        SCOPED_TRACE(law.name);
        nlohmann::json evidence = checkedCountermodel(
            sentenceFile(law.name, law.variables, law.premises, law.conclusion), law.premises);
        const nlohmann::json& model = evidence["countermodel"];
        EXPECT_TRUE(law.diamond ? isDiamond(model) : isPentagon(model)) << model["covers"];
        EXPECT_EQ(model["smaller_sizes_refuted"], 4);
        EXPECT_TRUE(model["construction"]["found_by_search"].get<bool>());
    }
}

// The lattice of n atoms between a least and a greatest element, read off as a sentence: any two
// atoms join to t and meet to z, and t < z fails. Distinct atoms are forced, so the smallest
// countermodel has n + 2 elements, beyond the list of small lattices: the solver's own lattice.
std::string atomsSentence(int atoms, std::vector<std::string>& premises) {
    premises.clear();
    for (int i = 0; i < atoms; ++i) {
        for (int j = i + 1; j < atoms; ++j) {
            const std::string a = "a" + std::to_string(i);
            const std::string b = "a" + std::to_string(j);
            premises.push_back(a + "+" + b + "<t");
            premises.push_back("t<" + a + "+" + b);
            premises.push_back(a + "*" + b + "<z");
            premises.push_back("z<" + a + "*" + b);
        }
    }
    return sentenceFile("atoms", "t, z, " + namesOf("a", atoms), premises, "t<z");
}

// The evidence files of a failing sentence as written, the document checked by the independent
// checker first: the document and the text.
std::pair<nlohmann::json, std::string> writtenEvidence(const std::string& dataFile,
                                                       long searchLimit) {
    ScratchDirectory scratch;
    DecidedSentence decided = decideForEvidence(dataFile);
    EvidencePlace place{scratch.path, "sentence", "sentence.txt", decided.nameLine};
    place.searchLimit = searchLimit;
    writeEvidence(*decided.store, *decided.lines, false, place);
    std::ifstream document(scratch.path / "sentence.json", std::ios::binary);
    std::ifstream text(scratch.path / "sentence.txt", std::ios::binary);
    return {nlohmann::json::parse(document), {std::istreambuf_iterator<char>(text), {}}};
}

// The same sentence of atoms in the language: pairs of atoms join to t and meet to z.
std::string atomsLanguageSentence(int atoms) {
    std::string premises;
    for (int i = 0; i < atoms; ++i) {
        for (int j = i + 1; j < atoms; ++j) {
            const std::string a = "a" + std::to_string(i);
            const std::string b = "a" + std::to_string(j);
            premises +=
                (premises.empty() ? "" : ", ") + a + " + " + b + " = t, " + a + "*" + b + " = z";
        }
    }
    return premises + " => t <= z";
}

// What the document and the text claim of the smaller sizes is exact where the solver makes the
// lattice, in the data file's evidence and the language's: every size below the countermodel's
// ruled out, and not one more. The limit leaves the solver room; the default's reach is not
// what is tested.
TEST(LatticeSearch, BeyondEightElementsTheSolverMakesTheLattice) {
    const long limit = 400000;
    for (int atoms : {7, 8}) {
        SCOPED_TRACE(atoms);
        const int elements = atoms + 2;
        std::vector<std::string> premises;
        const std::string dataFile = atomsSentence(atoms, premises);
        const auto [evidence, text] = writtenEvidence(dataFile, limit);
        expectValidCountermodel(evidence, premises);
        const nlohmann::json& model = evidence["countermodel"];
        EXPECT_EQ(model["elements"], elements);
        EXPECT_EQ(model["smaller_sizes_refuted"], elements - 1);
        EXPECT_EQ(model["construction"]["searched_up_to"], elements - 1);
        EXPECT_TRUE(model["construction"]["found_by_search"].get<bool>());
        EXPECT_EQ(model["covers"].size(), 2u * static_cast<unsigned>(atoms))
            << "the atoms, each between the least and greatest";
        const std::string claim =
            "\r\nNo lattice with fewer elements is a countermodel: the solver ruled out every "
            "lattice of up to " +
            std::to_string(elements - 1) + " elements.\r\n";
        EXPECT_NE(text.find(claim), std::string::npos) << text;

        LanguagePlace place;
        place.searchLimit = limit;
        const LanguageDecision decision = decideLanguageText(atomsLanguageSentence(atoms), place);
        ASSERT_EQ(decision.verdict, LanguageVerdict::DoesNotHold) << decision.error;
        const nlohmann::json& userModel = decision.evidence["countermodel"];
        EXPECT_EQ(userModel["elements"], elements);
        EXPECT_EQ(userModel["smaller_sizes_refuted"], elements - 1);
        EXPECT_EQ(userModel["construction"]["searched_up_to"], elements - 1);
    }
}

// A limit of conflicts that runs out leaves the lattice to the construction, and the text and the
// document say how far the search got; the limit 0 asks no solver at all.
TEST(LatticeSearch, TheLimitOfConflictsIsKept) {
    std::vector<std::string> premises;
    const std::string dataFile = atomsSentence(7, premises);
    for (long limit : {0L, 1L}) {
        SCOPED_TRACE(limit);
        const auto [evidence, text] = writtenEvidence(dataFile, limit);
        expectValidCountermodel(evidence, premises);
        const nlohmann::json& model = evidence["countermodel"];
        EXPECT_FALSE(model["construction"]["found_by_search"].get<bool>());
        EXPECT_LE(model["construction"]["search_conflicts"].get<long>(), limit);
        EXPECT_LT(model["smaller_sizes_refuted"].get<int>(), 8);
        EXPECT_GE(model["elements"].get<int>(), 9);
        // The text claims no smallest size that was not shown.
        EXPECT_EQ(text.find("No lattice with fewer elements"), std::string::npos) << text;
        EXPECT_NE(text.find("were not all searched, so a smaller countermodel may exist."),
                  std::string::npos)
            << text;
    }
    // With the whole search, the text says that the size is the smallest.
    const std::string text = writtenEvidence(dataFile, kDefaultSearchLimit).second;
    EXPECT_NE(text.find("No lattice with fewer elements is a countermodel: the solver ruled out "
                        "every lattice of up to 8 elements."),
              std::string::npos)
        << text;
}

// No clock: the same sentence gets the same countermodel beside threads that keep every core busy.
TEST(LatticeSearch, TheSameCountermodelOnABusyMachine) {
    const std::string b6 = joinOf("b", 6);
    const std::string modular = sentenceFile("modular law", "a, c, " + namesOf("b", 6), {"a<c"},
                                             "(a+(" + b6 + "))*c<a+((" + b6 + ")*c)");
    auto countermodelOf = [&] {
        DecidedSentence decided = decideForEvidence(modular);
        return evidenceFor(decided)["countermodel"];
    };
    const nlohmann::json idle = countermodelOf();
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned k = 0; k < cores; ++k) {
        busy.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
        });
    }
    std::vector<nlohmann::json> loaded;
    for (int k = 0; k < 3; ++k) loaded.push_back(countermodelOf());
    stop = true;
    for (std::thread& thread : busy) thread.join();
    for (const nlohmann::json& model : loaded) EXPECT_EQ(model, idle);
}

}  // namespace
