#include "check/check_run.hpp"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/fatal_report.hpp"
#include "base/interruptible_input.hpp"
#include "base/interruption.hpp"
#include "base/whole_file.hpp"
#include "check/check_hints.hpp"
#include "check/language_check.hpp"

namespace {

constexpr std::string_view kDetailsExtension = ".det";
constexpr std::string_view kEvidenceExtensions[] = {".txt", ".json", ".dot",
                                                    ".svg", ".sage", ".tex"};
// Between a file's stem and the number of one of its sentences: rarer in file names than "-".
constexpr char kSentenceNumberMark = '@';
constexpr std::size_t kOutputFlushLength = 1 << 16;
// The clock is looked at for the progress line once every this many sentences.
constexpr long kSentencesBetweenProgressLooks = 64;

// A sentence of a data file, one of the language, a file that was read but holds none, or a
// file that could not be read.
enum class TaskKind { Sentence, Language, NoSentence, WholeFile };

// The file index of a sentence given with -e.
constexpr std::size_t kCommandLineIndex = static_cast<std::size_t>(-1);

// One sentence on its way from the stream to the output, or a file that gave none.
struct CheckTask {
    TaskKind kind = TaskKind::Sentence;
    std::size_t fileIndex = 0;   // into CheckOptions::files
    int sentenceNumber = 0;      // in its file, from 1
    bool severalInFile = false;  // its file holds more than one sentence
    SentenceRecord record;       // its text keeps its room from sentence to sentence
    LanguageLine sentenceLine;   // a sentence of the language: its text and lines
    SentenceResult result;
};

std::string_view inputNameOf(const CheckOptions& options, const CheckTask& task) {
    if (task.fileIndex == kCommandLineIndex) return kCommandLineName;
    return options.files[task.fileIndex];
}

std::string stemOfTask(const CheckOptions& options, const CheckTask& task) {
    if (task.fileIndex == kCommandLineIndex) {
        return sentenceStem(std::string(kCommandLineStem), task.sentenceNumber, task.severalInFile);
    }
    return sentenceStem(options.files[task.fileIndex], task.sentenceNumber, task.severalInFile);
}

// A note of a sentence, with its place, as standard error shows it.
struct PlacedNote {
    LanguageNoteKind kind = LanguageNoteKind::LessThanSign;
    std::string line;  // "FILE:LINE: note: TEXT\n"
};

// Counts for the exit status and the progress line.
struct Tally {
    long long holds = 0;      // sentences
    long long doNotHold = 0;  // sentences
    long long errors = 0;     // sentences and files that could not be decided
    long long language = 0;   // of the sentences, those of the language
    long long done() const { return holds + doNotHold + errors; }
};

using Clock = std::chrono::steady_clock;

// Writes the results in input order, buffered, and keeps the tally and the progress line.
struct ResultWriter {
    const CheckOptions& options;             // the format, quiet and progress options
    std::ostream& out;                       // the output lines
    std::ostream& err;                       // the progress line
    std::string buffer;                      // output lines not yet handed to out
    Tally tally;                             // results written so far
    Clock::time_point start = Clock::now();  // when the run began
    Clock::time_point lastProgress{};        // when the progress line was last written
    std::size_t progressLength = 0;          // characters of the progress line last written
    std::bitset<2> notesShown{};             // the kinds of LanguageNote shown so far
    // The output files of the sentences whose lines are in buffer (or, quiet, were counted), named
    // once these are written: a file stands for a line that its reader was given.
    std::vector<StagedFiles> pending{};
    bool outputFailed = false;  // a write of out failed: the run stops, nothing more is named
};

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

void writeTask(ResultWriter& writer, CheckTask& task) {
    countResult(writer.tally, task);
    if (!writer.options.quiet) appendTaskLine(writer.buffer, writer.options, task);
    if (!task.result.outputFiles.empty()) {
        writer.pending.push_back(std::move(task.result.outputFiles));
    }
    flushIfDue(writer);
    updateProgress(writer);
}

std::filesystem::path detailsPathOf(const CheckOptions& options, const CheckTask& task) {
    return options.detailsDir / (stemOfTask(options, task) + std::string(kDetailsExtension));
}

// A sentence of the language has no details file: the engine's would show its internal names.
void decideLanguageTask(CheckTask& task, const CheckOptions& options) {
    SentenceFiles files;
    if (!options.evidenceDir.empty()) {
        files.evidenceDir = options.evidenceDir;
        files.evidenceStem = stemOfTask(options, task);
        files.searchLimit = options.searchLimit;
    }
    task.result = decideLanguageLine(task.sentenceLine, inputNameOf(options, task),
                                     task.record.firstLine, files);
}

void decideTask(SentenceChecker& checker, CheckTask& task, const CheckOptions& options) {
    if (task.kind == TaskKind::WholeFile) return;
    if (task.kind == TaskKind::Language) {
        decideLanguageTask(task, options);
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
    task.result = decideRecord(checker, task.record, files);
}

void startTask(CheckTask& task, TaskKind kind, std::size_t fileIndex, int sentenceNumber) {
    task.kind = kind;
    task.fileIndex = fileIndex;
    task.sentenceNumber = sentenceNumber;
    task.severalInFile = false;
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

// Cuts every file into tasks, in order. Sink::slot(k) is the k-th task after those published,
// to be filled; Sink::publish(n) hands on the next n. The first sentence of a file waits for the
// second, so that each task knows whether its file holds several.
template <typename Sink>
void publishLanguageTasks(Sink& sink, std::size_t fileIndex, std::vector<LanguageLine> sentences) {
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        CheckTask& task = sink.slot(0);
        startTask(task, TaskKind::Language, fileIndex, static_cast<int>(k + 1));
        task.severalInFile = sentences.size() > 1;
        task.record.text.clear();
        task.record.firstLine = sentences[k].pieces.empty() ? static_cast<int>(k + 1)
                                                            : sentences[k].pieces.front().line;
        task.sentenceLine = std::move(sentences[k]);
        sink.publish(1);
    }
}

struct BatchSink;
void publishBlocks(BatchSink& sink, SentenceStream& stream, std::size_t fileIndex, int number);

// The rest of a file's sentences, from its sentence number on, each cut out by the reader. When
// blocks are allowed, the bytes from the end of a sentence on go on in blocks instead.
template <typename Sink>
void publishRecords(Sink& sink, SentenceStream& stream, std::size_t fileIndex, int number,
                    bool blocksAllowed) {
    for (; !interruptRequested(); ++number) {
        if constexpr (Sink::kCutsBlocks) {
            if (blocksAllowed && betweenSentences(stream)) {
                publishBlocks(sink, stream, fileIndex, number);
                return;
            }
        }
        CheckTask& next = sink.slot(0);
        startTask(next, TaskKind::Sentence, fileIndex, number);
        if (!readNextSentence(stream, next.record)) break;
        next.severalInFile = true;
        sink.publish(1);
    }
}

// Reads a file's second sentence, before its first is handed on: a read that fails or a line that
// is refused on the way still hands on the first, read whole before it.
template <typename Sink, typename Read>
bool readSecond(Sink& sink, CheckTask& first, Read read) {
    try {
        return read();
    } catch (...) {
        first.severalInFile = true;
        sink.publish(1);
        throw;
    }
}

// The language's tasks of a sentence file, each published as soon as it is read (the first once
// the second is, so that both know whether the file holds several).
template <typename Sink>
void publishLanguageStream(Sink& sink, LanguageStream& stream, std::size_t fileIndex) {
    auto readTask = [&](CheckTask& task, int number) {
        startTask(task, TaskKind::Language, fileIndex, number);
        task.record.text.clear();
        if (!readNextLanguageLine(stream, task.sentenceLine)) return false;
        task.record.firstLine = task.sentenceLine.pieces.front().line;
        return true;
    };
    CheckTask& first = sink.slot(0);
    if (!readTask(first, 1)) {
        failWholeFile(first,
                      stream.join.lineNumber == 0
                          ? "no sentence: the file is empty"
                          : "no sentence: the file holds only blank lines and comments",
                      0, {});
        sink.publish(1);
        return;
    }
    CheckTask& second = sink.slot(1);
    const bool several = readSecond(sink, first, [&] { return readTask(second, 2); });
    first.severalInFile = several;
    second.severalInFile = several;
    sink.publish(several ? 2 : 1);
    for (int number = 3; several && !interruptRequested(); ++number) {
        CheckTask& next = sink.slot(0);
        if (!readTask(next, number)) break;
        next.severalInFile = true;
        sink.publish(1);
    }
}

// The sentences of one file, a data file or a sentence file. A file that can be read again
// (a regular file, a device) is read twice, once to tell its kind and once for its sentences,
// so that nothing of it is held; the bytes of a pipe or a terminal are held until its kind is
// told. A failed read ends the file with an exception.
template <typename Sink>
void publishFile(Sink& sink, std::istream& input, std::size_t fileIndex) {
    TakenBytes taken;
    bool dataFile = false;
    if (const std::streampos start = input.tellg(); start != std::streampos(-1)) {
        dataFile = readsAsDataFile(input);
        input.clear();
        if (!input.seekg(start)) {
            throw std::system_error(std::make_error_code(std::errc::invalid_seek),
                                    "it cannot be read again from its start");
        }
    } else {
        dataFile = readUntilDataFileMark(input, taken);
    }
    // An interrupt ended the reading: what was read is not decided.
    if (interruptRequested()) return;
    ReplayBuffer replay(std::move(taken.head), input.rdbuf(), taken.rest);
    std::istream replayed(&replay);
    if (!dataFile) {
        LanguageStream stream{&replayed};
        publishLanguageStream(sink, stream, fileIndex);
        return;
    }
    SentenceStream stream{&replayed};
    sink.reading(&stream);
    CheckTask& first = sink.slot(0);
    startTask(first, TaskKind::Sentence, fileIndex, 1);
    if (!readNextSentence(stream, first.record)) {
        // As the dialogue, which reads the whole file looking for "\name".
        failWholeFile(first, "9: \"\\name\" is missing form file", stream.lineNumber,
                      nameHintFor(stream.nameLike));
        first.kind = TaskKind::NoSentence;
        sink.publish(1);
        return;
    }
    CheckTask& second = sink.slot(1);
    startTask(second, TaskKind::Sentence, fileIndex, 2);
    const bool several =
        readSecond(sink, first, [&] { return readNextSentence(stream, second.record); });
    first.severalInFile = several;
    second.severalInFile = several;
    sink.publish(several ? 2 : 1);
    if (several) publishRecords(sink, stream, fileIndex, 3, sink.takesBlocks);
}

// Why a read failed: the system's word for it where the stream buffer gave one.
std::string readFailureReason(const std::system_error& failure) {
    const std::error_code& code = failure.code();
    const bool streamFailure = dynamic_cast<const std::ios_base::failure*>(&failure) != nullptr;
    if (streamFailure &&
        (code.category() == std::system_category() || code.category() == std::generic_category())) {
        return code.message();
    }
    return failure.what();
}

template <typename Sink>
void publishFileError(Sink& sink, std::size_t fileIndex, const std::string& reason) {
    CheckTask& task = sink.slot(0);
    startTask(task, TaskKind::WholeFile, fileIndex, 0);
    failWholeFile(task, "cannot read the file: " + reason, 0, {});
    sink.publish(1);
}

template <typename Sink>
void produceTasks(const CheckOptions& options, std::istream& standardInput, Sink& sink) {
    std::vector<LanguageLine> given;
    for (const std::string& sentence : options.sentences) {
        LanguageLine line;
        line.text = sentence;
        given.push_back(std::move(line));
    }
    publishLanguageTasks(sink, kCommandLineIndex, std::move(given));
    // An interrupt stops the reading between sentences.
    for (std::size_t f = 0; f < options.files.size() && !interruptRequested(); ++f) {
        const std::string& name = options.files[f];
        // The last file's stream is gone: nothing may look at it while this file fails.
        sink.reading(nullptr);
        // Read so that an interrupt stops any read, of a FIFO or of a file that never ends too.
        InterruptibleInput fileBytes;
        std::istream file(&fileBytes);
        std::istream* input = &standardInput;
        if (name != "-") {
            std::error_code error;
            if (std::filesystem::is_directory(name, error)) {
                publishFileError(sink, f, "it is a folder");
                continue;
            }
            if (const int error = fileBytes.openFile(name); error != 0) {
                publishFileError(sink, f, std::strerror(error));
                continue;
            }
            input = &file;
        }
        // A file that cannot be read is one error; the files after it are still read.
        try {
            publishFile(sink, *input, f);
        } catch (const std::system_error& failure) {
            sink.reading(nullptr);
            publishFileError(sink, f, readFailureReason(failure));
        } catch (const std::length_error& refusal) {
            publishFileError(sink, f, refusal.what());
        }
    }
}

// True when the stream's source has nothing more ready and has not ended: a pipe that waits for
// its writer. What the stream holds may be no whole sentence (text between sentences, the start of
// one), so that the reader may wait next: what is decided is shown first.
bool streamWaits(const SentenceStream* stream) {
    if (stream == nullptr || stream->input == nullptr || stream->input->rdbuf() == nullptr) {
        return false;
    }
    return stream->input->rdbuf()->in_avail() == 0;
}

// One thread: each task is decided and written as soon as it is published.
struct SequentialSink {
    const CheckOptions& options;             // what to write besides the verdict
    SentenceChecker& checker;                // the one store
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
            decideTask(checker, tasks[i], options);
            writeTask(writer, tasks[i]);
        }
        // A pipe that has nothing more yet: what is done is shown before waiting for it.
        if (streamWaits(stream)) flushOutput(writer);
    }
};

