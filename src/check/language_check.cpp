/*
 * Decides sentences of the language and tells data files from sentence files without losing input
 * that can be read only once. A sentence is parsed, decided and, when asked, given evidence files,
 * and a fault at any of these steps becomes an Error result. To tell a file's kind, bytes are
 * scanned chunk by chunk up to a data file mark; TakenBytes keeps them in memory and then in a
 * temporary file. ReplayBuffer later hands them out in the same order, followed by what is left in
 * the stream.
 */
#include "check/language_check.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "evidence/evidence.hpp"
#include "evidence/language_decision.hpp"
#include "input/language_translation.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkLength = 1 << 16;

Verdict verdictOf(LanguageVerdict verdict) {
    switch (verdict) {
        case LanguageVerdict::Holds:
            return Verdict::Holds;
        case LanguageVerdict::DoesNotHold:
            return Verdict::DoesNotHold;
        case LanguageVerdict::Error:
            break;
    }
    return Verdict::Error;
}

}  // namespace

SentenceResult decideLanguageLine(Workspace& workspace, const LanguageLine& sentence,
                                  std::string_view file, int line, const SentenceFiles& files) {
    const Clock::time_point start = Clock::now();
    SentenceResult result;
    const LanguageParse parse = parseLanguageSentence(sentence.text);
    // A sentence that does not parse returns here, with no notes, name or time in its result.
    if (!parse.ok) {
        return parseFailure(sentence, parse.error, line);
    }
    result.notes = languageNotes(parse.sentence);
    LanguagePlace place;
    place.file = std::string(file);
    place.line = line;
    place.searchLimit = files.searchLimit;
    place.checker = files.checker;
    const bool withEvidence = !files.evidenceDir.empty();
    LanguageDecision decision;
    try {
        decision = decideLanguageSentence(workspace, parse.sentence, place, withEvidence);
    } catch (const EvidenceRefused& refused) {
        // The verdict stands, but its evidence is a fault of the program: the run failed.
        decision.name = languageSentenceName(parse.sentence);
        decision.bounded = parse.sentence.bounded;
        decision.error = std::string("no evidence: ") + refused.what();
    }
    result.verdict = verdictOf(decision.verdict);
    result.name = decision.name;
    result.bounded = decision.bounded;
    result.variables = decision.variables;
    result.auxiliaryVariables = decision.auxiliaryVariables;
    result.reducedPremises = decision.reducedPremises;
    result.passes = decision.passes;
    if (result.verdict == Verdict::Error) {
        result.error = decision.error;
        result.errorLine = line;
    } else if (withEvidence) {
        // Evidence that cannot be written turns a decided sentence into an Error, so a verdict is
        // not reported without the evidence that was asked for.
        try {
            writeEvidenceFiles(*decision.document, decision.evidence, files.evidenceDir,
                               files.evidenceStem, &result.outputFiles);
        } catch (const std::exception& failure) {
            result.verdict = Verdict::Error;
            result.error = std::string("no evidence: ") + failure.what();
            result.errorLine = line;
        }
    }
    // The time covers parsing, deciding and writing the evidence.
    result.microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return result;
}

namespace {

// readUntilDataFileMark, keeping the bytes taken unless taken is null.
template <typename Taken>
bool takeUntilDataFileMark(std::istream& input, Taken* taken) {
    std::streambuf* source = input.rdbuf();
    if (source == nullptr) return false;
    // The scan state lives across chunks, so a mark split between two of them is still one line to
    // the scan.
    DataFileMarkScan scan;
    std::vector<char> chunk(kChunkLength);
    for (;;) {
        std::streamsize ready = source->in_avail();
        if (ready <= 0) {
            // Nothing is ready, so sgetc waits for one byte or the end without taking it. At least
            // one byte can then be read, even if in_avail still reports none.
            if (source->sgetc() == std::char_traits<char>::eof()) break;
            ready = std::max<std::streamsize>(source->in_avail(), 1);
        }
        // Asking for no more than is ready keeps sgetn from waiting on a pipe to fill the chunk.
        ready = std::min<std::streamsize>(ready, static_cast<std::streamsize>(kChunkLength));
        const std::streamsize got = source->sgetn(chunk.data(), ready);
        if (got <= 0) break;
        const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        // The bytes are kept before they are scanned, so the chunk that holds the mark is also in
        // taken when the function returns true.
        if (taken != nullptr) taken->append(bytes);
        if (scanForDataFileMark(scan, bytes)) return true;
    }
    return finishDataFileMarkScan(scan);
}

}  // namespace

