// The check mode's sentence stream on arbitrary bytes: every record is cut along whole lines with
// CR LF ends, starts at a "\name" line and keeps a bounded line; every record, decided with the
// dialogue's reader and closures, ends in a verdict or a catalogued report; a stream gives the
// same records whatever its line ends; and the scan that hands blocks to the jobs finds them too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/sentence_check.hpp"
#include "fuzz_checks.hpp"
#include "input/data_file_stream.hpp"

namespace {

constexpr std::size_t kLongestKeptLine = 256;

// Every line of a record ends in CR LF, holds no other CR or LF and at most 256 characters.
void checkRecordLines(const SentenceRecord& record) {
    std::string_view text = record.text;
    check(text.size() >= 2 && text.ends_with("\r\n"));
    check(text.find("\\name") < text.find("\r\n"));
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        check(end != std::string_view::npos);
        const std::string_view line = text.substr(0, end);
        check(line.find('\r') == std::string_view::npos);
        check(line.find('\n') == std::string_view::npos);
        check(line.size() <= kLongestKeptLine);
        text.remove_prefix(end + 2);
    }
}

// Without a Ctrl-Z, the scan of the bytes finds the sentences where the stream cuts them: each
// sentence's bytes, read by the stream from a stream of their own, or taken as they are when the
// scan says so, give the stream's record of it.
void checkScanFindsTheRecords(std::string_view bytes, const std::vector<SentenceRecord>& cut) {
    if (bytes.find('\x1a') != std::string_view::npos) return;
    SentenceScan scan;
    std::size_t at = 0;
    std::size_t sentenceAt = 0;
    int sentenceLine = 0;
    std::size_t found = 0;
    auto compare = [&](std::size_t end, bool asItIs) {
        check(found < cut.size());
        const SentenceRecord& expected = cut[found++];
        const std::string_view span = bytes.substr(sentenceAt, end - sentenceAt);
        check(expected.firstLine == sentenceLine);
        if (asItIs) {
            check(expected.text == span);
            return;
        }
        SentenceStream own{nullptr};
        own.bytes.assign(span.begin(), span.end());
        own.end = span.size();
        own.lineNumber = sentenceLine - 1;
        SentenceRecord again;
        check(readNextSentence(own, again));
        check(again.text == expected.text && again.firstLine == expected.firstLine);
    };
    for (;;) {
        const LineScan line = scanStreamLines(scan, bytes, at, true);
        if (line != LineScan::Whole) break;
        if (scan.sentenceEnded) {
            compare(scan.lineStartsSentence ? scan.lineStart : at, scan.endedAsItIs);
        }
        if (scan.lineStartsSentence) {
            sentenceAt = scan.lineStart;
            sentenceLine = scan.lineNumber;
        }
    }
    if (scan.inSentence) compare(bytes.size(), scan.sentenceAsItIs);
    check(found == cut.size());
}

Workspace& sharedWorkspace() {
    static std::unique_ptr<Workspace> workspace = [] {
        auto prepared = std::make_unique<Workspace>();
        prepareWorkspace(*prepared);
        return prepared;
    }();
    return *workspace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream input(bytes);
    SentenceStream stream{&input};
    SentenceRecord record;
    int lastFirstLine = 0;
    int records = 0;
    std::vector<SentenceRecord> cut;
    while (readNextSentence(stream, record)) {
        ++records;
        cut.push_back(record);
        check(record.firstLine > lastFirstLine && record.firstLine <= stream.lineNumber);
        lastFirstLine = record.firstLine;
        checkRecordLines(record);
        const SentenceResult result = decideRecord(sharedWorkspace(), record, SentenceFiles{});
        if (result.verdict == Verdict::Error) {
            // A Ctrl-Z with text after it is refused before the reader sees the sentence; it may
            // stand in the text above the sentence's name line.
            if (result.error == kCtrlZBeforeTheEnd) {
                check(result.errorLine == record.ctrlZLine && result.errorLine >= 1 &&
                      result.errorLine <= stream.lineNumber);
            } else {
                check(isDataFileMessage(result.error));
                check(result.errorLine >= record.firstLine &&
                      result.errorLine <= stream.lineNumber);
            }
        } else {
            check(result.variables >= 1 && result.variables <= 255);
            check(result.reducedPremises >= 0 && result.reducedPremises <= 500);
        }
    }
    check(stream.dataEnded);
    checkScanFindsTheRecords(bytes, cut);

    // A stream whose lines end in LF alone gives the same records with CR ends instead.
    if (bytes.find('\n') == std::string::npos || bytes.find('\r') != std::string::npos) return 0;
    std::string withCarriageReturns = bytes;
    for (char& c : withCarriageReturns) {
        if (c == '\n') c = '\r';
    }
    std::istringstream lfInput(bytes);
    std::istringstream crInput(withCarriageReturns);
    SentenceStream lfStream{&lfInput};
    SentenceStream crStream{&crInput};
    SentenceRecord lfRecord;
    SentenceRecord crRecord;
    for (;;) {
        const bool lfRead = readNextSentence(lfStream, lfRecord);
        check(readNextSentence(crStream, crRecord) == lfRead);
        if (!lfRead) break;
        check(lfRecord.text == crRecord.text && lfRecord.firstLine == crRecord.firstLine &&
              lfRecord.ctrlZLine == crRecord.ctrlZLine);
    }
    return 0;
}
