// The module lattice_horn._core: the decision, its evidence and the checker, for the pure-Python
// part of the package, which makes the objects a user sees. Every call hands plain values back
// (tuples, texts); nothing of the engine crosses into Python, and no C++ exception does either.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine.hpp"
#include "evidence/coq_certificate.hpp"
#include "evidence/evidence.hpp"
#include "evidence/language_decision.hpp"
#include "verify/evidence_document.hpp"
#include "verify/language_evidence_check.hpp"
#include "verify/verify.hpp"

namespace py = pybind11;

namespace {

// A Sentence's first line at most (as the package checks it), so that every line number the
// engine adds to it stays an int.
constexpr long long kMaxFirstLine = 1LL << 30;

// How a text is read. A str is read as the command line reads a sentence, a Sentence as its file
// reads it, and premises and a conclusion given apart (each checked to be one relation) as the one
// sentence they make.
enum class Reading {
    Text,          // a data file's text, or one sentence of the language as a whole
    FileSentence,  // a sentence of a file, as read() gives it: comments and continued lines
    Parts,         // one sentence of the language, never a data file
};

// One sentence to decide, copied out of Python before the interpreter is let go.
struct SentenceInput {
    std::string text;      // a data file's text, or a record of one
    std::string file;      // the evidence's "file" field
    int lineOffset = 0;    // added to every line number of the text, 0 for a text of its own
    bool evidence = true;  // the evidence document is wanted
    bool skipped = false;  // not to be decided: its preparation failed
    long searchLimit = kDefaultSearchLimit;  // conflicts the solver may spend; 0: no search
    Reading reading = Reading::Text;
};

Reading readingNamed(std::string_view name) {
    if (name == "file") return Reading::FileSentence;
    if (name == "parts") return Reading::Parts;
    return Reading::Text;
}

// Whether an input is a sentence of the language: premises and a conclusion joined always are,
// any other text when no line of it marks a data file.
bool readAsLanguage(const SentenceInput& input) {
    return input.reading == Reading::Parts || isSentenceFileText(input.text);
}

// A text read whole as one sentence, as the command line reads one, with a piece for each of its
// lines so that a fault is placed on its line.
LanguageLine wholeTextLine(const std::string& text) {
    LanguageLine line{text, {}};
    std::size_t at = 0;
    int number = 1;
    while (true) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        line.pieces.push_back({at, number, text.substr(at, end - at)});
        if (end == text.size()) break;
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++number;
    }
    return line;
}

enum class OutcomeKind { Holds, DoesNotHold, SentenceFault, InternalFault, OutOfMemory, Skipped };

// What became of one sentence, made without the interpreter.
struct Outcome {
    OutcomeKind kind = OutcomeKind::InternalFault;
    std::string name;                    // the sentence's name
    std::vector<std::string> variables;  // the user's variables, in the order declared
    std::string evidence;                // the evidence document as JSON; empty when not wanted
    std::string message;                 // for a fault: what is wrong
    int line = 0;                        // for a sentence fault: its line, from 1; 0 for none
    std::string hint;                    // for a sentence fault: a likely mistake, or empty
    std::string lineText;                // for a sentence fault: the text it lies in, or empty
    int column = 0;        // for a fault of the language: its column, from 1; 0 for none
    bool bounded = false;  // 0 or 1 occurs: decided over bounded lattices
};

// The bytes of a record read in place, as the check mode reads them.
struct RecordInput : std::istream {
    explicit RecordInput(const std::string& text) : std::istream(nullptr), buffer(text) {
        rdbuf(&buffer);
    }
    TextBuffer buffer;
};

// The engine's workspace of the calling thread, made with its first sentence and kept for the
// next.
Workspace& threadWorkspace() {
    thread_local std::unique_ptr<Workspace> workspace;
    if (!workspace) {
        auto made = std::make_unique<Workspace>();
        prepareWorkspace(*made);
        workspace = std::move(made);
    }
    return *workspace;
}

