/*
 * Turns Horn sentences about lattices, typed in ASCII, Unicode or TeX signs, into trees of terms
 * and relations, and writes such trees back as text. The lines of a file are first joined into
 * whole sentences; then a recursive-descent parser reads one sentence with one token of lookahead,
 * all its functions sharing one Parser object. The first fault is stored there and the functions
 * return early once it is set. Faults carry byte offsets, which are mapped back to a line and
 * column and printed with a caret. A separate line scan tells sentence files from data files by
 * their keywords.
 */
#include "input/language_parser.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <unordered_set>

#include "base/line_ends.hpp"
#include "base/utf8_text.hpp"
#include "input/keyword_spelling.hpp"

namespace {

// Signs that play the same part share a kind: "," and ";" are both Separator, "(" and "{" both
// Open, "=>" and "->" both Arrow. Code that must tell them apart compares the token's spelling.
enum class TokenKind {
    Name,
    Least,
    Greatest,
    Join,
    Meet,
    LessEqual,
    GreaterEqual,
    Equal,
    Arrow,
    Separator,
    Open,
    Close,
    Quantifier,
    Colon,
    Dot,
    Space,  // a sign of TeX that only spaces: "\," "\quad" "\left"; never a token
    End
};

// The views own nothing: names, numbers and commands point into the parsed text, signs and shownAs
// into the constant tables below. A token is good for as long as the caller's text lives.
struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t offset = 0;     // first byte in the text
    std::string_view spelling;  // the characters as written
    std::string_view shownAs;   // how answers write it; empty: as written
};

// The signs of the language, longest first where one begins another. A sign of TeX is shown
// in answers by its character, which reads back as the same sign.
struct Sign {
    std::string_view text;
    TokenKind kind;
    // Empty where nothing reads it: noteSpelling keeps the signs of joins, meets, <= and >= alone,
    // while answers write arrows and bounds as "=>", "0" and "1" whatever was typed.
    std::string_view shownAs = {};
};
// The order is a rule, since signAt takes the first entry that matches. With "<" before "<=", the
// text "a <= b" would be cut into "<" and "=" and fail for a missing operand.
constexpr Sign kSigns[] = {
    {"<=", TokenKind::LessEqual},
    {">=", TokenKind::GreaterEqual},
    {"=>", TokenKind::Arrow},
    {"->", TokenKind::Arrow},
    {"|-", TokenKind::Arrow},
    {"\\/", TokenKind::Join},
    {"/\\", TokenKind::Meet},
    {"<", TokenKind::LessEqual},
    {"=", TokenKind::Equal},
    {"+", TokenKind::Join},
    {"*", TokenKind::Meet},
    {"^", TokenKind::Meet},
    {",", TokenKind::Separator},
    {";", TokenKind::Separator},
    {"(", TokenKind::Open},
    {")", TokenKind::Close},
    {"{", TokenKind::Open},
    {"}", TokenKind::Close},
    {":", TokenKind::Colon},
    {".", TokenKind::Dot},
    {"\xE2\x89\xA4", TokenKind::LessEqual},     // ≤
    {"\xE2\xA9\xBD", TokenKind::LessEqual},     // ⩽
    {"\xE2\x89\xA6", TokenKind::LessEqual},     // ≦
    {"\xE2\x89\xA5", TokenKind::GreaterEqual},  // ≥
    {"\xE2\xA9\xBE", TokenKind::GreaterEqual},  // ⩾
    {"\xE2\x89\xA7", TokenKind::GreaterEqual},  // ≧
    {"\xE2\x87\x92", TokenKind::Arrow},         // ⇒
    {"\xE2\x86\x92", TokenKind::Arrow},         // →
    {"\xE2\x9F\xB9", TokenKind::Arrow},         // ⟹
    {"\xE2\x9F\xB6", TokenKind::Arrow},         // ⟶
    {"\xE2\x8A\xA2", TokenKind::Arrow},         // ⊢
    {"\xE2\x88\xA8", TokenKind::Join},          // ∨
    {"\xE2\x8A\x94", TokenKind::Join},          // ⊔
    {"\xE2\x88\xA7", TokenKind::Meet},          // ∧
    {"\xE2\x8A\x93", TokenKind::Meet},          // ⊓
    {"\xC2\xB7", TokenKind::Meet},              // ·
    {"\xE2\x8B\x85", TokenKind::Meet},          // ⋅
    {"\xE2\x8A\xA5", TokenKind::Least},         // ⊥
    {"\xE2\x8A\xA4", TokenKind::Greatest},      // ⊤
    {"\xE2\x88\x80", TokenKind::Quantifier},    // ∀
};

