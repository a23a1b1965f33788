#include "check/batch_ring.hpp"

#include <memory>
#include <thread>

#include "base/interruption.hpp"
#include "check/check_output.hpp"
#include "check/task_reading.hpp"

namespace {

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

}  // namespace

void decideIntoBatch(TaskBatch& batch, Workspace& workspace, const CheckOptions& options,
                     CheckTask& task) {
    decideTask(workspace, task, options);
    countResult(batch.tally, task);
    if (!task.result.outputFiles.empty()) {
        batch.staged.push_back(std::move(task.result.outputFiles));
    }
    if (options.quiet) return;
    appendTaskLine(batch.output, options, task);
    appendTaskNotes(batch.notes, options, task);
}

namespace {

// Decides every task of a batch and makes its output lines and tally, without the lock.
void decideBatch(TaskBatch& batch, Workspace& workspace, const CheckOptions& options) {
    batch.output.clear();
    batch.notes.clear();
    batch.staged.clear();
    batch.tally = Tally{};
    batch.interrupted = false;
    if (batch.isBlock) {
        decideBlock(batch, workspace, options);
        return;
    }
    for (std::size_t i = 0; i < batch.count; ++i) {
        if (interruptRequested()) {
            batch.interrupted = true;
            return;
        }
        decideIntoBatch(batch, workspace, options, batch.tasks[i]);
    }
}

void decideFromRing(BatchRing& ring, Workspace& workspace, const CheckOptions& options) {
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
        decideBatch(ring.at(n), workspace, options);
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
    showNotes(writer, batch.notes);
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

}  // namespace

std::string decideWithJobs(const CheckOptions& options, std::istream& standardInput,
                           ResultWriter& writer) {
    BatchRing ring(kBatchesPerJob * static_cast<std::size_t>(options.jobs));
    std::vector<std::unique_ptr<Workspace>> workspaces;
    for (int j = 0; j < options.jobs; ++j) {
        workspaces.push_back(std::make_unique<Workspace>());
        prepareWorkspace(*workspaces.back());
    }
    std::vector<std::thread> workers;
    for (int j = 0; j < options.jobs; ++j) {
        workers.emplace_back(decideFromRing, std::ref(ring), std::ref(*workspaces[j]),
                             std::cref(options));
    }
    std::thread reader(readIntoRing, std::ref(ring), std::cref(options), std::ref(standardInput));
    writeFromRing(ring, writer);
    reader.join();
    for (std::thread& worker : workers) worker.join();
    return ring.readerFailure;
}
