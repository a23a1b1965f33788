#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/exit_status.hpp"
#include "base/whole_file.hpp"
#include "check/check_output.hpp"
#include "check/language_check.hpp"
#include "check/output_names.hpp"
#include "cli/commands.hpp"
#include "engine/sentence_hints.hpp"
#include "evidence/evidence.hpp"
#include "evidence/evidence_exports.hpp"
#include "input/data_file_stream.hpp"
#include "input/language_translation.hpp"

namespace {

constexpr std::size_t kChunkLength = 1 << 16;

// What convert is given: the bytes of the file that sentenceOrFile names, or the sentence itself.
struct ConvertInput {
    std::string text;         // the file's bytes, or the sentence
    bool isFile = false;      // something that can be read stands at sentenceOrFile
    bool isDataFile = false;  // a file with a line that marks a data file
    std::string unreadable;   // for no file: why none could be read there
};

// The sentence lines of a -e argument or of a sentence file; a -e sentence is numbered by its
// place among the -e arguments.
std::vector<LanguageLine> sentencesOf(const std::string& text, bool wholeText) {
    if (!wholeText) return languageLines(text);
    LanguageLine line;
    line.text = text;
    return {line};
}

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

constexpr std::string_view kProblemExtension = ".p";

// The problems of the input in order, or the errors of its sentences written to err.
struct Problems {
    std::vector<std::string> texts;  // one problem a sentence
    bool failed = false;             // a sentence had an error
};

// The problem of a record of a data file, or its error with the line that the reader stopped at
// and the hint that the check mode would give.
void addDataFileProblem(Workspace& workspace, const std::string& file, const SentenceRecord& record,
                        Problems& problems, std::ostream& err) {
    Keep keep;
    keep.lines = true;
    const Decision decision = decide(workspace, record, keep);
    SentenceResult failure;
    if (decision.verdict != Verdict::Error) {
        DecidedPart& part = *decision.parts.front();
        try {
            const SentenceTerms terms = readSentenceTerms(part.store, part.lines);
            problems.texts.push_back(tptpProblem(terms, {part.lines.name, file, record.firstLine}));
            return;
        } catch (const std::logic_error& refusal) {
            failure.error = refusal.what();
            failure.errorLine = record.firstLine;
        }
    } else {
        failure.error = decision.error;
        failure.errorLine = decision.errorLine;
        failure.hint = decision.hint;
    }
    writeConvertError(err, file, failure);
    problems.failed = true;
}

Problems dataFileProblems(const std::string& file, const std::string& text, std::ostream& err) {
    Problems problems;
    TextBuffer bytes(text);
    std::istream data(&bytes);
    SentenceStream stream{&data};
    SentenceRecord record;
    Workspace workspace;
    prepareWorkspace(workspace);
    while (readNextSentence(stream, record)) {
        addDataFileProblem(workspace, file, record, problems, err);
    }
    if (problems.texts.empty() && !problems.failed && stream.nameLike.lineNumber > 0) {
        SentenceResult missing = convertRefusal("no sentence: \"\\name\" is missing");
        missing.hint = nameHintFor(stream.nameLike);
        writeConvertError(err, file, missing);
        problems.failed = true;
    }
    return problems;
}

Problems languageProblems(const std::string& sentenceOrFile, const ConvertInput& input,
                          std::ostream& err) {
    Problems problems;
    const std::string file = input.isFile ? sentenceOrFile : std::string(kCommandLineName);
    for (const LanguageLine& sentence : convertSentences(input)) {
        const int line = sentence.pieces.empty() ? 1 : sentence.pieces.front().line;
        const LanguageParse parse = parseLanguageSentence(sentence.text);
        if (!parse.ok) {
            if (!refusedAsFileName(sentenceOrFile, input, err)) {
                writeConvertError(err, file, parseFailure(sentence, parse.error, line));
            }
            problems.failed = true;
            continue;
        }
        ExportSource source{languageSentenceName(parse.sentence), file, line};
        problems.texts.push_back(languageTptpProblem(parse.sentence, source));
    }
    return problems;
}

// Writes every problem into a file of its own in the folder; false, with the error on err, when
// one cannot be written. Nothing is written over the input.
bool writeProblemFiles(const std::string& sentenceOrFile, const ConvertInput& input,
                       const std::vector<std::string>& problems,
                       const std::filesystem::path& outputDir, std::ostream& err) {
    std::error_code error;
    std::filesystem::create_directories(outputDir, error);
    if (!std::filesystem::is_directory(outputDir)) {
        writeConvertError(err, outputDir.string(),
                          convertRefusal("the folder cannot be created: " + error.message()));
        return false;
    }
    const std::string stemSource = input.isFile ? sentenceOrFile : std::string(kCommandLineStem);
    const bool several = problems.size() > 1;
    std::vector<std::filesystem::path> paths;
    for (std::size_t k = 0; k < problems.size(); ++k) {
        paths.push_back(outputDir / (sentenceStem(stemSource, static_cast<int>(k + 1), several) +
                                     std::string(kProblemExtension)));
        if (input.isFile && std::filesystem::equivalent(paths.back(), sentenceOrFile, error)) {
            writeConvertError(err, paths.back().string(),
                              convertRefusal("would overwrite the file converted"));
            return false;
        }
    }
    for (std::size_t k = 0; k < problems.size(); ++k) {
        const std::string why = writeWholeFile(paths[k], problems[k]);
        if (!why.empty()) {
            writeConvertError(err, paths[k].string(), convertRefusal("cannot be written: " + why));
            return false;
        }
    }
    return true;
}

// The command convert --to tptp: a sentence given on the command line, or every sentence of a
// data file or a sentence file, as a first-order problem with the lattice axioms and one
// conjecture. A prover reads one problem at a time: one problem goes to out, several need
// outputDir, where each gets a file of its own, named as the check mode names evidence
// (stem.p, stem@n.p). Exit 0, or 2 with the errors on err.
int runConvertToTptp(const std::string& sentenceOrFile, const std::string& outputDir,
                     std::ostream& out, std::ostream& err) {
    ConvertInput input;
    if (!readConvertInput(sentenceOrFile, input, err)) return kNotDecided;
    const Problems problems = input.isDataFile ? dataFileProblems(sentenceOrFile, input.text, err)
                                               : languageProblems(sentenceOrFile, input, err);
    if (problems.failed) return kNotDecided;
    if (problems.texts.empty()) {
        writeConvertError(err, sentenceOrFile, convertRefusal("no sentence"));
        return kNotDecided;
    }
    if (!outputDir.empty()) {
        return writeProblemFiles(sentenceOrFile, input, problems.texts, outputDir, err)
                   ? kAllHold
                   : kNotDecided;
    }
    // A prover reads one problem from a stream, and of several conjectures proves the
    // disjunction: several sentences are refused here rather than run together.
    if (problems.texts.size() > 1) {
        writeConvertError(
            err, sentenceOrFile,
            convertRefusal(std::to_string(problems.texts.size()) +
                           " sentences, and a prover reads one problem at a time: give "
                           "--output-dir DIR for a file of each"));
        return kNotDecided;
    }
    out << problems.texts.front();
    out.flush();
    return out ? kAllHold : kNotDecided;
}

// The command convert: prints the data file (or the two of an equation as the conclusion) that
// a sentence, or each sentence of a sentence file, becomes. Exit 0, or 2 with the errors on err.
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

struct ConvertArguments {
    std::string sentenceOrFile;
    std::string format = "data";
    std::string outputDir;                   // for --to tptp; empty: standard output
    CLI::Option* outputDirOption = nullptr;  // to tell one given an empty name from none
};

int runConvertCommand(const ConvertArguments& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.outputDirOption->count() > 0 && arguments.outputDir.empty()) {
        err << "lattice-horn convert: --output-dir needs the name of a folder\n";
        return kUsageError;
    }
    if (arguments.format == "tptp") {
        return runConvertToTptp(arguments.sentenceOrFile, arguments.outputDir, out, err);
    }
    if (!arguments.outputDir.empty()) {
        err << "lattice-horn convert: --output-dir goes with --to tptp\n";
        return kUsageError;
    }
    return runConvert(arguments.sentenceOrFile, out, err);
}

}  // namespace

CommandRun addConvertArguments(CLI::App& convert) {
    auto arguments = std::make_shared<ConvertArguments>();
    convert
        .add_option("SENTENCE-OR-FILE", arguments->sentenceOrFile,
                    "A sentence, or a sentence file whose every sentence is converted")
        ->required();
    convert
        .add_option("--to", arguments->format,
                    "data: the data files; tptp: each sentence as a first-order problem with "
                    "the lattice axioms, for a general prover (also from a data file)")
        ->check(CLI::IsMember({"data", "tptp"}))
        ->capture_default_str();
    arguments->outputDirOption =
        convert.add_option("--output-dir", arguments->outputDir,
                           "With --to tptp: a file for each sentence in this folder, stem.p or "
                           "stem@N.p (needed for several sentences)");
    return [arguments](std::istream&, std::ostream& out, std::ostream& err) {
        return runConvertCommand(*arguments, out, err);
    };
}
