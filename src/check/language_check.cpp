#include "check/language_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/exit_status.hpp"
#include "check/check_output.hpp"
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
        return parseFailure(sentence, parse.error, line);
    }
    result.notes = languageNotes(parse.sentence);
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
            const nlohmann::json& evidence = decision.evidence;
            if (hasSomethingToCheck(evidence)) {
                if (std::string fault = files.checkSentenceEvidence(parse.sentence, evidence);
                    !fault.empty()) {
                    throw std::logic_error("the evidence fails the independent check: " + fault);
                }
            }
            writeEvidenceFiles(*decision.document, decision.evidence, files.evidenceDir,
                               files.evidenceStem, &result.outputFiles);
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
template <typename Taken>
bool takeUntilDataFileMark(std::istream& input, Taken* taken) {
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

bool readUntilDataFileMark(std::istream& input, TakenBytes& taken) {
    return takeUntilDataFileMark(input, &taken);
}

bool readsAsDataFile(std::istream& input) {
    return takeUntilDataFileMark(input, static_cast<std::string*>(nullptr));
}

TakenBytes::~TakenBytes() {
    if (rest != nullptr) std::fclose(rest);
}

void TakenBytes::append(std::string_view bytes) {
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
    char* begin = taken_.data();
    setg(begin, begin, begin + taken_.size());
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
        spilled_ = nullptr;
        return false;
    }
    setg(chunk_.data(), chunk_.data(), chunk_.data() + got);
    return true;
}

ReplayBuffer::int_type ReplayBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (refillFromSpilled()) return traits_type::to_int_type(*gptr());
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

namespace {

// What a path that is no sentence looks like: a "/" that is no join "\/" or meet "/\", or an
// extension of a few letters or digits at the end.
bool looksLikeFileName(std::string_view argument) {
    for (std::size_t at = argument.find('/'); at != std::string_view::npos;
         at = argument.find('/', at + 1)) {
        const bool join = at > 0 && argument[at - 1] == '\\';
        const bool meet = at + 1 < argument.size() && argument[at + 1] == '\\';
        if (!join && !meet) return true;
    }
    const std::size_t dot = argument.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = argument.substr(dot + 1);
    return !extension.empty() && extension.size() <= 4 &&
           std::all_of(extension.begin(), extension.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// convert holds its input whole: a device that never ends, as /dev/zero, would take all memory.
constexpr std::size_t kConvertInputLimit = std::size_t{64} << 20;

// The bytes of a file; empty when they were all read, else why not.
std::string readFileBytes(const std::string& path, std::string& bytes) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    std::vector<char> chunk(kChunkLength);
    std::string why;
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            why = std::strerror(errno);
            break;
        }
        if (count == 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
        if (bytes.size() > kConvertInputLimit) {
            why = "it holds more than 64 MiB, more than convert takes";
            break;
        }
    }
    ::close(descriptor);
    return why;
}

}  // namespace

SentenceResult parseFailure(const LanguageLine& sentence, const LanguageError& error, int line) {
    SentenceResult result;
    SourcePlace place = placeOf(sentence, error.offset);
    if (place.line == 0) place.line = line;
    result.error = error.message;
    result.hint = error.hint;
    result.errorLine = place.line;
    result.errorColumn = place.column;
    result.errorPointer = caretLines(place);
    return result;
}

SentenceResult convertRefusal(std::string message) {
    SentenceResult result;
    result.error = std::move(message);
    return result;
}

void writeConvertError(std::ostream& err, std::string_view file, const SentenceResult& result) {
    std::string line;
    appendResultLine(line, OutputFormat::Text, false, ResultPlace{file, 0, false}, result);
    err << line;
}

bool readConvertInput(const std::string& sentenceOrFile, ConvertInput& input, std::ostream& err) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(sentenceOrFile, error);
    std::string why;
    if (std::filesystem::is_directory(status)) {
        why = "it is a folder";
    } else if (std::filesystem::exists(status)) {
        // Whatever stands there is read: a file, a pipe, a device.
        input.isFile = true;
        why = readFileBytes(sentenceOrFile, input.text);
    } else {
        input.text = sentenceOrFile;
        input.unreadable = error ? error.message() : std::strerror(ENOENT);
    }
    if (why.empty()) {
        if (input.isFile) {
            TextBuffer bytes(input.text);
            std::istream probe(&bytes);
            input.isDataFile = readsAsDataFile(probe);
        }
        return true;
    }
    writeConvertError(err, sentenceOrFile, convertRefusal("cannot read the file: " + why));
    return false;
}

std::vector<LanguageLine> convertSentences(const ConvertInput& input) {
    return sentencesOf(input.text, !input.isFile);
}

bool refusedAsFileName(const std::string& sentenceOrFile, const ConvertInput& input,
                       std::ostream& err) {
    if (input.isFile || !looksLikeFileName(sentenceOrFile)) return false;
    writeConvertError(err, sentenceOrFile,
                      convertRefusal("cannot read the file: " + input.unreadable +
                                     " (and it is no sentence either)"));
    return true;
}

int runConvert(const std::string& sentenceOrFile, std::ostream& out, std::ostream& err) {
    ConvertInput input;
    if (!readConvertInput(sentenceOrFile, input, err)) return kNotDecided;
    if (input.isDataFile) {
        writeConvertError(err, sentenceOrFile,
                          convertRefusal("a data file already (it has a \\name line)"));
        return kNotDecided;
    }
    const std::string shownName = input.isFile ? sentenceOrFile : std::string(kCommandLineName);
    const std::vector<LanguageLine> sentences = convertSentences(input);
    if (sentences.empty()) {
        writeConvertError(err, sentenceOrFile, convertRefusal("no sentence"));
        return kNotDecided;
    }
    std::string converted;
    bool failed = false;
    std::vector<LanguageNoteKind> noted;  // the kinds of note shown, each once
    for (const LanguageLine& sentence : sentences) {
        const int line = sentence.pieces.empty() ? 1 : sentence.pieces.front().line;
        const LanguageParse parse = parseLanguageSentence(sentence.text);
        for (const LanguageNote& note :
             parse.ok ? languageNotes(parse.sentence) : std::vector<LanguageNote>{}) {
            if (std::find(noted.begin(), noted.end(), note.kind) != noted.end()) continue;
            noted.push_back(note.kind);
            err << shownName << ":" << line << ": note: " << note.text << "\n";
        }
        if (!parse.ok) {
            if (!refusedAsFileName(sentenceOrFile, input, err)) {
                writeConvertError(err, shownName, parseFailure(sentence, parse.error, line));
            }
            failed = true;
            continue;
        }
        const LanguageTranslation translation = translateSentence(parse.sentence);
        if (!translation.limitError.empty()) {
            SentenceResult result;
            result.error = translation.limitError;
            result.errorLine = line;
            writeConvertError(err, shownName, result);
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