// The commands of TeX that are read, without their backslash.
constexpr Sign kCommands[] = {
    {"wedge", TokenKind::Meet, "\xE2\x88\xA7"},
    {"land", TokenKind::Meet, "\xE2\x88\xA7"},
    {"sqcap", TokenKind::Meet, "\xE2\x8A\x93"},
    {"cdot", TokenKind::Meet, "\xC2\xB7"},
    {"vee", TokenKind::Join, "\xE2\x88\xA8"},
    {"lor", TokenKind::Join, "\xE2\x88\xA8"},
    {"sqcup", TokenKind::Join, "\xE2\x8A\x94"},
    {"leq", TokenKind::LessEqual, "\xE2\x89\xA4"},
    {"le", TokenKind::LessEqual, "\xE2\x89\xA4"},
    {"leqslant", TokenKind::LessEqual, "\xE2\xA9\xBD"},
    {"geq", TokenKind::GreaterEqual, "\xE2\x89\xA5"},
    {"ge", TokenKind::GreaterEqual, "\xE2\x89\xA5"},
    {"geqslant", TokenKind::GreaterEqual, "\xE2\xA9\xBE"},
    {"Rightarrow", TokenKind::Arrow},
    {"implies", TokenKind::Arrow},
    {"to", TokenKind::Arrow},
    {"rightarrow", TokenKind::Arrow},
    {"Longrightarrow", TokenKind::Arrow},
    {"longrightarrow", TokenKind::Arrow},
    {"vdash", TokenKind::Arrow},
    {"bot", TokenKind::Least},
    {"top", TokenKind::Greatest},
    {"forall", TokenKind::Quantifier},
    {"colon", TokenKind::Colon},
    {"quad", TokenKind::Space},
    {"qquad", TokenKind::Space},
    {"left", TokenKind::Space},
    {"right", TokenKind::Space},
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only: the bytes of a longer UTF-8 character match none of these ranges, so those
// characters are left to continuesName, which looks at code points.
bool isNameCharacter(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '\''; }

// A UTF-8 character: its code point and length, or an invalid byte (a byte that starts no
// complete, shortest-form sequence of a code point outside the surrogates) of length 1.
struct Character {
    char32_t point = 0;
    // An invalid byte still has length 1, so a loop that moves on by this length cannot stand
    // still.
    std::size_t length = 1;
    bool valid = false;
};

Character characterAt(std::string_view text, std::size_t at) {
    const std::size_t length = utf8SequenceAt(text, at);
    if (length == 0) return {};
    const auto lead = static_cast<unsigned char>(text[at]);
    // The shift leaves the payload bits of the lead byte, and each later byte adds six more. For
    // E2 89 A4 the length is 3, the mask 0x0F and the lead gives 2; then 2 * 64 + 9 = 0x89, and
    // 0x89 * 64 + 0x24 = 0x2264, the sign ≤.
    char32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        point = (point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
    }
    return {point, length, true};
}

std::size_t characterLength(std::string_view text, std::size_t at) {
    return characterAt(text, at).length;
}

// Letters that may begin a name: Latin, Greek and Cyrillic letters, the letter-like symbols of
// mathematics (ℓ, ℵ, ℝ) and the mathematical alphanumerics (𝑥, 𝔞).
bool isLetterPoint(char32_t c) {
    if (c < 0x80) return isLetter(static_cast<char>(c));
    // The micro sign looks like the Greek mu but stands outside the ranges below.
    if (c == 0xB5) return true;
    // The signs × and ÷ stand in the middle of the Latin letters. Left out here, they end a name
    // and are reported as unknown characters.
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    if (c >= 0x370 && c <= 0x3FF) {
        // The code points taken out of the Greek block are punctuation, numeral signs,
        // free-standing accents and a mathematical symbol, none of them a letter.
        return c != 0x374 && c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387 &&
               c != 0x3F6;
    }
    // From 0x482 to 0x489 the Cyrillic block holds a thousands sign and combining marks instead of
    // letters.
    if (c >= 0x400 && c <= 0x52F) return c < 0x482 || c > 0x489;
    if (c >= 0x1E00 && c <= 0x1FFF) {
        // These gaps are the accents and breathings that the extended Greek block holds as
        // characters of their own.
        return c != 0x1FBD && (c < 0x1FBF || c > 0x1FC1) && (c < 0x1FCD || c > 0x1FCF) &&
               (c < 0x1FDD || c > 0x1FDF) && (c < 0x1FED || c > 0x1FEF) && c < 0x1FFD;
    }
    if (c == 0x2102 || c == 0x2115 || c == 0x2124 || (c >= 0x210A && c <= 0x2113) ||
        (c >= 0x2119 && c <= 0x211D) || (c >= 0x2135 && c <= 0x2138)) {
        return true;
    }
    // The range ends before the mathematical digits at 0x1D7CE, which may continue a name but not
    // begin one.
    return c >= 0x1D400 && c <= 0x1D7CB;
}

// What may follow in a name: letters, digits, "_", "'", subscripts (x₁, xᵢ), primes (x′) and
// combining marks (x̄).
bool continuesName(char32_t c) {
    // Neither "-" nor "," is accepted here, so "x,y" is two names; nameEnd allows the two signs
    // inside a "_{...}" group alone.
    if (c < 0x80) return isNameCharacter(static_cast<char>(c));
    return isLetterPoint(c) || (c >= 0x2080 && c <= 0x2089) || (c >= 0x2090 && c <= 0x209C) ||
           (c >= 0x1D62 && c <= 0x1D6A) || (c >= 0x2032 && c <= 0x2034) ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x1D7CE && c <= 0x1D7FF);
}

