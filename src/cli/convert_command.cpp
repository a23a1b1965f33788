#include "cli/convert_command.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/exit_status.hpp"
#include "base/whole_file.hpp"
#include "check/check_hints.hpp"
#include "check/check_run.hpp"
#include "check/language_check.hpp"
#include "check/output_names.hpp"
#include "evidence/evidence.hpp"
#include "evidence/evidence_exports.hpp"
#include "input/data_file_stream.hpp"

namespace {

constexpr std::string_view kProblemExtension = ".p";

// The problems of the input in order, or the errors of its sentences written to err.
struct Problems {
    std::vector<std::string> texts;  // one problem a sentence
    bool failed = false;             // a sentence had an error
};

// The problem of a record of a data file, or its error with the line that the reader stopped at
// and the hint that the check mode would give.
void addDataFileProblem(const std::string& file, const SentenceRecord& record, Problems& problems,
                        std::ostream& err) {
    SentenceResult failure;
    if (record.ctrlZLine > 0) {
        failure.error = kCtrlZBeforeTheEnd;
        failure.errorLine = record.ctrlZLine;
    } else {
        DecidedSentence decided = decideForEvidence(record.text);
        if (!decided.report) {
            try {
                const SentenceTerms terms = readSentenceTerms(*decided.store, *decided.lines);
                problems.texts.push_back(
                    tptpProblem(terms, {decided.lines->name, file, record.firstLine}));
                return;
            } catch (const std::logic_error& refusal) {
                failure.error = refusal.what();
                failure.errorLine = record.firstLine;
            }
        } else {
            // The record's lines are the file's from its first line on, without a gap.
            const int lineInRecord = std::max(decided.store->dataLineNumber, 1);
            failure.error = decided.report->message.view();
            failure.errorLine = record.firstLine + lineInRecord - 1;
            failure.hint = hintFor(record, *decided.store, *decided.report, lineInRecord);
        }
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
    while (readNextSentence(stream, record)) addDataFileProblem(file, record, problems, err);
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

}  // namespace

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
