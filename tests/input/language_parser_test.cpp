#include "input/language_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "input/language_translation.hpp"

namespace {

LanguageSentence parsed(const std::string& text) {
    LanguageParse parse = parseLanguageSentence(text);
    EXPECT_TRUE(parse.ok) << text << ": " << parse.error.message;
    return parse.sentence;
}

// The data file without its name line, as one line of its sections: what the engine is asked.
std::string sectionsOf(const EngineSentence& engine) {
    std::string text = engine.dataFile;
    const std::size_t variables = text.find("\\variables");
    std::string sections = text.substr(variables);
    std::string shown;
    for (char c : sections) {
        if (c == '\r') continue;
        shown += c == '\n' ? '|' : c;
    }
    return shown;
}

struct TranslationCase {
    std::string sentence;
    std::vector<std::string> dataFiles;  // sections from \variables on, lines joined by "|"
};

const TranslationCase kTranslations[] = {
    {"x*(y+z) <= x*y + x*z",
     {"\\variables|x y z|\\premises|\\conclusion|x*(y+z)<(x*y)+(x*z)|\\end|"}},
    // Meet binds tighter than join.
    {"a+b*c <= a+(b*c)", {"\\variables|a b c|\\premises|\\conclusion|a+(b*c)<a+(b*c)|\\end|"}},
    {"a*b+c >= (a+c)*(b+c)",
     {"\\variables|a b c|\\premises|\\conclusion|(a+c)*(b+c)<(a*b)+c|\\end|"}},
    // Both operations are associative; a group the user made stays one operand.
    {"a*b*c <= (a*b)*c", {"\\variables|a b c|\\premises|\\conclusion|a*b*c<(a*b)*c|\\end|"}},
    {"Modular law: x <= z => (x+y)*z <= x+(y*z)",
     {"\\variables|x z y|\\premises|x<z|\\conclusion|(x+y)*z<x+(y*z)|\\end|"}},
    // Premises by "," or ";", every arrow, every sign of each relation and operation.
    {"a ≤ b; b < c ⊢ a∧b ∨ c ≥ a /\\ c \\/ b ^ a",
     {"\\variables|a b c|\\premises|a<b|b<c|\\conclusion|(a*c)+(b*a)<(a*b)+c|\\end|"}},
    {"a = b -> b <= a", {"\\variables|a b|\\premises|a<b|b<a|\\conclusion|b<a|\\end|"}},
    {"|- a <= a", {"\\variables|a|\\premises|\\conclusion|a<a|\\end|"}},
    // An equation as the conclusion: one engine sentence for each inequality.
    {"x+x = x",
     {"\\variables|x|\\premises|\\conclusion|x+x<x|\\end|",
      "\\variables|x|\\premises|\\conclusion|x<x+x|\\end|"}},
    // 0 and 1: two variables below and above every variable.
    {"x*0 <= 1",
     {"\\variables|x bot top|\\premises|bot<x|x<top|bot<top|\\conclusion|x*bot<top|\\end|"}},
    // Names that are no engine names get internal ones; a user's "v1" keeps its own.
    {"long_name' <= v1 + b'", {"\\variables|v2 v1 v3|\\premises|\\conclusion|v2<v1+v3|\\end|"}},
    {"bot <= 0",
     {"\\variables|bot bot1 top|\\premises|bot1<bot|bot<top|bot1<top|"
      "\\conclusion|bot<bot1|\\end|"}},
};

TEST(SentenceLanguage, EachSentenceBecomesItsDataFiles) {
    for (const TranslationCase& test : kTranslations) {
        const LanguageTranslation translation = translateSentence(parsed(test.sentence));
        ASSERT_EQ(translation.sentences.size(), test.dataFiles.size()) << test.sentence;
        for (std::size_t k = 0; k < test.dataFiles.size(); ++k) {
            EXPECT_EQ(sectionsOf(translation.sentences[k]), test.dataFiles[k]) << test.sentence;
        }
        EXPECT_TRUE(translation.limitError.empty()) << test.sentence;
    }
}

TEST(SentenceLanguage, PrintsTermsBackWithOnlyTheParenthesesPrecedenceNeeds) {
    const std::pair<std::string, std::string> kPrinted[] = {
        {"a+b*c<=a", "a + b*c <= a"},
        {"(a+b)*c<=((a))", "(a + b)*c <= a"},
        {"a*(b*c) <= a+(b+c)", "a*(b*c) <= a + (b + c)"},
        {"a ∨ b ∧ c ≥ a", "a ∨ b∧c ≥ a"},
        {"N: a<=b, b = c => 0 >= a*1", "a <= b, b = c => 0 >= a*1"},
    };
    for (const auto& [text, printed] : kPrinted) {
        const LanguageSentence sentence = parsed(text);
        EXPECT_EQ(languageSentenceText(sentence), printed) << text;
        // What is printed reads back as the same sentence.
        EXPECT_EQ(languageSentenceText(parsed(printed)), printed) << text;
    }
    EXPECT_EQ(parsed("N: a<=b").name, "N");
    EXPECT_EQ(languageSentenceName(parsed("a<=b")), "a <= b");
}

struct ErrorCase {
    std::string text;
    int column;
    std::string message;
    std::string hint;  // empty: any
};

const ErrorCase kErrors[] = {
    {"a <= b & c", 8, "unknown character \"&\"", ""},
    {"a <= b ©", 8, "unknown character \"©\"", ""},
    {"∧a <= b", 1, "missing operand before \"∧\"", ""},
    {"+a<b", 1, "missing operand before \"+\"", ""},
    {"a<*b", 3, "missing operand after \"<\"", ""},
    {"a**b<a", 3, "missing operand after \"*\"", ""},
    {"a+ <= b", 4, "missing operand after \"+\"", ""},
    {"a <= ", 6, "missing operand after \"<=\"", ""},
    {"(+a) <= b", 2, "missing operand after \"(\"", ""},
    {"()<a", 1, "empty parentheses", ""},
    {"a + b", 6, "missing relation: an inequality is two terms with <=, >= or = between them", ""},
    {"a <= b, c => d <= e", 11,
     "missing relation: an inequality is two terms with <=, >= or = "
     "between them",
     ""},
    {"a <= b <= c", 8, "two relations in one inequality", ""},
    {"a = b = c", 7, "two relations in one inequality", ""},
    {"(a+b <= c", 1, "unbalanced parentheses: this \"(\" is not closed", ""},
    {"a+b) <= c", 4, "unbalanced parentheses: \")\" without \"(\"", ""},
    {"a <= (b*(c+d)", 6, "unbalanced parentheses: this \"(\" is not closed", ""},
    {"", 1, "empty sentence", ""},
    {"   ", 4, "empty sentence", ""},
    {"Name only:", 11, "empty sentence", ""},
    {" : a <= b", 2, "no name before the colon", ""},
    {"a v b <= c", 3, "\"v\" stands between two operands",
     "join is \"+\" or \"∨\"; \"v\" is a variable's name"},
    {"a b <= c", 3, "missing operator between \"a\" and \"b\"", ""},
    {"2*a <= a", 1, "\"2\" is no term: a name begins with a letter", ""},
    {"a <= b => c <= d => e <= f", 18, "a second arrow \"=>\"", ""},
    {"a <= b, => c <= d", 9, "missing premise after \",\"", ""},
    {"a <= b, b <= c", 15, "several inequalities but no arrow", ""},
    {"a <= b => c <= d, e <= f", 17, "a second conclusion after \",\"", ""},
    {"a > b", 3, "unknown character \">\"", "\">\" alone is no relation: write \">=\""},
    // Hints name signs that exist.
    {"x =< y", 3, "\"=<\" is no relation", "less than or equal to is written \"<=\""},
    {"a => b", 3, "missing relation: an inequality is two terms with <=, >= or = between them",
     "\"=>\" is the arrow from the premises to the conclusion; greater than or equal to is "
     "\">=\""},
    {"x \\& y <= x", 3, "unknown character \"\\\"",
     "join is \"\\/\" or \"\\vee\", meet \"/\\\" or \"\\wedge\""},
    {"x \\cap y <= x", 3, "unknown command \"\\cap\"", "meet is \"\\wedge\", join \"\\vee\""},
    {"x \\wege y <= x", 3, "unknown command \"\\wege\"", "did you mean \"\\wedge\"?"},
    {"x \\Leq y", 3, "unknown command \"\\Leq\"", "did you mean \"\\leq\"?"},
    {"x \\lt y", 3, "unknown command \"\\lt\"",
     "a strict \"\\lt\" cannot be said in a Horn sentence of lattices: \"\\leq\" is less than or "
     "equal to"},
    {"$x \\leq y$", 1, "unknown character \"$\"", "the \"$\" of TeX is not needed: leave it out"},
    {"x ∩ y <= x", 3, "unknown character \"∩\"", "meet is \"∧\" or \"*\", join \"∨\" or \"+\""},
    // Braces group as parentheses do, each closed by its own kind.
    {"(a} <= b", 3, "unbalanced parentheses: \"(\" closed by \"}\"", ""},
    {"{a <= b", 1, "unbalanced parentheses: this \"{\" is not closed", ""},
    {"a} <= b", 2, "unbalanced parentheses: \"}\" without \"{\"", ""},
    {"x_{1 <= x", 3, "a subscript \"_{\" is not closed", ""},
    {"x_{1}_{2 <= x", 7, "a subscript \"_{\" is not closed", ""},
    {"x_{i+1} <= x", 5, "\"+\" cannot stand in a subscript \"_{...}\"",
     "a subscript holds letters, digits, \"-\" and \",\", as in x_{i-1} or x_{i,j}"},
    // A quantifier binds names and ends before the sentence.
    {"forall x y x <= y", 14,
     "the names of a quantifier end with \":\" or \".\" before the sentence", ""},
    {"∀: x <= x", 2, "a quantifier without the names it binds", ""},
    {"forall x:", 10, "empty sentence", ""},
    {std::string("x\0 <= x", 7), 2,
     "the text is UTF-16 (or has a NUL byte): sentences are read as UTF-8",
     "save the file as UTF-8"},
};

TEST(SentenceLanguage, AnErrorPointsAtItsColumn) {
    for (const ErrorCase& test : kErrors) {
        const LanguageParse parse = parseLanguageSentence(test.text);
        ASSERT_FALSE(parse.ok) << test.text;
        EXPECT_EQ(parse.error.column, test.column) << test.text;
        EXPECT_EQ(parse.error.message, test.message) << test.text;
        if (!test.hint.empty()) {
            EXPECT_EQ(parse.error.hint, test.hint) << test.text;
        }
    }
}

// Each sentence in the notation of papers is the same sentence as the one in plain signs.
const std::pair<std::string, std::string> kPaperNotation[] = {
    {"x \\wedge y \\leq x", "x*y <= x"},
    {"x \\land y \\le x \\lor z", "x*y <= x+z"},
    {"a \\geq b \\Rightarrow a \\vee b \\ge a", "a >= b => a+b >= a"},
    {"a \\leqslant b \\implies b \\geqslant a", "a <= b => b >= a"},
    {"a \\le b \\to a \\sqcup b = b", "a <= b => a+b = b"},
    {"a \\le b \\longrightarrow a \\sqcap b \\cdot c = a*c", "a <= b => a*b*c = a*c"},
    {"\\vdash x \\wedge y \\le x", "x*y <= x"},
    {"a ⩽ b, b ≦ c ⟹ a ⩽ c", "a <= b, b <= c => a <= c"},
    {"a ⩾ b → a ⊔ b ≧ a", "a >= b => a+b >= a"},
    {"a ≤ b ⟶ a·b ⋅ c ⊓ a = a*c", "a <= b => a*b*c*a = a*c"},
    {"{x \\vee y} \\wedge z \\leq x \\vee (y \\wedge z)", "(x+y)*z <= x+(y*z)"},
    {"\\left( x \\vee y \\right) \\wedge z \\leq z", "(x+y)*z <= z"},
    {"x \\, \\wedge \\; y \\quad \\leq \\! x", "x*y <= x"},
    {"x \\wedge \\bot = \\bot", "x*0 = 0"},
    {"⊥ ≤ x ∧ ⊤", "0 <= x*1"},
    {"x\u00A0≤\u2009y\u200B", "x <= y"},
    // A quantifier prefix is read, never taken for the sentence's name.
    {"forall x, y: x*y <= x", "x*y <= x"},
    {"∀x,y. x*y <= x", "x*y <= x"},
    {"∀x ∀y: x <= x + y", "x <= x+y"},
    {"\\forall x \\colon x \\le x", "x <= x"},
    {"Law: forall x: x <= x", "Law: x <= x"},
    // An arrow with nothing before it: a sentence without premises.
    {"=> x <= y", "x <= y"},
    {"⊢ x <= x", "x <= x"},
    // A comment is a comment wherever a sentence comes from.
    {"x <= y # a note", "x <= y"},
    {"N: x <= y % not: a name", "N: x <= y"},
};

TEST(SentenceLanguage, TheNotationOfPapersReadsAsThePlainSigns) {
    for (const auto& [paper, plain] : kPaperNotation) {
        const LanguageSentence read = parsed(paper);
        const LanguageSentence expected = parsed(plain);
        EXPECT_EQ(read.name, expected.name) << paper;
        EXPECT_EQ(read.variables, expected.variables) << paper;
        EXPECT_EQ(read.bounded, expected.bounded) << paper;
        const LanguageTranslation translation = translateSentence(read);
        const LanguageTranslation plainTranslation = translateSentence(expected);
        ASSERT_EQ(translation.sentences.size(), plainTranslation.sentences.size()) << paper;
        for (std::size_t k = 0; k < translation.sentences.size(); ++k) {
            EXPECT_EQ(sectionsOf(translation.sentences[k]),
                      sectionsOf(plainTranslation.sentences[k]))
                << paper;
        }
    }
    // Signs of TeX are answered by their characters, which read back as the same sentence.
    const LanguageSentence tex = parsed("x \\wedge y \\leq x \\vee z \\Rightarrow y \\geq x");
    EXPECT_EQ(languageSentenceText(tex), "x∧y ≤ x ∨ z => y ≥ x");
    EXPECT_EQ(languageSentenceText(parsed(languageSentenceText(tex))), "x∧y ≤ x ∨ z => y ≥ x");
    EXPECT_EQ(parsed("forall: x <= x").name, "forall");  // no names after it: a name
}

TEST(SentenceLanguage, NamesOfUnicodeLettersWithSubscriptsAndPrimes) {
    const std::pair<std::string, std::vector<std::string>> kNames[] = {
        {"α₁ ∧ β ≤ α₁", {"α₁", "β"}},
        {"x_{i-1} + x_{i,j}' + x_i' + x′ <= x̄", {"x_{i-1}", "x_{i,j}'", "x_i'", "x′", "x̄"}},
        {"𝑥 ∨ ℓ ≥ Ωᵢ", {"𝑥", "ℓ", "Ωᵢ"}},
        {"Élan*straße <= ж", {"Élan", "straße", "ж"}},
    };
    for (const auto& [text, names] : kNames) {
        const LanguageSentence sentence = parsed(text);
        EXPECT_EQ(sentence.variables, names) << text;
        // The engine's names stay its own: letters and digits, at most 4.
        const LanguageTranslation translation = translateSentence(sentence);
        for (const EngineName& name : translation.names) {
            EXPECT_LE(name.name.size(), 4u) << text;
            EXPECT_TRUE(std::all_of(name.name.begin(), name.name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c));
            })) << name.name;
        }
    }
    EXPECT_EQ(sectionsOf(translateSentence(parsed("α ≤ β => α*β = α")).sentences.at(0)),
              "\\variables|v1 v2|\\premises|v1<v2|\\conclusion|v1*v2<v1|\\end|");
}

