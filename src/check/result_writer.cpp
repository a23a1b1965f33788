#include "check/result_writer.hpp"

#include <memory>
#include <string_view>

#include "base/interruption.hpp"
#include "base/whole_file.hpp"
#include "check/check_output.hpp"
#include "check/task_reading.hpp"

namespace {

constexpr std::size_t kOutputFlushLength = 1 << 16;
// The clock is looked at for the progress line once every this many sentences.
constexpr long kSentencesBetweenProgressLooks = 64;

// Output files wait at most for this many sentences before the lines are written and they named.
constexpr std::size_t kPendingSentences = 64;

void nameOutputFiles(ResultWriter& writer) {
    for (StagedFiles& set : writer.pending) {
        if (set.empty()) continue;
        std::filesystem::path first = set.files.front().path;
        const std::string why = commitStagedFiles(set);
        if (why.empty()) continue;
        // The line is out: the sentence fails in the tally and the status.
        ++writer.tally.errors;
        writer.err << "lattice-horn check: the output files of "
                   << first.replace_extension().string() << " cannot be named: " << why << '\n';
    }
    writer.pending.clear();
}

}  // namespace

void flushOutput(ResultWriter& writer) {
    if (writer.outputFailed) return;
    if (!writer.buffer.empty()) {
        writer.out.write(writer.buffer.data(), static_cast<std::streamsize>(writer.buffer.size()));
        writer.out.flush();
        writer.buffer.clear();
    }
    if (!writer.out) {
        // The lines did not reach their reader: their files are dropped, and so is the rest of
        // the run, which stops as at an interrupt.
        writer.pending.clear();
        writer.outputFailed = true;
        requestInterrupt();
        return;
    }
    nameOutputFiles(writer);
}

void flushIfDue(ResultWriter& writer) {
    if (writer.buffer.size() >= kOutputFlushLength || writer.pending.size() >= kPendingSentences) {
        flushOutput(writer);
    }
}

namespace {

bool progressWanted(const CheckOptions& options) {
    return options.progress || options.progressOnTerminal;
}

void writeProgress(ResultWriter& writer, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - writer.start).count();
    const Tally& tally = writer.tally;
    const long long rate =
        seconds > 0 ? static_cast<long long>(static_cast<double>(tally.done()) / seconds) : 0;
    std::string line = "done " + std::to_string(tally.done()) + ", holds " +
                       std::to_string(tally.holds) + ", does not hold " +
                       std::to_string(tally.doNotHold) + ", errors " +
                       std::to_string(tally.errors) + ", " + std::to_string(rate) + " sentences/s";
    const std::size_t length = line.size();
    if (length < writer.progressLength) line.append(writer.progressLength - length, ' ');
    writer.err << '\r' << line << std::flush;
    writer.progressLength = length;
    writer.lastProgress = now;
}

}  // namespace

// A progress line once the work has taken a second (at once when forced), then a few a second.
void progressIfDue(ResultWriter& writer) {
    if (!progressWanted(writer.options)) return;
    const Clock::time_point now = Clock::now();
    if (!writer.options.progress && now - writer.start < std::chrono::seconds(1)) return;
    if (writer.progressLength > 0 && now - writer.lastProgress < std::chrono::milliseconds(250)) {
        return;
    }
    writeProgress(writer, now);
}

