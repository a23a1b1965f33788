/*
 * Takes one task from its place in the input to its result. startTask resets a task for a new
 * place, failWholeFile turns it into the error of its file, and decideTask chooses the way to
 * decide it by its kind, asking for details and evidence only where the options do. The reading
 * side uses the last two functions, to word a read failure and to tell when waiting for input may
 * follow.
 */
#include "check/check_tasks.hpp"

#include "check/output_names.hpp"

std::string_view inputNameOf(const CheckOptions& options, const CheckTask& task) {
    if (task.fileIndex == kCommandLineIndex) return kCommandLineName;
    return options.files[task.fileIndex];
}

namespace {

// A sentence of the language has no details file: the engine's would show its internal names.
void decideLanguageTask(Workspace& workspace, CheckTask& task, const CheckOptions& options) {
    SentenceFiles files;
    if (!options.evidenceDir.empty()) {
        files.evidenceDir = options.evidenceDir;
        files.evidenceStem = stemOfTask(options, task);
        files.searchLimit = options.searchLimit;
    }
    task.result = decideLanguageLine(workspace, task.sentenceLine, inputNameOf(options, task),
                                     task.record.firstLine, files);
}

}  // namespace

void decideTask(Workspace& workspace, CheckTask& task, const CheckOptions& options) {
    // failWholeFile has already put the error into the result, which must not be overwritten.
    if (task.kind == TaskKind::WholeFile) return;
    if (task.kind == TaskKind::Language) {
        decideLanguageTask(workspace, task, options);
        return;
    }
    if (task.kind == TaskKind::NoSentence) {
        // The dialogue has created the details file before it finds no "\name" to read.
        if (options.detailsLevel != 'N') {
            stageWholeFile(task.result.outputFiles, detailsPathOf(options, task), "");
        }
        return;
    }
    SentenceFiles files;
    // A task with kCommandLineIndex must not get here, since that is no index into files.
    const std::string& file = options.files[task.fileIndex];
    if (options.detailsLevel != 'N') {
        files.detailsLevel = options.detailsLevel;
        files.detailsPath = detailsPathOf(options, task);
    }
    if (!options.evidenceDir.empty()) {
        files.evidenceDir = options.evidenceDir;
        files.evidenceStem = sentenceStem(file, task.sentenceNumber, task.severalInFile);
        files.dataFile = file;
        files.searchLimit = options.searchLimit;
    }
    task.result = decideRecord(workspace, task.record, files);
}

void startTask(CheckTask& task, TaskKind kind, std::size_t fileIndex, int sentenceNumber) {
    task.kind = kind;
    task.fileIndex = fileIndex;
    task.sentenceNumber = sentenceNumber;
    task.severalInFile = false;
    // record and sentenceLine keep their old contents, so they must be filled anew before
    // decideTask.
    task.result = SentenceResult{};
}

void failWholeFile(CheckTask& task, std::string error, int line, std::string hint) {
    task.kind = TaskKind::WholeFile;
    task.record.text.clear();
    task.record.firstLine = 0;
    task.result.verdict = Verdict::Error;
    task.result.error = std::move(error);
    task.result.errorLine = line;
    task.result.hint = std::move(hint);
}

std::string readFailureReason(const std::system_error& failure) {
    const std::error_code& code = failure.code();
    // For a system error the code's own message is the plain reason; other stream codes say
    // little, so what() is used for them.
    const bool streamFailure = dynamic_cast<const std::ios_base::failure*>(&failure) != nullptr;
    if (streamFailure &&
        (code.category() == std::system_category() || code.category() == std::generic_category())) {
        return code.message();
    }
    return failure.what();
}

bool streamWaits(const SentenceStream* stream) {
    if (stream == nullptr || stream->input == nullptr || stream->input->rdbuf() == nullptr) {
        return false;
    }
    // in_avail gives -1 for a source known to have ended, so only 0 means waiting.
    return stream->input->rdbuf()->in_avail() == 0;
}
