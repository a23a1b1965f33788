#include "evidence/language_decision.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

#include "base/whole_file.hpp"
#include "evidence/evidence.hpp"
#include "evidence/evidence_text.hpp"
#include "evidence/finite_lattice.hpp"
#include "evidence/hasse_picture.hpp"
#include "evidence/language_exports.hpp"
#include "evidence/lattice_search.hpp"

using nlohmann::json;

namespace {

// The element of every user variable, and of 0 and 1, in a countermodel.
struct UserElements {
    std::map<std::string, int> ofVariable;  // user name to element
    int least = 0;                          // the element of 0
    int greatest = 0;                       // the element of 1
};

int elementOf(const LanguageTerm& term, const FiniteLattice& lattice,
              const UserElements& elements) {
    switch (term.kind) {
        case LanguageTermKind::Variable:
            return elements.ofVariable.at(term.name);
        case LanguageTermKind::Least:
            return elements.least;
        case LanguageTermKind::Greatest:
            return elements.greatest;
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    int value = elementOf(term.operands.front(), lattice, elements);
    for (std::size_t k = 1; k < term.operands.size(); ++k) {
        const int operand = elementOf(term.operands[k], lattice, elements);
        value = term.kind == LanguageTermKind::Meet ? lattice.meet(value, operand)
                                                    : lattice.join(value, operand);
    }
    return value;
}

// The interval [low, high] of a lattice, a sublattice, numbered along a linear extension; the
// new number of every old element in it, -1 for one outside.
FiniteLattice intervalOf(const FiniteLattice& lattice, int low, int high,
                         std::vector<int>& newNumber) {
    std::vector<int> members;
    newNumber.assign(static_cast<std::size_t>(lattice.size), -1);
    for (int e = 0; e < lattice.size; ++e) {
        if (lattice.below(low, e) && lattice.below(e, high)) {
            newNumber[static_cast<std::size_t>(e)] = static_cast<int>(members.size());
            members.push_back(e);
        }
    }
    const int n = static_cast<int>(members.size());
    FiniteLattice interval = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int a = members[static_cast<std::size_t>(i)];
            const int b = members[static_cast<std::size_t>(j)];
            const auto at = static_cast<std::size_t>(i * n + j);
            interval.joinTable[at] =
                static_cast<std::uint16_t>(newNumber[static_cast<std::size_t>(lattice.join(a, b))]);
            interval.meetTable[at] =
                static_cast<std::uint16_t>(newNumber[static_cast<std::size_t>(lattice.meet(a, b))]);
        }
    }
    std::vector<int> renumbered;
    FiniteLattice sorted = renumberedByLinearExtension(interval, renumbered);
    for (int& number : newNumber) {
        if (number >= 0) number = renumbered[static_cast<std::size_t>(number)];
    }
    return sorted;
}

json inequalityJson(const LanguageRelation& inequality, const LanguageSpelling& spelling,
                    const FiniteLattice& lattice, const UserElements& elements) {
    return {{"lhs", languageTermText(inequality.lhs, spelling)},
            {"rhs", languageTermText(inequality.rhs, spelling)},
            {"lhs_element", elementOf(inequality.lhs, lattice, elements)},
            {"rhs_element", elementOf(inequality.rhs, lattice, elements)}};
}

