#include "evidence/language_decision.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "base/whole_file.hpp"
#include "evidence/evidence.hpp"
#include "evidence/finite_lattice.hpp"
#include "evidence/lattice_search.hpp"

using nlohmann::json;

namespace {

// The element of every user variable, and of 0 and 1, in a countermodel.
struct UserElements {
    // The numbers here are only meaningful together with one lattice: when that lattice is cut
    // down or renumbered, they have to be mapped in the same step.
    std::map<std::string, int> ofVariable;  // user name to element
    int least = 0;                          // the element of 0
    int greatest = 0;                       // the element of 1
};

// Evaluates a term recursively: variables and constants are looked up, meets and joins are
// computed from the lattice's tables. A variable without an entry makes at() throw, so a gap in
// the assignment is never taken for element 0.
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
    // Folds the operands from the left, so the list must not be empty; a single operand gives its
    // own value. Operands at 3, 5 and 4 under a meet are computed as meet(meet(3, 5), 4).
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
        // Both ends belong to the interval. low has to be below high, since otherwise no element
        // passes this test. If 1, 3 and 4 pass, they get the provisional numbers 0, 1 and 2, and
        // the others keep -1.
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
            // Tables are stored row by row: with n = 3, the entry for i = 2 and j = 1 is at 7.
            const auto at = static_cast<std::size_t>(i * n + j);
            // The join and the meet of two members lie between low and high again, so newNumber is
            // not -1 here. For an arbitrary subset it could be, and the cast would turn -1 into
            // 65535, a valid-looking table entry.
            interval.joinTable[at] =
                static_cast<std::uint16_t>(newNumber[static_cast<std::size_t>(lattice.join(a, b))]);
            interval.meetTable[at] =
                static_cast<std::uint16_t>(newNumber[static_cast<std::size_t>(lattice.meet(a, b))]);
        }
    }
    std::vector<int> renumbered;
    // The final numbering puts a lower element before a higher one, so low becomes 0 and high the
    // last number. userCountermodel relies on both.
    FiniteLattice sorted = renumberedByLinearExtension(interval, renumbered);
    // Joins the two renumberings into one from old to final numbers: an old element with
    // provisional number 1 and renumbered[1] = 2 ends at 2. The -1 of an outside element must be
    // skipped, as it is no index.
    for (int& number : newNumber) {
        if (number >= 0) number = renumbered[static_cast<std::size_t>(number)];
    }
    return sorted;
}

EvidenceTerm userTerm(const LanguageTerm& term, const LanguageSpelling& spelling) {
    return {languageTermText(term, spelling), term};
}

EvidenceInequality inequalityOf(const LanguageRelation& inequality,
                                const LanguageSpelling& spelling, const FiniteLattice& lattice,
                                const UserElements& elements) {
    return {userTerm(inequality.lhs, spelling), userTerm(inequality.rhs, spelling),
            elementOf(inequality.lhs, lattice, elements),
            elementOf(inequality.rhs, lattice, elements)};
}

// The engine's countermodel in the user's words: the user's variables, 0 the least element and
// 1 the greatest, every premise as the user wrote it.
EvidenceCountermodel userCountermodel(const LanguageSentence& sentence,
                                      const LanguageTranslation& translation,
                                      const EngineSentence& engine,
                                      const EvidenceCountermodel& countermodel) {
    FiniteLattice lattice = countermodel.lattice;
    const std::map<std::string, int> assignment(countermodel.assignment.begin(),
                                                countermodel.assignment.end());
    UserElements elements;
    for (const EngineName& name : translation.names) {
        if (name.definitional) continue;
        // A variable that occurs in no line of the engine sentence has no element of its own.
        const auto found = assignment.find(name.name);
        const int element = found == assignment.end() ? 0 : found->second;
        if (name.term.kind == LanguageTermKind::Least) elements.least = element;
        if (name.term.kind == LanguageTermKind::Greatest) elements.greatest = element;
        if (name.term.kind == LanguageTermKind::Variable)
            elements.ofVariable[name.term.name] = element;
    }
    EvidenceCountermodel user;
    user.construction = countermodel.construction;
    if (sentence.bounded) {
        std::vector<int> newNumber;
        lattice = intervalOf(lattice, elements.least, elements.greatest, newNumber);
        for (auto& [name, element] : elements.ofVariable) {
            element = newNumber[static_cast<std::size_t>(element)];
        }
        elements.least = 0;
        elements.greatest = lattice.size - 1;
        user.construction.note +=
            " Cut down to the interval from the element of 0 to the element of 1, a bounded "
            "lattice of " +
            std::to_string(lattice.size) + " elements.";
    } else {
        for (auto& [name, element] : elements.ofVariable) {
            if (name.empty()) element = 0;
        }
    }
    // The files list the names in the order of the document's object: by their bytes.
    std::map<std::string, int> userAssignment;
    for (const std::string& name : sentence.variables) {
        userAssignment[name] = elements.ofVariable.at(name);
    }
    if (sentence.bounded) {
        userAssignment["0"] = elements.least;
        userAssignment["1"] = elements.greatest;
    }
    user.assignment.assign(userAssignment.begin(), userAssignment.end());
    for (const LanguageRelation& premise : sentence.premises) {
        for (const LanguageRelation& inequality : inequalitiesOf(premise)) {
            user.premises.push_back(inequalityOf(inequality, sentence.spelling, lattice, elements));
        }
    }
    // The construction's own check: a fault of the translation is never written as evidence.
    for (const EvidenceInequality& premise : user.premises) {
        if (!lattice.below(premise.lhsElement, premise.rhsElement)) {
            throw std::logic_error("the countermodel fails the premise " + premise.lhs.text +
                                   " <= " + premise.rhs.text);
        }
    }
    user.conclusion = inequalityOf(engine.userConclusion, sentence.spelling, lattice, elements);
    if (lattice.below(user.conclusion.lhsElement, user.conclusion.rhsElement)) {
        throw std::logic_error("the countermodel satisfies the conclusion");
    }
    user.lattice = std::move(lattice);
    return user;
}

