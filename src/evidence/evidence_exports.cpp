/*
 * Renders one verdict for other tools: a Sage script that rebuilds and tests a countermodel, a
 * LaTeX document of a countermodel or a derivation, and a TPTP problem stating the sentence for a
 * prover. Each notation has its own recursive walk over the term trees and its own escaping of
 * names, because a name may hold characters that the target syntax gives a meaning to. The TPTP
 * path starts either from a term pool or from a language sentence, and both are reduced to
 * TptpRelation values that tptpProblemOf writes out. The Sage script, and the LaTeX document of a
 * failing sentence, need a countermodel in the record and throw without one.
 */
#include "evidence/evidence_exports.hpp"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>

#include "base/utf8_text.hpp"
#include "evidence/evidence_text.hpp"
#include "evidence/hasse_picture.hpp"
#include "evidence/lattice_catalogue.hpp"

// A Python string literal.
std::string pythonText(const std::string& text) {
    // Quotes and backslashes get a backslash, and line breaks become spaces because a plain Python
    // literal must end on its own line. For example a"b becomes "a\"b". Other bytes pass
    // unchanged, so UTF-8 names stay readable.
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        if (c == '\n' || c == '\r') {
            literal += ' ';
            continue;
        }
        literal += c;
    }
    return literal + "\"";
}

