#include "input/sentence_language.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/language_translation.hpp"

namespace {

// A text that does not parse is reported but does not stop the test, since a fatal ASSERT cannot
// be used in a function that returns a value. The caller goes on with whatever sentence the parser
// left.
LanguageSentence parsed(const std::string& text) {
    LanguageParse parse = parseLanguageSentence(text);
    EXPECT_TRUE(parse.ok) << text << ": " << parse.error.message;
    return parse.sentence;
}

// The data file without its name line, as one line of its sections: what the engine is asked.
std::string sectionsOf(const EngineSentence& engine) {
    std::string text = engine.dataFile;
    // Without a \variables line find gives npos and substr throws, so the test fails rather than
    // comparing a wrong piece.
    const std::size_t variables = text.find("\\variables");
    std::string sections = text.substr(variables);
    std::string shown;
    for (char c : sections) {
        if (c == '\r') continue;
        shown += c == '\n' ? '|' : c;
    }
    return shown;
}

// One entry per engine sentence, in the order the translation gives them: an inequality needs one,
// an equation as the conclusion two.
struct TranslationCase {
    std::string sentence;
    std::vector<std::string> dataFiles;  // sections from \variables on, lines joined by "|"
};

// The variables line follows first appearance: x <= z => (x+y)*z <= x+(y*z) gives x z y. A >= is
// turned round, so that the engine gets <. An equation as a premise becomes two premises of the
// same sentence, whereas one as the conclusion splits the sentence. In long_name' <= v1 + b' the
// user already has v1, so the internal names are v2 and v3.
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

// Redundant groups vanish, as in ((a)), but a*(b*c) keeps its parentheses because the grouping is
// part of the sentence. Signs come back as typed, so ∨ is not turned into +, and the name before
// the colon is left out.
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

// Columns count from 1. An error at the end of the text points one past it: "a + b" has five
// characters and reports column 6.
struct ErrorCase {
    std::string text;
    int column;
    std::string message;
    std::string hint;  // empty: any
};

const ErrorCase kErrors[] = {
    {"a <= b & c", 8, "unknown character \"&\"", ""},
    {"a <= b é", 8, "unknown character \"é\"", ""},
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

// The column counts characters, not bytes: a, tab, ≤, space, b, space, & makes 7, though ≤ takes
// three bytes in UTF-8. The caret line repeats the tab and puts a space for each other character
// before the caret, so the caret stays aligned whatever the tab width.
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

// The file mixes three line ends: CR LF, LF and CR alone. A final backslash joins the next line
// and is dropped, except where it completes the sign /\, as after x, where it stays. The spaces
// before % go with the comment, while a joined line keeps its indent.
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

// One keyword outside a comment is enough to make a text a data file. Even \Name counts here,
// although the data file reader itself takes only \name. Empty text counts as a sentence file.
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
}

// Forty q's are no name the engine takes, so they become v1 in the data file, while x stays x.
// userTermOf leads back from x*v1 to the user's own spelling.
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
    // d1 takes over a run at the start of the join, so the shortened side begins with it and the
    // operands left over follow.
    EXPECT_EQ(engine.conclusion.substr(0, 3), "d1+");
    // The definitional variable stands for the run of operands it took.
    const LanguageTerm whole =
        userTermOf(translation, engine.conclusion.substr(0, engine.conclusion.find('<')));
    // Checked first because the operands are read next. The first operand is again a join: putting
    // back what d1 stands for does not flatten it into the outer join.
    ASSERT_EQ(whole.kind, LanguageTermKind::Join);
    EXPECT_EQ(whole.operands.front().kind, LanguageTermKind::Join);
}

TEST(SentenceLanguage, LimitsOfTheEngineNameWhatTheSentenceNeeds) {
    std::string join = "a0";
    // a0 to a299 and b are 301 names; the other six of the 307 are variables the translation adds.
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
    // k % 60 runs through x0 to x59 only, so the user's own variables stay at 60 and the rest of
    // the count comes from splitting the 8000 meets.
    for (int k = 0; k < 8000; ++k) {
        many += (k > 0 ? " + " : "") + std::string("x") + std::to_string(k % 60) + "*x" +
                std::to_string((k * 7 + 1) % 60);
    }
    EXPECT_EQ(translateSentence(parsed(many + " <= x1")).limitError,
              "the sentence needs more than 1020 variables, 60 of them yours; the limit is 255");
    // Each premise a+b <= c is two reduced premises.
    std::string premises = "a+b <= c";
    // 251 equal premises of two reduced ones each give 502: repeats are counted, not merged, and
    // the plain conclusion a <= c adds none.
    for (int k = 1; k < 251; ++k) premises += ", a+b <= c";
    EXPECT_EQ(translateSentence(parsed(premises + " => a <= c")).limitError,
              "the sentence needs 502 reduced premises; the limit is 500");
}

}  // namespace