// A countermodel of an engine sentence is one of the user's sentence of the same size or, cut down
// to the interval of 0 and 1, smaller, and every countermodel of the user's gives one of the
// engine sentence of its own size: the sizes the solver ruled out for the engine sentences are
// ruled out for the user's.
void carrySmallerSizes(EvidenceCountermodel& userModel, const EvidenceCountermodel& engineModel) {
    const int refuted = engineModel.smallerSizesRefuted;
    if (refuted >= userModel.lattice.size) {
        throw std::logic_error("the solver ruled out the size of the countermodel");
    }
    userModel.smallerSizesRefuted = refuted;
}

// The evidence of an engine sentence, in its own names.
EvidenceDocument engineEvidence(DecidedPart& part, long searchLimit,
                                const LatticeSearch* search = nullptr) {
    EvidencePlace place;
    // An engine sentence is a data file of its own, its \name line the first.
    place.firstLine = 1;
    place.searchLimit = searchLimit;
    place.search = search;
    return dataFileEvidence(part.store, part.lines, part.holds, place);
}

// The smallest countermodel of the failing engine sentences (one, or both inequalities of an
// equation as the conclusion), in the user's words. The sentence fails in a lattice exactly when
// one of them does, so one search covers them all, size by size: its lattice and the sizes it
// rules out are the sentence's, whatever the order of an equation's sides. Where it finds none,
// the construction of each failing part is made and the smallest kept. None, with the note that
// says why, when none gives one.
void addCountermodel(EvidenceDocument& document, const LanguageSentence& sentence,
                     const LanguageTranslation& translation, const std::vector<DecidedPart*>& parts,
                     long searchLimit) {
    std::vector<std::size_t> failing;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!parts[k]->holds) failing.push_back(k);
    }
    LatticeSearch search;
    if (searchLimit > 0) {
        std::vector<SentenceTerms> terms;
        for (std::size_t k : failing) {
            terms.push_back(readSentenceTerms(parts[k]->store, parts[k]->lines));
        }
        std::vector<const SentenceTerms*> alternatives;
        for (const SentenceTerms& part : terms) alternatives.push_back(&part);
        search = searchSmallestCountermodel(alternatives, searchLimit);
    }
    if (search.lattice.size > 0) failing = {failing[search.alternative]};
    std::string note;
    for (std::size_t k : failing) {
        const EvidenceDocument engine = engineEvidence(*parts[k], searchLimit, &search);
        if (!engine.countermodel) {
            if (note.empty()) note = engine.countermodelNote;
            continue;
        }
        EvidenceCountermodel user =
            userCountermodel(sentence, translation, translation.sentences[k], *engine.countermodel);
        carrySmallerSizes(user, *engine.countermodel);
        if (!document.countermodel || user.lattice.size < document.countermodel->lattice.size) {
            document.countermodel = std::move(user);
        }
    }
    if (!document.countermodel) document.countermodelNote = note;
}