TEST(SentenceLanguage, NotesSayWhatWasPerhapsMeant) {
    struct NoteCase {
        std::string text;
        std::vector<LanguageNoteKind> kinds;
        std::string joinedNote;  // the text of the JoinedName note; empty for none
    };
    const NoteCase kNotes[] = {
        {"x <= y", {}, ""},
        {"x < y", {LanguageNoteKind::LessThanSign}, ""},
        {"x <= y, y < z => x <= z", {LanguageNoteKind::LessThanSign}, ""},
        {"xy <= x",
         {LanguageNoteKind::JoinedName},
         "\"xy\" is one variable, not a meet: the meet is written x*y"},
        {"xyz + x < y",
         {LanguageNoteKind::LessThanSign, LanguageNoteKind::JoinedName},
         "\"xyz\" is one variable, not a meet: the meet is written x*y*z"},
        {"xy <= ab", {}, ""},     // no one-letter name beside them
        {"x1 + x <= x", {}, ""},  // a digit: an index, not a meet
        {"x \\le y", {}, ""},     // the signs of TeX are no "<"
    };
    for (const NoteCase& test : kNotes) {
        const std::vector<LanguageNote> notes = languageNotes(parsed(test.text));
        std::vector<LanguageNoteKind> kinds;
        for (const LanguageNote& note : notes) {
            kinds.push_back(note.kind);
            if (note.kind == LanguageNoteKind::JoinedName) {
                EXPECT_EQ(note.text, test.joinedNote) << test.text;
            }
        }
        EXPECT_EQ(kinds, test.kinds) << test.text;
    }
}