// Several threads. The reader cuts the input into batches of sentences, each handed on whole
// with one lock; a worker decides a whole batch and makes its output lines; the writer writes
// the batches' lines in input order. Batches go round a ring of fixed size, so that memory does
// not grow with the number of sentences: the reader waits when the ring is full. A lock is taken a
// few times a batch, never a sentence, and a thread is woken only when it waits.
constexpr std::size_t kBatchSentences = 64;
// A batch is handed on once its texts hold this many bytes: sentences at the limits go a few at a
// time, and the ring holds a few megabytes at most.
constexpr std::size_t kBatchBytes = 1 << 16;
// Batches in the ring per job: a worker that the machine's other work holds up with a batch stops
// the writing, not the others, until they have decided this many (30% faster on a loaded machine
// than 4 a job, paired runs of -j 4 to -j 15).
constexpr std::size_t kBatchesPerJob = 16;

// A block of a file's bytes ends before the first sentence past this many bytes: its sentences
// are cut out by the worker that decides them. A sentence or a gap between sentences that runs
// past kBlockLimit is cut out by the reader, as the rest of its file, so that memory stays bounded.
constexpr std::size_t kBlockBytes = 1 << 16;
constexpr std::size_t kBlockLimit = 1 << 20;
// The reader takes at most this much from the stream at a time.
constexpr std::size_t kBlockRead = 1 << 16;

