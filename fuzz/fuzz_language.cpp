// The sentence language on arbitrary bytes: a sentence is read or refused with an error inside
// it; one that is read prints as a text that reads back as the same sentence; its translation
// gives data files that the engine reads without a report; and a small one is decided with
// evidence that the independent checker accepts. The least order on the subterms decides every
// sentence that is read; within the translation's limits it gives the engine's verdict, and
// without premises its two methods agree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/subterm_dag.hpp"
#include "engine/subterm_order.hpp"
#include "evidence/language_decision.hpp"
#include "fuzz_checks.hpp"
#include "input/language_parser.hpp"
#include "input/language_translation.hpp"
#include "verify/language_evidence_check.hpp"

namespace {

// Sentences of this many bytes at most are decided: larger ones are read and translated only.
constexpr std::size_t kDecidedLength = 200;

bool holdsBySubterms(const SubtermDag& dag, SubtermMethod method) {
    SubtermRelation order;
    const SubtermDecision decision = decideSubtermOrder(dag, order, {.method = method});
    check(decision.outcome == SubtermOutcome::Decided);
    return decision.holds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const LanguageLine& line : languageLines(text)) {
        const LanguageParse parse = parseLanguageSentence(line.text);
        if (!parse.ok) {
            check(parse.error.offset <= line.text.size());
            check(parse.error.column >= 1 && !parse.error.message.empty());
            const SourcePlace place = placeOf(line, parse.error.offset);
            check(place.line >= 1 && place.column >= 1);
            continue;
        }
        // Printed and read again, the sentence is the same.
        const std::string printed = languageSentenceText(parse.sentence);
        const LanguageParse again = parseLanguageSentence(printed);
        check(again.ok);
        check(languageSentenceText(again.sentence) == printed);
        const SubtermDag dag = subtermDagOf(parse.sentence);
        const bool holds = holdsBySubterms(dag, SubtermMethod::Automatic);
        if (dag.premises.empty()) check(holdsBySubterms(dag, SubtermMethod::Closure) == holds);
        const LanguageTranslation translation = translateSentence(parse.sentence);
        if (!translation.limitError.empty() || line.text.size() > kDecidedLength) continue;
        const LanguageDecision decision = decideLanguageSentence(parse.sentence);
        // Within the limits that the translation counted, the engine reports nothing.
        check(decision.verdict != LanguageVerdict::Error);
        check(checkLanguageEvidence(parse.sentence, decision.evidence).empty());
        check((decision.verdict == LanguageVerdict::Holds) == holds);
    }
    return 0;
}
