/*
 * Answers questions about where lattice sentences hold: in given lattices, in all lattices up to a
 * size, or over the distributive or modular ones. runLatticeQuestions reads the given lattices and
 * lists the candidates first, then takes the command-line sentences and the files in order. Each
 * sentence becomes an AskedSentence with either its terms or a failure, and answer passes it to
 * the function for the question asked. These functions share QuestionRun, whose two flags gather
 * what the exit status needs while the lines are written.
 */
#include "check/lattice_questions.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "base/exit_status.hpp"
#include "base/fatal_report.hpp"
#include "base/interruption.hpp"
#include "base/utf8_text.hpp"
#include "check/check_output.hpp"
#include "check/language_check.hpp"
#include "check/sentence_check.hpp"
#include "evidence/lattice_catalogue.hpp"
#include "evidence/lattice_enumeration.hpp"
#include "evidence/sentence_exploration.hpp"
#include "input/data_file_reader.hpp"
#include "input/data_file_stream.hpp"

namespace {

using Json = nlohmann::ordered_json;

// One sentence of the input, read for the questions, or why it could not be read.
struct AskedSentence {
    // This is a view of an entry of options.files or of kCommandLineName, so the options must
    // outlive the sentence.
    std::string_view file;   // as named on the command line, or "<command line>"
    int line = 0;            // its first line in the file, from 1
    bool lineShown = false;  // the text lines show the line: -e, or a file of several sentences
    std::string name;        // its name, or its text when it has none
    LatticeSentence sentence;
    SentenceResult failure;  // why it is not decided, as check says it; its error is empty when
                             // it is decided
};

// A lattice of --in under the names it is written by: the text lines use label, the jsonl lines
// asGiven and knownAs.
struct GivenLattice {
    std::string label;    // as the lines show it: the name, or the file and its known name
    std::string asGiven;  // the name or the file as the command line gives it
    std::string knownAs;  // its name when it is isomorphic to a named one; empty otherwise
    FiniteLattice lattice;
};

// The state of one run, handed to every step. The pointers are borrowed from the caller of
// runLatticeQuestions, and the two flags go only from false to true, so a later sentence cannot
// undo what an earlier one found.
struct QuestionRun {
    const CheckOptions* options = nullptr;
    const LatticeQuestions* questions = nullptr;
    std::vector<GivenLattice> given;        // --in
    std::vector<FiniteLattice> candidates;  // --countermodels: every lattice of 2 to N elements
    // The modular lattices, listed size by size as far as a sentence needs them.
    std::vector<FiniteLattice> latticesOfLastSize;          // all lattices of the largest size
    std::vector<std::vector<FiniteLattice>> modularBySize;  // [n]: the modular ones of n elements
    std::ostream* out = nullptr;
    bool someFail = false;       // a sentence does not hold somewhere it was asked about
    bool someUndecided = false;  // a sentence was not read, or a decision reached its limit
};

bool jsonl(const QuestionRun& run) { return run.options->format == OutputFormat::Jsonl; }

std::string placeText(const AskedSentence& asked) {
    std::string text;
    appendShownName(text, asked.file);
    if (asked.lineShown) text += ":" + std::to_string(asked.line);
    return text;
}

Json placeJson(const AskedSentence& asked) {
    Json line;
    line["file"] = utf8Text(asked.file);
    line["line"] = asked.line;
    line["name"] = utf8Text(asked.name);
    return line;
}

void writeLine(QuestionRun& run, const std::string& text) {
    // Quiet drops the line only; callers set the run's flags themselves, so the exit status is the
    // same.
    if (run.options->quiet) return;
    *run.out << text << '\n';
    // A later sentence may take long, so each line is pushed out as soon as it is known.
    run.out->flush();
}

void writeJson(QuestionRun& run, const Json& line) {
    // An indent of -1 keeps the object on one line, as jsonl needs, and the replace handler puts
    // U+FFFD for bytes that are no UTF-8 where dump would otherwise throw.
    writeLine(run, line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// "x = 1, y = 3"
std::string assignmentText(const LatticeSentence& sentence, const std::vector<int>& elementOf) {
    std::string text;
    // elementOf runs parallel to sentence.variables: entry v is the element given to variable v,
    // so it must be at least as long.
    for (std::size_t v = 0; v < sentence.variables.size(); ++v) {
        if (v > 0) text += ", ";
        appendShownName(text, sentence.variables[v]);
        text += " = " + std::to_string(elementOf[v]);
    }
    return text;
}

Json assignmentJson(const LatticeSentence& sentence, const std::vector<int>& elementOf) {
    Json assignment = Json::object();
    for (std::size_t v = 0; v < sentence.variables.size(); ++v)
        assignment[utf8Text(sentence.variables[v])] = elementOf[v];
    return assignment;
}

// "FILE:LINE: VERDICT: NAME", as check's lines.
std::string resultText(const AskedSentence& asked, const std::string& verdict) {
    std::string text = placeText(asked) + ": " + verdict + ": ";
    appendShownName(text, asked.name);
    return text;
}

void answerError(QuestionRun& run, const AskedSentence& asked) {
    // The flag is set before the test for quiet, so an unreadable sentence still shows in the exit
    // status of a quiet run.
    run.someUndecided = true;
    if (run.options->quiet) return;
    ResultPlace place;
    place.file = asked.file;
    place.line = asked.line;
    place.lineShown = asked.lineShown;
    std::string output;
    // Errors go through check's own formatter, so they look the same in both modes; timing is off
    // because no time is measured here.
    appendResultLine(output, run.options->format, false, place, asked.failure);
    *run.out << output;
    run.out->flush();
}

void answerInLattices(QuestionRun& run, const AskedSentence& asked) {
    // Each given lattice gets its own line, so one sentence asked about two lattices writes two
    // lines. A failure in the first does not stop the second from being tried.
    for (const GivenLattice& given : run.given) {
        const SentenceInLattice decided = decideInLattice(asked.sentence, given.lattice);
        std::string verdict;
        switch (decided.verdict) {
            case LatticeVerdict::Holds:
                verdict = "holds";
                break;
            case LatticeVerdict::Fails:
                verdict = "does not hold";
                run.someFail = true;
                break;
            case LatticeVerdict::Undecided:
                verdict = "undecided";
                run.someUndecided = true;
                break;
        }
        if (jsonl(run)) {
            Json line = placeJson(asked);
            line["lattice"] = utf8Text(given.asGiven);
            // A lattice without a known name gives null, not an empty string, and the assignment
            // below is likewise null unless the sentence fails.
            line["known_as"] = given.knownAs.empty() ? Json(nullptr) : Json(given.knownAs);
            line["elements"] = given.lattice.size;
            line["verdict"] = verdict;
            line["assignment"] = decided.verdict == LatticeVerdict::Fails
                                     ? assignmentJson(asked.sentence, decided.elementOf)
                                     : Json(nullptr);
            line["assignments_tried"] = decided.assignmentsTried;
            writeJson(run, line);
            continue;
        }
        std::string said = verdict + " in " + given.label;
        // Only a failing sentence has an assignment to show, as in "does not hold in N5 (x = 1, y
        // = 3)".
        if (decided.verdict == LatticeVerdict::Fails)
            said += " (" + assignmentText(asked.sentence, decided.elementOf) + ")";
        if (decided.verdict == LatticeVerdict::Undecided)
            said += " (its limit of " + std::to_string(decided.assignmentsTried) +
                    " partial assignments reached)";
        writeLine(run, resultText(asked, said));
    }
}

Json countermodelJson(const LatticeSentence& sentence, const FoundCountermodel& found) {
    Json countermodel = latticeAsJson(found.lattice);
    // The name is empty when the lattice matches no named one, and is then written as null.
    const std::string name = knownAs(found.lattice);
    countermodel["known_as"] = name.empty() ? Json(nullptr) : Json(name);
    countermodel["assignment"] = assignmentJson(sentence, found.elementOf);
    return countermodel;
}

// "N5, M3 and 5 others"
std::string namesText(const std::vector<FoundCountermodel>& countermodels) {
    std::vector<std::string> names;
    std::size_t unnamed = 0;
    for (const FoundCountermodel& found : countermodels) {
        std::string name = knownAs(found.lattice);
        if (name.empty()) {
            ++unnamed;
        } else {
            names.push_back(std::move(name));
        }
    }
    // The unnamed lattices are only counted, and the count goes last, so that it follows the
    // names. Three unnamed lattices alone give "3 unnamed"; next to N5 they give "N5 and 3
    // others".
    if (unnamed > 0)
        names.push_back(std::to_string(unnamed) + (names.empty() ? " unnamed" : " others"));
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The last entry is joined with " and ", the ones before it with commas; a single entry
        // gets neither.
        if (k > 0) text += k + 1 == names.size() ? " and " : ", ";
        text += names[k];
    }
    return text;
}

void answerCountermodels(QuestionRun& run, const AskedSentence& asked) {
    // The candidates are shared by all sentences, so listCandidates must have run before the first
    // one is answered.
    const CountermodelList list = countermodelsAmong(asked.sentence, run.candidates);
    // A list cut short would say too little: the run ends without the sentence's line.
    if (list.interrupted) return;
    const int upTo = run.questions->countermodelsUpTo;
    const bool fails = !list.countermodels.empty();
    // Both flags can be set by one sentence, when it fails in one lattice and reaches the limit in
    // another.
    run.someFail = run.someFail || fails;
    run.someUndecided = run.someUndecided || list.undecided > 0;
    if (jsonl(run)) {
        Json line = placeJson(asked);
        // One countermodel settles the verdict, whatever stayed undecided elsewhere. Without one,
        // a single undecided lattice is enough to keep the verdict from being "holds".
        line["verdict"] = fails ? "does not hold" : list.undecided > 0 ? "undecided" : "holds";
        line["lattices_up_to"] = upTo;
        line["lattices_tried"] = list.latticesTried;
        line["undecided"] = list.undecided;
        line["countermodels"] = Json::array();
        for (const FoundCountermodel& found : list.countermodels)
            line["countermodels"].push_back(countermodelJson(asked.sentence, found));
        writeJson(run, line);
        return;
    }
    const std::string lattices = std::to_string(list.latticesTried) + " lattices of 2 to " +
                                 std::to_string(upTo) + " elements";
    std::string said = fails
                           ? "does not hold in " + std::to_string(list.countermodels.size()) +
                                 " of the " + lattices + " (" + namesText(list.countermodels) + ")"
                           : "holds in all " + lattices;
    if (list.undecided > 0)
        said += ", " + std::to_string(list.undecided) + " of them undecided at their limit";
    writeLine(run, resultText(asked, said));
}

void answerDistributive(QuestionRun& run, const AskedSentence& asked) {
    const DistributiveDecision decision = decideOverDistributive(asked.sentence);
    // This decision has just two outcomes, so someUndecided is left alone.
    run.someFail = run.someFail || !decision.holds;
    if (jsonl(run)) {
        Json line = placeJson(asked);
        line["class"] = "distributive";
        line["verdict"] = decision.holds ? "holds" : "does not hold";
        // A failing sentence always names the lattice "2" here, and the assignment gives elements
        // of it.
        line["lattice"] = decision.holds ? Json(nullptr) : Json("2");
        line["assignment"] =
            decision.holds ? Json(nullptr) : assignmentJson(asked.sentence, decision.elementOf);
        line["by_solver"] = decision.bySolver;
        line["how"] = decision.how;
        writeJson(run, line);
        return;
    }
    writeLine(
        run, resultText(asked, decision.holds
                                   ? "holds over distributive lattices"
                                   : "does not hold over distributive lattices, in 2 (" +
                                         assignmentText(asked.sentence, decision.elementOf) + ")"));
}

// The modular lattices of n elements, the sizes up to n listed once for the run.
const std::vector<FiniteLattice>& modularLattices(QuestionRun& run, int n) {
    // modularBySize is indexed by element count and grows only as far as needed. A first call with
    // n = 3 adds the entries for 0, 1, 2 and 3; a later call with n = 2 finds its entry and lists
    // nothing.
    while (static_cast<int>(run.modularBySize.size()) <= n) {
        const int size = static_cast<int>(run.modularBySize.size());
        // The two smallest sizes are set by hand: none of 0 elements and one of 1 element, from
        // which the larger sizes are grown.
        if (size <= 1) {
            run.latticesOfLastSize = {emptyLattice(1)};
            run.modularBySize.push_back(size == 0 ? std::vector<FiniteLattice>{}
                                                  : run.latticesOfLastSize);
            continue;
        }
        // The next size is built from all lattices of the last one, not from the modular ones
        // alone, so the full list is kept beside the filtered one.
        run.latticesOfLastSize = latticesOneLarger(run.latticesOfLastSize);
        std::vector<FiniteLattice> modular;
        for (const FiniteLattice& lattice : run.latticesOfLastSize) {
            if (isModular(lattice)) modular.push_back(lattice);
        }
        run.modularBySize.push_back(std::move(modular));
    }
    // The reference holds until a call for a larger n, whose push_back may move the inner vectors.
    return run.modularBySize[static_cast<std::size_t>(n)];
}

void answerModular(QuestionRun& run, const AskedSentence& asked) {
    // The first countermodel is the smallest: the sizes are tried in turn.
    std::optional<FoundCountermodel> found;
    // A size is listed only when the search gets to it, so a sentence refuted at 5 elements does
    // not cause the lattices of 6 to be listed.
    for (int n = 2; n <= run.questions->modularUpTo && !found; ++n) {
        for (const FiniteLattice& lattice : modularLattices(run, n)) {
            // An interrupted search has not covered its bound, so it returns without a line that
            // would claim it had.
            if (interruptRequested()) return;
            SentenceInLattice decided = decideInLattice(asked.sentence, lattice);
            // An undecided lattice is remembered even if a later one refutes the sentence, and the
            // run then ends with kNotDecided.
            run.someUndecided = run.someUndecided || decided.verdict == LatticeVerdict::Undecided;
            if (decided.verdict != LatticeVerdict::Fails) continue;
            // The lattice is copied because the list in run keeps its own for the next sentences.
            found = FoundCountermodel{lattice, std::move(decided.elementOf),
                                      decided.failingAlternative};
            // This leaves the lattices of the current size; the test of found in the outer loop
            // then ends the search over sizes.
            break;
        }
    }
    run.someFail = run.someFail || found;
    const std::string bound = std::to_string(run.questions->modularUpTo);
    // Goes with a search that found nothing, in both output forms, because reaching the bound does
    // not prove that the sentence holds in larger modular lattices.
    const char* const undecidable =
        "whether a sentence holds in all modular lattices is undecidable in general";
    if (jsonl(run)) {
        Json line = placeJson(asked);
        line["class"] = "modular";
        line["verdict"] = found ? "does not hold" : "no countermodel up to " + bound + " elements";
        line["searched_up_to"] = run.questions->modularUpTo;
        line["countermodel"] = found ? countermodelJson(asked.sentence, *found) : Json(nullptr);
        if (!found) line["note"] = undecidable;
        writeJson(run, line);
        return;
    }
    if (found) {
        std::string name = knownAs(found->lattice);
        // A countermodel that matches no named lattice is described by its size, as "a lattice of
        // 7 elements".
        if (name.empty())
            name = "a lattice of " + std::to_string(found->lattice.size) + " elements";
        writeLine(run,
                  resultText(asked, "does not hold over modular lattices, in " + name + " (" +
                                        assignmentText(asked.sentence, found->elementOf) + ")"));
        return;
    }
    writeLine(run, resultText(asked, "no modular lattice of up to " + bound +
                                         " elements refutes it (" + undecidable + ")"));
}

void answer(QuestionRun& run, const AskedSentence& asked) {
    // After an interrupt nothing more is decided or written.
    if (interruptRequested()) return;
    // A non-empty error text is the only sign that a sentence was not read, so whoever fills in a
    // failure must set it. The questions are then tried in a fixed order: given lattices come
    // before countermodels, and these before a class.
    if (!asked.failure.error.empty()) {
        answerError(run, asked);
    } else if (!run.given.empty()) {
        answerInLattices(run, asked);
    } else if (run.questions->countermodelsUpTo > 0) {
        answerCountermodels(run, asked);
    } else if (run.questions->latticeClass == "distributive") {
        // Any class other than "distributive" is taken as modular, so the name has to be checked
        // before the run.
        answerDistributive(run, asked);
    } else {
        answerModular(run, asked);
    }
}

// A sentence of the language: -e's, or a line of a sentence file.
void askLanguage(QuestionRun& run, AskedSentence& asked, const LanguageLine& line) {
    const LanguageParse parse = parseLanguageSentence(line.text);
    if (!parse.ok) {
        // A -e sentence has no place in a file, so its error falls back on asked.line, the number
        // of the -e.
        asked.failure = parseFailure(line, parse.error, asked.line);
    } else {
        asked.name = languageSentenceName(parse.sentence);
        asked.sentence = latticeSentenceOf(parse.sentence);
    }
    answer(run, asked);
}

// The sentences of a data file, each read as the dialogue reads it.
void askDataFile(QuestionRun& run, std::string_view file, const std::string& text) {
    std::istringstream input(text);
    SentenceStream stream{&input};
    SentenceRecord record;
    Workspace workspace;
    prepareWorkspace(workspace);
    Keep keep;
    // The lines have to be kept, because readSentenceTerms below reads the sentence again from the
    // decided part.
    keep.lines = true;
    // The sentences are gathered before the first is answered, since whether their lines are shown
    // depends on how many the file holds.
    std::vector<AskedSentence> records;
    while (readNextSentence(stream, record)) {
        AskedSentence asked;
        asked.file = file;
        asked.line = record.firstLine;
        SentenceResult& failure = asked.failure;
        // Only an Error verdict matters here: decide serves to read the sentence, and whether it
        // holds is asked anew by answer.
        const Decision decision = decide(workspace, record, keep);
        if (decision.verdict == Verdict::Error) {
            failure.error = decision.error;
            failure.errorLine = decision.errorLine;
            failure.hint = decision.hint;
        } else {
            try {
                DecidedPart& part = *decision.parts.front();
                asked.name = decision.name;
                asked.sentence = latticeSentenceOf(readSentenceTerms(part.store, part.lines));
            } catch (const std::exception& fault) {
                // A sentence that was decided but cannot be turned into lattice terms is reported
                // as an error at its first line, and the rest of the file is still read.
                failure.error = fault.what();
                failure.errorLine = record.firstLine;
            }
        }
        records.push_back(std::move(asked));
    }
    for (AskedSentence& asked : records) {
        // One sentence is shown as "a.txt", while each of two or more is shown with its line, as
        // in "a.txt:5".
        asked.lineShown = records.size() > 1;
        answer(run, asked);
    }
    if (records.empty()) {
        AskedSentence asked;
        asked.file = file;
        asked.failure.error = "9: \"\\name\" is missing form file";
        // With no sentence found, the error points to the line where the stream stopped.
        asked.failure.errorLine = stream.lineNumber;
        asked.failure.hint = nameHintFor(stream.nameLike);
        answer(run, asked);
    }
}

// The questions read a file whole; a stream that never ends (/dev/zero) must not take all memory.
constexpr std::size_t kMaxQuestionFileBytes = std::size_t{64} << 20;

// The whole of input, or false when it holds more than kMaxQuestionFileBytes.
bool readWhole(std::istream& input, std::string& bytes) {
    std::array<char, 1 << 16> chunk;
    // The last read usually falls short and fails, yet gcount still tells what it delivered. For
    // 70000 bytes the reads give 65536, then 4464 with the stream failed, then 0, which ends the
    // loop.
    while (input.read(chunk.data(), chunk.size()) || input.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(input.gcount()));
        // The test follows the append, so exactly 64 MiB still passes, and an endless stream is
        // left after one chunk beyond that.
        if (bytes.size() > kMaxQuestionFileBytes) return false;
    }
    return true;
}

void askFile(QuestionRun& run, std::string_view file, std::istream& standardInput) {
    constexpr const char* kTooLarge =
        "cannot read the file: it holds more than 64 MiB, the most that --in, --countermodels and "
        "--class read";
    AskedSentence unread;
    unread.file = file;
    std::string bytes;
    if (file == "-") {
        if (!readWhole(standardInput, bytes)) unread.failure.error = kTooLarge;
    } else {
        // Cleared so that a value left by an earlier call is not reported as the reason; if
        // opening sets none, the plain wording is used.
        errno = 0;
        std::ifstream in{std::string(file), std::ios::binary};
        if (!in) {
            unread.failure.error = std::string("cannot read the file: ") +
                                   (errno != 0 ? std::strerror(errno) : "it cannot be opened");
            answer(run, unread);
            return;
        }
        if (!readWhole(in, bytes)) unread.failure.error = "cannot read the file: ";
    }
    if (!unread.failure.error.empty()) {
        unread.failure.error +=
            "it holds more than 64 MiB, the most that --in, --countermodels "
            "and --class read";
        answer(run, unread);
        return;
    }
    // The kind is told from the whole text, so unlike in check no bytes need to be replayed.
    if (!isSentenceFileText(bytes)) {
        askDataFile(run, file, bytes);
        return;
    }
    const std::vector<LanguageLine> lines = languageLines(bytes);
    if (lines.empty()) {
        AskedSentence asked;
        asked.file = file;
        // An empty file and one with only blank lines and comments get different words. The loop
        // below then has nothing to do.
        asked.failure.error = bytes.empty()
                                  ? "no sentence: the file is empty"
                                  : "no sentence: the file holds only blank lines and comments";
        answer(run, asked);
    }
    for (const LanguageLine& line : lines) {
        AskedSentence asked;
        asked.file = file;
        // A sentence may be made of several pieces, and it is named by the line of its first.
        asked.line = line.pieces.empty() ? 1 : line.pieces[0].line;
        asked.lineShown = lines.size() > 1;
        askLanguage(run, asked, line);
    }
}

// The lattices of --in, each read and checked; false with the fault on err for the first that
// cannot be.
bool readGivenLattices(QuestionRun& run, std::ostream& err) {
    // The first lattice that cannot be read ends the run, before any sentence is looked at.
    for (const std::string& name : run.questions->lattices) {
        GivenLattice given;
        given.asGiven = name;
        try {
            given.lattice = givenLattice(name);
        } catch (const std::invalid_argument& fault) {
            // Only invalid_argument is taken as a fault of the argument; other exceptions pass on
            // to the caller.
            err << "lattice-horn check: --in: " << fault.what() << '\n';
            return false;
        }
        given.knownAs = knownAs(given.lattice);
        given.label = name;
        // A file holding a lattice isomorphic to N5 is labelled "my.json (N5)"; an argument that
        // is already a name is not followed by another.
        if (!looksLikeLatticeName(name) && !given.knownAs.empty())
            given.label += " (" + given.knownAs + ")";
        run.given.push_back(std::move(given));
    }
    return true;
}

// The lattices that every sentence is tried in for --countermodels, listed once.
void listCandidates(QuestionRun& run) {
    const int upTo = run.questions->countermodelsUpTo;
    // Zero means that --countermodels was not given.
    if (upTo == 0) return;
    std::vector<std::vector<FiniteLattice>> bySize = latticesBySize(upTo);
    // The one-element lattice is left out, and the smaller sizes come first, so the candidates are
    // tried in order of size.
    for (int n = 2; n <= upTo; ++n) {
        for (FiniteLattice& lattice : bySize[static_cast<std::size_t>(n)])
            run.candidates.push_back(std::move(lattice));
    }
}

}  // namespace