// Spaces that text pasted from a typeset page carries: no-break, thin and other wide spaces,
// the zero-width space and the byte-order mark.
bool isSpacePoint(char32_t c) {
    // Line ends count as spaces, so a text of several lines is read as one sentence, with only a
    // comment stopping at the end of its line.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Counts characters, not bytes, from 1. In "x≤y" the y is at byte 4, and the steps of 1 and 3
// bytes before it give column 3. An offset past the text gives the column just after its last
// character. caretLines steps in the same way, so the two agree on where a fault is.
int columnOf(std::string_view text, std::size_t offset) {
    int column = 1;
    for (std::size_t at = 0; at < offset && at < text.size(); at += characterLength(text, at)) {
        ++column;
    }
    return column;
}

// Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "..." + std::string.
std::string shown(std::string_view spelling) {
    std::string text = "\"";
    text += spelling;
    text += '"';
    return text;
}

// All the state of one parse. The text, the tokens and the names in named are views of the
// caller's text, which must outlive the parser. The field sentence must be set before start is
// called, because noting a token's spelling writes through it.
struct Parser {
    std::string_view text;       // the sentence without its name, or a term
    std::size_t base = 0;        // where text starts in the whole line
    std::string_view wholeLine;  // for columns
    // Tokens are read one ahead and not kept, so that what the parser holds grows with the
    // operands, not with the text.
    Token current;             // the next token, not yet taken
    Token previous;            // the token taken last
    // Tells the messages whether previous means anything: before the first token is taken it is
    // only a default token.
    bool tookAny = false;      // a token of the sentence proper (after a quantifier) was taken
    std::size_t scan = 0;      // where the token after current is looked for
    int depth = 0;             // parentheses open around the current term
    std::size_t operands = 0;  // variables, 0s and 1s read so far
    // Set at most once. Terms and relations returned after it is set are unfinished and must not
    // be used.
    std::optional<LanguageError> error;
    LanguageSentence* sentence = nullptr;
    std::unordered_set<std::string_view> named;  // the names in sentence->variables
    std::bitset<4> spelt;                        // join, meet, <=, >=: first spelling noted

    // Only the first fault is kept, because later ones tend to follow from it: a bad character
    // ends the tokens, and the parser then misses an operand at that false end. The offset counts
    // from text, and base moves it to the whole line: in "n: x" the text begins at 2, so x at
    // offset 1 lands at byte 3, column 4.
    void fail(std::size_t offset, std::string message, std::string hint = {}) {
        if (error) return;
        LanguageError fault;
        fault.offset = base + offset;
        fault.column = columnOf(wholeLine, fault.offset);
        fault.message = std::move(message);
        fault.hint = std::move(hint);
        error = std::move(fault);
    }
    const Token& peek() const { return current; }
};

// Signs that exist for what an unknown character is often meant for.
std::string unknownCharacterHint(std::string_view character) {
    if (character == "&")
        return "meet is \"*\" or \"\xE2\x88\xA7\", join \"+\" or \"\xE2\x88\xA8\"";
    if (character == "|") return "join is \"+\" or \"\xE2\x88\xA8\"";
    if (character == "[") return "terms are grouped with \"(\" and \")\", or \"{\" and \"}\"";
    // Reached by a backslash that begins no command, no space of TeX and no "\/", as in "x \1".
    if (character == "\\") {
        return "join is \"\\/\" or \"\\vee\", meet \"/\\\" or \"\\wedge\"";
    }
    if (character == ">") return "\">\" alone is no relation: write \">=\"";
    if (character == "!" || character == "\xE2\x89\xA0") {  // ≠
        return "the relations are <=, >= and =";
    }
    if (character == "$") return "the \"$\" of TeX is not needed: leave it out";
    if (character == "\xE2\x88\xA9" || character == "\xE2\x88\xAA") {  // ∩ ∪
        return "meet is \"\xE2\x88\xA7\" or \"*\", join \"\xE2\x88\xA8\" or \"+\"";
    }
    // With no hint, pointedError leaves out the whole "(hint: ...)" part.
    return {};
}

// The hint for a command of TeX that is not read: the command meant, where one is near.
std::string unknownCommandHint(std::string_view command) {
    // The strict relations come before the search for a near command: "\lt" is one letter away
    // from "\le", and the search would offer that as if a slip of the finger had been made. The
    // same holds for "\ne" further down.
    if (command == "\\lt" || command == "\\gt") {
        return "a strict " + shown(command) +
               " cannot be said in a Horn sentence of lattices: \"\\leq\" is less than or "
               "equal to";
    }
    if (command == "\\cap" || command == "\\cup") {
        return "meet is \"\\wedge\", join \"\\vee\"";
    }
    if (command == "\\neq" || command == "\\ne") return "the relations are \\leq, \\geq and =";
    // The first near entry in the table wins. Letter case is ignored in the comparison, so "\Leq"
    // leads to "\leq".
    for (const Sign& known : kCommands) {
        std::string spelt = "\\";
        spelt += known.text;
        if (looksLikeKeyword(command, spelt)) return "did you mean " + shown(spelt) + "?";
    }
    return "the commands read are \\wedge, \\land, \\vee, \\lor, \\leq, \\le, \\geq, \\ge, "
           "\\Rightarrow, \\implies, \\to, \\vdash, \\bot, \\top and \\forall";
}

const Sign* signAt(std::string_view text, std::size_t at) {
    for (const Sign& sign : kSigns) {
        if (text.substr(at).starts_with(sign.text)) return &sign;
    }
    return nullptr;
}

// The end of a name that starts at text[at] with a letter. A subscript group "_{...}" of
// letters, digits, "-" and "," is part of the name (x_{i-1}, x_{i,j}). No "+": a name is also
// written in terms of "+" and "*" (the checker reads them so), where it would be a join. A group
// that is not closed, or that holds another character, is a fault at that character (or at
// the "{"), whose offset is in end; false then.
bool nameEnd(std::string_view text, std::size_t at, std::size_t& end) {
    // Set before anything can fail, so that the caller has a place to report in each case.
    end = at;
    while (end < text.size()) {
        const Character next = characterAt(text, end);
        if (!next.valid || !continuesName(next.point)) break;
        end += next.length;
        // A group opens only at a "{" right after "_". The loop goes on after its "}", so "x_{i}'"
        // and "x_{i}_{j}" are single names.
        if (next.point != '_' || end >= text.size() || text[end] != '{') continue;
        std::size_t close = end + 1;
        while (close < text.size() && text[close] != '}') {
            const Character inner = characterAt(text, close);
            if (!inner.valid ||
                !(continuesName(inner.point) || inner.point == '-' || inner.point == ',')) {
                // A space leaves end at the "{", and the group is then reported as not closed,
                // which suits "x_{i <= y", where the sentence goes on after a forgotten "}". Any
                // other bad character is pointed at itself: in "x_{i+1}" that is the "+".
                if (!isSpacePoint(inner.point)) end = close;
                return false;
            }
            close += inner.length;
        }
        // A group without its "}" and an empty one, "_{}", are both faults at the "{".
        if (close >= text.size() || close == end + 1) return false;
        end = close + 1;
    }
    return true;
}

// The token at or after text[at], spaces and comments passed over; at is moved past it. A fault
// ends the tokens: with report, it is the parser's error.
Token lexToken(Parser& parser, std::size_t& at, bool report) {
    const std::string_view text = parser.text;
    Token token;
    // Moving at to the end makes later calls give End, so nothing after a fault is read. The
    // returned End carries the offset of the fault instead of the end of the text.
    auto fault = [&](std::size_t offset, std::string message, std::string hint) {
        if (report) parser.fail(offset, std::move(message), std::move(hint));
        at = text.size();
        token.kind = TokenKind::End;
        token.offset = offset;
        return token;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '#' || c == '%') {
            // A comment runs to the end of its line.
            at = text.find_first_of("\r\n", at);
            if (at == std::string_view::npos) at = text.size();
            // The line end itself is left in place, and the next turn passes it over as a space.
            continue;
        }
        const Character character = characterAt(text, at);
        if (character.valid && isSpacePoint(character.point)) {
            at += character.length;
            continue;
        }
        token.offset = at;
        if (character.valid && isLetterPoint(character.point)) {
            std::size_t end = at;
            if (!nameEnd(text, at, end)) {
                const std::string kHint =
                    "a subscript holds letters, digits, \"-\" and \",\", as in x_{i-1} or x_{i,j}";
                if (text[end] == '{') return fault(end, "a subscript \"_{\" is not closed", kHint);
                return fault(end,
                             shown(text.substr(end, characterLength(text, end))) +
                                 " cannot stand in a subscript \"_{...}\"",
                             kHint);
            }
            token.kind = TokenKind::Name;
            token.spelling = text.substr(at, end - at);
            at = end;
            return token;
        }
        if (isDigit(c)) {
            // The whole run is taken, letters included, so that "10" or "2x" is reported as one
            // wrong number and not read as a 1 or refused letter by letter.
            std::size_t end = at;
            while (end < text.size() && isNameCharacter(text[end])) ++end;
            const std::string_view number = text.substr(at, end - at);
            if (number != "0" && number != "1") {
                return fault(at, shown(number) + " is no term: a name begins with a letter",
                             "the only numbers are 0, the least element, and 1, the greatest");
            }
            token.kind = number == "0" ? TokenKind::Least : TokenKind::Greatest;
            token.spelling = number;
            at = end;
            return token;
        }
        // As in TeX, a command is the longest run of letters: "\leqx" is one unknown command, not
        // "\leq" followed by x.
        if (c == '\\' && at + 1 < text.size() && isLetter(text[at + 1])) {
            std::size_t end = at + 1;
            while (end < text.size() && isLetter(text[end])) ++end;
            const std::string_view command = text.substr(at, end - at);
            const Sign* found = nullptr;
            for (const Sign& known : kCommands) {
                if (command.substr(1) == known.text) found = &known;
            }
            if (found == nullptr) {
                return fault(at, "unknown command " + shown(command), unknownCommandHint(command));
            }
            at = end;
            // Nothing is returned for such a command, so "\left(" gives just the "(" token.
            if (found->kind == TokenKind::Space) continue;
            token.kind = found->kind;
            token.spelling = command;
            token.shownAs = found->shownAs;
            return token;
        }
        if (c == '\\' && at + 1 < text.size() &&
            std::string_view(",;:! ").find(text[at + 1]) != std::string_view::npos) {
            // Both characters go together: left behind, the "," or ";" of "\," or "\;" would be
            // read as a separator.
            at += 2;  // a space of TeX
            continue;
        }
        // ASCII text in UTF-16 has a NUL byte beside each letter, so the first test finds it even
        // without a byte-order mark.
        if (c == '\0' || text.substr(at).starts_with("\xFF\xFE") ||
            text.substr(at).starts_with("\xFE\xFF")) {
            return fault(at, "the text is UTF-16 (or has a NUL byte): sentences are read as UTF-8",
                         "save the file as UTF-8");
        }
        const Sign* sign = signAt(text, at);
        if (sign == nullptr) {
            const std::string_view shownCharacter = text.substr(at, character.length);
            return fault(at, "unknown character " + shown(shownCharacter),
                         unknownCharacterHint(shownCharacter));
        }
        token.kind = sign->kind;
        token.spelling = sign->text;
        at += sign->text.size();
        return token;
    }
    token.kind = TokenKind::End;
    // The end counts as a place just after the last character, where the caret stands when an
    // operand is missing at the end.
    token.offset = text.size();
    return token;
}