namespace {

void updateProgress(ResultWriter& writer) {
    if (!progressWanted(writer.options) ||
        writer.tally.done() % kSentencesBetweenProgressLooks != 0)
        return;
    progressIfDue(writer);
}

void finishProgress(ResultWriter& writer) {
    if (!progressWanted(writer.options)) return;
    if (writer.progressLength == 0 && !writer.options.progress) return;
    writeProgress(writer, Clock::now());
    writer.err << '\n' << std::flush;
}

// 1234567 as 1,234,567.
std::string withThousands(long long number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

// What a run of several sentences came to, as "1,000 sentences: 612 hold, 380 do not hold,
// 8 errors"; files that could not be read count among the sentences and the errors.
std::string summaryLine(const Tally& tally) {
    auto counted = [](long long count, std::string_view one, std::string_view several) {
        return withThousands(count) + " " + std::string(count == 1 ? one : several);
    };
    return counted(tally.done(), "sentence", "sentences") + ": " +
           counted(tally.holds, "holds", "hold") + ", " +
           counted(tally.doNotHold, "does not hold", "do not hold") + ", " +
           counted(tally.errors, "error", "errors") + "\n";
}

std::string languageWithoutDetails(long long count) {
    return count == 1 ? "the sentence of the language has no details file: only a data file has one"
                      : "the " + withThousands(count) +
                            " sentences of the language have no details file: only data files "
                            "have one";
}

}  // namespace

void countResult(Tally& tally, const CheckTask& task) {
    if (task.kind == TaskKind::Language) ++tally.language;
    switch (task.result.verdict) {
        case Verdict::Holds:
            ++tally.holds;
            break;
        case Verdict::DoesNotHold:
            ++tally.doNotHold;
            break;
        case Verdict::Error:
            ++tally.errors;
            break;
    }
}

void appendTaskLine(std::string& output, const CheckOptions& options, const CheckTask& task) {
    ResultPlace place;
    place.file = inputNameOf(options, task);
    const bool sentence = task.kind == TaskKind::Sentence || task.kind == TaskKind::Language;
    place.line = sentence ? task.record.firstLine : 0;
    place.lineShown = task.severalInFile || task.fileIndex == kCommandLineIndex;
    appendResultLine(output, options.format, options.timing, place, task.result);
}

void appendTaskNotes(std::vector<PlacedNote>& notes, const CheckOptions& options,
                     const CheckTask& task) {
    for (const LanguageNote& note : task.result.notes) {
        std::string line;
        appendShownName(line, inputNameOf(options, task));
        line += ':' + std::to_string(task.record.firstLine) + ": note: ";
        appendShownText(line, note.text);
        notes.push_back({note.kind, line + '\n'});
    }
}

void showNotes(ResultWriter& writer, const std::vector<PlacedNote>& notes) {
    for (const PlacedNote& note : notes) {
        const auto kind = static_cast<std::size_t>(note.kind);
        if (writer.notesShown[kind]) continue;
        writer.notesShown[kind] = true;
        writer.err << note.line << std::flush;
    }
}

namespace {

void writeTask(ResultWriter& writer, CheckTask& task) {
    countResult(writer.tally, task);
    if (!writer.options.quiet) {
        appendTaskLine(writer.buffer, writer.options, task);
        std::vector<PlacedNote> notes;
        appendTaskNotes(notes, writer.options, task);
        showNotes(writer, notes);
    }
    if (!task.result.outputFiles.empty()) {
        writer.pending.push_back(std::move(task.result.outputFiles));
    }
    flushIfDue(writer);
    updateProgress(writer);
}

// One thread: each task is decided and written as soon as it is published.
struct SequentialSink {
    const CheckOptions& options;             // what to write besides the verdict
    Workspace& workspace;                    // the one store
    ResultWriter& writer;                    // where the results go at once
    CheckTask tasks[2];                      // a file's first sentence and the one after it
    const SentenceStream* stream = nullptr;  // the data file being read

    static constexpr bool kCutsBlocks = false;
    static constexpr bool takesBlocks = false;

    void reading(const SentenceStream* current) { stream = current; }
    CheckTask& slot(int k) { return tasks[k]; }
    void publish(int count) {
        for (int i = 0; i < count; ++i) {
            // After an interrupt nothing more is decided or written.
            if (interruptRequested()) return;
            decideTask(workspace, tasks[i], options);
            writeTask(writer, tasks[i]);
        }
        // A pipe that has nothing more yet: what is done is shown before waiting for it.
        if (streamWaits(stream)) flushOutput(writer);
    }
};

}  // namespace

std::string decideInOneThread(const CheckOptions& options, std::istream& standardInput,
                              ResultWriter& writer) {
    auto workspace = std::make_unique<Workspace>();
    prepareWorkspace(*workspace);
    auto sink = std::make_unique<SequentialSink>(SequentialSink{options, *workspace, writer, {}});
    try {
        produceTasks(options, standardInput, *sink);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

int finishRun(ResultWriter& writer, const std::string& failure) {
    const CheckOptions& options = writer.options;
    std::ostream& out = writer.out;
    std::ostream& err = writer.err;
    flushOutput(writer);
    // The files that the run's files replaced go with the run.
    removeSpareFiles();
    finishProgress(writer);
    if (!options.quiet && options.detailsLevel != 'N' && writer.tally.language > 0) {
        // Asked for, the details files of these sentences would be missed without a word.
        err << "lattice-horn check: note: " << languageWithoutDetails(writer.tally.language)
            << '\n';
    }
    if (!options.quiet && writer.tally.done() > 1) err << summaryLine(writer.tally) << std::flush;
    if (writer.outputFailed) {
        // The run stopped itself; the command line says why.
        clearInterrupt();
        return kNotDecided;
    }
    if (interruptRequested()) {
        err << "lattice-horn check: interrupted\n";
        return kInterrupted;
    }
    if (!failure.empty()) {
        err << "lattice-horn check: " << failure << '\n';
        return kNotDecided;
    }
    // The command line says that the output failed.
    if (!out) return kNotDecided;
    if (writer.tally.errors > 0) return kNotDecided;
    return writer.tally.doNotHold > 0 ? kSomeDoNotHold : kAllHold;
}