TEST(SentenceLanguage, NestingAndOperandLimitsAtTheirEdges) {
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '(') + "a" +
               std::string(static_cast<std::size_t>(depth), ')') + " <= a";
    };
    EXPECT_TRUE(parseLanguageSentence(nested(kMaxLanguageNesting)).ok);
    const LanguageParse deep = parseLanguageSentence(nested(kMaxLanguageNesting + 1));
    ASSERT_FALSE(deep.ok);
    EXPECT_EQ(deep.error.message, "parentheses nested deeper than 200");
    EXPECT_EQ(deep.error.column, kMaxLanguageNesting + 1);
    // Braces count as parentheses.
    EXPECT_FALSE(parseLanguageSentence("{" + nested(kMaxLanguageNesting) + "}").ok);
    auto join = [](std::size_t operands) {
        std::string text = "a";
        for (std::size_t k = 1; k < operands; ++k) text += "+a";
        return text;
    };
    // The right side's one operand makes the count.
    EXPECT_TRUE(parseLanguageSentence(join(kMaxLanguageOperands - 1) + " <= a").ok);
    const LanguageParse tooMany = parseLanguageSentence(join(kMaxLanguageOperands) + " <= a");
    ASSERT_FALSE(tooMany.ok);
    EXPECT_EQ(tooMany.error.message,
              "the sentence is too long: more than 125751 variables, 0s and 1s in its terms");
    EXPECT_EQ(tooMany.error.column, static_cast<int>(2 * kMaxLanguageOperands + 4));
    // Many distinct names are each noted once, in order.
    std::string many = "n0";
    for (int k = 1; k < 100000; ++k) many += "+n" + std::to_string(k);
    const LanguageSentence sentence = parsed(many + " <= n0 + n1");
    ASSERT_EQ(sentence.variables.size(), 100000u);
    EXPECT_EQ(sentence.variables[99999], "n99999");
}