// The engine's countermodel in the user's words: the user's variables, 0 the least element and
// 1 the greatest, every premise as the user wrote it.
json userCountermodel(const LanguageSentence& sentence, const LanguageTranslation& translation,
                      const EngineSentence& engine, const json& countermodel) {
    FiniteLattice lattice = countermodelLattice(countermodel);
    const json& assignment = countermodel.at("assignment");
    UserElements elements;
    for (const EngineName& name : translation.names) {
        if (name.definitional) continue;
        // A variable that occurs in no line of the engine sentence has no element of its own.
        const int element = assignment.contains(name.name) ? assignment[name.name].get<int>() : 0;
        if (name.term.kind == LanguageTermKind::Least) elements.least = element;
        if (name.term.kind == LanguageTermKind::Greatest) elements.greatest = element;
        if (name.term.kind == LanguageTermKind::Variable)
            elements.ofVariable[name.term.name] = element;
    }
    std::string note = countermodel.at("construction").value("note", "");
    if (sentence.bounded) {
        std::vector<int> newNumber;
        lattice = intervalOf(lattice, elements.least, elements.greatest, newNumber);
        for (auto& [name, element] : elements.ofVariable) {
            element = newNumber[static_cast<std::size_t>(element)];
        }
        elements.least = 0;
        elements.greatest = lattice.size - 1;
        note +=
            " Cut down to the interval from the element of 0 to the element of 1, a bounded "
            "lattice of " +
            std::to_string(lattice.size) + " elements.";
    } else {
        for (auto& [name, element] : elements.ofVariable) {
            if (name.empty()) element = 0;
        }
    }
    json covers = json::array();
    for (auto [i, j] : coveringPairs(lattice)) covers.push_back({i, j});
    json userAssignment = json::object();
    for (const std::string& name : sentence.variables) {
        userAssignment[name] = elements.ofVariable.at(name);
    }
    if (sentence.bounded) {
        userAssignment["0"] = elements.least;
        userAssignment["1"] = elements.greatest;
    }
    json join = json::array();
    json meet = json::array();
    for (int i = 0; i < lattice.size; ++i) {
        json joinRow = json::array();
        json meetRow = json::array();
        for (int j = 0; j < lattice.size; ++j) {
            joinRow.push_back(lattice.join(i, j));
            meetRow.push_back(lattice.meet(i, j));
        }
        join.push_back(std::move(joinRow));
        meet.push_back(std::move(meetRow));
    }
    json premises = json::array();
    for (const LanguageRelation& premise : sentence.premises) {
        for (const LanguageRelation& inequality : inequalitiesOf(premise)) {
            premises.push_back(inequalityJson(inequality, sentence.spelling, lattice, elements));
        }
    }
    const LanguageRelation& failing = engine.userConclusion;
    // The construction's own check: a fault of the translation is never written as evidence.
    for (const json& premise : premises) {
        if (!lattice.below(premise["lhs_element"].get<int>(), premise["rhs_element"].get<int>())) {
            throw std::logic_error("the countermodel fails the premise " +
                                   premise["lhs"].get<std::string>() +
                                   " <= " + premise["rhs"].get<std::string>());
        }
    }
    json conclusion = inequalityJson(failing, sentence.spelling, lattice, elements);
    if (lattice.below(conclusion["lhs_element"].get<int>(), conclusion["rhs_element"].get<int>())) {
        throw std::logic_error("the countermodel satisfies the conclusion");
    }
    json construction = countermodel.at("construction");
    construction["note"] = note;
    return {{"elements", lattice.size},
            {"covers", std::move(covers)},
            {"assignment", std::move(userAssignment)},
            {"join", std::move(join)},
            {"meet", std::move(meet)},
            {"premises", std::move(premises)},
            {"conclusion", std::move(conclusion)},
            {"construction", std::move(construction)}};
}

// A countermodel of an engine sentence is one of the user's sentence of the same size or, cut down
// to the interval of 0 and 1, smaller, and every countermodel of the user's gives one of the
// engine sentence of its own size: the sizes the solver ruled out for the engine sentences are
// ruled out for the user's.
void carrySmallerSizes(json& userModel, const json& engineModel) {
    const int refuted = engineModel.at("smaller_sizes_refuted").get<int>();
    if (refuted >= userModel["elements"].get<int>()) {
        throw std::logic_error("the solver ruled out the size of the countermodel");
    }
    userModel["smaller_sizes_refuted"] = refuted;
}