// Where a block of a file's bytes begins: where a sentence starts or after a sentence's last line.
struct BlockStart {
    std::size_t fileIndex = 0;  // into CheckOptions::files
    int firstSentence = 0;      // the number in its file of the block's first sentence
};

// A sentence's bytes in its block, from its "\name" line to the end of its last line.
struct SentenceSpan {
    std::size_t start = 0;   // from the block's first byte
    std::size_t length = 0;  // bytes
    int firstLine = 0;       // line number of the "\name" line in the file, from 1
    bool asItIs = false;     // the stream's record of the sentence is its bytes as they stand
};

// Sentences that travel together from the reader to a worker and on to the writer: records cut
// out by the reader, or a block of bytes.
struct TaskBatch {
    std::vector<CheckTask> tasks;     // [0, count) are the batch's; the rest keep their room
    std::size_t count = 0;            // tasks in the batch
    std::size_t textBytes = 0;        // bytes of the records' texts in the batch
    bool isBlock = false;             // the batch is the sentences of a block, not tasks
    std::vector<char> blockBytes;     // the block; its room is kept from block to block
    std::vector<SentenceSpan> spans;  // the block's sentences in order
    BlockStart blockStart;            // where the block begins in its file
    std::string output;               // the batch's output lines, made by its worker
    std::vector<PlacedNote> notes;    // the notes of its sentences, in order
    std::vector<StagedFiles> staged;  // the output files of its sentences, named when written
    Tally tally;                      // the batch's results
    bool decided = false;             // a worker has decided every task and made output and tally
    bool interrupted = false;  // an interrupt stopped its worker: output and tally are of the
                               // tasks before it, and nothing after the batch is written
};

