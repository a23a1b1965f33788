#pragma once

// Several threads. The reader cuts the input into batches of sentences, each handed on whole
// with one lock; a worker decides a whole batch and makes its output lines; the writer writes
// the batches' lines in input order. Batches go round a ring of fixed size, so that memory does
// not grow with the number of sentences: the reader waits when the ring is full. A lock is taken a
// few times a batch, never a sentence, and a thread is woken only when it waits.

#include <condition_variable>
#include <cstddef>
#include <istream>
#include <mutex>
#include <string>
#include <vector>

#include "base/whole_file.hpp"
#include "check/check_run.hpp"
#include "check/check_tasks.hpp"
#include "check/result_writer.hpp"

constexpr std::size_t kBatchSentences = 64;
// A batch is handed on once its texts hold this many bytes: sentences at the limits go a few at a
// time, and the ring holds a few megabytes at most.
constexpr std::size_t kBatchBytes = 1 << 16;
// Batches in the ring per job: a worker that the machine's other work holds up with a batch stops
// the writing, not the others, until they have decided this many.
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
void publishBlocks(BatchSink& sink, SentenceStream& stream, std::size_t fileIndex, int number);
// Cuts a block of a file's bytes into its sentences and decides them.
void decideBlock(TaskBatch& batch, Workspace& workspace, const CheckOptions& options);
// Decides one task of a batch into the batch's output lines, notes, files and tally.
void decideIntoBatch(TaskBatch& batch, Workspace& workspace, const CheckOptions& options,
                     CheckTask& task);

// options.jobs threads decide, one reads and this one writes; empty, or why the reading stopped
// early.
std::string decideWithJobs(const CheckOptions& options, std::istream& standardInput,
                           ResultWriter& writer);
