/*
 * Decides a sentence of the language by translating it into engine sentences and running each
 * through decideInPart as a data file of its own. The whole holds when all of them hold; the first
 * that ends in an error ends the decision. Counts are gathered over the engine sentences, and
 * their parts are handed out only when the caller asked for material.
 */
#include <algorithm>

#include "engine/deciders.hpp"

Decision decideByClosures(Workspace& workspace, const LanguageSentence& sentence,
                          const Keep& keep) {
    Decision decision;
    decision.name = languageSentenceName(sentence);
    decision.bounded = sentence.bounded;
    decision.variables = static_cast<int>(sentence.variables.size());
    LanguageTranslation translation = translateSentence(sentence);
    if (!translation.limitError.empty()) {
        decision.error = translation.limitError;
        return decision;
    }
    // Without material every engine sentence is decided in the first part's store, each after
    // the other; with it each keeps a part of its own until the next sentence.
    const bool material = keep.evidence || keep.lines || keep.reducedTexts || keep.reasons;
    Keep partKeep = keep;
    partKeep.variableNames = false;
    partKeep.details = nullptr;
    bool holds = true;
    for (std::size_t k = 0; k < translation.sentences.size(); ++k) {
        DecidedPart& part = preparedPart(workspace, material ? k : 0);
        Decision engine;
        decideInPart(part, SentenceRecord{translation.sentences[k].dataFile, 1, 0}, partKeep,
                     engine);
        if (engine.verdict == Verdict::Error) {
            decision.error = std::move(engine.error);
            decision.report = std::move(engine.report);
            // Parts gathered before the error are withdrawn, so an error carries no material.
            decision.parts.clear();
            return decision;
        }
        const ProblemStore& store = part.store;
        // A maximum, not a sum: with 3 variables and stores of 5 and then 4, it stays at 2.
        decision.auxiliaryVariables =
            std::max(decision.auxiliaryVariables, store.varCount - decision.variables);
        decision.reducedPremises += store.premiseCount;
        // One part whose passes were not counted leaves the whole uncounted.
        if (decision.passes != kPassesNotCounted) {
            decision.passes =
                store.passesCounted ? decision.passes + store.stepCount : kPassesNotCounted;
        }
        // A part that does not hold does not stop the loop, so counts and material still cover the
        // rest.
        holds = holds && part.holds;
        if (material) decision.parts.push_back(&part);
    }
    decision.verdict = holds ? Verdict::Holds : Verdict::DoesNotHold;
    if (keep.variableNames) decision.variableNames = sentence.variables;
    // Moved only now, because the loop reads its sentences.
    if (material) decision.translation = std::move(translation);
    return decision;
}
