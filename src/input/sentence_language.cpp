#include "input/sentence_language.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/line_ends.hpp"
#include "input/keyword_spelling.hpp"

namespace {

// Several spellings share one kind, so the parser never looks at how a sign was written: "<", "<="
// and the one-character sign all give LessEqual.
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
    End
};

// The spelling is kept besides the kind because messages quote it and noteSpelling copies it into
// the answers' style.
struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t offset = 0;  // first byte in the text
    std::string spelling;    // the characters as written
};

// The signs of the language, longest first where one begins another.
struct Sign {
    std::string_view text;
    TokenKind kind;
};
// The first match wins, so "<=" must stand before "<" and "=>" before "=": otherwise "a<=b" would
// be read as "<" followed by "=", and fail for a missing operand. The size must equal the number
// of entries. A spare entry would have an empty text, which matches at any character and moves
// tokenise forward by nothing.
constexpr std::array<Sign, 22> kSigns = {{
    {"<=", TokenKind::LessEqual},
    {"\xE2\x89\xA4", TokenKind::LessEqual},
    {">=", TokenKind::GreaterEqual},
    {"\xE2\x89\xA5", TokenKind::GreaterEqual},
    {"=>", TokenKind::Arrow},
    {"\xE2\x87\x92", TokenKind::Arrow},
    {"->", TokenKind::Arrow},
    {"|-", TokenKind::Arrow},
    {"\xE2\x8A\xA2", TokenKind::Arrow},
    {"\\/", TokenKind::Join},
    {"\xE2\x88\xA8", TokenKind::Join},
    {"/\\", TokenKind::Meet},
    {"\xE2\x88\xA7", TokenKind::Meet},
    {"<", TokenKind::LessEqual},
    {"=", TokenKind::Equal},
    {"+", TokenKind::Join},
    {"*", TokenKind::Meet},
    {"^", TokenKind::Meet},
    {",", TokenKind::Separator},
    {";", TokenKind::Separator},
    {"(", TokenKind::Open},
    {")", TokenKind::Close},
}};

// ASCII only, whatever the locale: a byte of a longer UTF-8 character is no letter, so it is
// compared with the signs instead.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameCharacter(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '\''; }

// The length of the UTF-8 character that starts at text[at]; 1 for a byte that starts none.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A character cut off by the end of the text, or with a wrong continuation byte, counts as one
    // byte. The result is thus at least 1 and stays inside the text, which the loops that step by
    // it need in order to end.
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

// Columns start at 1 and count characters, not bytes. In "a≤b" the letter b has offset 4, since
// the sign takes three bytes, but column 3. An offset at the end of the text gives the column just
// after its last character.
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

// Working state of one parse. The token list is complete before parsing starts and does not change
// afterwards, so the references to tokens held across steps of "at" stay valid. The last token is
// End, and "at" is never moved past it, which keeps peek in range; previous needs at > 0.
struct Parser {
    std::string_view text;       // the sentence without its name
    std::size_t base = 0;        // where text starts in the whole line
    std::string_view wholeLine;  // for columns
    std::vector<Token> tokens;
    std::size_t at = 0;  // next token
    int depth = 0;       // parentheses open around the current term
    std::optional<LanguageError> error;
    LanguageSentence* sentence = nullptr;

    // Only the first error is kept, as later ones would mostly follow from it. The offset counts
    // from the start of text, and base shifts it to the whole line. For "x: a ++ b" base is 2 and
    // the second "+" has offset 4 in text, so the error is at offset 6, column 7.
    void fail(std::size_t offset, std::string message, std::string hint = {}) {
        if (error) return;
        LanguageError fault;
        fault.offset = base + offset;
        fault.column = columnOf(wholeLine, fault.offset);
        fault.message = std::move(message);
        fault.hint = std::move(hint);
        error = std::move(fault);
    }
    const Token& peek() const { return tokens[at]; }
    const Token& previous() const { return tokens[at - 1]; }
};

