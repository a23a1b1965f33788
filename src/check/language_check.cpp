#include "check/language_check.hpp"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/exit_status.hpp"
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

// The sentence lines of a -e argument or of a sentence file; a -e sentence is numbered by its
// place among the -e arguments.
std::vector<LanguageLine> sentencesOf(const std::string& text, bool wholeText) {
    if (!wholeText) return languageLines(text);
    LanguageLine line;
    line.text = text;
    return {line};
}

}  // namespace

SentenceResult decideLanguageLine(const LanguageLine& sentence, std::string_view file, int line,
                                  const SentenceFiles& files) {
    const Clock::time_point start = Clock::now();
    SentenceResult result;
    const LanguageParse parse = parseLanguageSentence(sentence.text);
    if (!parse.ok) {
        SourcePlace place = placeOf(sentence, parse.error.offset);
        if (place.line == 0) place.line = line;
        result.error = parse.error.message;
        result.hint = parse.error.hint;
        result.errorLine = place.line;
        result.errorColumn = place.column;
        result.errorPointer = caretLines(place);
        return result;
    }
    LanguagePlace place;
    place.file = std::string(file);
    place.line = line;
    place.searchLimit = files.searchLimit;
    const bool withEvidence = !files.evidenceDir.empty();
    LanguageDecision decision = decideLanguageSentence(parse.sentence, place, withEvidence);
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
        try {
            writeLanguageEvidence(decision.evidence, files.evidenceDir, files.evidenceStem);
        } catch (const std::exception& failure) {
            result.verdict = Verdict::Error;
            result.error = std::string("no evidence: ") + failure.what();
            result.errorLine = line;
        }
    }
    result.microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return result;
}

namespace {

// readUntilDataFileMark, keeping the bytes taken unless taken is null.
bool takeUntilDataFileMark(std::istream& input, std::string* taken) {
    std::streambuf* source = input.rdbuf();
    if (source == nullptr) return false;
    DataFileMarkScan scan;
    std::vector<char> chunk(kChunkLength);
    for (;;) {
        std::streamsize ready = source->in_avail();
        if (ready <= 0) {
            if (source->sgetc() == std::char_traits<char>::eof()) break;
            ready = std::max<std::streamsize>(source->in_avail(), 1);
        }
        ready = std::min<std::streamsize>(ready, static_cast<std::streamsize>(kChunkLength));
        const std::streamsize got = source->sgetn(chunk.data(), ready);
        if (got <= 0) break;
        const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        if (taken != nullptr) taken->append(bytes);
        if (scanForDataFileMark(scan, bytes)) return true;
    }
    return finishDataFileMarkScan(scan);
}

}  // namespace

bool readUntilDataFileMark(std::istream& input, std::string& taken) {
    return takeUntilDataFileMark(input, &taken);
}

bool readsAsDataFile(std::istream& input) { return takeUntilDataFileMark(input, nullptr); }

ReplayBuffer::ReplayBuffer(std::string taken, std::streambuf* rest)
    : taken_(std::move(taken)), rest_(rest) {
    char* begin = taken_.data();
    setg(begin, begin, begin + taken_.size());
}

ReplayBuffer::int_type ReplayBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const int_type next = rest_->sbumpc();
    if (traits_type::eq_int_type(next, traits_type::eof())) return next;
    last_ = traits_type::to_char_type(next);
    setg(&last_, &last_, &last_ + 1);
    return next;
}

std::streamsize ReplayBuffer::showmanyc() { return rest_->in_avail(); }

std::streamsize ReplayBuffer::xsgetn(char* to, std::streamsize count) {
    std::streamsize given = std::min<std::streamsize>(count, egptr() - gptr());
    if (given > 0) {
        std::memcpy(to, gptr(), static_cast<std::size_t>(given));
        gbump(static_cast<int>(given));
    }
    if (given < count) given += rest_->sgetn(to + given, count - given);
    return given;
}

bool readConvertInput(const std::string& sentenceOrFile, ConvertInput& input, std::ostream& err) {
    std::error_code error;
    input.isFile = std::filesystem::is_regular_file(sentenceOrFile, error);
    if (!input.isFile) {
        input.text = sentenceOrFile;
        return true;
    }
    std::ifstream file(sentenceOrFile, std::ios::binary);
    input.text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) {
        err << "lattice-horn convert: " << sentenceOrFile << ": cannot be read\n";
        return false;
    }
    return true;
}

int runConvert(const std::string& sentenceOrFile, std::ostream& out, std::ostream& err) {
    ConvertInput input;
    if (!readConvertInput(sentenceOrFile, input, err)) return kNotDecided;
    return convertInput(sentenceOrFile, input, out, err);
}

int convertInput(const std::string& sentenceOrFile, const ConvertInput& input, std::ostream& out,
                 std::ostream& err) {
    const std::string& text = input.text;
    const bool isFile = input.isFile;
    std::string shownName(kCommandLineName);
    if (isFile) {
        if (!isSentenceFileText(text)) {
            err << "lattice-horn convert: " << sentenceOrFile
                << ": a data file already (it has a \\name line)\n";
            return kNotDecided;
        }
        shownName = sentenceOrFile;
    }
    const std::vector<LanguageLine> sentences = sentencesOf(text, !isFile);
    if (sentences.empty()) {
        err << "lattice-horn convert: " << sentenceOrFile << ": no sentence\n";
        return kNotDecided;
    }
    std::string converted;
    bool failed = false;
    for (const LanguageLine& sentence : sentences) {
        const LanguageParse parse = parseLanguageSentence(sentence.text);
        if (!parse.ok) {
            SourcePlace place = placeOf(sentence, parse.error.offset);
            if (place.line == 0) place.line = 1;
            err << pointedError(shownName, place, parse.error.message, parse.error.hint);
            failed = true;
            continue;
        }
        const LanguageTranslation translation = translateSentence(parse.sentence);
        if (!translation.limitError.empty()) {
            const int line = sentence.pieces.empty() ? 1 : sentence.pieces.front().line;
            err << shownName << ":" << line << ": error: " << translation.limitError << "\n";
            failed = true;
            continue;
        }
        if (!converted.empty()) converted += "\r\n";
        converted += convertedText(parse.sentence, translation);
    }
    if (failed) return kNotDecided;
    out << converted;
    out.flush();
    return out ? kAllHold : kNotDecided;
}