struct BatchRing {
    explicit BatchRing(std::size_t capacity) : batches(capacity) {}
    std::vector<TaskBatch> batches;       // batch n is batches[n % size], for n from written on
    std::mutex mutex;                     // guards the fields below and every batch's decided
    std::condition_variable workReady;    // a batch was published, or the input ended
    std::condition_variable resultReady;  // the batch to be written next was decided
    std::condition_variable slotFree;     // a batch was written
    std::size_t published = 0;            // batches handed on by the reader
    std::size_t taken = 0;                // batches taken by a worker
    std::size_t written = 0;              // batches written
    int workersWaiting = 0;               // workers asleep on workReady
    bool writerWaiting = false;           // the writer is asleep on resultReady
    bool readerWaiting = false;           // the reader is asleep on slotFree
    bool inputEnded = false;              // the reader has published its last batch
    std::string readerFailure;            // why the reader stopped early; empty when it did not

    TaskBatch& at(std::size_t n) { return batches[n % batches.size()]; }
};

// The reader's side of the ring: it fills batch number published, which no other thread looks at
// until it is handed on.
struct BatchSink {
    static constexpr bool kCutsBlocks = true;

    BatchRing& ring;                           // where the reader publishes
    bool takesBlocks = false;                  // the workers may cut sentences out of blocks
    bool filling = false;                      // the reader owns ring.at(ring.published)
    const SentenceStream* stream = nullptr;    // the data file being read
    std::vector<char> pending{};               // bytes read for the next block; its room is kept
    std::vector<SentenceSpan> pendingSpans{};  // the sentences found in them, from pending's start

