#pragma once

// Cutting the input into tasks, in order: the -e sentences, then every file, a data file or a
// sentence file, its sentences each a task, or one task for a file that gives none. The same
// reading serves one thread and several: a sink takes the tasks (see its requirements below).

#include <cstring>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/interruptible_input.hpp"
#include "base/interruption.hpp"
#include "check/check_tasks.hpp"
#include "engine/sentence_hints.hpp"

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