// Finds where a premise of the derivation came from by comparing its exact text, and names the
// rule the user should see. The first match decides, and a line without a match throws, so no step
// is passed off as a premise.
std::string ruleOfPremise(const EngineSentence& engine, const std::string& line) {
    for (const EnginePremise& premise : engine.premises) {
        if (premise.text != line) continue;
        switch (premise.origin) {
            case PremiseOrigin::User:
                return "premise";
            case PremiseOrigin::Definition:
                // A line that defines a name says, once the name is written out as its term, that
                // a term is below itself.
                return "reflexivity";
            case PremiseOrigin::LeastBound:
                return "least";
            case PremiseOrigin::GreatestBound:
                return "greatest";
        }
    }
    throw std::logic_error("the derivation uses " + line + ", which is no premise");
}

// The engine's derivation in the user's words, its numbers after those already in steps.
void appendUserDerivation(std::vector<EvidenceStep>& steps, const LanguageSentence& sentence,
                          const LanguageTranslation& translation, const EngineSentence& engine,
                          const std::vector<EvidenceStep>& derivation) {
    const int offset = static_cast<int>(steps.size());
    for (const EvidenceStep& step : derivation) {
        std::string rule = step.rule;
        if (rule == "premise") rule = ruleOfPremise(engine, step.lhs.text + "<" + step.rhs.text);
        std::vector<int> uses;
        for (int use : step.uses) uses.push_back(use + offset);
        steps.push_back({userTerm(userTermOf(translation, step.lhs.text), sentence.spelling),
                         userTerm(userTermOf(translation, step.rhs.text), sentence.spelling),
                         std::move(rule), std::move(uses)});
    }
}

}  // namespace

LanguageDecision decideLanguageSentence(Workspace& workspace, const LanguageSentence& sentence,
                                        const LanguagePlace& place, bool withEvidence) {
    const Decision decided = decide(workspace, sentence, withEvidence ? kKeepEvidence : Keep{});
    LanguageDecision decision;
    decision.name = decided.name;
    decision.text = languageSentenceText(sentence);
    decision.bounded = decided.bounded;
    decision.variables = decided.variables;
    if (decided.verdict == Verdict::Error) {
        decision.error = decided.error;
        return decision;
    }
    decision.auxiliaryVariables = decided.auxiliaryVariables;
    decision.reducedPremises = decided.reducedPremises;
    decision.passes = decided.passes;
    const bool holds = decided.verdict == Verdict::Holds;
    decision.verdict = holds ? LanguageVerdict::Holds : LanguageVerdict::DoesNotHold;
    if (!withEvidence) return decision;
    const LanguageTranslation& translation = decided.translation;
    const std::vector<DecidedPart*>& parts = decided.parts;
    try {
        EvidenceDocument document;
        document.source = EvidenceSource::Language;
        document.name = decision.name;
        document.file = place.file;
        document.line = place.line;
        document.sentence = decision.text;
        document.bounded = sentence.bounded;
        auto stated = [&](const LanguageRelation& relation) {
            const bool equation = relation.kind == RelationKind::Equal;
            const LanguageRelation shown = equation ? relation : inequalitiesOf(relation).front();
            return EvidencePremise{userTerm(shown.lhs, sentence.spelling),
                                   userTerm(shown.rhs, sentence.spelling), equation};
        };
        for (const LanguageRelation& premise : sentence.premises) {
            document.premises.push_back(stated(premise));
        }
        document.conclusion = stated(sentence.conclusion);
        document.holds = holds;
        if (holds) {
            for (std::size_t k = 0; k < parts.size(); ++k) {
                appendUserDerivation(document.derivation, sentence, translation,
                                     translation.sentences[k],
                                     engineEvidence(*parts[k], place.searchLimit).derivation);
            }
        } else {
            addCountermodel(document, sentence, translation, parts, place.searchLimit);
        }
        decision.evidence = evidenceJson(document);
        confirmEvidence(place.checker, {nullptr, &sentence}, document, decision.evidence);
        decision.document = std::move(document);
    } catch (const EvidenceRefused&) {
        throw;
    } catch (const std::exception& failure) {
        decision.verdict = LanguageVerdict::Error;
        decision.error = std::string("no evidence: ") + failure.what();
    }
    return decision;
}

LanguageDecision decideLanguageSentence(const LanguageSentence& sentence,
                                        const LanguagePlace& place, bool withEvidence) {
    Workspace workspace;
    prepareWorkspace(workspace);
    return decideLanguageSentence(workspace, sentence, place, withEvidence);
}

// A text that does not parse is reported through the decision, with the column and hint for the
// user, and nothing is decided.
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