    void reading(const SentenceStream* current) { stream = current; }
    // Waits for room in the ring: the reader then owns batch number published.
    void takeSlot() {
        if (filling) return;
        std::unique_lock lock(ring.mutex);
        while (ring.published >= ring.written + ring.batches.size()) {
            ring.readerWaiting = true;
            ring.slotFree.wait(lock);
        }
        ring.readerWaiting = false;
        filling = true;
    }
    CheckTask& slot(int k) {
        takeSlot();
        // Only the reader changes published: it may be read without the lock here.
        TaskBatch& batch = ring.at(ring.published);
        // Room for both tasks a file's start asks for, before either is handed out: the first
        // must stay where it is while the second is filled.
        if (batch.tasks.size() < batch.count + 2) batch.tasks.resize(batch.count + 2);
        return batch.tasks[batch.count + static_cast<std::size_t>(k)];
    }
    void publish(int count) {
        TaskBatch& batch = ring.at(ring.published);
        for (int i = 0; i < count; ++i) {
            batch.textBytes += batch.tasks[batch.count++].record.text.size();
        }
        // What a pipe has given so far is decided before the reader waits for more.
        if (batch.count >= kBatchSentences || batch.textBytes >= kBatchBytes ||
            streamWaits(stream)) {
            handOver();
        }
    }
    // Hands on pending[from, from + length) as a block with the pending sentences.
    void publishBlock(std::size_t from, std::size_t length, const BlockStart& start) {
        // The records before the block go first.
        handOver();
        takeSlot();
        TaskBatch& batch = ring.at(ring.published);
        batch.isBlock = true;
        const auto first = pending.begin() + static_cast<std::ptrdiff_t>(from);
        batch.blockBytes.assign(first, first + static_cast<std::ptrdiff_t>(length));
        batch.spans.swap(pendingSpans);
        pendingSpans.clear();
        for (SentenceSpan& span : batch.spans) span.start -= from;
        batch.blockStart = start;
        handOver();
    }
    void handOver() {
        if (!filling) return;
        bool wake = false;
        {
            std::lock_guard lock(ring.mutex);
            ++ring.published;
            wake = ring.workersWaiting > 0;
        }
        filling = false;
        if (wake) ring.workReady.notify_one();
    }
};

// Hands the rest of a file on in blocks of its bytes, beginning with those the stream has taken
// but not read; it stands after a sentence's last line. The reader only finds where sentences
// start and end; the workers cut them out. A block is cut where a sentence starts or, when the
// stream waits or ends, after the last whole line of the sentences before. A Ctrl-Z, or a
// sentence or gap that runs past kBlockLimit, ends the blocks: the rest of the file is cut out
// sentence by sentence from the start of the block, as the stream alone would cut it.
void publishBlocks(BatchSink& sink, SentenceStream& stream, std::size_t fileIndex, int number) {
    std::streambuf& source = *stream.input->rdbuf();
    std::vector<char>& bytes = sink.pending;
    std::vector<SentenceSpan>& spans = sink.pendingSpans;
    spans.clear();
    std::size_t begin = 0;                      // bytes[begin, held) are the block's so far
    std::size_t held = stream.end - stream.at;  // bytes taken from the stream
    if (bytes.size() < held + kBlockRead) bytes.resize(held + kBlockRead);
    std::copy(stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.at),
              stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.end), bytes.begin());
    SentenceScan scan;
    scan.lineNumber = stream.lineNumber;
    scan.carriageReturnEnded = stream.carriageReturnEnded;
    scan.sentences = number - 1;
    BlockStart start{fileIndex, number};
    // Where the block begins, for the rest of the file to be read from there if need be.
    int startLine = scan.lineNumber;
    bool startAfterCarriageReturn = scan.carriageReturnEnded;
    std::size_t at = 0;          // the next byte to scan
    std::size_t sentenceAt = 0;  // where the sentence under way began, while scan.inSentence
    int sentenceLine = 0;        // the line number of its "\name" line
    bool dataEnds = false;
    // Hands on bytes [begin, end) when a sentence ended in them (else they are only passed over);
    // the next block begins at end, after lines lines of the file.
    auto cutAt = [&](std::size_t end, int lines, bool afterCarriageReturn) {
        if (!spans.empty()) sink.publishBlock(begin, end - begin, start);
        begin = end;
        start.firstSentence = scan.sentences + (scan.inSentence ? 0 : 1);
        startLine = lines;
        startAfterCarriageReturn = afterCarriageReturn;
    };
    // Cuts after what is whole: the sentences before the one under way, or all when none is.
    auto cutWhole = [&] {
        if (!scan.inSentence) {
            cutAt(at, scan.lineNumber, scan.carriageReturnEnded);
        } else if (sentenceAt > begin) {
            cutAt(sentenceAt, sentenceLine - 1, false);
        }
    };
    // A read that fails hands on the sentences read whole before it, as the stream alone would.
    try {
        for (;;) {
            const std::string_view view(bytes.data(), held);
            const LineScan line = scanStreamLines(scan, view, at, dataEnds);
            if (line == LineScan::Whole) {
                if (scan.sentenceEnded) {
                    const std::size_t end = scan.lineStartsSentence ? scan.lineStart : at;
                    spans.push_back({sentenceAt, end - sentenceAt, sentenceLine, scan.endedAsItIs});
                }
                if (!scan.lineStartsSentence) continue;
                sentenceAt = scan.lineStart;
                sentenceLine = scan.lineNumber;
                if (sentenceAt - begin >= kBlockBytes || spans.size() >= kBatchSentences) {
                    cutAt(sentenceAt, sentenceLine - 1, false);
                }
                continue;
            }
            if (line == LineScan::Partial && dataEnds) {
                if (scan.inSentence) {
                    spans.push_back(
                        {sentenceAt, held - sentenceAt, sentenceLine, scan.sentenceAsItIs});
                }
                cutAt(held, scan.lineNumber, false);
                return;
            }
            if (line == LineScan::Partial && held - begin >= kBlockLimit) cutWhole();
            if (line == LineScan::CtrlZ || held - begin >= kBlockLimit || interruptRequested())
                break;
            if (source.in_avail() <= 0) {
                // The source waits (a pipe) or has ended: what is whole is decided first.
                cutWhole();
                if (source.sgetc() == std::char_traits<char>::eof()) {
                    dataEnds = true;
                    continue;
                }
            }
            if (bytes.size() < held + kBlockRead) {
                // The block so far goes to the front, and the room after it is made large enough.
                std::memmove(bytes.data(), bytes.data() + begin, held - begin);
                for (SentenceSpan& span : spans) span.start -= begin;
                held -= begin;
                at -= begin;
                sentenceAt -= std::min(sentenceAt, begin);
                begin = 0;
                if (bytes.size() < held + kBlockRead) bytes.resize(held + kBlockRead);
            }
            const std::streamsize ready = std::clamp<std::streamsize>(
                source.in_avail(), 1, static_cast<std::streamsize>(kBlockRead));
            const std::streamsize got = source.sgetn(bytes.data() + held, ready);
            if (got <= 0) {
                dataEnds = true;
                continue;
            }
            held += static_cast<std::size_t>(got);
        }
    } catch (const std::system_error&) {
        cutWhole();
        throw;
    }
    if (interruptRequested()) return;
    spans.clear();
    ReplayBuffer replay(std::string(bytes.data() + begin, held - begin), &source);
    std::istream replayed(&replay);
    SentenceStream rest{&replayed};
    rest.lineNumber = startLine;
    rest.carriageReturnEnded = startAfterCarriageReturn;
    sink.reading(&rest);
    publishRecords(sink, rest, fileIndex, start.firstSentence, false);
    sink.reading(nullptr);
}