// The first sign of each kind that the user wrote, for the answers.
void noteSpelling(Parser& parser, const Token& token) {
    // Called once for each token that becomes current, from start and advance. Tokens only looked
    // at by peekAfter are not noted, or a sign could count before its turn.
    LanguageSpelling& spelling = parser.sentence->spelling;
    const std::string_view sign = token.shownAs.empty() ? token.spelling : token.shownAs;
    auto first = [&](std::size_t kind) {
        if (parser.spelt[kind]) return false;
        parser.spelt[kind] = true;
        return true;
    };
    switch (token.kind) {
        case TokenKind::Join:
            // A join is stored with spaces around it and a meet without, except for "/\", so that
            // answers show the binding: "x*y + z".
            if (first(0)) spelling.join = " " + std::string(sign) + " ";
            return;
        case TokenKind::Meet:
            if (first(1)) spelling.meet = sign == "/\\" ? " /\\ " : std::string(sign);
            return;
        case TokenKind::LessEqual:
            // Tested at each such sign and not just the first, since languageNotes must speak of a
            // "<" even when a "<=" came before it.
            if (token.spelling == "<") parser.sentence->lessThanSign = true;
            if (first(2)) spelling.lessEqual = sign;
            return;
        case TokenKind::GreaterEqual:
            if (first(3)) spelling.greaterEqual = sign;
            return;
        default:
            return;
    }
}

// Must run once before anything peeks: until then current is a default End token, and each text
// would seem empty. A fault in the first token is already in error when this returns.
void start(Parser& parser) {
    parser.current = lexToken(parser, parser.scan, true);
    noteSpelling(parser, parser.current);
}

// Takes the current token and reads the next. A fault in that next token is set here, while the
// caller is still finishing the term before it, so callers test error before they use what
// follows. At the end of the text it gives End again, however often it is called.
void advance(Parser& parser) {
    parser.previous = parser.current;
    parser.tookAny = true;
    parser.current = lexToken(parser, parser.scan, true);
    noteSpelling(parser, parser.current);
}

// The token after the current one, looked at without taking it.
Token peekAfter(Parser& parser) {
    // Works on a copy of scan and without reporting, so it changes nothing in the parser. A fault
    // in that token comes to light when advance reaches it.
    std::size_t at = parser.scan;
    return lexToken(parser, at, false);
}

bool startsOperand(TokenKind kind) {
    return kind == TokenKind::Name || kind == TokenKind::Least || kind == TokenKind::Greatest ||
           kind == TokenKind::Open;
}

bool isRelation(TokenKind kind) {
    return kind == TokenKind::LessEqual || kind == TokenKind::GreaterEqual ||
           kind == TokenKind::Equal;
}

// What stands before a place where an operand is missing, for the message.
std::string missingOperandMessage(const Parser& parser) {
    // The sentence "* x" gives "missing operand before", since nothing stands ahead of the sign;
    // "x * * y" names the first "*" as the sign that lacks its operand.
    if (!parser.tookAny) return "missing operand before " + shown(parser.peek().spelling);
    const Token& before = parser.previous;
    if (before.kind == TokenKind::Open) {
        if (parser.peek().kind == TokenKind::Close) return "empty parentheses";
        return "missing operand after " + shown(before.spelling);
    }
    return "missing operand after " + shown(before.spelling);
}

// Declared ahead because parseFactor calls it for the inside of parentheses, and it reaches
// parseFactor again through parseOperation.
LanguageTerm parseTerm(Parser& parser);

// An operand is counted as it is read: past the limit the sentence is refused at once, so that
// what a huge text makes is bounded.
bool countOperand(Parser& parser, std::size_t offset) {
    // Each occurrence counts, so "x*x" is two operands. Exactly kMaxLanguageOperands pass, and the
    // next one is the fault.
    if (++parser.operands <= kMaxLanguageOperands) return true;
    parser.fail(offset,
                "the sentence is too long: more than " + std::to_string(kMaxLanguageOperands) +
                    " variables, 0s and 1s in its terms",
                "the engine takes at most 500 reduced premises of 250 characters");
    return false;
}

// The set answers whether a name is new, and the vector keeps the names in the order in which they
// first appear.
void noteVariable(Parser& parser, std::string_view name) {
    if (parser.named.insert(name).second) parser.sentence->variables.emplace_back(name);
}

// Expects an Open and a Close token. For "(" and ")" both sides are true, for "{" and "}" both are
// false; a mixed pair differs.
bool closes(const Token& open, const Token& close) {
    return (open.spelling == "(") == (close.spelling == ")");
}

// Reads one name, bound or group and leaves the token after it as current. After a fault the term
// it returns is unfinished, and only error tells so.
LanguageTerm parseFactor(Parser& parser) {
    LanguageTerm term;
    // A copy, because advance overwrites current while the messages below still need this token.
    const Token token = parser.peek();
    switch (token.kind) {
        case TokenKind::Name:
            if (!countOperand(parser, token.offset)) return term;
            term.name = std::string(token.spelling);
            noteVariable(parser, token.spelling);
            advance(parser);
            return term;
        case TokenKind::Least:
        case TokenKind::Greatest:
            if (!countOperand(parser, token.offset)) return term;
            term.kind = token.kind == TokenKind::Least ? LanguageTermKind::Least
                                                       : LanguageTermKind::Greatest;
            parser.sentence->bounded = true;
            advance(parser);
            return term;
        case TokenKind::Open: {
            const std::size_t open = token.offset;
            // Each open parenthesis adds a round of calls from parseFactor through parseTerm and
            // back, so this limit also bounds the depth of the call stack.
            if (parser.depth >= kMaxLanguageNesting) {
                parser.fail(
                    open, "parentheses nested deeper than " + std::to_string(kMaxLanguageNesting));
                return term;
            }
            advance(parser);
            ++parser.depth;
            // Tested before parseTerm runs, so that the fault is placed at the opening sign.
            if (parser.peek().kind == TokenKind::Close) {
                parser.fail(open, "empty parentheses");
                return term;
            }
            term = parseTerm(parser);
            --parser.depth;
            if (parser.error) return term;
            // A term stops at the first token that cannot go on with it, such as a relation: in
            // "(x <= y" the fault is at the "(", and the hint says that a ")" is missing before
            // the "<=".
            if (parser.peek().kind != TokenKind::Close) {
                parser.fail(
                    open,
                    "unbalanced parentheses: this " + shown(token.spelling) + " is not closed",
                    parser.peek().kind == TokenKind::End
                        ? std::string()
                        : "a " + shown(token.spelling == "(" ? ")" : "}") + " is missing before " +
                              shown(parser.peek().spelling));
                return term;
            }
            if (!closes(token, parser.peek())) {
                parser.fail(parser.peek().offset,
                            "unbalanced parentheses: " + shown(token.spelling) + " closed by " +
                                shown(parser.peek().spelling),
                            "\"(\" is closed by \")\", \"{\" by \"}\"");
                return term;
            }
            // A grouped term stays one operand: (a*b)*c is a meet inside a meet.
            advance(parser);
            return term;
        }
        // A closing sign where an operand should be. At depth 0, as in "x * )", it has no partner;
        // deeper, as in "(x *)", the pair is in order and the operand before it is missing.
        case TokenKind::Close:
            if (parser.tookAny && parser.previous.kind == TokenKind::Open) {
                parser.fail(token.offset, "empty parentheses");
            } else if (parser.depth == 0) {
                parser.fail(token.offset, "unbalanced parentheses: " + shown(token.spelling) +
                                              " without " +
                                              shown(token.spelling == ")" ? "(" : "{"));
            } else {
                parser.fail(token.offset, missingOperandMessage(parser));
            }
            return term;
        case TokenKind::End:
            // Also true for a quantifier with nothing after it, "∀x:", because parseQuantifier
            // sets tookAny back.
            if (!parser.tookAny) {
                parser.fail(token.offset, "empty sentence");
            } else {
                parser.fail(token.offset, missingOperandMessage(parser));
            }
            return term;
        default:
            parser.fail(token.offset, missingOperandMessage(parser));
            return term;
    }
}

