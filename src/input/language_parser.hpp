#pragma once

// The sentence language: Horn sentences written as on paper, one to a line.
//
//   sentence   := [name ":"] [quantifier] [[premises] arrow] relation
//   quantifier := ("forall" | "∀" | "\forall") variable {[","] variable} {quantifier} (":" | ".")
//   premises   := relation {("," | ";") relation}
//   relation   := term less term | term greater term | term "=" term
//   term       := meetTerm {join meetTerm}
//   meetTerm   := factor {meet factor}
//   factor     := variable | least | greatest | "(" term ")" | "{" term "}"
//   join       := "+"  "∨"  "⊔"  "\/"  "\vee"  "\lor"  "\sqcup"
//   meet       := "*"  "∧"  "⊓"  "·"  "⋅"  "/\"  "^"  "\wedge"  "\land"  "\sqcap"  "\cdot"
//   less       := "<="  "≤"  "⩽"  "≦"  "<"  "\leq"  "\le"  "\leqslant"
//   greater    := ">="  "≥"  "⩾"  "≧"  "\geq"  "\ge"  "\geqslant"
//   arrow      := "=>"  "⇒"  "->"  "→"  "⟹"  "⟶"  "|-"  "⊢"  "\Rightarrow"  "\implies"  "\to"
//                 "\rightarrow"  "\Longrightarrow"  "\longrightarrow"  "\vdash"
//   least      := "0"  "⊥"  "\bot"          greatest := "1"  "⊤"  "\top"
//   variable   := letter {letter | digit | "_" | "'" | subscript | prime | combining mark}
//
// A letter is a Latin, Greek or Cyrillic letter or a letter of mathematics (ℓ, ℝ, 𝑥); a name
// may hold subscripts (x₁, xᵢ) and a subscript group "_{...}" of letters, digits, "-" and ",".
// Meet binds tighter than join; both are associative, so a*b*c is one meet of three operands and
// (a*b)*c a meet whose first operand is a meet. "<" means less than or equal to, as in data
// files. 0 and 1 are the least and the greatest element: a sentence that uses them is about
// bounded lattices. An arrow with nothing before it is a sentence without premises. Everything
// from "#" or "%" to the end of a line is a comment, in every sentence wherever it comes from.
// The spaces of TeX ("\," "\;" "\quad") and "\left", "\right" are spaces, and so are the
// no-break and thin spaces of pasted text.
//
// What this header offers:
//   parseLanguageSentence   one sentence from its text, or the first error with its column;
//   languageTermText and    the terms and the sentence printed back in the user's spelling,
//   languageSentenceText    with normalised spacing and only the parentheses that are needed;
//   languageLines           the sentences of a sentence file, continued lines joined;
//   isSentenceFileText      whether a text is a sentence file rather than a data file;
//   pointedError            "FILE:LINE:COLUMN: error: ..." with the line and a caret below it;
//   languageNotes           what the user may have meant otherwise, for a note.
// The translation into the engine's data files is in input/language_translation.hpp.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class LanguageTermKind { Variable, Least, Greatest, Meet, Join };

struct LanguageTerm {
    LanguageTermKind kind = LanguageTermKind::Variable;
    std::string name;                    // a variable's name as written; empty otherwise
    std::vector<LanguageTerm> operands;  // two or more for a meet or a join; none otherwise
};

enum class RelationKind { LessEqual, GreaterEqual, Equal };

struct LanguageRelation {
    LanguageTerm lhs;
    LanguageTerm rhs;
    RelationKind kind = RelationKind::LessEqual;
};

// How the user wrote the operators, so that answers can be given in the same signs.
struct LanguageSpelling {
    std::string join = " + ";         // with its spacing: " + ", " ∨ ", " \/ "
    std::string meet = "*";           // "*", "∧", " /\ ", "^"
    std::string lessEqual = "<=";     // "<=", "≤" or "<"
    std::string greaterEqual = ">=";  // ">=" or "≥"
};

struct LanguageSentence {
    std::string name;                        // before the colon; empty when none was given
    std::vector<LanguageRelation> premises;  // in order, as written
    LanguageRelation conclusion;             // the one relation after the arrow
    std::vector<std::string> variables;      // the names that occur, in order of first occurrence
    bool bounded = false;                    // 0 or 1 occurs: decided over bounded lattices
    LanguageSpelling spelling;               // the signs the user chose
    bool lessThanSign = false;               // "<" was written, strict on paper, <= here
};

struct LanguageError {
    std::size_t offset = 0;  // byte of the text where the fault is, from 0
    int column = 0;          // the same place counted in characters, from 1
    std::string message;     // "missing operand after \"+\""
    std::string hint;        // a likely fix; empty for none
};

struct LanguageParse {
    bool ok = false;
    LanguageSentence sentence;  // when ok
    LanguageError error;        // when not ok: the first fault of the sentence
};

// Parentheses nested deeper than this are refused, so that no reading, printing or reduction
// recursion can exhaust the stack.
constexpr int kMaxLanguageNesting = 200;
// Operands (variables, 0s and 1s) of a sentence past this are refused as they are read, so that
// what the parser holds stays bounded: each takes a character of the engine's lines, which hold
// at most 500 reduced premises of 250 characters, and the translation refuses more than
// (500 + 1) * (250 + 1) characters of terms.
constexpr std::size_t kMaxLanguageOperands = (500 + 1) * (250 + 1);