// Asked only after no sign has matched, so "|" here is not the start of "|-", and "\" not the
// start of "\/". An empty result means that no hint is shown.
std::string unknownCharacterHint(std::string_view character) {
    if (character == "&")
        return "meet is \"*\" or \"\xE2\x88\xA7\", join \"+\" or \"\xE2\x88\xA8\"";
    if (character == "|") return "join is \"+\" or \"\xE2\x88\xA8\"";
    if (character == "{" || character == "[") return "terms are grouped with \"(\" and \")\"";
    if (character == "\\") return "join is \"\\/\", meet \"/\\\"";
    if (character == ">") return "\">\" alone is no relation: write \">=\"";
    if (character == "!") return "the relations are <=, >= and =";
    return {};
}

// Splits the text into tokens and closes the list with End. After an error the list has no End, so
// callers must test parser.error before they parse.
void tokenise(Parser& parser) {
    std::string_view text = parser.text;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        Token token;
        token.offset = at;
        if (isLetter(c)) {
            std::size_t end = at;
            while (end < text.size() && isNameCharacter(text[end])) ++end;
            token.kind = TokenKind::Name;
            token.spelling = std::string(text.substr(at, end - at));
            parser.tokens.push_back(std::move(token));
            at = end;
            continue;
        }
        // The whole run of name characters is taken before it is judged, so "10" and "0a" are each
        // refused as one piece instead of being read as 0 or 1 with something behind it.
        if (isDigit(c)) {
            std::size_t end = at;
            while (end < text.size() && isNameCharacter(text[end])) ++end;
            std::string_view number = text.substr(at, end - at);
            if (number == "0" || number == "1") {
                token.kind = number == "0" ? TokenKind::Least : TokenKind::Greatest;
                token.spelling = std::string(number);
                parser.tokens.push_back(std::move(token));
                at = end;
                continue;
            }
            parser.fail(at, shown(number) + " is no term: a name begins with a letter",
                        "the only numbers are 0, the least element, and 1, the greatest");
            return;
        }
        const Sign* found = nullptr;
        for (const Sign& sign : kSigns) {
            if (text.substr(at).starts_with(sign.text)) {
                found = &sign;
                break;
            }
        }
        if (found == nullptr) {
            std::string_view character = text.substr(at, characterLength(text, at));
            parser.fail(at, "unknown character " + shown(character),
                        unknownCharacterHint(character));
            return;
        }
        token.kind = found->kind;
        token.spelling = std::string(found->text);
        parser.tokens.push_back(std::move(token));
        at += found->text.size();
    }
    // Its offset is the end of the text, so an error about something missing there points just
    // behind the last character.
    Token end;
    end.kind = TokenKind::End;
    end.offset = text.size();
    parser.tokens.push_back(end);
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
    // With nothing before it, the message names the sign that lacks its left operand: "+a" gives:
    // missing operand before "+". Everywhere else it names what stands before the gap, so "a*+b"
    // gives: missing operand after "*".
    if (parser.at == 0) return "missing operand before " + shown(parser.peek().spelling);
    const Token& before = parser.previous();
    if (before.kind == TokenKind::Open) {
        if (parser.peek().kind == TokenKind::Close) return "empty parentheses";
        return "missing operand after \"(\"";
    }
    return "missing operand after " + shown(before.spelling);
}

LanguageTerm parseTerm(Parser& parser);

// Keeps each name once, in the order of first appearance in the text, premises and conclusion
// together.
void noteVariable(Parser& parser, const std::string& name) {
    std::vector<std::string>& variables = parser.sentence->variables;
    if (std::find(variables.begin(), variables.end(), name) == variables.end()) {
        variables.push_back(name);
    }
}