bool readUntilDataFileMark(std::istream& input, TakenBytes& taken) {
    return takeUntilDataFileMark(input, &taken);
}

bool readsAsDataFile(std::istream& input) {
    return takeUntilDataFileMark(input, static_cast<TakenBytes*>(nullptr));
}

TakenBytes::~TakenBytes() {
    if (rest != nullptr) std::fclose(rest);
}

void TakenBytes::append(std::string_view bytes) {
    // With 10 bytes of room left and 25 bytes given, 10 go to head and 15 to the file. Once head
    // is full, room is 0 and everything goes to the file.
    const std::size_t room = kHeldInMemory - std::min(head.size(), kHeldInMemory);
    head.append(bytes.substr(0, room));
    bytes.remove_prefix(std::min(room, bytes.size()));
    if (bytes.empty()) return;
    if (rest == nullptr) rest = std::tmpfile();
    if (rest == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), rest) != bytes.size()) {
        throw std::system_error(errno, std::system_category(),
                                "what was read cannot be held in a temporary file");
    }
}

ReplayBuffer::ReplayBuffer(std::string taken, std::streambuf* rest, std::FILE* spilled)
    : taken_(std::move(taken)), spilled_(spilled), rest_(rest) {
    // The pointers are taken from taken_ after the move, since a short string's characters may lie
    // inside the string object itself.
    char* begin = taken_.data();
    setg(begin, begin, begin + taken_.size());
    // The file was last written at its end; the seek goes back to the start and is also what C
    // requires between writing and reading.
    if (spilled_ != nullptr && std::fseek(spilled_, 0, SEEK_SET) != 0) {
        throw std::system_error(errno, std::system_category(),
                                "what was read cannot be read back from its temporary file");
    }
}

bool ReplayBuffer::refillFromSpilled() {
    if (spilled_ == nullptr) return false;
    chunk_.resize(std::size_t{1} << 16);
    const std::size_t got = std::fread(chunk_.data(), 1, chunk_.size(), spilled_);
    if (got == 0) {
        if (std::ferror(spilled_)) {
            throw std::system_error(errno, std::system_category(),
                                    "what was read cannot be read back from its temporary file");
        }
        // Null marks the end of the spilled bytes for showmanyc and later refills. The file is not
        // closed here, as its owner does that.
        spilled_ = nullptr;
        return false;
    }
    setg(chunk_.data(), chunk_.data(), chunk_.data() + got);
    return true;
}

ReplayBuffer::int_type ReplayBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (refillFromSpilled()) return traits_type::to_int_type(*gptr());
    // Only one byte is taken from the stream, so a reader waits for no more than it needs; last_
    // gives it a place in the get area.
    const int_type next = rest_->sbumpc();
    if (traits_type::eq_int_type(next, traits_type::eof())) return next;
    last_ = traits_type::to_char_type(next);
    setg(&last_, &last_, &last_ + 1);
    return next;
}

std::streamsize ReplayBuffer::showmanyc() {
    // The bytes in the temporary file are there to be read.
    return spilled_ != nullptr ? 1 : rest_->in_avail();
}

std::streamsize ReplayBuffer::xsgetn(char* to, std::streamsize count) {
    std::streamsize given = 0;
    for (;;) {
        // Each round copies what the get area holds, then refills it from the file. For 10 bytes
        // with 4 held and no file, 4 are copied here and the other 6 come from rest_ below.
        const std::streamsize held = std::min<std::streamsize>(count - given, egptr() - gptr());
        if (held > 0) {
            std::memcpy(to + given, gptr(), static_cast<std::size_t>(held));
            gbump(static_cast<int>(held));
            given += held;
        }
        if (given == count || !refillFromSpilled()) break;
    }
    if (given < count) given += rest_->sgetn(to + given, count - given);
    return given;
}

SentenceResult parseFailure(const LanguageLine& sentence, const LanguageError& error, int line) {
    SentenceResult result;
    SourcePlace place = placeOf(sentence, error.offset);
    // A sentence given with -e has no lines of a file, so the caller's line stands in.
    if (place.line == 0) place.line = line;
    result.error = error.message;
    result.hint = error.hint;
    result.errorLine = place.line;
    result.errorColumn = place.column;
    result.errorPointer = caretLines(place);
    return result;
}