// Two operands side by side: a missing operator, or "v" meant as the join.
void failJuxtaposition(Parser& parser) {
    const Token token = parser.peek();
    const Token before = parser.previous;
    // Only a "v" with an operand after it is taken for a join: "x v y" gets this hint, while "x v"
    // gets the plain message about a missing operator. "xvy" never comes here, being one name.
    if (token.kind == TokenKind::Name && (token.spelling == "v" || token.spelling == "V") &&
        startsOperand(peekAfter(parser).kind)) {
        parser.fail(token.offset, shown(token.spelling) + " stands between two operands",
                    "join is \"+\" or \"\xE2\x88\xA8\"; \"v\" is a variable's name");
        return;
    }
    parser.fail(
        token.offset,
        "missing operator between " + shown(before.spelling) + " and " + shown(token.spelling),
        "meet is \"*\", join \"+\"");
}

// Serves both levels of binding. For a join the operands are read at the meet level, for a meet
// they are factors, so "a + b*c" is a join of a and the meet of b and c. A chain makes one flat
// node: "a*b*c" is a single meet with three operands.
LanguageTerm parseOperation(Parser& parser, TokenKind op) {
    const LanguageTermKind kind =
        op == TokenKind::Meet ? LanguageTermKind::Meet : LanguageTermKind::Join;
    LanguageTerm first =
        op == TokenKind::Meet ? parseFactor(parser) : parseOperation(parser, TokenKind::Meet);
    if (parser.error) return first;
    // Looked for at the meet level alone: each operand of a join has passed through that level, so
    // two terms side by side have been caught by then.
    if (op == TokenKind::Meet && startsOperand(parser.peek().kind)) {
        failJuxtaposition(parser);
        return first;
    }
    // A single operand is returned as it is, without a node around it, so no meet or join has
    // fewer than two operands.
    if (parser.peek().kind != op) return first;
    LanguageTerm term;
    term.kind = kind;
    term.operands.push_back(std::move(first));
    while (parser.peek().kind == op) {
        advance(parser);
        term.operands.push_back(op == TokenKind::Meet ? parseFactor(parser)
                                                      : parseOperation(parser, TokenKind::Meet));
        if (parser.error) return term;
        if (op == TokenKind::Meet && startsOperand(parser.peek().kind)) {
            failJuxtaposition(parser);
            return term;
        }
    }
    return term;
}

LanguageTerm parseTerm(Parser& parser) { return parseOperation(parser, TokenKind::Join); }

const std::string kMissingRelation =
    "missing relation: an inequality is two terms with <=, >= or = between them";

LanguageRelation parseRelation(Parser& parser) {
    LanguageRelation relation;
    relation.lhs = parseTerm(parser);
    if (parser.error) return relation;
    const Token sign = parser.peek();
    if (!isRelation(sign.kind)) {
        // Inside a group parseFactor would have taken the closing sign, so one that is left here
        // has no partner.
        if (sign.kind == TokenKind::Close) {
            parser.fail(sign.offset, "unbalanced parentheses: " + shown(sign.spelling) +
                                         " without " + shown(sign.spelling == ")" ? "(" : "{"));
        } else if (sign.kind == TokenKind::Arrow && sign.spelling == "=>") {
            parser.fail(sign.offset, kMissingRelation,
                        "\"=>\" is the arrow from the premises to the conclusion; greater than or "
                        "equal to is \">=\"");
        } else {
            parser.fail(sign.offset, kMissingRelation);
        }
        return relation;
    }
    // No sign is spelled "=<", so it arrives as "=" and then "<". Only when the two touch is it
    // one mistyped relation; "x = < y" falls through to the fault of a missing operand.
    if (sign.kind == TokenKind::Equal) {
        const Token next = peekAfter(parser);
        if (next.spelling == "<" && next.offset == sign.offset + 1) {
            parser.fail(sign.offset, "\"=<\" is no relation",
                        "less than or equal to is written \"<=\"");
            return relation;
        }
    }
    relation.kind = sign.kind == TokenKind::LessEqual      ? RelationKind::LessEqual
                    : sign.kind == TokenKind::GreaterEqual ? RelationKind::GreaterEqual
                                                           : RelationKind::Equal;
    advance(parser);
    relation.rhs = parseTerm(parser);
    if (parser.error) return relation;
    const Token next = parser.peek();
    // A chain stops here: in "a <= b <= c" the right side ends at b and the second "<=" is the
    // fault.
    if (isRelation(next.kind)) {
        parser.fail(next.offset, "two relations in one inequality",
                    "write a chain a <= b <= c as two inequalities, a <= b, b <= c");
    } else if (next.kind == TokenKind::Close) {
        parser.fail(next.offset, "unbalanced parentheses: " + shown(next.spelling) + " without " +
                                     shown(next.spelling == ")" ? "(" : "{"));
    }
    return relation;
}

bool isForallWord(const Token& token) {
    return token.kind == TokenKind::Name && token.spelling == "forall";
}

// A quantifier prefix, "∀x, y:", "forall x y." or "∀x ∀y:", says what every sentence means
// anyway: its variables stand for all elements. It is read and left out.
void parseQuantifier(Parser& parser) {
    // The bare word is also a legal name, so it is a quantifier only with another name after it:
    // in "forall <= x" it is a variable.
    const bool word = isForallWord(parser.peek()) && peekAfter(parser).kind == TokenKind::Name;
    if (parser.peek().kind != TokenKind::Quantifier && !word) return;
    const std::string kExample = "write \xE2\x88\x80x, y: x*y <= x";
    while (parser.peek().kind == TokenKind::Quantifier || isForallWord(parser.peek())) {
        advance(parser);
        if (parser.peek().kind != TokenKind::Name) {
            parser.fail(parser.peek().offset, "a quantifier without the names it binds", kExample);
            return;
        }
        // The bound names are passed over without being counted or added to the variables. In "∀x,
        // y: x <= x" the sentence has x alone.
        while (parser.peek().kind == TokenKind::Name && !isForallWord(parser.peek())) {
            advance(parser);
            // The comma may be left out, and it may stand before another quantifier: "∀x y:" and
            // "∀x, ∀y:" are both read.
            if (parser.peek().kind == TokenKind::Separator && parser.peek().spelling == ",") {
                advance(parser);
            }
        }
    }
    if (parser.peek().kind != TokenKind::Colon && parser.peek().kind != TokenKind::Dot) {
        parser.fail(parser.peek().offset,
                    "the names of a quantifier end with \":\" or \".\" before the sentence",
                    kExample);
        return;
    }
    advance(parser);
    // The sentence proper begins anew, so messages speak of its start and not of the quantifier's
    // ":".
    parser.tookAny = false;
}