TEST(SentenceLanguage, PointedErrorShowsTheLineWithACaretUnderTheColumn) {
    LanguageLine line;
    line.text = "a\t≤ b & c";
    line.pieces.push_back({0, 3, line.text});
    const LanguageParse parse = parseLanguageSentence(line.text);
    ASSERT_FALSE(parse.ok);
    EXPECT_EQ(pointedError("laws.txt", placeOf(line, parse.error.offset), parse.error.message,
                           parse.error.hint),
              "laws.txt:3:7: error: unknown character \"&\" (hint: meet is \"*\" or "
              "\"∧\", join \"+\" or \"∨\")\n"
              "a\t≤ b & c\n"
              " \t    ^\n");
}

TEST(SentenceLanguage, SentenceFileLinesSkipCommentsAndJoinContinuations) {
    const std::string file =
        "# the classical laws\r\n"
        "\r\n"
        "Absorption: a*(a+b) = a   % both ways\r\n"
        "a <= b, \\\n"
        "  b <= c => a <= c\n"
        "x /\\\r"
        "y <= x\n"
        "   % only a comment\n";
    const std::vector<LanguageLine> lines = languageLines(file);
    ASSERT_EQ(lines.size(), 3u);
    // Signs are read from the left: "\\/\\" at the end is the join and the continuation, "/\\\\"
    // the meet and the continuation.
    const std::vector<LanguageLine> ends = languageLines("a \\/\\\nb <= a\nx /\\\\\ny <= x\n");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].text, "a \\/b <= a");
    EXPECT_EQ(ends[1].text, "x /\\y <= x");
    // A byte-order mark of UTF-8 is no character; a text in UTF-16 is one sentence, refused.
    const std::vector<LanguageLine> marked = languageLines("\xEF\xBB\xBFx <= y\n");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].text, "x <= y");
    EXPECT_EQ(marked[0].pieces.at(0).lineText, "x <= y");
    for (const std::string& utf16 : {std::string("\xFF\xFEx\0<\0=\0y\0\n\0x\0\n\0", 16),
                                     std::string("\0x\0<\0=\0y\0\n\0x\0\n", 15)}) {
        const std::vector<LanguageLine> read = languageLines(utf16);
        ASSERT_EQ(read.size(), 1u);
        const LanguageParse parse = parseLanguageSentence(read[0].text);
        ASSERT_FALSE(parse.ok);
        EXPECT_EQ(parse.error.hint, "save the file as UTF-8");
    }
    EXPECT_EQ(lines[0].text, "Absorption: a*(a+b) = a");
    EXPECT_EQ(lines[0].pieces.at(0).line, 3);
    EXPECT_EQ(lines[1].text, "a <= b,   b <= c => a <= c");
    EXPECT_EQ(lines[2].text, "x /\\y <= x");
    // A place in a continued sentence is on the line of the file where it stands.
    const SourcePlace place = placeOf(lines[1], lines[1].text.find("c =>"));
    EXPECT_EQ(place.line, 5);
    EXPECT_EQ(place.column, 8);
    EXPECT_EQ(place.lineText, "  b <= c => a <= c");
}