void readIntoRing(BatchRing& ring, const CheckOptions& options, std::istream& standardInput) {
    BatchSink sink{ring};
    // A sentence's number shows only in the names of its output files: with none, the workers
    // may cut sentences out of blocks.
    sink.takesBlocks = options.detailsLevel == 'N' && options.evidenceDir.empty();
    try {
        produceTasks(options, standardInput, sink);
        sink.handOver();
    } catch (const std::exception& failure) {
        // The batch being filled is dropped: its last task may not be whole.
        if (sink.filling) {
            TaskBatch& batch = ring.at(ring.published);
            batch.count = 0;
            batch.textBytes = 0;
            batch.isBlock = false;
        }
        std::lock_guard lock(ring.mutex);
        ring.readerFailure = failure.what();
    }
    {
        std::lock_guard lock(ring.mutex);
        ring.inputEnded = true;
    }
    ring.workReady.notify_all();
    ring.resultReady.notify_all();
}

void decideIntoBatch(TaskBatch& batch, SentenceChecker& checker, const CheckOptions& options,
                     CheckTask& task) {
    decideTask(checker, task, options);
    countResult(batch.tally, task);
    if (!task.result.outputFiles.empty()) {
        batch.staged.push_back(std::move(task.result.outputFiles));
    }
    if (options.quiet) return;
    appendTaskLine(batch.output, options, task);
    for (LanguageNote& note : task.result.notes) {
        std::string line;
        appendShownName(line, inputNameOf(options, task));
        line += ':' + std::to_string(task.record.firstLine) + ": note: ";
        appendShownText(line, note.text);
        batch.notes.push_back({note.kind, line + '\n'});
    }
}

// The record of a sentence of a block, as the whole stream would give it.
void cutSentence(const TaskBatch& batch, const SentenceSpan& span, SentenceRecord& record) {
    const auto first = batch.blockBytes.begin() + static_cast<std::ptrdiff_t>(span.start);
    const auto last = first + static_cast<std::ptrdiff_t>(span.length);
    if (span.asItIs) {
        record.text.assign(first, last);
        record.firstLine = span.firstLine;
        record.ctrlZLine = 0;
        return;
    }
    SentenceStream stream{nullptr};
    stream.bytes.assign(first, last);
    stream.end = span.length;
    stream.lineNumber = span.firstLine - 1;
    readNextSentence(stream, record);
}

// Cuts a block of a file's bytes into its sentences and decides them.
void decideBlock(TaskBatch& batch, SentenceChecker& checker, const CheckOptions& options) {
    if (batch.tasks.empty()) batch.tasks.resize(1);
    CheckTask& task = batch.tasks.front();
    for (std::size_t i = 0; i < batch.spans.size(); ++i) {
        if (interruptRequested()) {
            batch.interrupted = true;
            return;
        }
        startTask(task, TaskKind::Sentence, batch.blockStart.fileIndex,
                  batch.blockStart.firstSentence + static_cast<int>(i));
        task.severalInFile = true;
        cutSentence(batch, batch.spans[i], task.record);
        decideIntoBatch(batch, checker, options, task);
    }
}