void parseSentence(Parser& parser) {
    LanguageSentence& sentence = *parser.sentence;
    parseQuantifier(parser);
    if (parser.error) return;
    // Premises and conclusion are collected alike, in the order written; which one is the
    // conclusion is settled after the loop.
    std::vector<LanguageRelation> relations;
    bool arrow = false;
    // An arrow with nothing before it: a sentence without premises, as "⊢ x <= x".
    if (parser.peek().kind == TokenKind::Arrow) {
        arrow = true;
        advance(parser);
    }
    for (;;) {
        relations.push_back(parseRelation(parser));
        if (parser.error) return;
        const Token next = parser.peek();
        if (next.kind == TokenKind::End) break;
        if (next.kind == TokenKind::Separator) {
            // After the arrow a separator can only lead to another conclusion, which is refused.
            // Before it, a separator goes on to the next premise.
            if (arrow) {
                parser.fail(next.offset, "a second conclusion after " + shown(next.spelling),
                            "a sentence has one conclusion; premises stand before the arrow");
                return;
            }
            advance(parser);
            // Tested here so that "x <= y, => z <= x" is told of a missing premise and not of a
            // missing operand.
            if (parser.peek().kind == TokenKind::Arrow || parser.peek().kind == TokenKind::End) {
                parser.fail(parser.peek().offset, "missing premise after " + shown(next.spelling));
                return;
            }
            continue;
        }
        if (next.kind == TokenKind::Arrow) {
            if (arrow) {
                parser.fail(next.offset, "a second arrow " + shown(next.spelling),
                            "premises are separated by \",\" or \";\"");
                return;
            }
            arrow = true;
            advance(parser);
            continue;
        }
        // What is left for this is a token such as the "." in "x <= y.", which ends a relation
        // without being able to follow one.
        parser.fail(next.offset, "unexpected " + shown(next.spelling));
        return;
    }
    // One inequality alone needs no arrow and is a sentence without premises. With two or more,
    // nothing says which is the conclusion.
    if (!arrow && relations.size() > 1) {
        parser.fail(parser.peek().offset, "several inequalities but no arrow",
                    "write premises => conclusion");
        return;
    }
    // The last relation is the conclusion. There is one in any case, since the loop adds a
    // relation before it can break.
    sentence.conclusion = std::move(relations.back());
    relations.pop_back();
    sentence.premises = std::move(relations);
}

// The colon that ends the sentence's name: the first outside a comment and outside a space of
// TeX ("\:"); npos for none.
std::size_t nameColon(std::string_view text) {
    // Going byte by byte is enough, because no byte of a longer UTF-8 character can equal one of
    // the ASCII signs looked for.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ':') return at;
        if (c == '\\') {
            // The character after a backslash is passed over unread, which is how the colon of
            // "\:" is left out.
            ++at;
        } else if (c == '#' || c == '%') {
            at = text.find_first_of("\r\n", at);
            if (at == std::string_view::npos) return at;
        }
    }
    return std::string_view::npos;
}