TEST(SentenceLanguage, AFileWithAnyDataFileKeywordIsNoSentenceFile) {
    EXPECT_TRUE(isSentenceFileText("a <= a\nx*y <= x\n"));
    EXPECT_TRUE(isSentenceFileText(""));
    EXPECT_FALSE(isSentenceFileText("pre\r\n\\name\r\nN\r\n"));
    EXPECT_FALSE(isSentenceFileText("\\variables\r\na\r\n"));
    EXPECT_FALSE(isSentenceFileText("\\Name\r\nN\r\n"));        // a misspelt \name: a data file
    EXPECT_TRUE(isSentenceFileText("{\\name}\r\na <= a\r\n"));  // the reader's comment
}

// A keyword counts where a data file puts one, first on its line, as every data file the dialogue
// reads has it; elsewhere a "\\" is the back of the meet "/\\" before a variable.
TEST(SentenceLanguage, AKeywordMarksADataFileOnlyFirstOnItsLine) {
    const struct {
        std::string_view text;
        bool sentenceFile;
    } kCases[] = {
        {"x /\\end <= x\n", true},
        {"x /\\premises <= x\n", true},
        {"x*y <= x /\\\n/\\name\n", true},  // a continuation line: the meet goes on
        {"x <= y \\\n  /\\conclusion <= y\n", true},
        {"x y \\premises\n", true},
        {"\\name\r\n", false},
        {"  \\name  { the name follows }\r\n", false},
        {"\t\\variables\r\n", false},
        {"\\name \\variables\r\n", false},
        {"\\premises a<b\r\n", false},
        {"\\conclusion\r\n", false},
        {"a <= a\n\\end\n", false},
        {"a <= a\n\\end", false},  // the last line needs no line end
        {"\\nme\r\n", false},      // misspelt
    };
    for (const auto& [text, sentenceFile] : kCases) {
        EXPECT_EQ(isSentenceFileText(text), sentenceFile) << text;
    }
    // Only the 255 characters that the reader keeps of a line are looked at.
    EXPECT_FALSE(isSentenceFileText(std::string(250, ' ') + "\\name\r\n"));
    EXPECT_TRUE(isSentenceFileText(std::string(251, ' ') + "\\name\r\n"));
    EXPECT_TRUE(marksDataFile(std::string(250, ' ') + "\\name"));
    EXPECT_FALSE(marksDataFile(std::string(251, ' ') + "\\name"));
}