// Decides every task of a batch and makes its output lines and tally, without the lock.
void decideBatch(TaskBatch& batch, SentenceChecker& checker, const CheckOptions& options) {
    batch.output.clear();
    batch.notes.clear();
    batch.staged.clear();
    batch.tally = Tally{};
    batch.interrupted = false;
    if (batch.isBlock) {
        decideBlock(batch, checker, options);
        return;
    }
    for (std::size_t i = 0; i < batch.count; ++i) {
        if (interruptRequested()) {
            batch.interrupted = true;
            return;
        }
        decideIntoBatch(batch, checker, options, batch.tasks[i]);
    }
}

void decideFromRing(BatchRing& ring, SentenceChecker& checker, const CheckOptions& options) {
    for (;;) {
        std::size_t n = 0;
        {
            std::unique_lock lock(ring.mutex);
            while (ring.taken == ring.published && !ring.inputEnded) {
                ++ring.workersWaiting;
                ring.workReady.wait(lock);
                --ring.workersWaiting;
            }
            if (ring.taken == ring.published) return;
            n = ring.taken++;
            // Work is left for another worker that sleeps.
            if (ring.taken < ring.published && ring.workersWaiting > 0) ring.workReady.notify_one();
        }
        decideBatch(ring.at(n), checker, options);
        bool wake = false;
        {
            std::lock_guard lock(ring.mutex);
            ring.at(n).decided = true;
            wake = ring.writerWaiting && ring.written == n;
        }
        if (wake) ring.resultReady.notify_one();
    }
}

// Adds a decided batch's lines and counts to what is written.
void writeBatch(ResultWriter& writer, TaskBatch& batch) {
    writer.buffer += batch.output;
    for (const PlacedNote& note : batch.notes) {
        const auto kind = static_cast<std::size_t>(note.kind);
        if (writer.notesShown[kind]) continue;
        writer.notesShown[kind] = true;
        writer.err << note.line << std::flush;
    }
    for (StagedFiles& set : batch.staged) writer.pending.push_back(std::move(set));
    batch.staged.clear();
    writer.tally.holds += batch.tally.holds;
    writer.tally.doNotHold += batch.tally.doNotHold;
    writer.tally.errors += batch.tally.errors;
    writer.tally.language += batch.tally.language;
    flushIfDue(writer);
    progressIfDue(writer);
}

void writeFromRing(BatchRing& ring, ResultWriter& writer) {
    std::unique_lock lock(ring.mutex);
    // Once a batch was interrupted the rest is taken from the ring but not written: the output
    // ends with the last sentence decided in order.
    bool stopped = false;
    for (;;) {
        auto ready = [&] { return ring.written < ring.published && ring.at(ring.written).decided; };
        auto finished = [&] { return ring.inputEnded && ring.written == ring.published; };
        if (!ready() && !finished()) {
            // What is written so far is shown before waiting.
            lock.unlock();
            flushOutput(writer);
            lock.lock();
            while (!ready() && !finished()) {
                ring.writerWaiting = true;
                ring.resultReady.wait(lock);
            }
            ring.writerWaiting = false;
        }
        if (!ready()) return;
        TaskBatch& batch = ring.at(ring.written);
        lock.unlock();
        // The files of a batch not written are dropped with it.
        if (!stopped && !writer.outputFailed) writeBatch(writer, batch);
        stopped = stopped || batch.interrupted;
        batch.staged.clear();
        batch.count = 0;
        batch.textBytes = 0;
        batch.isBlock = false;
        lock.lock();
        batch.decided = false;
        ++ring.written;
        // The reader, which fills batches faster than they are decided, is woken once half the
        // ring is free rather than for every batch: two context switches a batch where no core is
        // free for it.
        if (ring.readerWaiting && ring.published - ring.written <= ring.batches.size() / 2) {
            ring.slotFree.notify_one();
        }
    }
}

// True when the name is stem@n for a sentence number n: the name of the n-th sentence of a file
// of that stem that holds several.
bool isNumberedStem(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem)) return false;
    const std::string_view rest = name.substr(stem.size());
    return rest.size() >= 2 && rest[0] == kSentenceNumberMark && rest[1] >= '1' && rest[1] <= '9' &&
           std::all_of(rest.begin() + 2, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when the name is a possible name of an output file of a data file of the run.
bool isOutputName(const std::string& name, const std::vector<std::string>& stems,
                  std::string_view extension) {
    if (!name.ends_with(extension)) return false;
    const std::string_view base(name.data(), name.size() - extension.size());
    return std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
        return base == stem || isNumberedStem(base, stem);
    });
}

