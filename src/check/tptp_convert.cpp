/*
 * Turns a sentence, a sentence file or a data file into first-order problems for general provers.
 * Sentences of the language first go through convertInput, so both kinds of input reach the loop
 * as data file text. Each record is then decided, its terms are read from the resulting store, and
 * its problem is appended to a text that is printed only when no record failed.
 */
#include "check/tptp_convert.hpp"

#include <sstream>

#include "base/exit_status.hpp"
#include "check/language_check.hpp"
#include "evidence/evidence.hpp"
#include "evidence/evidence_exports.hpp"
#include "input/sentence_stream.hpp"

int runConvertToTptp(const std::string& sentenceOrFile, std::ostream& out, std::ostream& err) {
    ConvertInput input;
    if (!readConvertInput(sentenceOrFile, input, err)) return kNotDecided;
    const bool isFile = input.isFile;
    bool isDataFile = false;
    if (isFile) {
        std::istringstream probe(input.text);
        std::string taken;
        isDataFile = readUntilDataFileMark(probe, taken);
    }
    std::string dataText = isDataFile ? input.text : std::string();
    if (!isDataFile) {
        // A sentence of the language becomes the data files that the engine decides.
        std::ostringstream converted;
        const int status = convertInput(sentenceOrFile, input, converted, err);
        // convertInput has already written the errors to err.
        if (status != kAllHold) return status;
        dataText = converted.str();
    }
    const std::string shownFile = isFile ? sentenceOrFile : std::string(kCommandLineName);
    std::istringstream data(dataText);
    SentenceStream stream{&data};
    SentenceRecord record;
    std::string problems;
    bool failed = false;
    while (readNextSentence(stream, record)) {
        // firstLine counts the lines of dataText, which are lines of the user's input only when
        // that was a data file.
        const int line = isDataFile ? record.firstLine : 1;
        DecidedSentence decided = decideForEvidence(record.text);
        // With a report there is no finished decision to use, so the store is not read for terms.
        if (decided.report) {
            err << shownFile << ":" << line << ": error: " << decided.report->message.view()
                << "\n";
            failed = true;
            continue;
        }
        try {
            const SentenceTerms terms = readSentenceTerms(*decided.store, *decided.lines);
            if (!problems.empty()) problems += "\n";
            problems += tptpProblem(terms, {decided.lines->name, shownFile, line});
        } catch (const std::logic_error& refusal) {
            err << shownFile << ":" << line << ": error: " << refusal.what() << "\n";
            failed = true;
        }
    }
    if (failed) return kNotDecided;
    if (problems.empty()) {
        err << "lattice-horn convert: " << sentenceOrFile << ": no sentence\n";
        return kNotDecided;
    }
    out << problems;
    out.flush();
    return out ? kAllHold : kNotDecided;
}