// The text's one sentence; a fault in outcome when it holds none or more than one.
bool onlyRecord(const SentenceInput& input, SentenceRecord& record, Outcome& outcome) {
    RecordInput stream(input.text);
    SentenceStream sentences{&stream};
    int count = 0;
    SentenceRecord next;
    while (readNextSentence(sentences, next)) {
        if (++count == 1) record = std::move(next);
    }
    // A text is read as the reader reads it, to its end or its first Ctrl-Z, whatever follows.
    record.ctrlZLine = 0;
    if (count == 1) return true;
    outcome.kind = OutcomeKind::SentenceFault;
    if (count == 0) {
        outcome.message = "no sentence: a data file starts its sentence with a \\name line";
        outcome.hint = nameHintFor(sentences.nameLike);
    } else {
        outcome.message = "the text holds " + std::to_string(count) +
                          " sentences, and one is decided at a time: read() gives them one by one";
        outcome.line = input.lineOffset + record.firstLine;
    }
    return false;
}

// While set, the checker that every evidence document passes before it is handed out refuses
// every one (_refuse_evidence), so that a test sees that every producer asks it.
std::atomic<bool> refuseEvidence{false};

std::string refusedByTheTest(const EvidenceSubject&, const nlohmann::json&) {
    return "refused by the test";
}

EvidenceChecker evidenceChecker() { return refuseEvidence ? refusedByTheTest : independentCheck; }