TEST(SentenceLanguage, NamesOfOneAndFortyCharacters) {
    const std::string forty(40, 'q');
    const LanguageSentence sentence = parsed("x <= " + forty + " => x*" + forty + " = x");
    ASSERT_EQ(sentence.variables, (std::vector<std::string>{"x", forty}));
    const LanguageTranslation translation = translateSentence(sentence);
    ASSERT_EQ(translation.sentences.size(), 2u);
    EXPECT_EQ(sectionsOf(translation.sentences[0]),
              "\\variables|x v1|\\premises|x<v1|\\conclusion|x*v1<x|\\end|");
    EXPECT_EQ(languageTermText(userTermOf(translation, "x*v1")), "x*" + forty);
}

// A join of 80 names of 3 characters is 319 characters: too long for a line of the engine.
std::string longJoin() {
    std::string join;
    for (int k = 10; k < 90; ++k) join += (join.empty() ? "x" : " + x") + std::to_string(k);
    return join;
}

TEST(SentenceLanguage, ALineTooLongIsSplitWithDefinitionalVariables) {
    const LanguageTranslation translation = translateSentence(parsed(longJoin() + " <= y"));
    ASSERT_TRUE(translation.limitError.empty()) << translation.limitError;
    const EngineSentence& engine = translation.sentences.at(0);
    int definitions = 0;
    for (const EnginePremise& premise : engine.premises) {
        EXPECT_LE(premise.text.size(), 250u);
        if (premise.origin == PremiseOrigin::Definition) ++definitions;
    }
    EXPECT_LE(engine.conclusion.size(), 250u);
    EXPECT_EQ(definitions, 2);  // d<t and t<d of one variable
    EXPECT_EQ(engine.conclusion.substr(0, 3), "d1+");
    // The definitional variable stands for the run of operands it took.
    const LanguageTerm whole =
        userTermOf(translation, engine.conclusion.substr(0, engine.conclusion.find('<')));
    ASSERT_EQ(whole.kind, LanguageTermKind::Join);
    EXPECT_EQ(whole.operands.front().kind, LanguageTermKind::Join);
}

