#include "input/data_file_stream.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Cut {
    int firstLine;
    std::string text;
    int ctrlZLine = 0;
    bool operator==(const Cut&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cut& cut) {
    out << "line " << cut.firstLine << ": [" << cut.text << "]";
    if (cut.ctrlZLine > 0) out << " Ctrl-Z on line " << cut.ctrlZLine;
    return out;
}

// A stream buffer that hands out one byte at a time, so that every line end, a CR LF included,
// falls across the boundary of what the stream holds.
struct TrickleBuffer : std::streambuf {
    explicit TrickleBuffer(std::string bytes) : bytes_(std::move(bytes)) {}
    int_type underflow() override {
        if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next_ >= bytes_.size()) return traits_type::eof();
        char* at = bytes_.data() + next_++;
        setg(at, at, at + 1);
        return traits_type::to_int_type(*at);
    }

  private:
    std::string bytes_;
    std::size_t next_ = 0;
};

std::vector<Cut> cutsOf(std::istream& input) {
    SentenceStream stream{&input};
    SentenceRecord record;
    std::vector<Cut> cuts;
    while (readNextSentence(stream, record)) {
        cuts.push_back({record.firstLine, record.text, record.ctrlZLine});
    }
    return cuts;
}

std::vector<Cut> cutsOf(const std::string& bytes) {
    std::istringstream input(bytes);
    std::vector<Cut> cuts = cutsOf(input);
    TrickleBuffer trickle(bytes);
    std::istream trickled(&trickle);
    EXPECT_EQ(cutsOf(trickled), cuts) << "read one byte at a time";
    return cuts;
}

const std::string kSentence =
    "\\name\nJoin bound\n\\variables\na b c\n\\premises\na<c\nb<c\n\\conclusion\na+b<c\n\\end\n";

std::string withLineEnds(std::string text, std::string_view lineEnd) {
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += lineEnd;
        } else {
            result += c;
        }
    }
    return result;
}

TEST(SentenceStream, EveryLineEndGivesTheSameRecords) {
    const std::string stream = "notes\n" + kSentence + "between\n\n" + kSentence;
    const std::string crlf = withLineEnds(kSentence, "\r\n");
    const std::vector<Cut> expected = {{2, crlf}, {14, crlf}};
    for (std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
        EXPECT_EQ(cutsOf(withLineEnds(stream, lineEnd)), expected) << "line end " << lineEnd.size();
    }
    // Line ends of all kinds in one stream, "\n\r" being two of them.
    EXPECT_EQ(cutsOf("x\n\r\\name\rN\r\n\\variables\na\r\n"),
              (std::vector<Cut>{{3, "\\name\r\nN\r\n\\variables\r\na\r\n"}}));
}