// The smallest countermodel of the failing engine sentences (one, or both inequalities of an
// equation as the conclusion), in the user's words. The sentence fails in a lattice exactly when
// one of them does, so one search covers them all, size by size: its lattice and the sizes it
// rules out are the sentence's, whatever the order of an equation's sides. Where it finds none,
// the construction of each failing part is made and the smallest kept. Null, with the note that
// says why, when none gives one.
void addCountermodel(json& evidence, const LanguageSentence& sentence,
                     const LanguageTranslation& translation, std::vector<DecidedSentence>& parts,
                     long searchLimit) {
    std::vector<std::size_t> failing;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!parts[k].holds) failing.push_back(k);
    }
    LatticeSearch search;
    if (searchLimit > 0) {
        std::vector<SentenceTerms> terms;
        for (std::size_t k : failing) {
            terms.push_back(readSentenceTerms(*parts[k].store, *parts[k].lines));
        }
        std::vector<const SentenceTerms*> alternatives;
        for (const SentenceTerms& part : terms) alternatives.push_back(&part);
        search = searchSmallestCountermodel(alternatives, searchLimit);
    }
    if (search.lattice.size > 0) failing = {failing[search.alternative]};
    json smallest;
    std::string note;
    for (std::size_t k : failing) {
        const json engineEvidence = evidenceFor(parts[k], "sentence.txt", searchLimit, &search);
        const json& model = engineEvidence.at("countermodel");
        if (model.is_null()) {
            if (note.empty()) note = engineEvidence.value("countermodel_note", "");
            continue;
        }
        json user = userCountermodel(sentence, translation, translation.sentences[k], model);
        carrySmallerSizes(user, model);
        if (smallest.is_null() || user["elements"] < smallest["elements"]) {
            smallest = std::move(user);
        }
    }
    evidence["countermodel"] = std::move(smallest);
    if (evidence["countermodel"].is_null()) evidence["countermodel_note"] = note;
}

std::string ruleOfPremise(const EngineSentence& engine, const std::string& line) {
    for (const EnginePremise& premise : engine.premises) {
        if (premise.text != line) continue;
        switch (premise.origin) {
            case PremiseOrigin::User:
                return "premise";
            case PremiseOrigin::Definition:
                return "reflexivity";
            case PremiseOrigin::LeastBound:
                return "least";
            case PremiseOrigin::GreatestBound:
                return "greatest";
        }
    }
    throw std::logic_error("the derivation uses " + line + ", which is no premise");
}

// The engine's derivation in the user's words, its ids after those already in steps.
void appendUserDerivation(json& steps, const LanguageSentence& sentence,
                          const LanguageTranslation& translation, const EngineSentence& engine,
                          const json& derivation) {
    const int offset = static_cast<int>(steps.size());
    for (const json& step : derivation) {
        const std::string lhs = step.at("lhs").get<std::string>();
        const std::string rhs = step.at("rhs").get<std::string>();
        std::string rule = step.at("rule").get<std::string>();
        if (rule == "premise") rule = ruleOfPremise(engine, lhs + "<" + rhs);
        json uses = json::array();
        for (const json& use : step.at("uses")) uses.push_back(use.get<int>() + offset);
        steps.push_back({{"id", step.at("id").get<int>() + offset},
                         {"lhs", languageTermText(userTermOf(translation, lhs), sentence.spelling)},
                         {"rhs", languageTermText(userTermOf(translation, rhs), sentence.spelling)},
                         {"rule", rule},
                         {"uses", std::move(uses)}});
    }
}

void writeHeader(TextLines& out, const json& evidence, const char* verdict) {
    out.line("Sentence: " + evidence["name"].get<std::string>());
    out.line("As read: " + evidence["sentence"].get<std::string>());
    out.line("File: " + evidence["file"].get<std::string>() + ", line " +
             std::to_string(evidence["line"].get<int>()));
    out.line(std::string("Verdict: the Horn sentence ") + verdict +
             (evidence["bounded"].get<bool>() ? " in all bounded lattices (0 and 1 occur)."
                                              : " in all lattices."));
    out.line();
}

std::string derivationText(const json& evidence) {
    TextLines out;
    writeHeader(out, evidence, "holds");
    const json& steps = evidence["derivation"];
    out.line(derivationLengthText(steps.size(), true) + ":");
    const std::size_t width = std::to_string(steps.size()).size();
    for (const json& step : steps) {
        std::string reason = step["rule"].get<std::string>();
        for (std::size_t u = 0; u < step["uses"].size(); ++u) {
            reason += (u == 0 ? "; " : ", ") + std::to_string(step["uses"][u].get<int>());
        }
        out.line(padded(std::to_string(step["id"].get<int>()), width) + ". " +
                 step["lhs"].get<std::string>() + " \xE2\x89\xA4 " +
                 step["rhs"].get<std::string>() + "   [" + reason + "]");
    }
    return out.text;
}