// Tells whether a run belongs here rather than to the ordinary check. The modular bound alone does
// not count, since it matters only once a class is named.
bool asksAboutLattices(const LatticeQuestions& questions) {
    return !questions.lattices.empty() || questions.countermodelsUpTo > 0 ||
           !questions.latticeClass.empty();
}

int runLatticeQuestions(const CheckOptions& options, const LatticeQuestions& questions,
                        std::istream& standardInput, std::ostream& out, std::ostream& err) {
    QuestionRun run;
    run.options = &options;
    run.questions = &questions;
    run.out = &out;
    // Nothing has been written to out yet, so a wrong --in gives only the message on err and the
    // usage status.
    if (!readGivenLattices(run, err)) return kUsageError;
    listCandidates(run);
    for (std::size_t k = 0; k < options.sentences.size(); ++k) {
        AskedSentence asked;
        asked.file = kCommandLineName;
        // The line of a -e sentence is its number from 1, so the second one is shown as "<command
        // line>:2".
        asked.line = static_cast<int>(k) + 1;
        asked.lineShown = true;
        LanguageLine line;
        line.text = options.sentences[k];
        askLanguage(run, asked, line);
    }
    for (const std::string& file : options.files) askFile(run, file, standardInput);
    // An interrupt outranks every verdict, since sentences may have been left unanswered. out is
    // flushed first so that its lines come before the message.
    if (interruptRequested()) {
        out.flush();
        err << "lattice-horn check: interrupted\n";
        return kInterrupted;
    }
    // The worst outcome wins: output that could not be written, then anything undecided or unread,
    // then a failing sentence. A run with one failing and one undecided sentence therefore ends
    // with kNotDecided.
    if (!out) return kNotDecided;
    if (run.someUndecided) return kNotDecided;
    return run.someFail ? kSomeDoNotHold : kAllHold;
}