// The text before a colon begins a quantifier ("forall x, y:", "∀x:"), not a name.
bool beginsQuantifier(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    // The sign ∀ is enough by itself, while the words below need more, since they could also be a
    // name.
    if (text.starts_with("\xE2\x88\x80")) return true;
    for (std::string_view word : {std::string_view("forall"), std::string_view("\\forall")}) {
        if (text.starts_with(word) &&
            (text.size() == word.size() || !isNameCharacter(text[word.size()]))) {
            // Something must follow the word: "forall x:" is a quantifier, but "forall: x <= x" is
            // a sentence named forall. In the same way "forallx:" is a name, as the word does not
            // end there.
            return text.size() > word.size() &&
                   text.find_first_not_of(" \t", word.size()) != std::string_view::npos;
        }
    }
    return false;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool needsGroup(const LanguageTerm& operand, LanguageTermKind outer) {
    // A join binds more loosely than the meet around it, so without its parentheses "(a + b)*c"
    // would be read back as "a + b*c".
    if (operand.kind == LanguageTermKind::Join) return true;
    // A meet directly inside a meet was a group in the text. Its parentheses stay, because the
    // parser would otherwise make one flat meet of "(a*b)*c".
    return operand.kind == LanguageTermKind::Meet && outer == LanguageTermKind::Meet;
}

void appendTerm(std::string& out, const LanguageTerm& term, const LanguageSpelling& spelling) {
    switch (term.kind) {
        case LanguageTermKind::Variable:
            out += term.name;
            return;
        case LanguageTermKind::Least:
            out += '0';
            return;
        case LanguageTermKind::Greatest:
            out += '1';
            return;
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    const std::string& sign = term.kind == LanguageTermKind::Meet ? spelling.meet : spelling.join;
    for (std::size_t k = 0; k < term.operands.size(); ++k) {
        if (k > 0) out += sign;
        const LanguageTerm& operand = term.operands[k];
        // Parentheses stand just where reading the text back would give another tree. A meet
        // inside a join needs none: "a + b*c".
        const bool group = term.kind == LanguageTermKind::Meet
                               ? needsGroup(operand, LanguageTermKind::Meet)
                               : operand.kind == LanguageTermKind::Join;
        if (group) out += '(';
        appendTerm(out, operand, spelling);
        if (group) out += ')';
    }
}

std::string relationSign(RelationKind kind, const LanguageSpelling& spelling) {
    switch (kind) {
        case RelationKind::LessEqual:
            return spelling.lessEqual;
        case RelationKind::GreaterEqual:
            return spelling.greaterEqual;
        case RelationKind::Equal:
            break;
    }
    return "=";
}

}  // namespace

// Gives either ok with a whole sentence, or an error with an empty one. Offsets and columns in the
// error count from the start of text, the name included.
LanguageParse parseLanguageSentence(std::string_view text) {
    LanguageParse parse;
    Parser parser;
    parser.wholeLine = text;
    parser.sentence = &parse.sentence;
    std::string_view body = text;
    const std::size_t colon = nameColon(text);
    if (colon != std::string_view::npos && !beginsQuantifier(text.substr(0, colon))) {
        parse.sentence.name = trimmed(text.substr(0, colon));
        // Must come before base is set: colon is already an offset in the whole line, and fail
        // would add base to it.
        if (parse.sentence.name.empty()) parser.fail(colon, "no name before the colon");
        body = text.substr(colon + 1);
        parser.base = colon + 1;
    }
    parser.text = body;
    // Both steps are skipped after an earlier fault; start can fail too, when the first token is
    // bad.
    if (!parser.error) start(parser);
    if (!parser.error) parseSentence(parser);
    if (parser.error) {
        parse.error = *parser.error;
        // The parser writes straight into this sentence, so a fault leaves it half filled. It is
        // emptied so that no caller uses a part of it.
        parse.sentence = LanguageSentence{};
        return parse;
    }
    parse.ok = true;
    return parse;
}

// On false the term may hold what was read before the fault; on true error is left as it was.
bool parseLanguageTerm(std::string_view text, LanguageTerm& term, LanguageError& error) {
    // Takes the variables and spellings that the parser writes down in any case, and is then
    // dropped.
    LanguageSentence sentence;
    Parser parser;
    parser.wholeLine = text;
    parser.text = text;
    parser.sentence = &sentence;
    start(parser);
    if (!parser.error) {
        term = parseTerm(parser);
        // The whole text must be one term: "x*y <= z" stops at the "<=" and is refused.
        if (!parser.error && parser.peek().kind != TokenKind::End) {
            parser.fail(parser.peek().offset, "unexpected " + shown(parser.peek().spelling));
        }
    }
    if (!parser.error) return true;
    error = *parser.error;
    return false;
}

std::vector<LanguageNote> languageNotes(const LanguageSentence& sentence) {
    std::vector<LanguageNote> notes;
    if (sentence.lessThanSign) {
        notes.push_back({LanguageNoteKind::LessThanSign,
                         "\"<\" is read as less than or equal to, as in the data files, not as "
                         "strictly less than"});
    }
    // A name of a few letters among one-letter names, as "xy" beside "x", is often a meet
    // written as on paper.
    std::bitset<128> oneLetter;
    for (const std::string& name : sentence.variables) {
        // A name of one byte is an ASCII letter, since other letters take at least two bytes in
        // UTF-8. The mask keeps the index within the 128 bits for any byte.
        if (name.size() == 1) oneLetter.set(static_cast<unsigned char>(name[0]) & 127);
    }
    for (const std::string& name : sentence.variables) {
        if (name.size() < 2 || name.size() > 4) continue;
        const bool letters = std::all_of(name.begin(), name.end(), isLetter);
        // One shared letter is enough: beside a variable x, the name "xy" is noted even when y is
        // no variable, and the note offers "x*y".
        const bool besideOne = std::any_of(name.begin(), name.end(), [&](char c) {
            return oneLetter.test(static_cast<unsigned char>(c) & 127);
        });
        if (!letters || !besideOne) continue;
        std::string meet;
        for (char c : name) {
            if (!meet.empty()) meet += '*';
            meet += c;
        }
        notes.push_back(
            {LanguageNoteKind::JoinedName,
             shown(name) + " is one variable, not a meet: the meet is written " + meet});
        // One such note makes the point; further names of the kind are not listed.
        break;
    }
    return notes;
}
std::string languageTermText(const LanguageTerm& term, const LanguageSpelling& spelling) {
    std::string out;
    appendTerm(out, term, spelling);
    return out;
}

// Always writes "+" and "*" without spaces, whatever signs the user chose, and groups each inner
// meet or join even where binding would do: "a + b*c" becomes "a+(b*c)". The outermost operation
// gets no parentheses.
std::string fullyParenthesisedText(const LanguageTerm& term) {
    LanguageSpelling spelling;
    spelling.join = "+";
    spelling.meet = "*";
    std::string out;
    if (term.kind != LanguageTermKind::Meet && term.kind != LanguageTermKind::Join) {
        appendTerm(out, term, spelling);
        return out;
    }
    const char* sign = term.kind == LanguageTermKind::Meet ? "*" : "+";
    for (std::size_t k = 0; k < term.operands.size(); ++k) {
        if (k > 0) out += sign;
        const LanguageTerm& operand = term.operands[k];
        const bool group =
            operand.kind == LanguageTermKind::Meet || operand.kind == LanguageTermKind::Join;
        if (group) out += '(';
        out += fullyParenthesisedText(operand);
        if (group) out += ')';
    }
    return out;
}

std::string languageRelationText(const LanguageRelation& relation,
                                 const LanguageSpelling& spelling) {
    return languageTermText(relation.lhs, spelling) + " " + relationSign(relation.kind, spelling) +
           " " + languageTermText(relation.rhs, spelling);
}

// Writes neither the name nor a quantifier. Without premises no arrow is written either, and the
// lone inequality reads back as the same kind of sentence.
std::string languageSentenceText(const LanguageSentence& sentence) {
    std::string out;
    for (std::size_t k = 0; k < sentence.premises.size(); ++k) {
        if (k > 0) out += ", ";
        out += languageRelationText(sentence.premises[k], sentence.spelling);
    }
    if (!sentence.premises.empty()) out += " => ";
    out += languageRelationText(sentence.conclusion, sentence.spelling);
    return out;
}

std::string languageSentenceName(const LanguageSentence& sentence) {
    return sentence.name.empty() ? languageSentenceText(sentence) : sentence.name;
}

// Turns a relation into inequalities that all say lhs <= rhs: "a >= b" becomes b <= a, and "a = b"
// becomes a <= b followed by b <= a. The field kind is not set and keeps its default.
std::vector<LanguageRelation> inequalitiesOf(const LanguageRelation& relation) {
    LanguageRelation forward;
    forward.lhs = relation.kind == RelationKind::GreaterEqual ? relation.rhs : relation.lhs;
    forward.rhs = relation.kind == RelationKind::GreaterEqual ? relation.lhs : relation.rhs;
    std::vector<LanguageRelation> inequalities{forward};
    if (relation.kind == RelationKind::Equal) {
        LanguageRelation backward;
        backward.lhs = relation.rhs;
        backward.rhs = relation.lhs;
        inequalities.push_back(std::move(backward));
    }
    return inequalities;
}

namespace {

// Whether a line's content, its comment and the spaces after it taken off, goes on in the next
// line; the continuation "\\" is taken off it. The signs "\\/" and "/\\" are read from the left
// as the parser reads them, and a "\\" left over at the end is the continuation: "a \\/\\" is
// the join and the continuation, "a /\\" the meet, which goes on too and is kept.
bool continues(std::string_view& content) {
    if (!content.ends_with("\\")) return false;
    std::size_t at = 0;
    // Reading from the left settles which sign a "\" belongs to. In the five characters of "a \/\"
    // the join takes 2 and 3, so at stops at 4 and the last "\" is the continuation; in "a /\" the
    // meet takes 2 and 3, and at reaches the size, 4. Looking only at the end would take the first
    // text for a meet.
    while (at + 1 < content.size()) {
        const bool sign = (content[at] == '\\' && content[at + 1] == '/') ||
                          (content[at] == '/' && content[at + 1] == '\\');
        at += sign ? 2 : 1;
    }
    // at is past the end when the last "\\" closed a meet.
    if (at == content.size()) return true;
    content.remove_suffix(1);
    return true;
}

// The first line of a text in UTF-16 (or UTF-32): a byte-order mark of it, or a NUL.
bool looksLikeUtf16(std::string_view firstLine) {
    // These tests cover UTF-32 as well, whose mark begins with FF FE or with NUL bytes.
    return firstLine.starts_with("\xFF\xFE") || firstLine.starts_with("\xFE\xFF") ||
           firstLine.find('\0') != std::string_view::npos;
}

}  // namespace

// Takes the lines of a file one by one, in order and without their line ends. True means that
// sentence has been filled; on false it is untouched, and the line was blank, is held in
// join.current for the next call, or came after a text that is not UTF-8.
bool joinLanguageLine(LanguageLineJoin& join, std::string_view line, LanguageLine& sentence) {
    if (join.notUtf8) return false;
    // Counts each line, blank ones too, so that the pieces carry the line numbers of the file.
    if (++join.lineNumber == 1) {
        // The byte-order mark of UTF-8 is no character of the first line.
        if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        // A text in UTF-16 is one sentence, its first line, which gets one error and a hint,
        // not one a line.
        if (looksLikeUtf16(line)) {
            join.notUtf8 = true;
            sentence = LanguageLine{std::string(line), {LinePiece{0, 1, std::string(line)}}};
            return true;
        }
    }
    std::string_view content = line.substr(0, line.find_first_of("#%"));
    while (!content.empty() && (content.back() == ' ' || content.back() == '\t')) {
        content.remove_suffix(1);
    }
    // Must come before the test for a blank line, as it takes the "\" off content: a line with
    // nothing but "\" is then blank and yet goes on.
    const bool goesOn = continues(content);
    const bool blank = content.find_first_not_of(" \t") == std::string_view::npos;
    // A blank line between sentences is dropped. After a continuation it is not: it is joined as
    // an empty piece and ends the sentence there.
    if (!join.continuing && blank && !goesOn) return false;
    LanguageLine& current = join.current;
    // The offset is the length of the text so far, so this must come before the content is added.
    // The piece keeps the line with its comment, to be shown in errors.
    current.pieces.push_back({current.text.size(), join.lineNumber, std::string(line)});
    current.text += content;
    join.continuing = goesOn;
    if (join.continuing) return false;
    sentence = std::move(current);
    // Starts the next sentence from empty; after the move above, the old contents cannot be relied
    // on.
    current = LanguageLine{};
    return true;
}

// For a file that ends on a continued line: what was joined so far is handed over as a sentence. A
// second call gives false, since continuing is cleared. Call it once all lines are in.
bool finishLanguageLines(LanguageLineJoin& join, LanguageLine& sentence) {
    if (!join.continuing) return false;
    join.continuing = false;
    sentence = std::move(join.current);
    join.current = LanguageLine{};
    return true;
}

std::vector<LanguageLine> languageLines(std::string_view fileText) {
    std::vector<LanguageLine> sentences;
    LanguageLineJoin join;
    LanguageLine sentence;
    std::size_t at = 0;
    while (at < fileText.size()) {
        std::size_t end = fileText.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = fileText.size();
        const std::string_view line = fileText.substr(at, end - at);
        at = end;
        // A CR and a LF right after it are one line end. Taken as two, they would add an empty
        // line for each real one and spoil the line numbers.
        if (at < fileText.size() && fileText[at] == '\r') ++at;
        if (end < fileText.size() && fileText[end] == '\r' && at < fileText.size() &&
            fileText[at] == '\n') {
            ++at;
        } else if (end < fileText.size() && fileText[end] == '\n') {
            ++at;
        }
        if (joinLanguageLine(join, line, sentence)) sentences.push_back(std::move(sentence));
    }
    // A last line without a line end was already joined in the loop; this is for a continuation
    // that nothing follows.
    if (finishLanguageLines(join, sentence)) sentences.push_back(std::move(sentence));
    return sentences;
}

SourcePlace placeOf(const LanguageLine& sentence, std::size_t offset) {
    SourcePlace place;
    // A sentence that was not joined from lines has no line number to give; its whole text stands
    // in for the line.
    if (sentence.pieces.empty()) {
        place.column = columnOf(sentence.text, offset);
        place.lineText = sentence.text;
        return place;
    }
    std::size_t piece = 0;
    // Stops at the last piece that begins at or before offset. With pieces at 0 and 5, offset 4 is
    // in the first and offset 5 is column 1 of the second. An offset at the very end falls in the
    // last piece.
    while (piece + 1 < sentence.pieces.size() && sentence.pieces[piece + 1].offset <= offset) {
        ++piece;
    }
    const LinePiece& found = sentence.pieces[piece];
    place.line = found.line;
    place.lineText = found.lineText;
    // This works because each piece of the joined text is the beginning of its line: only a
    // comment, spaces and the continuation were cut off, all at the end.
    place.column = columnOf(found.lineText, offset - found.offset);
    return place;
}

bool marksDataFile(std::string_view line) {
    constexpr std::string_view kKeywords[] = {"\\name", "\\variables", "\\premises", "\\conclusion",
                                              "\\end"};
    // As the data-file reader keeps a line: its first 255 characters, a "{" starting a comment.
    const std::string_view content = keptLine(line);
    // A keyword counts where a data file puts one, first on its line: elsewhere it may be the
    // back of a meet "/\" and a variable, as in "x /\end <= x".
    const std::string_view start =
        content.substr(std::min(content.find_first_not_of(" \t"), content.size()));
    for (std::string_view keyword : kKeywords) {
        if (start.starts_with(keyword)) return true;
    }
    // A file whose "\name" is slightly misspelt, as "\Name", still counts as a data file, so that
    // it is not read as sentences of the language.
    return looksLikeKeyword(content, "\\name");
}

// May be called again and again with the next bytes of a file: a line cut by the end of one call
// is kept in scan.line and finished in the next. Once a mark is found, the answer stays true and
// no more bytes are looked at.
bool scanForDataFileMark(DataFileMarkScan& scan, std::string_view bytes) {
    while (!scan.marked && !bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n\x1a");
        if (scan.line.size() < kMaxTextLength) {
            // Long lines are cut at kMaxTextLength, so what is held stays small. Without a line
            // end in bytes, end is npos, and the smaller limit and substr take what there is.
            scan.line.append(bytes.substr(0, std::min(end, kMaxTextLength - scan.line.size())));
        }
        if (end == std::string_view::npos) break;
        // The empty line found between a CR and its LF does no harm, since it marks nothing.
        scan.marked = marksDataFile(scan.line);
        scan.line.clear();
        bytes.remove_prefix(end + 1);
    }
    return scan.marked;
}

// Tests a last line that has no line end, which the scan itself leaves waiting. Call it after the
// last bytes.
bool finishDataFileMarkScan(DataFileMarkScan& scan) {
    if (!scan.marked && !scan.line.empty()) scan.marked = marksDataFile(scan.line);
    scan.line.clear();
    return scan.marked;
}

bool isSentenceFileText(std::string_view text) {
    DataFileMarkScan scan;
    // The last line is tested only when no earlier one was a mark. An empty text has no mark and
    // so counts as a sentence file.
    return !scanForDataFileMark(scan, text) && !finishDataFileMarkScan(scan);
}

std::string caretLines(const SourcePlace& place) {
    std::string out = place.lineText + "\n";
    int column = 1;
    // Stops at the end of the line, so the caret stands at most one place after the last
    // character. For column 3 of "x≤y" two spaces are written, one for each character and not for
    // each byte.
    for (std::size_t at = 0; at < place.lineText.size() && column < place.column;
         at += characterLength(place.lineText, at), ++column) {
        // A tab is repeated as a tab, which keeps the caret under its character at any tab width.
        out += place.lineText[at] == '\t' ? '\t' : ' ';
    }
    return out + "^\n";
}

std::string pointedError(std::string_view file, const SourcePlace& place, std::string_view message,
                         std::string_view hint) {
    std::string out(file);
    // The line number is left out when there is none, as for a sentence that came from no file:
    // the result is then "name:column: error: ...", otherwise "name:line:column: error: ...".
    if (place.line > 0) out += ":" + std::to_string(place.line);
    out += ":" + std::to_string(place.column) + ": error: ";
    out += message;
    if (!hint.empty()) {
        out += " (hint: ";
        out += hint;
        out += ')';
    }
    out += '\n';
    out += caretLines(place);
    return out;
}
