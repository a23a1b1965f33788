#include "check/tptp_convert.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/exit_status.hpp"
#include "check/language_check.hpp"
#include "evidence/evidence.hpp"
#include "evidence/evidence_exports.hpp"
#include "input/sentence_stream.hpp"

int runConvertToTptp(const std::string& sentenceOrFile, std::ostream& out, std::ostream& err) {
    std::error_code error;
    const bool isFile = std::filesystem::is_regular_file(sentenceOrFile, error);
    std::string dataText;
    bool isDataFile = false;
    if (isFile) {
        std::ifstream file(sentenceOrFile, std::ios::binary);
        dataText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file && !file.eof()) {
            err << "lattice-horn convert: " << sentenceOrFile << ": cannot be read\n";
            return kNotDecided;
        }
        std::istringstream probe(dataText);
        std::string taken;
        isDataFile = readUntilDataFileMark(probe, taken);
    }
    if (!isDataFile) {
        // A sentence of the language becomes the data files that the engine decides.
        std::ostringstream converted;
        const int status = runConvert(sentenceOrFile, converted, err);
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
        const int line = isDataFile ? record.firstLine : 1;
        DecidedSentence decided = decideForEvidence(record.text);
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
