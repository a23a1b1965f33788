// The evidence of a verdict on arbitrary bytes. Up to a first NUL byte the bytes are a data file:
// when its sentence is decided, the evidence the program builds must pass the independent checker,
// and the same evidence with one byte of its JSON text changed must be checked without a crash.
// After a NUL byte the rest is JSON evidence for that data file's sentence (whatever its reader
// kept of it): the checker must come to an answer of its own on any document.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "evidence/evidence.hpp"
#include "fuzz_checks.hpp"
#include "verify/checked_sentence.hpp"
#include "verify/evidence_document.hpp"
#include "verify/verify.hpp"

using nlohmann::json;

namespace {

// The checker's answer on a document, which is all that may come of it: text, not a crash. A
// document it reads is one that every reader reads alike: no NUL byte, nothing after it, no key
// twice (a plain parse that keeps the last of a repeated key gives the same document).
void checkAnyDocument(const SentenceLines& lines, std::string_view text) {
    json evidence;
    const std::string refusal = readEvidenceDocument(std::string(text), evidence);
    if (!refusal.empty()) {
        check(refusal.starts_with("not JSON") && refusal.size() < 4096);
        return;
    }
    check(text.find('\0') == std::string_view::npos);
    check(json::parse(text) == evidence);
    std::string failure = checkEvidence(lines, evidence);
    check(failure.size() < 4096);
}

// A byte of the document changed, at a place and to a value taken from the input.
std::string withOneByteChanged(std::string text, std::string_view input) {
    std::uint64_t hash = 1469598103934665603u;
    for (char c : input) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    text[hash % text.size()] = "0123456789[]{},:\"-+*()<ab "[(hash >> 32) % 27];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t split = bytes.find('\0');
    std::string_view dataFile = bytes.substr(0, split);

    DecidedSentence decided = decideForEvidence(dataFile);
    if (split != std::string_view::npos) {
        checkAnyDocument(*decided.lines, bytes.substr(split + 1));
        return 0;
    }
    if (decided.report) return 0;
    json evidence;
    try {
        evidence = evidenceFor(decided);
    } catch (const std::invalid_argument&) {
        // The builder refuses a line that is no inequality of terms; the checker's own reading
        // must refuse it too.
        CheckedSentence terms;
        check(!readCheckedSentence(*decided.lines, terms).empty());
        return 0;
    }
    check(checkEvidence(*decided.lines, evidence).empty());
    check(evidence["verdict"] == (decided.holds ? "holds" : "does not hold"));
    // A name need not be UTF-8; such bytes become the replacement character in the text.
    std::string text = evidence.dump(-1, ' ', false, json::error_handler_t::replace);
    checkAnyDocument(*decided.lines, withOneByteChanged(text, bytes));
    return 0;
}