// Reads one operand: a name, 0, 1 or a term in parentheses. On an error the returned term is
// unfinished, so callers test parser.error before they use it or read on.
LanguageTerm parseFactor(Parser& parser) {
    LanguageTerm term;
    const Token& token = parser.peek();
    switch (token.kind) {
        case TokenKind::Name:
            term.name = token.spelling;
            noteVariable(parser, term.name);
            ++parser.at;
            return term;
        case TokenKind::Least:
        case TokenKind::Greatest:
            term.kind = token.kind == TokenKind::Least ? LanguageTermKind::Least
                                                       : LanguageTermKind::Greatest;
            parser.sentence->bounded = true;
            ++parser.at;
            return term;
        case TokenKind::Open: {
            const std::size_t open = token.offset;
            // Bounds the recursion from here through parseTerm and back, and with it the depth of
            // the tree that the recursive writers walk later. As the test comes before the
            // increment, exactly kMaxLanguageNesting open parentheses are still accepted.
            if (parser.depth >= kMaxLanguageNesting) {
                parser.fail(
                    open, "parentheses nested deeper than " + std::to_string(kMaxLanguageNesting));
                return term;
            }
            ++parser.at;
            ++parser.depth;
            // Caught here, before parseTerm, so that the error points at the "(".
            if (parser.peek().kind == TokenKind::Close) {
                parser.fail(open, "empty parentheses");
                return term;
            }
            term = parseTerm(parser);
            --parser.depth;
            if (parser.error) return term;
            // The error points at the open parenthesis and the hint at the place where reading
            // stopped: for "(a+b <= c" the hint says that ")" is missing before "<=".
            if (parser.peek().kind != TokenKind::Close) {
                parser.fail(open, "unbalanced parentheses: this \"(\" is not closed",
                            parser.peek().kind == TokenKind::End
                                ? std::string()
                                : "a \")\" is missing before " + shown(parser.peek().spelling));
                return term;
            }
            // A grouped term stays one operand: (a*b)*c is a meet inside a meet.
            ++parser.at;
            return term;
        }
        // The open depth decides which fault is named. In "a+)" nothing is open, so the ")" itself
        // is wrong; in "(a+)" it has its partner, and the operand after "+" is missing.
        case TokenKind::Close:
            if (parser.at > 0 && parser.previous().kind == TokenKind::Open) {
                parser.fail(token.offset, "empty parentheses");
            } else if (parser.depth == 0) {
                parser.fail(token.offset, "unbalanced parentheses: \")\" without \"(\"");
            } else {
                parser.fail(token.offset, missingOperandMessage(parser));
            }
            return term;
        case TokenKind::End:
            if (parser.at == 0) {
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
    const Token& token = parser.peek();
    const Token& before = parser.previous();
    // Looking one token ahead stays in range, because a Name is never the last token. "a v b" gets
    // the hint about the join, while "a v <= b" is reported as a missing operator between "a" and
    // "v".
    if (token.kind == TokenKind::Name && (token.spelling == "v" || token.spelling == "V") &&
        startsOperand(parser.tokens[parser.at + 1].kind)) {
        parser.fail(token.offset, "\"" + token.spelling + "\" stands between two operands",
                    "join is \"+\" or \"\xE2\x88\xA8\"; \"v\" is a variable's name");
        return;
    }
    parser.fail(
        token.offset,
        "missing operator between " + shown(before.spelling) + " and " + shown(token.spelling),
        "meet is \"*\", join \"+\"");
}

// One function for both levels of precedence: a join's operands are meets, and a meet's operands
// are factors, so "*" binds tighter than "+". A chain of one operator becomes a single node with
// all its operands: "a+b*c+d" gives a join of a, the meet of b and c, and d.
LanguageTerm parseOperation(Parser& parser, TokenKind op) {
    const LanguageTermKind kind =
        op == TokenKind::Meet ? LanguageTermKind::Meet : LanguageTermKind::Join;
    LanguageTerm first =
        op == TokenKind::Meet ? parseFactor(parser) : parseOperation(parser, TokenKind::Meet);
    if (parser.error) return first;
    // Tested at the meet level only. Each operand of a join is itself read at that level, so the
    // join level never meets two operands side by side.
    if (op == TokenKind::Meet && startsOperand(parser.peek().kind)) {
        failJuxtaposition(parser);
        return first;
    }
    // A single operand is returned without a node around it. A meet or join built here therefore
    // has at least two operands, and "(a)" gives the same tree as "a".
    if (parser.peek().kind != op) return first;
    LanguageTerm term;
    term.kind = kind;
    term.operands.push_back(std::move(first));
    while (parser.peek().kind == op) {
        ++parser.at;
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

// Reads term, sign, term. It leaves the parser on the token after the second term, which
// parseSentence judges.
LanguageRelation parseRelation(Parser& parser) {
    LanguageRelation relation;
    relation.lhs = parseTerm(parser);
    if (parser.error) return relation;
    const Token& sign = parser.peek();
    // parseTerm stops at the first token that cannot continue a term. A ")" left here has no
    // partner, because parseFactor consumes the ")" of every group it opens.
    if (!isRelation(sign.kind)) {
        if (sign.kind == TokenKind::Close) {
            parser.fail(sign.offset, "unbalanced parentheses: \")\" without \"(\"");
        } else {
            parser.fail(sign.offset,
                        "missing relation: an inequality is two terms with "
                        "<=, >= or = between them");
        }
        return relation;
    }
    relation.kind = sign.kind == TokenKind::LessEqual      ? RelationKind::LessEqual
                    : sign.kind == TokenKind::GreaterEqual ? RelationKind::GreaterEqual
                                                           : RelationKind::Equal;
    ++parser.at;
    relation.rhs = parseTerm(parser);
    if (parser.error) return relation;
    const Token& next = parser.peek();
    // A chain such as "a<=b<=c" is refused here, with its own hint, instead of being called an
    // unexpected sign.
    if (isRelation(next.kind)) {
        parser.fail(next.offset, "two relations in one inequality",
                    "write a chain a <= b <= c as two inequalities, a <= b, b <= c");
    } else if (next.kind == TokenKind::Close) {
        parser.fail(next.offset, "unbalanced parentheses: \")\" without \"(\"");
    }
    return relation;
}

// The first sign of each kind that the user wrote, for the answers.
void noteSpelling(const Parser& parser, LanguageSpelling& spelling) {
    bool join = false;
    bool meet = false;
    bool lessEqual = false;
    bool greaterEqual = false;
    for (const Token& token : parser.tokens) {
        if (token.kind == TokenKind::Join && !join) {
            join = true;
            spelling.join = " " + token.spelling + " ";
        } else if (token.kind == TokenKind::Meet && !meet) {
            meet = true;
            spelling.meet = token.spelling == "/\\" ? " /\\ " : token.spelling;
        } else if (token.kind == TokenKind::LessEqual && !lessEqual) {
            lessEqual = true;
            spelling.lessEqual = token.spelling;
        } else if (token.kind == TokenKind::GreaterEqual && !greaterEqual) {
            greaterEqual = true;
            spelling.greaterEqual = token.spelling;
        }
    }
}

// Collects relations in one list and splits it at the end. The flag "arrow" means that the
// relation being read is the conclusion, so after it neither a separator nor another arrow is
// allowed. A leading arrow, as in "=> a<=b", is accepted and means no premises.
void parseSentence(Parser& parser) {
    LanguageSentence& sentence = *parser.sentence;
    std::vector<LanguageRelation> relations;
    bool arrow = false;
    if (parser.peek().kind == TokenKind::Arrow) {
        arrow = true;
        ++parser.at;
    }
    for (;;) {
        relations.push_back(parseRelation(parser));
        if (parser.error) return;
        const Token& next = parser.peek();
        if (next.kind == TokenKind::End) break;
        if (next.kind == TokenKind::Separator) {
            if (arrow) {
                parser.fail(next.offset, "a second conclusion after " + shown(next.spelling),
                            "a sentence has one conclusion; premises stand before the arrow");
                return;
            }
            ++parser.at;
            // Without this test "a<=b, => c<=d" would go on to parseRelation and be reported as a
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
            ++parser.at;
            continue;
        }
        parser.fail(next.offset, "unexpected " + shown(next.spelling));
        return;
    }
    // One relation without an arrow is a conclusion without premises; with two or more, nothing
    // tells which is the conclusion.
    if (!arrow && relations.size() > 1) {
        parser.fail(parser.peek().offset, "several inequalities but no arrow",
                    "write premises => conclusion");
        return;
    }
    // The loop stores a relation before it can end, so the list is not empty. An arrow is followed
    // by exactly one relation, so the last one is the conclusion and the others are the premises
    // in their written order.
    sentence.conclusion = std::move(relations.back());
    relations.pop_back();
    sentence.premises = std::move(relations);
}

// The name before a colon, spaces around it taken off; the colon's place, or npos.
std::size_t nameColon(std::string_view text) { return text.find(':'); }

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Whether an operand needs parentheses to be read back as the same tree. A meet inside a meet
// keeps them, since "(a*b)*c" is two nodes and "a*b*c" is one with three operands.
bool needsGroup(const LanguageTerm& operand, LanguageTermKind outer) {
    if (operand.kind == LanguageTermKind::Join) return true;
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
        // Inside a join a meet stands bare, as it binds tighter; a join inside a join is grouped,
        // or its operands would merge into the outer chain.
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

// Everything before the first colon is the sentence's name; without a colon the whole text is the
// sentence. A further colon is no sign of the language and fails as an unknown character.
LanguageParse parseLanguageSentence(std::string_view text) {
    LanguageParse parse;
    Parser parser;
    parser.wholeLine = text;
    parser.sentence = &parse.sentence;
    std::string_view body = text;
    const std::size_t colon = nameColon(text);
    if (colon != std::string_view::npos) {
        parse.sentence.name = trimmed(text.substr(0, colon));
        // This call must come before base is set: the colon's offset already counts from the start
        // of the line.
        if (parse.sentence.name.empty()) parser.fail(colon, "no name before the colon");
        body = text.substr(colon + 1);
        parser.base = colon + 1;
    }
    parser.text = body;
    if (!parser.error) tokenise(parser);
    if (!parser.error) parseSentence(parser);
    if (parser.error) {
        parse.error = *parser.error;
        // The parser writes name, variables and bounds straight into the result, so a failed parse
        // clears them all and the caller gets no half-read sentence.
        parse.sentence = LanguageSentence{};
        return parse;
    }
    // The tokens still hold the signs as typed, which the tree no longer knows, so the spelling is
    // taken from them.
    noteSpelling(parser, parse.sentence.spelling);
    parse.ok = true;
    return parse;
}

// Parses a term alone, with no name and no relation. The local sentence only gives noteVariable
// and the bounded flag a place to write and is then dropped. On failure term may hold an
// unfinished tree; on success error is left untouched.
bool parseLanguageTerm(std::string_view text, LanguageTerm& term, LanguageError& error) {
    LanguageSentence sentence;
    Parser parser;
    parser.wholeLine = text;
    parser.text = text;
    parser.sentence = &sentence;
    tokenise(parser);
    if (!parser.error) {
        term = parseTerm(parser);
        // parseTerm is content to stop early, so "a<=b" would pass as the term a without this
        // test.
        if (!parser.error && parser.peek().kind != TokenKind::End) {
            parser.fail(parser.peek().offset, "unexpected " + shown(parser.peek().spelling));
        }
    }
    if (!parser.error) return true;
    error = *parser.error;
    return false;
}

std::string languageTermText(const LanguageTerm& term, const LanguageSpelling& spelling) {
    std::string out;
    appendTerm(out, term, spelling);
    return out;
}

// Puts every meet or join that is an operand in parentheses, whatever the precedence: "a+b*c"
// becomes "a+(b*c)". The outermost operation has none, and a chain stays one level, so "a+b+c" is
// written unchanged. The signs are fixed as "+" and "*", not those the user wrote.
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

// Only the operators and relations follow the user's spelling; separators and arrow are always ",
// " and " => ". The sentence's name is not included.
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

// Turns a relation into inequalities that read from lhs up to rhs: "a>=b" becomes b below a, and
// "a=b" gives two, first a below b, then b below a. Their kind is left at the default of
// LanguageRelation, so callers depend on that default.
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

bool joinLanguageLine(LanguageLineJoin& join, std::string_view line, LanguageLine& sentence) {
    ++join.lineNumber;
    std::string_view content = line.substr(0, line.find_first_of("#%"));
    while (!content.empty() && (content.back() == ' ' || content.back() == '\t')) {
        content.remove_suffix(1);
    }
    bool continues = false;
    if (content.ends_with("/\\")) {
        continues = true;
    } else if (content.ends_with("\\")) {
        continues = true;
        content.remove_suffix(1);
    }
    const bool blank = content.find_first_not_of(" \t") == std::string_view::npos;
    if (!join.continuing && blank && !continues) return false;
    LanguageLine& current = join.current;
    current.pieces.push_back({current.text.size(), join.lineNumber, std::string(line)});
    current.text += content;
    join.continuing = continues;
    if (join.continuing) return false;
    sentence = std::move(current);
    current = LanguageLine{};
    return true;
}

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
        if (at < fileText.size() && fileText[at] == '\r') ++at;
        if (end < fileText.size() && fileText[end] == '\r' && at < fileText.size() &&
            fileText[at] == '\n') {
            ++at;
        } else if (end < fileText.size() && fileText[end] == '\n') {
            ++at;
        }
        if (joinLanguageLine(join, line, sentence)) sentences.push_back(std::move(sentence));
    }
    if (finishLanguageLines(join, sentence)) sentences.push_back(std::move(sentence));
    return sentences;
}

// Finds the last piece that begins at or before the offset. With the lines "a /\" and "b <= a" the
// pieces begin at 0 and 4, so offset 6, the "<", is column 3 of the second line. This works
// because a piece's content is an unchanged beginning of its line.
SourcePlace placeOf(const LanguageLine& sentence, std::size_t offset) {
    SourcePlace place;
    if (sentence.pieces.empty()) {
        place.column = columnOf(sentence.text, offset);
        place.lineText = sentence.text;
        return place;
    }
    std::size_t piece = 0;
    while (piece + 1 < sentence.pieces.size() && sentence.pieces[piece + 1].offset <= offset) {
        ++piece;
    }
    const LinePiece& found = sentence.pieces[piece];
    place.line = found.line;
    place.lineText = found.lineText;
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
    return looksLikeKeyword(content, "\\name");
}

bool scanForDataFileMark(DataFileMarkScan& scan, std::string_view bytes) {
    while (!scan.marked && !bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n\x1a");
        if (scan.line.size() < kMaxTextLength) {
            scan.line.append(bytes.substr(0, std::min(end, kMaxTextLength - scan.line.size())));
        }
        if (end == std::string_view::npos) break;
        scan.marked = marksDataFile(scan.line);
        scan.line.clear();
        bytes.remove_prefix(end + 1);
    }
    return scan.marked;
}

bool finishDataFileMarkScan(DataFileMarkScan& scan) {
    if (!scan.marked && !scan.line.empty()) scan.marked = marksDataFile(scan.line);
    scan.line.clear();
    return scan.marked;
}

bool isSentenceFileText(std::string_view text) {
    DataFileMarkScan scan;
    return !scanForDataFileMark(scan, text) && !finishDataFileMarkScan(scan);
}

std::string caretLines(const SourcePlace& place) {
    std::string out = place.lineText + "\n";
    int column = 1;
    // Steps by character, as columnOf does, so the caret lands under the right one after
    // multi-byte signs. Tabs are copied, which keeps the two lines aligned at any tab width: for
    // column 3 of a line that starts with a tab and "a+b", the padding is a tab and a space.
    for (std::size_t at = 0; at < place.lineText.size() && column < place.column;
         at += characterLength(place.lineText, at), ++column) {
        out += place.lineText[at] == '\t' ? '\t' : ' ';
    }
    return out + "^\n";
}

std::string pointedError(std::string_view file, const SourcePlace& place, std::string_view message,
                         std::string_view hint) {
    std::string out(file);
    // A place without a line number, as placeOf gives for a sentence with no pieces, is shown with
    // its column only.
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