void decideRecordText(const SentenceInput& input, const SentenceRecord& record, Outcome& outcome) {
    Keep keep;
    // The material is kept only when the evidence is wanted: keeping reasons costs time.
    keep.evidence = input.evidence;
    keep.variableNames = true;
    Decision decision = decide(threadWorkspace(), record, keep);
    if (decision.verdict == Verdict::Error) {
        const FatalReport& report = decision.report.value();
        outcome.kind = report.kind == FatalKind::DataError ? OutcomeKind::SentenceFault
                                                           : OutcomeKind::InternalFault;
        outcome.message = std::move(decision.error);
        outcome.line = input.lineOffset + decision.errorLine;
        outcome.hint = std::move(decision.hint);
        if (report.hasLineAbove) outcome.lineText = report.lineAbove.view();
        return;
    }
    const bool holds = decision.verdict == Verdict::Holds;
    outcome.kind = holds ? OutcomeKind::Holds : OutcomeKind::DoesNotHold;
    outcome.name = std::move(decision.name);
    outcome.variables = std::move(decision.variableNames);
    if (input.evidence) {
        DecidedPart& part = *decision.parts.front();
        EvidencePlace place;
        place.dataFile = input.file;
        place.firstLine = input.lineOffset + record.firstLine;
        place.searchLimit = input.searchLimit;
        place.checker = evidenceChecker();
        const nlohmann::json document = buildEvidence(part.store, part.lines, holds, place);
        outcome.evidence = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

// A fault of a sentence of the language at a byte of its text.
void languageFault(const SentenceInput& input, const LanguageLine& line, std::size_t offset,
                   std::string message, std::string hint, Outcome& outcome) {
    const SourcePlace place = placeOf(line, offset);
    outcome.kind = OutcomeKind::SentenceFault;
    outcome.message = std::move(message);
    outcome.hint = std::move(hint);
    outcome.line = input.lineOffset + std::max(place.line, 1);
    outcome.column = place.column;
    outcome.lineText = place.lineText;
}

// The one sentence of a text in the language, or false with the fault in outcome: a text of
// several sentences is refused, since one is decided or checked at a time.
bool parseOnlyLanguageSentence(const SentenceInput& input, LanguageLine& line,
                               LanguageSentence& sentence, Outcome& outcome) {
    std::vector<LanguageLine> lines = languageLines(input.text);
    if (lines.size() > 1) {
        languageFault(input, lines[1], 0,
                      "the text holds " + std::to_string(lines.size()) +
                          " sentences, and one is decided at a time: read() or decide_many()",
                      "", outcome);
        return false;
    }
    if (input.reading == Reading::FileSentence && !lines.empty()) {
        line = lines.front();
    } else {
        line = wholeTextLine(input.text);
    }
    LanguageParse parse = parseLanguageSentence(line.text);
    if (!parse.ok) {
        languageFault(input, line, parse.error.offset, parse.error.message, parse.error.hint,
                      outcome);
        return false;
    }
    sentence = std::move(parse.sentence);
    return true;
}

bool parseOnlyLanguageSentence(const SentenceInput& input, LanguageSentence& sentence,
                               Outcome& outcome) {
    LanguageLine line;
    return parseOnlyLanguageSentence(input, line, sentence, outcome);
}

// A sentence of the language: parsed, and decided on the thread's own workspace, as the check
// mode decides it; with the evidence, in the user's words.
void decideLanguage(const SentenceInput& input, Outcome& outcome) {
    LanguageLine line;
    LanguageSentence sentence;
    if (!parseOnlyLanguageSentence(input, line, sentence, outcome)) return;
    const int firstLine = input.lineOffset + line.pieces.front().line;
    auto sentenceFault = [&](std::string message) {
        outcome.kind = OutcomeKind::SentenceFault;
        outcome.message = std::move(message);
        outcome.line = firstLine;
        outcome.lineText = line.text;
    };
    LanguageDecision decision = decideLanguageSentence(
        threadWorkspace(), sentence,
        LanguagePlace{input.file, firstLine, input.searchLimit, evidenceChecker()}, input.evidence);
    if (decision.verdict == LanguageVerdict::Error) {
        sentenceFault(decision.error);
        return;
    }
    const bool holds = decision.verdict == LanguageVerdict::Holds;
    if (input.evidence) {
        outcome.evidence =
            decision.evidence.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    outcome.kind = holds ? OutcomeKind::Holds : OutcomeKind::DoesNotHold;
    outcome.name = languageSentenceName(sentence);
    outcome.variables = sentence.variables;
    outcome.bounded = sentence.bounded;
}

// Decides one sentence on the calling thread; never throws.
Outcome decideInput(const SentenceInput& input) noexcept {
    Outcome outcome;
    try {
        SentenceRecord record;
        if (readAsLanguage(input)) {
            decideLanguage(input, outcome);
        } else if (onlyRecord(input, record, outcome)) {
            decideRecordText(input, record, outcome);
        }
    } catch (const std::bad_alloc&) {
        outcome = Outcome{};
        outcome.kind = OutcomeKind::OutOfMemory;
        outcome.message = "out of memory";
    } catch (const FatalReport& report) {
        outcome = Outcome{};
        outcome.kind = OutcomeKind::InternalFault;
        outcome.message = report.message.view();
    } catch (const std::exception& failure) {
        outcome = Outcome{};
        outcome.kind = OutcomeKind::InternalFault;
        outcome.message = failure.what();
    } catch (...) {
        outcome = Outcome{};
        outcome.kind = OutcomeKind::InternalFault;
        outcome.message = "an unknown fault";
    }
    return outcome;
}

// Bytes as a Python text; a byte that starts no UTF-8 sequence becomes U+FFFD.
py::str pythonText(std::string_view bytes) {
    PyObject* text =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// The outcome as the Python part reads it:
//   ("holds" | "does not hold", name, variables, evidence JSON or None)
//   ("sentence", message, line or None, hint, line text)   a fault of the sentence
//   ("internal" | "memory", message)                        a fault of the program
py::tuple pythonOutcome(const Outcome& outcome) {
    switch (outcome.kind) {
        case OutcomeKind::Holds:
        case OutcomeKind::DoesNotHold: {
            py::tuple variables(outcome.variables.size());
            for (std::size_t i = 0; i < outcome.variables.size(); ++i) {
                variables[i] = pythonText(outcome.variables[i]);
            }
            py::object evidence = py::none();
            if (!outcome.evidence.empty()) evidence = pythonText(outcome.evidence);
            return py::make_tuple(outcome.kind == OutcomeKind::Holds ? "holds" : "does not hold",
                                  pythonText(outcome.name), variables, evidence, outcome.bounded);
        }
        case OutcomeKind::SentenceFault:
            return py::make_tuple(
                "sentence", pythonText(outcome.message),
                outcome.line > 0 ? py::object(py::int_(outcome.line)) : py::object(py::none()),
                pythonText(outcome.hint), pythonText(outcome.lineText),
                outcome.column > 0 ? py::object(py::int_(outcome.column)) : py::object(py::none()));
        case OutcomeKind::OutOfMemory:
            return py::make_tuple("memory", pythonText(outcome.message));
        case OutcomeKind::Skipped:
            return py::make_tuple("skipped");
        case OutcomeKind::InternalFault:
            break;
    }
    return py::make_tuple("internal", pythonText(outcome.message));
}

py::tuple decideOne(py::bytes text, py::bytes file, int lineOffset, const std::string& reading,
                    bool evidence, long searchLimit) {
    SentenceInput input{std::string(text), std::string(file), lineOffset, evidence};
    input.searchLimit = searchLimit;
    input.reading = readingNamed(reading);
    Outcome outcome;
    {
        py::gil_scoped_release released;
        outcome = decideInput(input);
    }
    return pythonOutcome(outcome);
}

// Sentences pass three stages at once: the calling thread prepares each (in Python), the workers
// decide them (without the interpreter), and the calling thread makes each result (in Python) as
// soon as its sentence is decided, so that the interpreter's share overlaps the engine's.
struct Pipeline {
    std::vector<SentenceInput> inputs;             // as prepared
    std::vector<Outcome> outcomes;                 // as decided
    std::unique_ptr<std::atomic<bool>[]> decided;  // decided[i]: outcomes[i] is there
    std::atomic<std::size_t> prepared{0};          // inputs[0..prepared) are ready
    std::atomic<std::size_t> next{0};              // the next input a worker takes
    std::atomic<bool> stopped{false};              // the calling thread failed: take no more
};

void decideInPipeline(Pipeline& pipeline) {
    const std::size_t count = pipeline.inputs.size();
    for (std::size_t i = pipeline.next++; i < count; i = pipeline.next++) {
        std::size_t ready = pipeline.prepared.load(std::memory_order_acquire);
        while (ready <= i && !pipeline.stopped) {
            pipeline.prepared.wait(ready);
            ready = pipeline.prepared.load(std::memory_order_acquire);
        }
        if (pipeline.stopped) return;
        if (pipeline.inputs[i].skipped) {
            pipeline.outcomes[i].kind = OutcomeKind::Skipped;
        } else {
            pipeline.outcomes[i] = decideInput(pipeline.inputs[i]);
        }
        pipeline.decided[i].store(true, std::memory_order_release);
        pipeline.decided[i].notify_one();
    }
}

// A str as the bytes that the package's own conversion gives it (surrogates escaping bytes that
// are no UTF-8); false for a text that only that conversion takes.
bool takeText(py::handle text, std::string& bytes) {
    PyObject* encoded = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (encoded == nullptr) {
        PyErr_Clear();
        return false;
    }
    char* data = nullptr;
    Py_ssize_t size = 0;
    PyBytes_AsStringAndSize(encoded, &data, &size);
    bytes.assign(data, static_cast<std::size_t>(size));
    Py_DECREF(encoded);
    return true;
}

// A plain str, or a Sentence of read(), as the UTF-8 bytes, file and line offset that the
// package's own conversion gives; false for anything else, or for a text, file or line that only
// that conversion takes (or refuses).
bool takeDirectly(py::handle item, py::handle sentenceType, SentenceInput& input) {
    const bool plain = PyUnicode_CheckExact(item.ptr());
    if (!plain && Py_TYPE(item.ptr()) != reinterpret_cast<PyTypeObject*>(sentenceType.ptr())) {
        return false;
    }
    std::string file = "<string>";
    int lineOffset = 0;
    if (!plain) {
        py::object named = item.attr("file");
        py::object line = item.attr("line");
        if (!(named.is_none() || PyUnicode_CheckExact(named.ptr())) ||
            !PyLong_CheckExact(line.ptr())) {
            return false;
        }
        int overflow = 0;
        const long long first = PyLong_AsLongLongAndOverflow(line.ptr(), &overflow);
        if (overflow != 0 || first < 1 || first > kMaxFirstLine) return false;
        if (!named.is_none() && PyUnicode_GetLength(named.ptr()) > 0 && !takeText(named, file)) {
            return false;
        }
        lineOffset = static_cast<int>(first) - 1;
    }
    if (!takeText(item, input.text)) return false;
    input.file = std::move(file);
    input.lineOffset = lineOffset;
    input.reading = plain ? Reading::Text : Reading::FileSentence;
    return true;
}

// A plain str or a Sentence is taken directly; for anything else, prepare(index, sentence) gives
// (bytes, file, line offset), or None for a sentence not to decide. finish(index, sentence,
// outcome) makes the result. jobs threads decide; the results keep the order.
py::list decideMany(const py::list& sentences, const py::handle& sentenceType,
                    const py::function& prepare, const py::function& finish, bool evidence,
                    long searchLimit, int jobs) {
    const std::size_t count = sentences.size();
    Pipeline pipeline;
    pipeline.inputs.resize(count);
    pipeline.outcomes.resize(count);
    pipeline.decided = std::make_unique<std::atomic<bool>[]>(count);
    std::vector<std::thread> workers;
    try {
        const auto wanted = std::min(static_cast<std::size_t>(std::max(jobs, 1)), count);
        while (workers.size() < wanted) workers.emplace_back(decideInPipeline, std::ref(pipeline));
    } catch (const std::system_error&) {
        // Fewer threads than asked for: those started decide them all.
    }
    auto joinWorkers = [&] {
        py::gil_scoped_release released;
        for (std::thread& worker : workers) worker.join();
    };
    py::list results;
    try {
        constexpr std::size_t kBatch = 16;  // sentences prepared before the workers are woken
        for (std::size_t i = 0; i < count; ++i) {
            SentenceInput& input = pipeline.inputs[i];
            input.evidence = evidence;
            input.searchLimit = searchLimit;
            if (takeDirectly(sentences[i], sentenceType, input)) {
                // Taken as the package would take it.
            } else if (py::object entry = prepare(i, sentences[i]); entry.is_none()) {
                input.skipped = true;
            } else {
                auto fields = entry.cast<py::tuple>();
                input.text = std::string(fields[0].cast<py::bytes>());
                input.file = std::string(fields[1].cast<py::bytes>());
                input.lineOffset = fields[2].cast<int>();
                input.reading = readingNamed(fields[3].cast<std::string>());
            }
            if ((i + 1) % kBatch == 0 || i + 1 == count) {
                pipeline.prepared.store(i + 1, std::memory_order_release);
                pipeline.prepared.notify_all();
            }
        }
        if (workers.empty()) {
            py::gil_scoped_release released;
            decideInPipeline(pipeline);  // no thread could be started: this one decides
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::atomic<bool>& done = pipeline.decided[i];
            if (!done.load(std::memory_order_acquire)) {
                py::gil_scoped_release released;
                while (!done.load(std::memory_order_acquire)) done.wait(false);
            }
            results.append(finish(i, sentences[i], pythonOutcome(pipeline.outcomes[i])));
            pipeline.outcomes[i] = Outcome{};
        }
    } catch (...) {
        pipeline.stopped = true;
        pipeline.prepared.store(count + 1, std::memory_order_release);
        pipeline.prepared.notify_all();
        joinWorkers();
        throw;
    }
    joinWorkers();
    return results;
}

// The sentences of a file's text, each (its text, the line it starts at, "data" or "language"): a
// data file's records from their \name lines, or a sentence file's sentences as their lines stand
// in the file. A text that is neither gives one entry (None, the hint for a misspelt \name).
py::list readRecords(py::bytes text) {
    struct Found {
        std::string text;
        int firstLine;
        bool language;
    };
    std::vector<Found> found;
    std::string nameHint;
    bool sentenceFile = false;
    {
        std::string bytes(text);
        py::gil_scoped_release released;
        sentenceFile = isSentenceFileText(bytes);
        if (sentenceFile) {
            for (const LanguageLine& line : languageLines(bytes)) {
                std::string lines;
                for (const LinePiece& piece : line.pieces) {
                    lines += (lines.empty() ? "" : "\n") + piece.lineText;
                }
                found.push_back(Found{std::move(lines), line.pieces.front().line, true});
            }
        } else {
            std::istringstream stream(bytes);
            SentenceStream sentences{&stream};
            SentenceRecord record;
            while (readNextSentence(sentences, record)) {
                found.push_back(Found{std::move(record.text), record.firstLine, false});
            }
            if (found.empty()) nameHint = nameHintFor(sentences.nameLike);
        }
    }
    py::list result;
    for (Found& sentence : found) {
        result.append(py::make_tuple(py::bytes(sentence.text), sentence.firstLine,
                                     sentence.language ? "language" : "data"));
    }
    if (found.empty() && !sentenceFile) {
        result.append(py::make_tuple(py::none(), pythonText(nameHint), ""));
    }
    return result;
}

// Checks evidence against the one sentence of a text, as the program's verify does; empty when it
// holds, else the first failure. A text that holds no sentence, or one the reader refuses, is a
// sentence fault.
py::object verifyEvidence(py::bytes text, int lineOffset, const std::string& reading,
                          const std::string& evidenceJson) {
    SentenceInput input{std::string(text), "", lineOffset, false};
    input.reading = readingNamed(reading);
    Outcome outcome;
    std::string fault;
    {
        py::gil_scoped_release released;
        try {
            SentenceRecord record;
            if (readAsLanguage(input)) {
                // The evidence of a sentence of the language is in the user's words: the checker
                // of such evidence reads it against the sentence's own terms.
                LanguageSentence sentence;
                if (parseOnlyLanguageSentence(input, sentence, outcome)) {
                    nlohmann::json evidence;
                    const std::string unread = readEvidenceDocument(evidenceJson, evidence);
                    fault = unread.empty() ? checkLanguageEvidence(sentence, evidence)
                                           : "evidence: " + unread;
                    outcome.kind = OutcomeKind::Holds;
                }
            } else if (onlyRecord(input, record, outcome)) {
                // Read as the program's verify reads an evidence file: one way only.
                nlohmann::json evidence;
                const std::string unread = readEvidenceDocument(evidenceJson, evidence);
                SentenceLines lines;
                SentenceReadFault refused;
                if (readSentenceText(record.text, lines, refused)) {
                    const int lineOffsetInText = input.lineOffset + record.firstLine - 1;
                    for (int& line : lines.premiseLineNumbers) line += lineOffsetInText;
                    lines.conclusionLineNumber += lineOffsetInText;
                    fault = unread.empty() ? checkEvidence(lines, evidence) : "evidence: " + unread;
                    outcome.kind = OutcomeKind::Holds;
                } else {
                    outcome.kind = OutcomeKind::SentenceFault;
                    outcome.message = refused.message;
                    outcome.line =
                        input.lineOffset + record.firstLine + std::max(refused.dataLine, 1) - 1;
                }
            }
        } catch (const std::bad_alloc&) {
            outcome.kind = OutcomeKind::OutOfMemory;
            outcome.message = "out of memory";
        } catch (const std::exception& failure) {
            outcome.kind = OutcomeKind::InternalFault;
            outcome.message = failure.what();
        } catch (const FatalReport& report) {
            outcome.kind = OutcomeKind::InternalFault;
            outcome.message = report.message.view();
        }
    }
    if (outcome.kind == OutcomeKind::Holds) return pythonText(fault);
    return pythonOutcome(outcome);
}

// Why a premise or the conclusion given on its own is not one relation, as (message, column,
// hint); None when it is one. Parts are joined into one sentence, so that a comment sign, a name,
// an arrow or a second relation inside one would change the sentence: each is refused.
py::object partFault(py::bytes part) {
    const std::string text(part);
    auto fault = [&](std::size_t offset, std::string message, std::string hint) {
        const SourcePlace place = placeOf(wholeTextLine(text), offset);
        return py::object(py::make_tuple(pythonText(message), place.column, pythonText(hint)));
    };
    if (const std::size_t comment = text.find_first_of("#%"); comment != std::string::npos) {
        return fault(comment,
                     "\"" + text.substr(comment, 1) +
                         "\" would start a comment; a premise or conclusion given on its own holds "
                         "one relation and nothing else",
                     "");
    }
    const LanguageParse parse = parseLanguageSentence(text);
    if (!parse.ok) return fault(parse.error.offset, parse.error.message, parse.error.hint);
    if (!parse.sentence.name.empty()) {
        return fault(text.find(':'),
                     "a name before a colon; a premise or conclusion given on its own "
                     "holds one relation",
                     "the sentence's name is given as name=");
    }
    if (!parse.sentence.premises.empty()) {
        return fault(0,
                     "premises and an arrow; a premise or conclusion given on its own holds one "
                     "relation",
                     "give each premise as an item of premises=[...]");
    }
    return py::none();
}

// The name and the number of premises of the sentence a text reads as; None when it reads as
// none (its fault is reported where it is decided).
py::object sentenceShape(py::bytes text) {
    const LanguageParse parse = parseLanguageSentence(std::string(text));
    if (!parse.ok) return py::none();
    return py::make_tuple(pythonText(parse.sentence.name), parse.sentence.premises.size());
}

}  // namespace

// The Coq certificate of a sentence's evidence, as check --evidence writes it: the document of a
// sentence of the language holds the sentence; a data file's sentence is read again from its
// text, as verify reads it. None where the evidence has no certificate.
py::object coqCertificateOf(py::bytes text, int lineOffset, const std::string& reading,
                            const std::string& evidenceJson) {
    SentenceInput input{std::string(text), "", lineOffset, false};
    input.reading = readingNamed(reading);
    Outcome outcome;
    std::string certificate;
    bool certified = false;  // the evidence has a certificate
    {
        py::gil_scoped_release released;
        try {
            const nlohmann::json evidence = nlohmann::json::parse(evidenceJson);
            certified = hasCoqCertificate(evidence);
            SentenceRecord record;
            SentenceLines lines;
            SentenceReadFault refused;
            if (!certified || readAsLanguage(input)) {
                if (certified) certificate = coqCertificate(evidence);
                outcome.kind = OutcomeKind::Holds;
            } else if (onlyRecord(input, record, outcome)) {
                if (!readSentenceText(record.text, lines, refused)) {
                    throw std::invalid_argument(refused.message);
                }
                certificate = coqCertificate(lines, evidence);
                outcome.kind = OutcomeKind::Holds;
            }
        } catch (const std::exception& failure) {
            outcome.kind = OutcomeKind::InternalFault;
            outcome.message = std::string("no certificate: ") + failure.what();
        }
    }
    if (outcome.kind != OutcomeKind::Holds) return pythonOutcome(outcome);
    if (!certified) return py::none();
    return pythonText(certificate);
}

PYBIND11_MODULE(_core, module) {
    module.doc() = "The engine of lattice_horn; use the package lattice_horn, not this module.";
    module.def("decide", &decideOne, py::arg("text"), py::arg("file"), py::arg("line_offset"),
               py::arg("reading"), py::arg("evidence"), py::arg("search_limit"));
    module.def("part_fault", &partFault, py::arg("part"));
    // For the tests only: with true, every evidence document is refused by the checker.
    module.def(
        "_refuse_evidence", [](bool refuse) { refuseEvidence = refuse; }, py::arg("refuse"));
    module.def("sentence_shape", &sentenceShape, py::arg("text"));
    module.def("decide_many", &decideMany, py::arg("sentences"), py::arg("sentence_type"),
               py::arg("prepare"), py::arg("finish"), py::arg("evidence"), py::arg("search_limit"),
               py::arg("jobs"));
    module.attr("default_search_limit") = kDefaultSearchLimit;
    module.attr("version") = std::string(engineVersion());
    module.def("read_records", &readRecords, py::arg("text"));
    module.def("verify", &verifyEvidence, py::arg("text"), py::arg("line_offset"),
               py::arg("reading"), py::arg("evidence"));
    module.def("coq_certificate", &coqCertificateOf, py::arg("text"), py::arg("line_offset"),
               py::arg("reading"), py::arg("evidence"));
    module.attr("hardware_threads") = std::max(1u, std::thread::hardware_concurrency());
}