TEST(SentenceLanguage, LimitsOfTheEngineNameWhatTheSentenceNeeds) {
    std::string join = "a0";
    for (int k = 1; k < 300; ++k) join += "+a" + std::to_string(k);
    EXPECT_EQ(translateSentence(parsed(join + " <= b")).limitError,
              "the sentence needs 307 variables, 301 of them yours; the limit is 255");
    // A sentence whose text alone needs more lines than the premises the engine can take is
    // refused before anything is split.
    std::string huge = "a";
    for (int k = 0; k < 70000; ++k) huge += k % 2 == 0 ? "+b" : "*a";
    EXPECT_EQ(translateSentence(parsed(huge + " <= a")).limitError,
              "the sentence needs more than 500 reduced premises; the limit is 500");
    // A sentence far past the limit is not split to the end.
    std::string many;
    for (int k = 0; k < 8000; ++k) {
        many += (k > 0 ? " + " : "") + std::string("x") + std::to_string(k % 60) + "*x" +
                std::to_string((k * 7 + 1) % 60);
    }
    EXPECT_EQ(translateSentence(parsed(many + " <= x1")).limitError,
              "the sentence needs more than 1020 variables, 60 of them yours; the limit is 255");
    // Each premise a+b <= c is two reduced premises.
    std::string premises = "a+b <= c";
    for (int k = 1; k < 251; ++k) premises += ", a+b <= c";
    EXPECT_EQ(translateSentence(parsed(premises + " => a <= c")).limitError,
              "the sentence needs 502 reduced premises; the limit is 500");
}

}  // namespace
