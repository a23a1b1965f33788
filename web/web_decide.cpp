// The page's one entry into the program: a line of the language decided with its evidence, the
// answer handed back as JSON text that the worker reads.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "evidence/coq_certificate.hpp"
#include "evidence/evidence_text.hpp"
#include "evidence/language_decision.hpp"

namespace {

const char* verdictWords(LanguageVerdict verdict) {
    switch (verdict) {
        case LanguageVerdict::Holds:
            return "holds";
        case LanguageVerdict::DoesNotHold:
            return "does not hold";
        case LanguageVerdict::Error:
            break;
    }
    return "error";
}

nlohmann::json answerOf(const char* text) {
    LanguagePlace place;
    place.file = "<page>";
    const LanguageDecision decision = decideLanguageText(text, place);
    nlohmann::json answer;
    answer["verdict"] = verdictWords(decision.verdict);
    answer["text"] = decision.text;
    answer["error"] = decision.error;
    answer["column"] = decision.errorColumn;
    answer["hint"] = decision.hint;
    answer["evidence"] = decision.evidence;
    // The files of the evidence that need no picture: the text for a person and the certificate.
    if (decision.document) {
        answer["files"]["txt"] =
            evidenceText(*decision.document, "evidence", "no picture: the page draws none");
        if (hasCoqCertificate(decision.evidence)) {
            answer["files"]["v"] = coqCertificate(*decision.document, decision.evidence);
        }
    }
    return answer;
}

}  // namespace

// The answer as NUL-terminated JSON in memory that the caller frees.
extern "C" char* webDecide(const char* text) {
    std::string answer;
    try {
        answer = answerOf(text).dump();
    } catch (const std::exception& fault) {
        answer = nlohmann::json{
            {"verdict", "error"},
            {"error", fault.what()},
            {"column", 0},
            {"hint",
             ""}}.dump();
    }
    char* copy = static_cast<char*>(std::malloc(answer.size() + 1));
    std::memcpy(copy, answer.c_str(), answer.size() + 1);
    return copy;
}