std::string conflictIn(const std::filesystem::path& folder, const CheckOptions& options,
                       const std::vector<std::string>& stems,
                       std::initializer_list<std::string_view> extensions) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        bool possible = false;
        for (std::string_view extension : extensions) {
            possible = possible || isOutputName(name, stems, extension);
        }
        if (!possible) continue;
        for (const std::string& file : options.files) {
            // Standard input may be a file too, redirected from the folder.
            const std::string path = file == "-" ? "/dev/stdin" : file;
            std::error_code same;
            if (std::filesystem::equivalent(entry.path(), path, same)) {
                return "the output file " + entry.path().string() +
                       " would overwrite the data file " + file;
            }
        }
    }
    return {};
}

// Why the evidence of the -e sentences and that of a data file of the run could have the same
// names; empty when they cannot. A sentence of the language has no details file.
std::string commandLineConflict(const CheckOptions& options) {
    const std::size_t given = options.sentences.size();
    if (given == 0) return {};
    for (const std::string& file : options.files) {
        const std::string stem = stemOf(file);
        // One -e sentence writes only the stem; several write stem@1 to stem@N.
        bool numbered = false;
        if (given > 1 && isNumberedStem(stem, kCommandLineStem)) {
            const std::string_view number =
                std::string_view(stem).substr(kCommandLineStem.size() + 1);
            numbered = number.size() <= 9 && std::stoul(std::string(number)) <= given;
        }
        if (stem == kCommandLineStem || numbered) {
            return "the sentences given with -e and the data file " + file +
                   " have output files of the same name: they would overwrite each other";
        }
    }
    return {};
}

}  // namespace

std::string stemOf(const std::string& file) {
    if (file == "-") return "stdin";
    return std::filesystem::path(file).stem().string();
}

std::string sentenceStem(const std::string& file, int sentenceNumber, bool severalInFile) {
    std::string stem = stemOf(file);
    if (severalInFile) {
        stem += kSentenceNumberMark;
        stem += std::to_string(sentenceNumber);
    }
    return stem;
}

std::string overwriteConflict(const CheckOptions& options) {
    std::vector<std::string> stems;
    for (const std::string& file : options.files) stems.push_back(stemOf(file));
    if (!options.sentences.empty()) stems.emplace_back(kCommandLineStem);
    if (!options.evidenceDir.empty()) {
        if (std::string why = commandLineConflict(options); !why.empty()) return why;
    }
    if (options.detailsLevel != 'N' || !options.evidenceDir.empty()) {
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            for (std::size_t j = i + 1; j < options.files.size(); ++j) {
                if (stems[i] == stems[j]) {
                    return "the data files " + options.files[i] + " and " + options.files[j] +
                           " have the same stem: their output files would overwrite each other";
                }
                // Every output name is a stem, or a stem and a sentence number after "@", and
                // the same extensions follow either.
                for (auto [one, other] : {std::pair{i, j}, std::pair{j, i}}) {
                    if (isNumberedStem(stems[other], stems[one])) {
                        return "the data files " + options.files[one] + " and " +
                               options.files[other] + ": the output files of sentence " +
                               stems[other].substr(stems[one].size() + 1) + " of " +
                               options.files[one] + " would overwrite those of " +
                               options.files[other];
                    }
                }
            }
        }
    }
    std::string conflict;
    if (options.detailsLevel != 'N') {
        conflict = conflictIn(options.detailsDir, options, stems, {kDetailsExtension});
    }
    if (conflict.empty() && !options.evidenceDir.empty()) {
        conflict =
            conflictIn(options.evidenceDir, options, stems,
                       {kEvidenceExtensions[0], kEvidenceExtensions[1], kEvidenceExtensions[2],
                        kEvidenceExtensions[3], kEvidenceExtensions[4], kEvidenceExtensions[5]});
    }
    return conflict;
}

int runCheck(const CheckOptions& options, std::istream& standardInput, std::ostream& out,
             std::ostream& err) {
    ResultWriter writer{options, out, err, {}, {}};
    std::string failure;
    if (options.jobs <= 1) {
        auto checker = std::make_unique<SentenceChecker>();
        prepareChecker(*checker);
        auto sink = std::make_unique<SequentialSink>(SequentialSink{options, *checker, writer, {}});
        try {
            produceTasks(options, standardInput, *sink);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    } else {
        BatchRing ring(kBatchesPerJob * static_cast<std::size_t>(options.jobs));
        std::vector<std::unique_ptr<SentenceChecker>> checkers;
        for (int j = 0; j < options.jobs; ++j) {
            checkers.push_back(std::make_unique<SentenceChecker>());
            prepareChecker(*checkers.back());
        }
        std::vector<std::thread> workers;
        for (int j = 0; j < options.jobs; ++j) {
            workers.emplace_back(decideFromRing, std::ref(ring), std::ref(*checkers[j]),
                                 std::cref(options));
        }
        std::thread reader(readIntoRing, std::ref(ring), std::cref(options),
                           std::ref(standardInput));
        writeFromRing(ring, writer);
        reader.join();
        for (std::thread& worker : workers) worker.join();
        failure = ring.readerFailure;
    }
    flushOutput(writer);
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