LanguageParse parseLanguageSentence(std::string_view text);
// One term alone, as the evidence holds it; false with the error when it is none.
bool parseLanguageTerm(std::string_view text, LanguageTerm& term, LanguageError& error);

// What a user may have meant otherwise, said once in a run by the front ends: "<" written for
// less than or equal to, or a name such as "xy" beside "x" that reads as a meet on paper.
enum class LanguageNoteKind { LessThanSign, JoinedName };
struct LanguageNote {
    LanguageNoteKind kind = LanguageNoteKind::LessThanSign;
    std::string text;  // "\"xy\" is one variable, not a meet: the meet is written x*y"
};
std::vector<LanguageNote> languageNotes(const LanguageSentence& sentence);

// The term with only the parentheses that precedence needs: a join inside a meet, and a meet
// inside a meet or a join inside a join (which the user grouped).
std::string languageTermText(const LanguageTerm& term, const LanguageSpelling& spelling = {});
// The term with every compound operand in parentheses, "*" and "+", no spaces: the form of the
// data files, 0 and 1 written as such.
std::string fullyParenthesisedText(const LanguageTerm& term);
// "lhs <= rhs", ">=" and "=" kept as written.
std::string languageRelationText(const LanguageRelation& relation,
                                 const LanguageSpelling& spelling = {});
// The sentence without its name: "premise, premise => conclusion", or the conclusion alone.
std::string languageSentenceText(const LanguageSentence& sentence);
// The sentence's name, or its text when it has none: what the result line shows.
std::string languageSentenceName(const LanguageSentence& sentence);

// The two inequalities lhs <= rhs of a relation: one for <= and >=, two for = (lhs <= rhs first).
std::vector<LanguageRelation> inequalitiesOf(const LanguageRelation& relation);

// A piece of a sentence that comes from one line of the file.
struct LinePiece {
    std::size_t offset = 0;  // where the line's content starts in the sentence's text
    int line = 0;            // line number in the file, from 1
    std::string lineText;    // the whole line as it stands in the file, without its line end
};

// One sentence of a sentence file: its lines, comments removed, continuations joined.
struct LanguageLine {
    std::string text;               // what is parsed
    std::vector<LinePiece> pieces;  // one per line of the file that it takes, in order
};

// Every sentence of a sentence file: a line that is neither empty nor only a comment is one; a
// line that ends in "\" goes on in the next line, the "\" taken off. The signs "\/" and "/\" are
// read from the left: a line that ends in the meet "/\" goes on too, the meet kept, and one that
// ends in "\/\" is the join "\/" and the continuation. Lines end at LF, CR LF or CR. A UTF-8
// byte-order mark before the first line is left out; a text in UTF-16 (a byte-order mark of it or
// a NUL in the first line) is the one sentence of its first line, which the parser refuses.
std::vector<LanguageLine> languageLines(std::string_view fileText);

// The sentences of a sentence file taken line by line, as languageLines takes them, so that a
// stream gives each as soon as its last line has come.
struct LanguageLineJoin {
    LanguageLine current;     // the sentence under way
    bool continuing = false;  // its last line ends in "\" or "/\": the next line goes on with it
    int lineNumber = 0;       // lines taken so far
    bool notUtf8 = false;     // the text is UTF-16: its first line was its one sentence
};
// Takes the next line of the file, without its line end; true when it ends a sentence, which is
// then moved into sentence.
bool joinLanguageLine(LanguageLineJoin& join, std::string_view line, LanguageLine& sentence);
// At the end of the file: true when a continued sentence was left open, moved into sentence.
bool finishLanguageLines(LanguageLineJoin& join, LanguageLine& sentence);

// Where a byte of a sentence stands in its file: line and column (characters, from 1), and the
// line's text.
struct SourcePlace {
    int line = 0;
    int column = 0;
    std::string lineText;
};
SourcePlace placeOf(const LanguageLine& sentence, std::size_t offset);

// A line that makes its file a data file: "\name" or another section keyword of a data file
// stands first on it (after spaces and tabs, outside a "{" comment, in its first 255
// characters), or it is a misspelt "\name" line. A file with such a line stays a data file with
// its reader's reports; a file without one is a sentence file.
bool marksDataFile(std::string_view line);
bool isSentenceFileText(std::string_view text);

// The kind of a file told as its bytes come, each looked at once: only the first 255 characters
// of the line under way are kept. A CR, a LF or a Ctrl-Z ends a line.
struct DataFileMarkScan {
    std::string line;     // the first 255 characters of the line under way
    bool marked = false;  // a line marked the file as a data file
};
// Takes the next bytes of the file; true once a line marks it as a data file.
bool scanForDataFileMark(DataFileMarkScan& scan, std::string_view bytes);
// At the end of the file, whose last line needs no line end: true when a line marks it.
bool finishDataFileMarkScan(DataFileMarkScan& scan);

// The line of the place and, below it, a caret under its column; each ended by "\n".
std::string caretLines(const SourcePlace& place);
// "FILE:LINE:COLUMN: error: MESSAGE (hint: HINT)", then the caret lines.
std::string pointedError(std::string_view file, const SourcePlace& place, std::string_view message,
                         std::string_view hint);