namespace {

// One line of a comment, whatever the name holds: no control character.
std::string commentText(std::string text) {
    for (char& c : text) {
        // Without the cast, a signed char would make the bytes of UTF-8 letters negative, hence
        // below 0x20, and blank them. A line break left in place would end the comment and turn
        // the rest of the name into code.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return text;
}

}  // namespace

namespace {

// A character that LaTeX's text mode has no glyph for: Greek letters, subscripts, primes and ℓ
// as their commands, any other as its code point, "U+2133".
std::string texCharacter(std::string_view character) {
    // Both tables are indexed by the distance from the first letter's code point, so their order
    // and their gaps matter. Entry 17 is the final sigma in the small letters and an empty place
    // in the capitals, where Unicode has no letter at 0x3A2.
    static const std::string_view kGreek[] = {
        "alpha", "beta",   "gamma",   "delta", "epsilon", "zeta", "eta",  "theta", "iota",
        "kappa", "lambda", "mu",      "nu",    "xi",      "o",    "pi",   "rho",   "varsigma",
        "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",  "omega"};
    static const std::string_view kCapitalGreek[] = {
        "A",       "B",        "\\Gamma",   "\\Delta", "E",    "Z",     "H",      "\\Theta", "I",
        "K",       "\\Lambda", "M",         "N",       "\\Xi", "O",     "\\Pi",   "P",       "",
        "\\Sigma", "T",        "\\Upsilon", "\\Phi",   "X",    "\\Psi", "\\Omega"};
    // Decodes a UTF-8 sequence of two to four bytes; the shift leaves just the payload bits of the
    // lead byte. For α, bytes CE B1: 0xCE & 0x1F is 0x0E, shifted by six gives 0x380, and the low
    // six bits 0x31 of the second byte make 0x3B1.
    std::uint32_t point = static_cast<unsigned char>(character[0]) & (0x7Fu >> character.size());
    for (std::size_t k = 1; k < character.size(); ++k) {
        point = (point << 6) | (static_cast<unsigned char>(character[k]) & 0x3Fu);
    }
    std::string text;
    if (point >= 0x3B1 && point <= 0x3C9) {
        const std::string_view letter = kGreek[point - 0x3B1];
        // LaTeX has no command for omicron, so it is set as the Latin letter o.
        text = letter == "o" ? "o" : "$\\" + std::string(letter) + "$";
    } else if (point >= 0x391 && point <= 0x3A9 && point != 0x3A2) {
        // Capitals that look like Latin letters are stored as those letters and set as plain text;
        // the ones with a command need math mode.
        const std::string_view letter = kCapitalGreek[point - 0x391];
        text = letter.starts_with('\\') ? "$" + std::string(letter) + "$" : std::string(letter);
    } else if (point >= 0x2080 && point <= 0x2089) {
        text = "\\textsubscript{" + std::string(1, static_cast<char>('0' + point - 0x2080)) + "}";
    } else if (point >= 0x2032 && point <= 0x2034) {
        // One to three apostrophes, as 0x2032 is the single prime and 0x2034 the triple one.
        text = "$" + std::string(point - 0x2031, '\'') + "$";
    } else if (point == 0x2113) {
        text = "$\\ell$";
    } else {
        constexpr char kHex[] = "0123456789ABCDEF";
        std::string digits;
        // Hexadecimal digits come out lowest first and are put in front. The size test pads to
        // four digits: 0x3A2 gives 03A2, while 0x1F600 keeps its five.
        for (std::uint32_t rest = point; rest != 0 || digits.size() < 4; rest >>= 4) {
            digits.insert(digits.begin(), kHex[rest & 15]);
        }
        text = "U+" + digits;
    }
    return text;
}

// The text that stands for an ASCII character in LaTeX's text mode, or nothing for one that
// stands for itself.
std::string_view texEscape(char c) {
    // The commands spelled with letters end in {} so that a letter after them does not join the
    // command's name and a space after them is not swallowed. Line breaks become spaces, since two
    // in a row would end the paragraph in TeX.
    switch (c) {
        case '\\':
            return "\\textbackslash{}";
        case '{':
            return "\\{";
        case '}':
            return "\\}";
        case '$':
            return "\\$";
        case '&':
            return "\\&";
        case '#':
            return "\\#";
        case '%':
            return "\\%";
        case '_':
            return "\\_";
        case '^':
            return "\\textasciicircum{}";
        case '~':
            return "\\textasciitilde{}";
        case '\r':
        case '\n':
            return " ";
        default:
            return {};
    }
}

}  // namespace

// Goes through the bytes in a fixed order of cases: ASCII with its escapes, then the table of
// signs, then other characters by texCharacter. The table must come before texCharacter, which
// would write a sign such as ∨ as its code point. The result is for text mode, where each math
// command brings its own dollar signs.
std::string texText(const std::string& text) {
    // The signs that a sentence of the language may be written with, which LaTeX's text mode
    // has no glyph for: a name or a sentence's text holding one would stop the document.
    static const std::pair<std::string_view, std::string_view> signs[] = {
        {"\xE2\x88\xA8", "$\\vee$"},
        {"\xE2\x88\xA7", "$\\wedge$"},
        {"\xE2\x89\xA4", "$\\leq$"},
        {"\xE2\x89\xA5", "$\\geq$"},
        {"\xE2\x87\x92", "$\\Rightarrow$"},
        {"\xE2\x8A\xA2", "$\\vdash$"},
        {"\xE2\xA9\xBD", "$\\leq$"},
        {"\xE2\x89\xA6", "$\\leq$"},
        {"\xE2\xA9\xBE", "$\\geq$"},
        {"\xE2\x89\xA7", "$\\geq$"},
        {"\xE2\x86\x92", "$\\rightarrow$"},
        {"\xE2\x9F\xB9", "$\\Longrightarrow$"},
        {"\xE2\x9F\xB6", "$\\longrightarrow$"},
        {"\xC2\xB7", "$\\cdot$"},
        {"\xE2\x8B\x85", "$\\cdot$"},
        {"\xE2\x8A\x93", "$\\sqcap$"},
        {"\xE2\x8A\x94", "$\\sqcup$"},
        {"\xE2\x8A\xA5", "$\\bot$"},
        {"\xE2\x8A\xA4", "$\\top$"},
        {"\xE2\x88\x80", "$\\forall$"}};
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Every sign starts with a byte past ASCII, and only ASCII characters are escaped.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            const std::string_view escape = texEscape(text[at]);
            if (escape.empty()) {
                result += text[at];
            } else {
                result += escape;
            }
            continue;
        }
        bool sign = false;
        for (const auto& [utf8, command] : signs) {
            // substr shortens itself at the end of the text, so a sequence that is cut off there
            // compares unequal instead of reading past the end. No UTF-8 character is the
            // beginning of another, so the order of the table does not matter.
            if (std::string_view(text).substr(at, utf8.size()) == utf8) {
                result += command;
                // The loop's own increment takes the last byte: a three-byte sign moves by 2 here
                // and by 1 there.
                at += utf8.size() - 1;
                sign = true;
                break;
            }
        }
        if (sign) continue;
        // A character past what LaTeX's text mode sets with T1 (ASCII, Latin-1 and Latin
        // Extended-A letters), as in a name α or x₁: its command, or its code point.
        const std::size_t length = utf8SequenceAt(text, at);
        // Lead bytes up to 0xC5 cover the code points up to U+017F, the end of Latin Extended-A,
        // and are copied. For é, C3 A9, the first byte is copied in this round and the second in
        // the next, since continuation bytes also lie below 0xC5. The lead byte CE of α goes to
        // texCharacter.
        if (length > 1 && !(static_cast<unsigned char>(text[at]) <= 0xC5)) {
            result += texCharacter(std::string_view(text).substr(at, length));
            at += length - 1;
            continue;
        }
        result += text[at];
    }
    return result;
}