TEST(SentenceStream, RecordsEndAtTheEndLineOrTheNextNameLine) {
    struct Case {
        std::string stream;
        std::vector<Cut> expected;
    };
    const Case cases[] = {
        // Nothing after "\end" is read into the record, whatever it holds.
        {"\\name\nN\n\\variables\na\n\\premises\n\\conclusion\na<a\nno end here\nrest\n",
         {{1,
           "\\name\r\nN\r\n\\variables\r\na\r\n\\premises\r\n\\conclusion\r\na<a\r\nno end "
           "here\r\n"}}},
        // A missing "\end": the next sentence starts where the end line should be.
        {"\\name\nA\n\\variables\na\n\\premises\n\\conclusion\na<a\n\\name\nB\n",
         {{1, "\\name\r\nA\r\n\\variables\r\na\r\n\\premises\r\n\\conclusion\r\na<a\r\n"},
          {8, "\\name\r\nB\r\n"}}},
        // A "\name" among the premises cuts the sentence there.
        {"\\name\nA\n\\variables\na\n\\premises\na<a\\name\nB\n",
         {{1, "\\name\r\nA\r\n\\variables\r\na\r\n\\premises\r\n"}, {6, "a<a\\name\r\nB\r\n"}}},
        // The name line is the name whatever it holds; a "\name" in a comment is no keyword.
        {"{\\name}\n\\name\n\\name\n{\\name}\n", {{2, "\\name\r\n\\name\r\n{\\name}\r\n"}}},
        // The stream ends in the middle.
        {"\\name\nA\n\\variables\na\n\\prem",
         {{1, "\\name\r\nA\r\n\\variables\r\na\r\n\\prem\r\n"}}},
        // "\variables" on the name keyword line opens the variables section after the name line,
        // where a "\name" line then cuts the sentence.
        {"\\name \\variables\nN\na\n\\premises\n\\conclusion\na<a\n\\end\nafter\n",
         {{1, "\\name \\variables\r\nN\r\na\r\n\\premises\r\n\\conclusion\r\na<a\r\n\\end\r\n"}}},
        {"\\name \\variables\nN\n\\name\n",
         {{1, "\\name \\variables\r\nN\r\n"}, {3, "\\name\r\n"}}},
        // Keywords as the reader finds them: squeezed where it squeezes, and not where it does not.
        {"\\name\nN\n\\vari ables\nx\n\\pre mises\n\\con clusion\na<a\n\\end\nafter\n",
         {{1,
           "\\name\r\nN\r\n\\vari ables\r\nx\r\n\\pre mises\r\n\\con clusion\r\na<a\r\n\\end\r\n"
           "after\r\n"}}},
        {"", {}},
        {"no sentence\nat all\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(cutsOf(c.stream), c.expected) << c.stream;
}

TEST(SentenceStream, ACtrlZEndsTheDataOnlyBeforeBlanks) {
    struct Case {
        std::string stream;
        std::vector<Cut> expected;
    };
    const Case cases[] = {
        // Spaces, line ends and more Ctrl-Z after it: the data ends at it.
        {"\\name\nA\x1a \r\n\n  \x1a\x1a\r", {{1, "\\name\r\nA\r\n"}}},
        {"\\name\nA\x1a\\variables", {{1, "\\name\r\nA\\variables\r\n", 2}}},
        // Text after it: the record it stands in is marked, and the next one is read as ever.
        {"\\name\nA\x1a\n\\variables\n\\name\nB\n",
         {{1, "\\name\r\nA\r\n\\variables\r\n", 2}, {4, "\\name\r\nB\r\n"}}},
        // Within a line it is passed over, the spaces after it kept.
        {"\\name\nA\x1a  B\n", {{1, "\\name\r\nA  B\r\n", 2}}},
        // Blank lines after it are counted.
        {"\\name\nA\x1a\r\n\r\n\n  \\variables\n\\name\nB\n",
         {{1, "\\name\r\nA\r\n  \\variables\r\n", 2}, {6, "\\name\r\nB\r\n"}}},
        {"\\name\r\x1a\r\n\rB\n", {{1, "\\name\r\n\r\nB\r\n", 2}}},
        // In the text above a "\name" line, or on it, it marks that record.
        {"note\x1a more\n\\name\nB\n", {{2, "\\name\r\nB\r\n", 1}}},
        {kSentence + "\x1a\n" + kSentence,
         {{1, withLineEnds(kSentence, "\r\n")}, {12, withLineEnds(kSentence, "\r\n"), 11}}},
        {"\\name\nA\n\\name\x1a\nB\n", {{1, "\\name\r\nA\r\n"}, {3, "\\name\r\nB\r\n", 3}}},
        // After the last sentence it drops nothing.
        {kSentence + "\x1a text\n", {{1, withLineEnds(kSentence, "\r\n")}}},
    };
    for (const Case& c : cases) EXPECT_EQ(cutsOf(c.stream), c.expected) << c.stream;
}

TEST(SentenceStream, LongLinesKeepWhatTheReaderNeeds) {
    const std::string kept(255, 'a');
    struct Case {
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {kept, kept},
        {kept + "    b   c", kept + "b"},
        {kept + "   {b", kept},
        {"{" + kept + "b", "{" + kept.substr(1)},
        {kept + std::string(100000, ' ') + "\tz", kept + "\t"},
    };
    for (const Case& c : cases) {
        std::vector<Cut> cuts = cutsOf("\\name\n" + c.line + "\nnext line\n");
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_EQ(cuts[0].text, "\\name\r\n" + c.expected + "\r\nnext line\r\n");
    }
    // A huge line between sentences is passed over and still counted.
    std::vector<Cut> cuts = cutsOf(std::string(1 << 20, 'x') + "\n\\name\n");
    EXPECT_EQ(cuts, (std::vector<Cut>{{2, "\\name\r\n"}}));
}

struct LanguageCut {
    std::string text;
    std::vector<int> lines;
    std::vector<std::string> lineTexts;
    bool operator==(const LanguageCut&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LanguageCut& cut) {
    out << "[" << cut.text << "] on lines";
    for (int line : cut.lines) out << " " << line;
    return out;
}

std::vector<LanguageCut> languageCutsOf(const std::vector<LanguageLine>& sentences) {
    std::vector<LanguageCut> cuts;
    for (const LanguageLine& sentence : sentences) {
        LanguageCut cut{sentence.text, {}, {}};
        for (const LinePiece& piece : sentence.pieces) {
            cut.lines.push_back(piece.line);
            cut.lineTexts.push_back(piece.lineText);
        }
        cuts.push_back(std::move(cut));
    }
    return cuts;
}

std::vector<LanguageCut> streamedLanguageCutsOf(std::istream& input) {
    LanguageStream stream{&input};
    std::vector<LanguageLine> sentences;
    LanguageLine sentence;
    while (readNextLanguageLine(stream, sentence)) sentences.push_back(std::move(sentence));
    EXPECT_FALSE(readNextLanguageLine(stream, sentence)) << "after the end";
    return languageCutsOf(sentences);
}

// A sentence file read as a stream gives the sentences, lines and line texts that the whole
// text gives, whatever its line ends and wherever the stream's pieces end.
TEST(SentenceStream, ASentenceFileStreamedGivesWhatItsWholeTextGives) {
    const std::string kTexts[] = {
        "",
        "a <= b",
        "a <= b\n",
        "# only a comment\r\n\r\n   \n",
        "a <= b\r\nb <= c\rc <= d\n\nx*y = x # note\n",
        "a <= b, \\\r\n  b <= c => a <= c\r\n",
        "x <= x /\\\ny\n",
        "x <= \\\n",  // a continuation at the end of the file
        "x <= \\\r\n\r\ny\r\n",
        "\r\r\n\n\r",
    };
    for (const std::string& text : kTexts) {
        const std::vector<LanguageCut> whole = languageCutsOf(languageLines(text));
        std::istringstream input(text);
        EXPECT_EQ(streamedLanguageCutsOf(input), whole) << text;
        TrickleBuffer trickle(text);
        std::istream trickled(&trickle);
        EXPECT_EQ(streamedLanguageCutsOf(trickled), whole) << text << ", one byte at a time";
    }
    // Lines of spaces and tabs, with or without a comment, hold no sentence.
    EXPECT_TRUE(languageLines(" \t\n\t# note\r\n\t\t\r").empty());
    // A line longer than what the stream takes at a time.
    const std::string longLine = "a <= a" + std::string(200000, ' ') + "\r\nb <= b";
    std::istringstream input(longLine);
    EXPECT_EQ(streamedLanguageCutsOf(input), languageCutsOf(languageLines(longLine)));
}

}  // namespace