std::string countermodelText(const json& evidence, const std::string& drawingNote,
                             const std::string& stem) {
    TextLines out;
    writeHeader(out, evidence, "does not hold");
    const json& model = evidence["countermodel"];
    if (model.is_null()) {
        out.line(evidence.value("countermodel_note", ""));
        return out.text;
    }
    const int n = model["elements"].get<int>();
    out.line("A " + std::string(evidence["bounded"].get<bool>() ? "bounded " : "") +
             "lattice in which every premise holds and the conclusion fails: " + std::to_string(n) +
             " elements, 0 the least and " + std::to_string(n - 1) + " the greatest.");
    out.line();
    std::vector<std::pair<int, int>> covers;
    for (const json& pair : model["covers"]) {
        covers.emplace_back(pair[0].get<int>(), pair[1].get<int>());
    }
    writeLatticeTables(out, countermodelLattice(model), covers);
    out.line("Elements of the variables:");
    for (const auto& [name, element] : model["assignment"].items()) {
        out.line("  " + name + " = " + std::to_string(element.get<int>()));
    }
    out.line();
    auto inequalityLine = [](const json& inequality, bool holds) {
        return "  " + inequality["lhs"].get<std::string>() +
               " <= " + inequality["rhs"].get<std::string>() + "   is   " +
               std::to_string(inequality["lhs_element"].get<int>()) +
               (holds ? " <= " : " not <= ") + std::to_string(inequality["rhs_element"].get<int>());
    };
    out.line(model["premises"].empty() ? "No premises." : "Premises, each holding:");
    for (const json& premise : model["premises"]) out.line(inequalityLine(premise, true));
    out.line("Conclusion, failing:");
    out.line(inequalityLine(model["conclusion"], false));
    out.line();
    if (model.contains("smaller_sizes_refuted")) {
        out.line(smallerSizesText(model["smaller_sizes_refuted"].get<int>(), n));
    }
    out.line(model["construction"]["note"].get<std::string>());
    out.line();
    if (drawingNote.empty()) {
        out.line("Picture: " + stem + ".svg (drawn from " + stem + ".dot).");
    } else {
        out.line(drawingNote);
    }
    return out.text;
}

// Labels are the user's names; a quote or a backslash in none of them, as names are letters,
// digits, "_" and "'".
// The same diagram as the engine's evidence, from the document's tables, in the user's names.
std::string hasseDiagram(const json& model) {
    const FiniteLattice lattice = countermodelLattice(model);
    std::vector<std::vector<std::string>> names(static_cast<std::size_t>(lattice.size));
    for (const auto& [name, element] : model["assignment"].items()) {
        names[static_cast<std::size_t>(element.get<int>())].push_back(name);
    }
    std::vector<std::vector<std::string>> labels;
    for (const std::vector<std::string>& at : names) labels.push_back(labelLines(at));
    return hasseGraph(lattice, labels);
}

void writeFile(const std::filesystem::path& path, std::string_view content, StagedFiles& staged,
               std::vector<std::filesystem::path>& written) {
    const std::string why = stageWholeFile(staged, path, content);
    if (!why.empty()) throw std::runtime_error("cannot write " + path.string() + ": " + why);
    written.push_back(path);
}

}  // namespace