namespace {

bool isCompound(const LanguageTerm& term) {
    return term.kind == LanguageTermKind::Meet || term.kind == LanguageTermKind::Join;
}

// A variable is looked up in the dictionary v that sageScript writes. Both sides quote the name
// with pythonText, so the keys agree. 0 and 1 are asked of the lattice itself, as v leaves them
// out in a bounded sentence. For example x*(y + z) becomes L.meet([v["x"], L.join([v["y"],
// v["z"]])]).
std::string sageTerm(const LanguageTerm& term) {
    switch (term.kind) {
        case LanguageTermKind::Variable:
            return "v[" + pythonText(term.name) + "]";
        case LanguageTermKind::Least:
            return "L.bottom()";
        case LanguageTermKind::Greatest:
            return "L.top()";
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    std::string text = term.kind == LanguageTermKind::Join ? "L.join([" : "L.meet([";
    for (std::size_t k = 0; k < term.operands.size(); ++k) {
        text += (k == 0 ? "" : ", ") + sageTerm(term.operands[k]);
    }
    return text + "])";
}

// The result is meant for math mode. \textit goes back to text mode inside it, which is why the
// dollar signs that texText may add to a name do not close the surrounding formula.
std::string texTerm(const LanguageTerm& term) {
    switch (term.kind) {
        case LanguageTermKind::Variable:
            return "\\textit{" + texText(term.name) + "}";
        case LanguageTermKind::Least:
            return "0";
        case LanguageTermKind::Greatest:
            return "1";
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    std::string text;
    for (std::size_t k = 0; k < term.operands.size(); ++k) {
        if (k > 0) text += term.kind == LanguageTermKind::Join ? " \\vee " : " \\wedge ";
        const LanguageTerm& operand = term.operands[k];
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "(" + a string.
        if (isCompound(operand)) text += '(';
        text += texTerm(operand);
        if (isCompound(operand)) text += ')';
    }
    return text;
}

// A premise or the conclusion of a countermodel's document: its sides in LaTeX's math mode and
// the elements that they take in the lattice.
struct TexRelation {
    // The left side first, already rendered by texTerm.
    std::pair<std::string, std::string> sides;
    bool equation = false;  // lhs = rhs; else lhs <= rhs
    int lhsElement = -1;    // -1 when not shown
    int rhsElement = -1;
};

TexRelation texRelationOf(const EvidenceInequality& inequality) {
    return {{texTerm(inequality.lhs.tree), texTerm(inequality.rhs.tree)},
            false,
            inequality.lhsElement,
            inequality.rhsElement};
}

// Relation signs of math mode.
std::string texSign(bool equation, bool holds) {
    if (equation) return holds ? " = " : " \\neq ";
    return holds ? " \\leq " : " \\not\\leq ";
}

// The relation and, after it, the same relation between the elements that its sides take.
std::string texRelation(const TexRelation& relation, bool holds) {
    const std::string sign = texSign(relation.equation, holds);
    std::string text = "$" + relation.sides.first + sign + relation.sides.second + "$";
    // The second relation appears when both elements are known, for instance "(in the lattice: $1
    // \leq 3$)". Steps of a derivation keep the default -1 and so show just the terms.
    if (relation.lhsElement >= 0 && relation.rhsElement >= 0) {
        text += " \\quad (in the lattice: $" + std::to_string(relation.lhsElement) + sign +
                std::to_string(relation.rhsElement) + "$)";
    }
    return text;
}

// Scalable Latin Modern fonts for the T1 encoding, which would fall back to bitmaps otherwise.
ExportSource sourceOf(const EvidenceDocument& document) {
    // The three values are matched by position, so they depend on the order of the members of
    // ExportSource. The kind of file and the class of lattices keep their defaults unless the
    // lines below replace them.
    ExportSource source{document.name, document.file, document.line};
    if (document.source == EvidenceSource::Language) source.fileKind = "File";
    if (document.bounded) source.lattices = "bounded lattices (0 and 1 occur)";
    return source;
}

// The sentence's name and the file's name are escaped here, while the verdict and the kind of file
// go in as they are and must already be valid LaTeX. T1 is what lets texText copy accented Latin
// letters, and tikz is needed by the picture of a countermodel. The document is left open: the
// caller adds \end{document}.
std::string texHeader(const ExportSource& source, const std::string& verdict) {
    return "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n"
           "\\usepackage{tikz}\n"
           "\\begin{document}\n\\section*{" +
           texText(source.name) + "}\n" + source.fileKind + " \\texttt{" +
           texText(source.dataFile) + "}, line " + std::to_string(source.line) + ". " + verdict +
           "\n\n";
}

// The drawing's own TikZ picture, centred on the page.
std::string texDiagram(const HasseDrawing& drawing) {
    return "\\begin{center}\n" + hasseTikzPicture(drawing) + "\\end{center}\n\n";
}

// The sentence's premises with the elements of their sides: an equation, which the countermodel
// lists as its two inequalities, is shown once as written, with the elements of its first.
std::vector<TexRelation> texPremises(const EvidenceDocument& document,
                                     const EvidenceCountermodel& model) {
    std::vector<TexRelation> premises;
    // Index into the countermodel's list, which runs ahead of the sentence's own by one for each
    // equation passed. With premises x <= y, y = z, z <= w it takes the values 0, 1 and 3. If the
    // two lists fell out of step so far that the index left the list, at() would throw.
    std::size_t next = 0;
    for (const EvidencePremise& premise : document.premises) {
        TexRelation relation = texRelationOf(model.premises.at(next));
        if (premise.equation) {
            // The first of the two inequalities is lhs <= rhs, so the elements already taken from
            // it stand in the order of the equation's sides.
            relation.sides = {texTerm(premise.lhs.tree), texTerm(premise.rhs.tree)};
            relation.equation = true;
        }
        premises.push_back(std::move(relation));
        next += premise.equation ? 2 : 1;
    }
    return premises;
}

std::string texCountermodel(const EvidenceDocument& document, const EvidenceCountermodel& model,
                            const HasseDrawing* drawing) {
    const ExportSource source = sourceOf(document);
    const FiniteLattice& lattice = model.lattice;
    // Groups the names by element for the labels of the diagram: several names may share an
    // element, and an element without a name keeps an empty list. The elements index the vector
    // unchecked, so they must lie within 0..size-1.
    std::vector<std::vector<std::string>> names(static_cast<std::size_t>(lattice.size));
    for (const auto& [name, element] : model.assignment) {
        names[static_cast<std::size_t>(element)].push_back(name);
    }
    std::string text =
        texHeader(source, "The Horn sentence does not hold in all " + source.lattices +
                              ": in the lattice below, of " + std::to_string(lattice.size) +
                              " elements, every premise holds and the conclusion "
                              "fails.");
    text += texDiagram(
        drawing != nullptr ? *drawing : drawHasseDiagram(lattice, hasseLabelTexts(lattice, names)));
    text += "\\noindent Premises:";
    const std::vector<TexRelation> premises = texPremises(document, model);
    if (premises.empty()) text += " none.";
    for (const TexRelation& premise : premises) text += "\\\\\n" + texRelation(premise, true);
    // The countermodel keeps the one inequality that fails, so an equation in the conclusion
    // appears here as that inequality, with the negated sign.
    text += "\\\\\nConclusion, failing:\\\\\n" +
            texRelation(texRelationOf(model.conclusion), false) + "\n";
    return text + "\\end{document}\n";
}

// The list numbers its items from 1, one for each step in order, so the numbers in uses point at
// the right items. This breaks if a step is skipped or an extra item is added.
std::string texDerivation(const EvidenceDocument& document) {
    const std::vector<EvidenceStep>& steps = document.derivation;
    std::string text = texHeader(
        sourceOf(document), "The Horn sentence holds in all " + sourceOf(document).lattices + ": " +
                                derivationLengthText(steps.size(), false) + ".");
    text += "\\begin{enumerate}\n";
    for (const EvidenceStep& step : steps) {
        // A step with rule transitivity and uses 1 and 2 reads "transitivity from 1, 2"; one
        // without uses shows the bare rule.
        std::string rule = step.rule;
        for (std::size_t u = 0; u < step.uses.size(); ++u) {
            rule += (u == 0 ? " from " : ", ") + std::to_string(step.uses[u]);
        }
        TexRelation relation{{texTerm(step.lhs.tree), texTerm(step.rhs.tree)}};
        text += "  \\item " + texRelation(relation, true) + " \\hfill (" + rule + ")\n";
    }
    return text + "\\end{enumerate}\n\\end{document}\n";
}

// 0 and 1 are written as the quoted constants that the axioms for bounded lattices speak of. A
// variable named 0 gets the same spelling, but in a data file's problem those axioms are left out,
// so it stays an ordinary constant.
std::string tptpTerm(const LanguageTerm& term) {
    switch (term.kind) {
        case LanguageTermKind::Variable:
            return tptpConstant(term.name);
        case LanguageTermKind::Least:
            return "'0'";
        case LanguageTermKind::Greatest:
            return "'1'";
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    std::vector<std::string> operands;
    for (const LanguageTerm& operand : term.operands) operands.push_back(tptpTerm(operand));
    return tptpOperation(term.kind == LanguageTermKind::Join, operands);
}

TptpRelation tptpRelation(const LanguageRelation& relation) {
    // Swapping the sides leaves just <= and = for the rest of the code: x >= y becomes y <= x.
    if (relation.kind == RelationKind::GreaterEqual) {
        return {tptpTerm(relation.rhs), tptpTerm(relation.lhs), false};
    }
    return {tptpTerm(relation.lhs), tptpTerm(relation.rhs), relation.kind == RelationKind::Equal};
}

// The same rendering for a term held in a pool, where terms and operands are indices into its
// nodes. A node used in several places is written out again at each of them.
std::string tptpTerm(const TermPool& pool, int term) {
    const TermNode& node = pool.nodes[static_cast<std::size_t>(term)];
    if (node.kind == TreeKind::Variable) return tptpConstant(node.name);
    std::vector<std::string> operands;
    for (int operand : node.operands) operands.push_back(tptpTerm(pool, operand));
    return tptpOperation(node.kind == TreeKind::Join, operands);
}

TptpRelation tptpBelow(const TermPool& pool, std::pair<int, int> sides) {
    return {tptpTerm(pool, sides.first), tptpTerm(pool, sides.second), false};
}

}  // namespace

// The script builds the lattice L and the dictionary v, then asserts that the premises hold and
// the conclusion fails, so loading it repeats the test in Sage. A record without a countermodel
// makes value() throw std::bad_optional_access.
std::string sageScript(const EvidenceDocument& document) {
    const EvidenceCountermodel& model = document.countermodel.value();
    const FiniteLattice& lattice = model.lattice;
    const ExportSource source = sourceOf(document);
    std::string text = "# A countermodel of the sentence " + commentText(source.name) + " (" +
                       commentText(source.dataFile) + ", line " + std::to_string(source.line) +
                       "), written by lattice-horn: a lattice of " + std::to_string(lattice.size) +
                       " elements, 0 the least and " + std::to_string(lattice.size - 1) +
                       " the greatest.\n# Load it in Sage with load(...): L is the lattice and "
                       "v[name] the element of each variable.\n";
    // LatticePoset gets the elements and the covering pairs. Listing the elements matters for a
    // lattice of one element, which has no covering pair to mention it.
    text += "L = LatticePoset(([";
    for (int e = 0; e < lattice.size; ++e) text += (e == 0 ? "" : ", ") + std::to_string(e);
    text += "], [";
    bool first = true;
    for (auto [i, j] : coveringPairs(lattice)) {
        text += (first ? "[" : ", [") + std::to_string(i) + ", " + std::to_string(j) + "]";
        first = false;
    }
    text += "]))\nv = {";
    first = true;
    for (const auto& [name, element] : model.assignment) {
        // 0 and 1 of a bounded sentence are the lattice's own bottom and top, no variables.
        if (document.bounded && (name == "0" || name == "1")) continue;
        // A flag places the commas, not an index, because entries may be skipped before the first
        // one is written.
        text += (first ? "" : ", ") + pythonText(name) + ": " + std::to_string(element);
        first = false;
    }
    text += "}\n";
    const std::string known = knownAs(lattice);
    // The extra assertion is added just when there is a Sage expression for the lattice; otherwise
    // the script goes straight to the premises.
    if (!sageKnownLattice(known).empty()) {
        const std::string description = knownLatticeDescription(known);
        text += "# The lattice is " + description + ".\nassert L.is_isomorphic(" +
                sageKnownLattice(known) + "), " + pythonText(description) + "\n";
    }
    text += "# Every premise holds and the conclusion fails.\n";
    // Here the numbers count inequalities, not premises as written: if the second premise is an
    // equation, its halves are premise 2 and premise 3. The TPTP problem numbers whole premises
    // instead.
    for (std::size_t k = 0; k < model.premises.size(); ++k) {
        const EvidenceInequality& premise = model.premises[k];
        text += "assert L.le(" + sageTerm(premise.lhs.tree) + ", " + sageTerm(premise.rhs.tree) +
                "), " + pythonText("premise " + std::to_string(k + 1)) + "\n";
    }
    text += "assert not L.le(" + sageTerm(model.conclusion.lhs.tree) + ", " +
            sageTerm(model.conclusion.rhs.tree) + "), \"conclusion\"\n";
    return text;
}

// The drawing matters for a countermodel alone; a derivation ignores it. A failing sentence whose
// countermodel was not built makes value() throw.
std::string texDocument(const EvidenceDocument& document, const HasseDrawing* drawing) {
    if (document.holds) return texDerivation(document);
    return texCountermodel(document, document.countermodel.value(), drawing);
}

std::string tptpConstant(const std::string& name) {
    // A quoted constant holds printable ASCII only, \\ and \' escaped; any other byte is written
    // as #xx, which no name of a variable holds, so that two names stay two constants.
    constexpr char kHex[] = "0123456789abcdef";
    std::string constant = "'";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The sign # is itself encoded, as #23, so a # in the result begins a code and two
        // different names cannot meet. For x₁, whose second character is E2 82 81, the constant is
        // 'x#e2#82#81'.
        if (byte < 0x20 || byte > 0x7E || c == '#') {
            constant += '#';
            constant += kHex[byte >> 4];
            constant += kHex[byte & 15];
            continue;
        }
        if (c == '\'' || c == '\\') constant += '\\';
        constant += c;
    }
    return constant + "'";
}

// The TPTP functions take two arguments, so longer lists are nested to the left: a, b, c joined
// give j(j(a,b),c). A single operand is returned bare, and the list must not be empty.
std::string tptpOperation(bool join, const std::vector<std::string>& operands) {
    const std::string op = join ? "j(" : "m(";
    std::string text = operands.front();
    for (std::size_t k = 1; k < operands.size(); ++k) text = op + text + "," + operands[k] + ")";
    return text;
}

// Both kinds of sentence end here. The terms arrive as finished TPTP text and are pasted in
// unchanged; just the names in comment lines are cleaned, since a line break there would end the
// comment.
std::string tptpProblemOf(const std::vector<TptpRelation>& premises, const TptpRelation& conclusion,
                          const ExportSource& source, bool bounded,
                          const std::vector<std::string>& names) {
    const std::string lattices = bounded ? "bounded lattices" : "lattices";
    std::string text =
        "% The sentence " + commentText(source.name) + " (" + commentText(source.dataFile) +
        ", line " + std::to_string(source.line) +
        "), written by lattice-horn.\n% j is the join, m the meet, and s <= t "
        "is j(s,t) = t or m(s,t) = s. The conjecture follows from the axioms and\n% the "
        "hypotheses exactly when the sentence holds in all " +
        lattices + ".\n";
    if (bounded) text += "% '0' is the least element and '1' the greatest.\n";
    for (const std::string& name : names) {
        const std::string constant = tptpConstant(name);
        // Lists the names whose constant is more than the name in quotes, so that a reader can
        // trace a prover's output back: x needs no line, x₁ does.
        if (constant != "'" + name + "'")
            text += "% " + constant + " is " + commentText(name) + "\n";
    }
    // The two idempotency axioms already follow from absorption, so they do not change what can be
    // proved.
    text +=
        "fof(join_commutative, axiom, ![X,Y]: j(X,Y) = j(Y,X)).\n"
        "fof(meet_commutative, axiom, ![X,Y]: m(X,Y) = m(Y,X)).\n"
        "fof(join_associative, axiom, ![X,Y,Z]: j(j(X,Y),Z) = j(X,j(Y,Z))).\n"
        "fof(meet_associative, axiom, ![X,Y,Z]: m(m(X,Y),Z) = m(X,m(Y,Z))).\n"
        "fof(join_absorbs_meet, axiom, ![X,Y]: j(X,m(X,Y)) = X).\n"
        "fof(meet_absorbs_join, axiom, ![X,Y]: m(X,j(X,Y)) = X).\n"
        "fof(join_idempotent, axiom, ![X]: j(X,X) = X).\n"
        "fof(meet_idempotent, axiom, ![X]: m(X,X) = X).\n";
    // Without these two axioms, '0' and '1' in the terms would be constants that nothing is known
    // about. The dual laws, such as j(X,'0') = X, follow by absorption.
    if (bounded) {
        text +=
            "fof(least, axiom, ![X]: m('0',X) = '0').\n"
            "fof(greatest, axiom, ![X]: j('1',X) = '1').\n";
    }
    // A premise s <= t in both of its forms, each following from the other by absorption: a
    // prover finds its way more easily with both at hand.
    for (std::size_t k = 0; k < premises.size(); ++k) {
        const TptpRelation& premise = premises[k];
        const std::string number = std::to_string(k + 1);
        if (premise.equation) {
            text += "fof(premise_" + number + ", hypothesis, " + premise.lhs + " = " + premise.rhs +
                    ").\n";
            continue;
        }
        // For x <= y as the first premise this writes j('x','y') = 'y' under premise_1 and
        // m('x','y') = 'x' under premise_1_as_meet. The suffix keeps the names of the formulas
        // apart.
        text += "fof(premise_" + number + ", hypothesis, j(" + premise.lhs + "," + premise.rhs +
                ") = " + premise.rhs + ").\n";
        text += "fof(premise_" + number + "_as_meet, hypothesis, m(" + premise.lhs + "," +
                premise.rhs + ") = " + premise.lhs + ").\n";
    }
    // One conjecture: a prover given several proves their disjunction.
    if (conclusion.equation) {
        return text + "fof(conclusion, conjecture, " + conclusion.lhs + " = " + conclusion.rhs +
               ").\n";
    }
    // An inequality is stated in its join form alone, which is equivalent to the meet form under
    // the axioms.
    return text + "fof(conclusion, conjecture, j(" + conclusion.lhs + "," + conclusion.rhs +
           ") = " + conclusion.rhs + ").\n";
}

// For a data file's sentence: the premises and the conclusion are pairs of indices into the pool,
// read as left <= right. The problem is written without the axioms for 0 and 1, and no names are
// passed for the legend.
std::string tptpProblem(const SentenceTerms& terms, const ExportSource& source) {
    std::vector<TptpRelation> premises;
    for (const auto& premise : terms.premises) premises.push_back(tptpBelow(terms.pool, premise));
    return tptpProblemOf(premises, tptpBelow(terms.pool, terms.conclusion), source, false);
}

// For a sentence of the language: equations stay equations, and the sentence's own flag decides
// whether the axioms for 0 and 1 are added. Its variables are passed along for the legend of
// encoded names.
std::string languageTptpProblem(const LanguageSentence& sentence, const ExportSource& source) {
    std::vector<TptpRelation> premises;
    for (const LanguageRelation& premise : sentence.premises) {
        premises.push_back(tptpRelation(premise));
    }
    return tptpProblemOf(premises, tptpRelation(sentence.conclusion), source, sentence.bounded,
                         sentence.variables);
}
