// The page's one entry into the program: a line of the language decided with its evidence, the
// answer handed back as JSON text that the worker reads.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "evidence/evidence_files.hpp"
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
    // The place is check's for a sentence on its command line, so that the files are the same.
    const LanguageDecision decision = decideLanguageText(text);
    nlohmann::json answer;
    answer["verdict"] = verdictWords(decision.verdict);
    answer["text"] = decision.text;
    answer["error"] = decision.error;
    answer["column"] = decision.errorColumn;
    answer["hint"] = decision.hint;
    answer["evidence"] = decision.evidence;
    // Every file of the evidence, rendered as check --evidence writes it, the picture included.
    if (decision.document) {
        EvidenceRendering rendering{
            *decision.document, decision.evidence, "command-line", {}, {}, {}};
        for (const EvidenceFileKind& kind : kEvidenceFileKinds) {
            if (std::optional<std::string> bytes = kind.render(rendering)) {
                answer["files"][std::string(kind.extension.substr(1))] = *bytes;
            }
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
