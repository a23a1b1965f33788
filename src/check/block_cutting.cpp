#include <algorithm>
#include <cstring>
#include <istream>
#include <string_view>
#include <system_error>

#include "base/interruption.hpp"
#include "check/batch_ring.hpp"
#include "check/language_check.hpp"
#include "check/task_reading.hpp"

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

namespace {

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

}  // namespace

void decideBlock(TaskBatch& batch, Workspace& workspace, const CheckOptions& options) {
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
        decideIntoBatch(batch, workspace, options, task);
    }
}