LanguageDecision decideLanguageSentence(const LanguageSentence& sentence,
                                        const LanguagePlace& place, bool withEvidence) {
    LanguageDecision decision;
    decision.name = languageSentenceName(sentence);
    decision.text = languageSentenceText(sentence);
    decision.bounded = sentence.bounded;
    decision.variables = static_cast<int>(sentence.variables.size());
    const LanguageTranslation translation = translateSentence(sentence);
    if (!translation.limitError.empty()) {
        decision.error = translation.limitError;
        return decision;
    }
    std::vector<DecidedSentence> parts;
    bool holds = true;
    for (std::size_t k = 0; k < translation.sentences.size(); ++k) {
        parts.push_back(decideForEvidence(translation.sentences[k].dataFile));
        const DecidedSentence& part = parts.back();
        if (part.report) {
            decision.error = std::string(part.report->message.view());
            return decision;
        }
        const ProblemStore& store = *part.store;
        decision.auxiliaryVariables =
            std::max(decision.auxiliaryVariables, store.varCount - decision.variables);
        decision.reducedPremises += store.premiseCount;
        // One part whose passes were not counted leaves the whole uncounted.
        if (decision.passes >= 0) {
            decision.passes = store.passesCounted ? decision.passes + store.stepCount : -1;
        }
        holds = holds && part.holds;
    }
    decision.verdict = holds ? LanguageVerdict::Holds : LanguageVerdict::DoesNotHold;
    if (!withEvidence) return decision;
    try {
        json evidence;
        evidence["verdict"] = holds ? "holds" : "does not hold";
        evidence["file"] = place.file;
        evidence["line"] = place.line;
        evidence["name"] = decision.name;
        evidence["sentence"] = decision.text;
        evidence["bounded"] = sentence.bounded;
        if (holds) {
            json steps = json::array();
            for (std::size_t k = 0; k < parts.size(); ++k) {
                const json engineEvidence =
                    evidenceFor(parts[k], "sentence.txt", place.searchLimit);
                appendUserDerivation(steps, sentence, translation, translation.sentences[k],
                                     engineEvidence.at("derivation"));
            }
            evidence["derivation"] = std::move(steps);
        } else {
            addCountermodel(evidence, sentence, translation, parts, place.searchLimit);
        }
        decision.evidence = std::move(evidence);
    } catch (const std::exception& failure) {
        decision.verdict = LanguageVerdict::Error;
        decision.error = std::string("no evidence: ") + failure.what();
    }
    return decision;
}

LanguageDecision decideLanguageText(std::string_view text, const LanguagePlace& place,
                                    bool withEvidence) {
    const LanguageParse parse = parseLanguageSentence(text);
    if (!parse.ok) {
        LanguageDecision decision;
        decision.error = parse.error.message;
        decision.errorColumn = parse.error.column;
        decision.hint = parse.error.hint;
        return decision;
    }
    return decideLanguageSentence(parse.sentence, place, withEvidence);
}

std::vector<std::filesystem::path> writeLanguageEvidence(const json& evidence,
                                                         const std::filesystem::path& directory,
                                                         const std::string& stem,
                                                         StagedFiles* waiting) {
    std::vector<std::filesystem::path> written;
    // The set is named as a whole once every file of it is written; a failure leaves none.
    StagedFiles staged;
    auto named = [&] {
        const std::string why = commitOrHandOn(staged, waiting);
        if (!why.empty()) {
            throw std::runtime_error("cannot name the evidence files " + stem + ": " + why);
        }
    };
    auto pathWith = [&](std::string_view extension) {
        std::filesystem::path path = directory / stem;
        path += extension;
        return path;
    };
    writeFile(pathWith(".json"), evidence.dump(2) + "\n", staged, written);
    if (evidence["verdict"] == "holds") {
        writeFile(pathWith(".tex"), languageTexDocument(evidence), staged, written);
        writeFile(pathWith(".txt"), derivationText(evidence), staged, written);
        named();
        return written;
    }
    std::string drawingNote;
    if (!evidence["countermodel"].is_null()) {
        const std::string graph = hasseDiagram(evidence["countermodel"]);
        writeFile(pathWith(".dot"), graph, staged, written);
        // One layout gives the picture and the places of the LaTeX diagram.
        const DrawnDiagram drawn = drawDiagram(graph);
        std::string why = drawn.why;
        if (why.empty() && !stageWholeFile(staged, pathWith(".svg"), drawn.svg).empty()) {
            why = "the picture " + stem + ".svg cannot be written";
        }
        if (why.empty()) {
            written.push_back(pathWith(".svg"));
        } else {
            drawingNote = why + ": the picture was not drawn; draw it with: dot -Tsvg " + stem +
                          ".dot -o " + stem + ".svg";
        }
        writeFile(pathWith(".sage"), languageSageScript(evidence), staged, written);
        const int n = evidence["countermodel"]["elements"].get<int>();
        writeFile(pathWith(".tex"), languageTexDocument(evidence, nodePositions(drawn.plain, n)),
                  staged, written);
    }
    writeFile(pathWith(".txt"), countermodelText(evidence, drawingNote, stem), staged, written);
    named();
    return written;
}
