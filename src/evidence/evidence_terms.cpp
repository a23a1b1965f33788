/*
 * Builds, reads and prints lattice terms in a pool that holds each distinct tree once. New terms
 * go through intern, which looks them up by a key of kind, name and operand numbers, so operands
 * must be in the pool before the term they build. The parser keeps that order by splitting the
 * text at its outermost operator and recursing into the pieces first, and the walks over subterms
 * rely on it. A number has meaning only in the pool that gave it.
 */
#include "evidence/evidence_terms.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

// The variable x has the key "vx" and the meet of terms 0 and 1 has "*,0,1". The first character
// keeps the kinds apart, and the commas keep operands 1, 23 distinct from 12, 3. Operand order is
// part of the key, so x+y and y+x are different terms.
std::string keyOf(TreeKind kind, std::string_view name, const std::vector<int>& operands) {
    std::string key;
    key += kind == TreeKind::Variable ? 'v' : kind == TreeKind::Meet ? '*' : '+';
    key += name;
    for (int operand : operands) {
        // Room for a 32-bit int with its sign, at most 11 characters; to_chars writes no
        // terminating zero, hence the append up to end.
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, operand).ptr;
        key += ',';
        key.append(digits, end);
    }
    return key;
}

// The next free number is offered to the index, which ignores it when the key is already there.
// Nodes and index grow together, so the number offered is always the position of the next node.
int intern(TermPool& pool, TermNode node) {
    const int number = static_cast<int>(pool.nodes.size());
    auto [entry, isNew] =
        pool.index.try_emplace(keyOf(node.kind, node.name, node.operands), number);
    if (!isNew) return entry->second;
    pool.nodes.push_back(std::move(node));
    return number;
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@';
}

[[noreturn]] void refuse(std::string_view text, std::string_view why) {
    throw std::invalid_argument("not a term: \"" + std::string(text) + "\": " + std::string(why));
}

// The position of the ")" that closes the "(" at open, or npos.
std::size_t closingParenthesis(std::string_view text, std::size_t open) {
    // The parenthesis at open raises the depth to 1, so the first return to 0 is its partner: in
    // "(a+b)*(c+d)" from 0, that is position 4.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

std::string_view withoutEnclosingParentheses(std::string_view text) {
    // The first parenthesis must close at the very last character: "((a+b))" becomes "a+b", but
    // "(a+b)*(c+d)" stays whole, since stripping its ends would break both operands.
    while (text.size() >= 2 && text.front() == '(' &&
           closingParenthesis(text, 0) == text.size() - 1)
        text = text.substr(1, text.size() - 2);
    return text;
}

// Recursion depth is bounded by the nesting of parentheses, at most half a 255-character line.
int parseRange(TermPool& pool, std::string_view whole, std::string_view text) {
    text = withoutEnclosingParentheses(text);
    // Also catches "()" and the gap in "a++b", which arrives here as an empty operand. The message
    // quotes the whole text, not the piece.
    if (text.empty()) refuse(whole, "an operand is empty");
    std::vector<std::string_view> operands;
    char op = 0;
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) refuse(whole, "a \")\" closes nothing");
        } else if (c == '+' || c == '*') {
            // An operator inside parentheses belongs to the recursive call for that operand.
            if (depth > 0) continue;
            if (op != 0 && c != op) refuse(whole, "\"+\" and \"*\" mix at one level");
            op = c;
            operands.push_back(text.substr(start, i - start));
            start = i + 1;
        } else if (!isNameCharacter(c)) {
            refuse(whole, "a character that no term has");
        }
    }
    if (depth != 0) refuse(whole, "a \"(\" is not closed");
    // Without an operator at this level the text must be a bare name; "a(b)" and "(a)(b)" have
    // balanced parentheses and get this far.
    if (op == 0) {
        if (text.find_first_of("()") != std::string_view::npos) {
            refuse(whole, "parentheses inside a name");
        }
        return variableTerm(pool, text);
    }
    // The loop cuts an operand at each operator, so the one after the last operator is still to be
    // added.
    operands.push_back(text.substr(start));
    std::vector<int> parsed;
    parsed.reserve(operands.size());
    // Operands are interned before their compound, which gives them the smaller numbers. In an
    // empty pool "a+b+c" is term 3 over 0, 1, 2, one node with three operands.
    for (std::string_view operand : operands) parsed.push_back(parseRange(pool, whole, operand));
    return compoundTerm(pool, op == '*' ? TreeKind::Meet : TreeKind::Join, std::move(parsed));
}

}  // namespace

int variableTerm(TermPool& pool, std::string_view name) {
    return intern(pool, TermNode{TreeKind::Variable, std::string(name), {}});
}

int compoundTerm(TermPool& pool, TreeKind kind, std::vector<int> operands) {
    return intern(pool, TermNode{kind, {}, std::move(operands)});
}

int parseTerm(TermPool& pool, std::string_view text) { return parseRange(pool, text, text); }

// All variables are replaced at once and a substitute is not itself searched: x to y and y to x
// turns x+y into y+x. Nothing is simplified, so x to y alone gives y+y.
int substituteTerms(TermPool& pool, int term,
                    const std::unordered_map<std::string, int>& substitutes) {
    // Subterms come before the terms they build, so one forward walk sees every operand replaced.
    std::vector<int> replaced(static_cast<std::size_t>(term) + 1, -1);
    for (int t : subtermsOf(pool, term)) {
        const std::size_t at = static_cast<std::size_t>(t);
        // compoundTerm may grow the pool: the node is read before it is called.
        if (pool.nodes[at].kind == TreeKind::Variable) {
            auto found = substitutes.find(pool.nodes[at].name);
            replaced[at] = found == substitutes.end() ? t : found->second;
            continue;
        }
        const TreeKind kind = pool.nodes[at].kind;
        std::vector<int> operands;
        operands.reserve(pool.nodes[at].operands.size());
        for (int operand : pool.nodes[at].operands)
            operands.push_back(replaced[static_cast<std::size_t>(operand)]);
        replaced[at] = compoundTerm(pool, kind, std::move(operands));
    }
    return replaced[static_cast<std::size_t>(term)];
}

// Nesting stays visible, so (a+b)+c and a+b+c print differently, and a parsed term's text reads
// back as the same number in its pool.
std::string termText(const TermPool& pool, int term) {
    const TermNode& node = pool.nodes[static_cast<std::size_t>(term)];
    if (node.kind == TreeKind::Variable) return node.name;
    const char op = node.kind == TreeKind::Meet ? '*' : '+';
    std::string text;
    for (std::size_t i = 0; i < node.operands.size(); ++i) {
        if (i > 0) text += op;
        int operand = node.operands[i];
        if (pool.nodes[static_cast<std::size_t>(operand)].kind == TreeKind::Variable) {
            text += termText(pool, operand);
        } else {
            text += '(' + termText(pool, operand) + ')';
        }
    }
    return text;
}

std::vector<int> subtermsOf(const TermPool& pool, int term) {
    // Operands have smaller numbers than their terms: ascending number is a valid order.
    std::vector<bool> seen(static_cast<std::size_t>(term) + 1, false);
    std::vector<int> pending{term};
    seen[static_cast<std::size_t>(term)] = true;
    std::vector<int> found;
    while (!pending.empty()) {
        int t = pending.back();
        pending.pop_back();
        found.push_back(t);
        for (int operand : pool.nodes[static_cast<std::size_t>(t)].operands) {
            if (!seen[static_cast<std::size_t>(operand)]) {
                // Marked when pushed, not when popped, so a subterm shared by several terms enters
                // the list once.
                seen[static_cast<std::size_t>(operand)] = true;
                pending.push_back(operand);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> variablesOf(const TermPool& pool, int term) {
    std::vector<std::string> names;
    std::vector<int> pending{term};
    while (!pending.empty()) {
        int t = pending.back();
        pending.pop_back();
        const TermNode& node = pool.nodes[static_cast<std::size_t>(t)];
        if (node.kind == TreeKind::Variable) {
            if (std::find(names.begin(), names.end(), node.name) == names.end()) {
                names.push_back(node.name);
            }
            continue;
        }
        // Pushed from last to first, so that the leftmost operand is popped next: (y+x)*z gives y,
        // x, z.
        for (auto it = node.operands.rbegin(); it != node.operands.rend(); ++it) {
            pending.push_back(*it);
        }
    }
    return names;
}
