/*
 * Writes the text of a Coq file for a decided lattice sentence: a theorem proved step by step when
 * the document holds a derivation, or a finite lattice refuting the sentence when it holds a
 * countermodel. The sentence is read first into hash-consed binary terms, which fixes its
 * variables and their Coq names; the evidence is then read against that same table and may bring
 * new terms but no new variables. The derivation branch keeps a table of proved inequalities, so
 * that document steps and the small Coq steps between them are each asserted once and reused. The
 * countermodel branch prints tables and lets Coq compute every law. Both branches depend on one
 * fixed order of hypotheses, shared by the statement, the intros line and the application of the
 * refuted sentence.
 */
#include "evidence/coq_certificate.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "evidence/evidence_terms.hpp"
#include "input/language_parser.hpp"

using nlohmann::json;

namespace {

// Terms as Coq writes them: every meet and join binary, each distinct term held once.
enum class CoqKind { Variable, Least, Greatest, Meet, Join };

// Fields that a kind does not use stay at -1. They are part of the lookup tuple in addNode, so two
// equal leaves must carry the same filler to be found as one node.
struct CoqNode {
    CoqKind kind = CoqKind::Variable;
    int variable = -1;  // a variable: its place in order of first occurrence, from 0
    int left = -1;      // a meet or a join: its two operands, each below this node
    int right = -1;
};

// Both ids index CoqSentence::nodes. An equation stands for two hypotheses or two conclusions
// wherever it is written out, and the counts in statementOf, the premise list and the
// countermodel's proofs must agree on that.
struct CoqRelation {
    int lhs = -1;  // le lhs rhs; >= is already turned round
    int rhs = -1;
    bool equation = false;  // and le rhs lhs
};

// A node's id tells groupings apart and its key does not: (a*b)*c and a*(b*c) are two ids with one
// key. Ids decide whether Coq sees the same term, keys whether the document means the same term.
// nodes and keys run in parallel and only grow, so an id stays valid for the life of the sentence.
struct CoqSentence {
    std::vector<CoqNode> nodes;
    std::map<std::tuple<CoqKind, int, int, int>, int> nodeIds;  // a node's id by its content
    std::vector<std::string> userNames;      // the variables as the user wrote them, first first
    std::map<std::string, int> variableIds;  // a user name's place among userNames
    std::vector<std::string> coqNames;       // [v]: the name Coq binds for userNames[v]
    std::vector<std::string> keys;           // [node]: the term read modulo associativity
    std::vector<CoqRelation> premises;       // as written, in order
    CoqRelation conclusion;
    bool bounded = false;         // 0 or 1 occurs
    bool addingVariables = true;  // false once the sentence is read: steps add none
};

// Decides where parentheses are needed, since only these two kinds are written as applications
// with arguments.
bool isCompound(const CoqNode& node) {
    return node.kind == CoqKind::Meet || node.kind == CoqKind::Join;
}

// The flattened operands of a meet (or join) that are no meet (join), as keys, in order.
void collectOperandKeys(const CoqSentence& sentence, int node, CoqKind kind,
                        std::vector<std::string>& keys) {
    // An operand of the same kind is opened up and anything else contributes its finished key. For
    // a*(b+c) read as a meet, the parts are the key of a and the key of b+c, and the join stays
    // whole.
    const CoqNode& here = sentence.nodes[static_cast<std::size_t>(node)];
    if (here.kind == kind) {
        collectOperandKeys(sentence, here.left, kind, keys);
        collectOperandKeys(sentence, here.right, kind, keys);
    } else {
        keys.push_back(sentence.keys[static_cast<std::size_t>(node)]);
    }
}

// Returns the existing id when the same content was added before, so id equality is equality of
// binary terms. Operands must be added before the node that holds them, which makes every operand
// id smaller than its parent's and lets the recursions over nodes end.
int addNode(CoqSentence& sentence, CoqNode node) {
    const auto content = std::make_tuple(node.kind, node.variable, node.left, node.right);
    const auto found = sentence.nodeIds.find(content);
    if (found != sentence.nodeIds.end()) return found->second;
    const int id = static_cast<int>(sentence.nodes.size());
    // The node goes in before its key is known; that works because the key below is built from the
    // operands' keys, which are already stored. The key must still be pushed before returning, or
    // nodes and keys fall out of step.
    sentence.nodes.push_back(node);
    sentence.nodeIds.emplace(content, id);
    // The key of a meet or join lists its operands with the nesting of the same operator taken
    // apart, so that two groupings of one term have one key, as the checker reads them.
    std::string key;
    // With a, b, c as variables 0, 1, 2, both (a*b)*c and a*(b*c) get the key *(v0,v1,v2), while
    // a*(b+c) gets *(v0,+(v1,v2)). Order and repetition are kept, so a*b and b*a have different
    // keys.
    switch (node.kind) {
        case CoqKind::Variable:
            key = "v" + std::to_string(node.variable);
            break;
        case CoqKind::Least:
            key = "0";
            break;
        case CoqKind::Greatest:
            key = "1";
            break;
        case CoqKind::Meet:
        case CoqKind::Join: {
            std::vector<std::string> operands;
            collectOperandKeys(sentence, node.left, node.kind, operands);
            collectOperandKeys(sentence, node.right, node.kind, operands);
            key = node.kind == CoqKind::Meet ? "*(" : "+(";
            for (std::size_t k = 0; k < operands.size(); ++k) {
                key += (k == 0 ? "" : ",") + operands[k];
            }
            key += ")";
            break;
        }
    }
    sentence.keys.push_back(std::move(key));
    return id;
}

// Looks a variable up by the name the user wrote and numbers a new one by its first occurrence.
// The order in which terms are read therefore decides the order of the variables in the theorem.
int variableNode(CoqSentence& sentence, const std::string& name) {
    auto found = sentence.variableIds.find(name);
    if (found == sentence.variableIds.end()) {
        // Once the sentence is read, the theorem's forall is settled. A name that first turns up
        // in a step would be bound nowhere in the Coq file, so it is refused here.
        if (!sentence.addingVariables) {
            throw std::invalid_argument("the evidence names " + name +
                                        ", which is no variable of the sentence");
        }
        found =
            sentence.variableIds.emplace(name, static_cast<int>(sentence.userNames.size())).first;
        // The place was taken from the size of userNames just above, so this push must follow it
        // directly to keep variableIds and userNames in agreement.
        sentence.userNames.push_back(name);
    }
    return addNode(sentence, {CoqKind::Variable, found->second, -1, -1});
}

// Several operands nested from the left: a*b*c is meet (meet a b) c.
int nestedFromLeft(CoqSentence& sentence, CoqKind kind, const std::vector<int>& operands) {
    // Needs at least one operand. A single operand is returned as it is, with no node added.
    int node = operands.front();
    for (std::size_t k = 1; k < operands.size(); ++k) {
        node = addNode(sentence, {kind, -1, node, operands[k]});
    }
    return node;
}

// Operands are converted before their parent and from left to right, which gives both the id order
// addNode needs and the numbering of variables by first occurrence. Meeting 0 or 1 marks the whole
// sentence as bounded, which later adds bot, top and their two hypotheses to the statement.
int nodeOfLanguageTerm(CoqSentence& sentence, const LanguageTerm& term) {
    switch (term.kind) {
        case LanguageTermKind::Variable:
            return variableNode(sentence, term.name);
        case LanguageTermKind::Least:
            sentence.bounded = true;
            return addNode(sentence, {CoqKind::Least, -1, -1, -1});
        case LanguageTermKind::Greatest:
            sentence.bounded = true;
            return addNode(sentence, {CoqKind::Greatest, -1, -1, -1});
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    std::vector<int> operands;
    for (const LanguageTerm& operand : term.operands) {
        operands.push_back(nodeOfLanguageTerm(sentence, operand));
    }
    return nestedFromLeft(
        sentence, term.kind == LanguageTermKind::Meet ? CoqKind::Meet : CoqKind::Join, operands);
}

// The counterpart for terms of the data file's syntax. It has no case for bounds: a name made of
// digits, such as 0, is an ordinary variable here and leaves the sentence unbounded.
int nodeOfPoolTerm(CoqSentence& sentence, const TermPool& pool, int term) {
    const TermNode& node = pool.nodes[static_cast<std::size_t>(term)];
    if (node.kind == TreeKind::Variable) return variableNode(sentence, node.name);
    std::vector<int> operands;
    for (int operand : node.operands) operands.push_back(nodeOfPoolTerm(sentence, pool, operand));
    return nestedFromLeft(sentence, node.kind == TreeKind::Meet ? CoqKind::Meet : CoqKind::Join,
                          operands);
}

// How the terms of the document are read: in the language, or in the data file's syntax, whose
// names may be digits.
enum class TermSyntax { Language, DataFile };

// Both branches end in the node table of the sentence, so terms read in either syntax can be
// compared by id and key. The pool and the parse tree are local, because the sentence keeps its
// own nodes and names.
int readTerm(CoqSentence& sentence, TermSyntax syntax, const std::string& text) {
    if (syntax == TermSyntax::DataFile) {
        TermPool pool;
        const int term = parseTerm(pool, text);
        return nodeOfPoolTerm(sentence, pool, term);
    }
    LanguageTerm term;
    LanguageError error;
    if (!parseLanguageTerm(text, term, error)) {
        throw std::invalid_argument("\"" + text + "\" is no term: " + error.message);
    }
    return nodeOfLanguageTerm(sentence, term);
}

// For b >= a the left side is read first, so b is variable 0 and a is variable 1, and the result
// is then turned round into le a b.
CoqRelation relationOf(CoqSentence& sentence, const LanguageRelation& relation) {
    // Both sides are read as written, so that the variables come in order of first occurrence.
    const int lhs = nodeOfLanguageTerm(sentence, relation.lhs);
    // Kept as a statement of its own after the left side: reading has the side effect of numbering
    // variables, so the two calls must not change places.
    const int rhs = nodeOfLanguageTerm(sentence, relation.rhs);
    if (relation.kind == RelationKind::GreaterEqual) return {rhs, lhs, false};
    return {lhs, rhs, relation.kind == RelationKind::Equal};
}

// The names that a variable cannot keep: Coq's keywords, the constants that the proofs name, and
// the names that the file binds itself.
constexpr std::string_view kReservedNames =
    " as at by cofix else end exists exists2 fix for forall fun if IF in let match mod return then"
    " using where with Prop Set SProp Type Axiom Admitted Parameter Variable Lemma Theorem Proof"
    " Qed Definition Inductive Fixpoint Check Print Require Import Section End Module True False"
    " I eq eq_refl conj proj1 proj2 not and or bool true false nat list unit tt S O"
    " L le join meet bot top refl trans meet_lower_l meet_lower_r meet_greatest join_upper_l"
    " join_upper_r join_least least greatest sentence sentence_fails holds element cm_le cm_join"
    " cm_meet cm_eqb cm_refl cm_trans cm_meet_lower_l cm_meet_lower_r cm_meet_greatest"
    " cm_join_upper_l cm_join_upper_r cm_join_least cm_least cm_greatest cm_false_true cm_leb"
    " cm_all cm_all_elements cm_implied all andb implb ";

bool isReservedName(const std::string& name) {
    // The spaces on both sides make this a search for a whole word: le is found, lea is not. The
    // list must therefore begin and end with a space and have one between its pieces.
    if (kReservedNames.find(" " + name + " ") != std::string_view::npos) return true;
    // Steps are s1, s2, ..., premises p1, p2, ..., elements e0, e1, ..., renamed variables v1, ...
    return name.size() > 1 &&
           (name[0] == 's' || name[0] == 'p' || name[0] == 'e' || name[0] == 'v') &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares plain character ranges, so the answer does not depend on the locale and the bytes of a
// multi-byte character are never taken for letters.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Accepts a cautious subset of what Coq allows: a letter first, then letters, digits, underscores
// and primes. An empty name or one that starts with a digit or an underscore is turned down and
// gets renamed.
bool isAsciiIdentifier(std::string_view name) {
    return !name.empty() && isAsciiLetter(name[0]) &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '\'';
           });
}

// Must run once, after the conclusion is read, so that coqNames has one entry for each user name.
// It also closes the sentence to new variables.
void nameVariables(CoqSentence& sentence) {
    for (std::size_t v = 0; v < sentence.userNames.size(); ++v) {
        const std::string& name = sentence.userNames[v];
        // For the variables x, le, s1 the names become x, v2, v3. A renamed variable takes its own
        // place, and a user name such as v2 counts as reserved, so a kept name cannot collide with
        // a renamed one.
        const bool kept = isAsciiIdentifier(name) && !isReservedName(name);
        sentence.coqNames.push_back(kept ? name : "v" + std::to_string(v + 1));
    }
    sentence.addingVariables = false;
}

// Reads the premises in order and then the conclusion, so variables are numbered as a reader of
// the sentence meets them. A sentence that does not parse is reported with the parser's own
// message.
CoqSentence sentenceOfLanguage(const std::string& text) {
    const LanguageParse parse = parseLanguageSentence(text);
    if (!parse.ok) {
        throw std::invalid_argument("the sentence \"" + text +
                                    "\" does not parse: " + parse.error.message);
    }
    CoqSentence sentence;
    for (const LanguageRelation& premise : parse.sentence.premises) {
        sentence.premises.push_back(relationOf(sentence, premise));
    }
    sentence.conclusion = relationOf(sentence, parse.sentence.conclusion);
    nameVariables(sentence);
    return sentence;
}

CoqRelation lineRelation(CoqSentence& sentence, const std::string& line) {
    // The first < divides the line: in a*b < a the left term is a*b and the right one a. Spaces
    // around the sign are handed on to parseTerm.
    const std::size_t sign = line.find('<');
    if (sign == std::string::npos) throw std::invalid_argument("not an inequality: " + line);
    const int lhs = readTerm(sentence, TermSyntax::DataFile, line.substr(0, sign));
    const int rhs = readTerm(sentence, TermSyntax::DataFile, line.substr(sign + 1));
    return {lhs, rhs, false};
}

// Like sentenceOfLanguage, but each line is a single inequality, so no premise or conclusion read
// here is an equation.
CoqSentence sentenceOfLines(const SentenceLines& lines) {
    CoqSentence sentence;
    for (const std::string& premise : lines.premises) {
        sentence.premises.push_back(lineRelation(sentence, premise));
    }
    sentence.conclusion = lineRelation(sentence, lines.conclusion);
    nameVariables(sentence);
    return sentence;
}

// ---- Writing terms and the statement ----

std::string coqTerm(const CoqSentence& sentence, int node);

// Writes a term where Coq expects one argument. Without the parentheses, le meet a b c would pass
// meet itself as the first argument of le.
std::string coqOperand(const CoqSentence& sentence, int node) {
    const std::string text = coqTerm(sentence, node);
    return isCompound(sentence.nodes[static_cast<std::size_t>(node)]) ? "(" + text + ")" : text;
}

// Together with coqOperand this walks the binary term: (a*b)+c is written join (meet a b) c. It
// reads coqNames, so nameVariables must have run before.
std::string coqTerm(const CoqSentence& sentence, int node) {
    const CoqNode& here = sentence.nodes[static_cast<std::size_t>(node)];
    switch (here.kind) {
        case CoqKind::Variable:
            return sentence.coqNames[static_cast<std::size_t>(here.variable)];
        case CoqKind::Least:
            return "bot";
        case CoqKind::Greatest:
            return "top";
        case CoqKind::Meet:
        case CoqKind::Join:
            break;
    }
    return std::string(here.kind == CoqKind::Meet ? "meet " : "join ") +
           coqOperand(sentence, here.left) + " " + coqOperand(sentence, here.right);
}

std::string coqInequality(const CoqSentence& sentence, int lhs, int rhs) {
    return "le " + coqOperand(sentence, lhs) + " " + coqOperand(sentence, rhs);
}

// A text inside a Coq comment: nothing in it may open or close a comment or a string.
std::string commentText(std::string_view text) {
    // The text (*) comes out as ( * ): the star is held off from the parenthesis before it, and
    // the closing parenthesis from that star. The tests look at the last character written, not
    // the last one read, so a space already inserted is taken into account.
    std::string out;
    for (char c : text) {
        // Coq reads string literals inside comments too, so a lone double quote would swallow the
        // end of the comment. Two single quotes stand in for it.
        if (c == '"') {
            out += "''";
        } else if ((c == '*' && !out.empty() && out.back() == '(') ||
                   (c == ')' && !out.empty() && out.back() == '*') || c == '\n' || c == '\r') {
            out += ' ';
            if (c != '\n' && c != '\r') out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// The order of these hypotheses is a contract. introNames names them by position (refl, trans, the
// three meet rules, the three join rules), and countermodelCertificate passes its lemmas in the
// same order. Moving one here means moving it in both places.
const char* const kLatticeHypotheses =
    "  forall (L : Type) (le : L -> L -> Prop) (join meet : L -> L -> L),\n"
    "    (forall a, le a a) ->\n"
    "    (forall a b c, le a b -> le b c -> le a c) ->\n"
    "    (forall a b, le (meet a b) a) ->\n"
    "    (forall a b, le (meet a b) b) ->\n"
    "    (forall a b c, le c a -> le c b -> le c (meet a b)) ->\n"
    "    (forall a b, le a (join a b)) ->\n"
    "    (forall a b, le b (join a b)) ->\n"
    "    (forall a b c, le a c -> le b c -> le (join a b) c) ->\n";

// Placed between the lattice laws and the variables, and only for a bounded sentence. The elements
// bot and top come before their two hypotheses, and whoever introduces or supplies them has to
// follow suit.
const char* const kBoundHypotheses =
    "    forall (bot top : L), (forall a, le bot a) -> (forall a, le a top) ->\n";

// Used unchanged by both kinds of certificate: as the theorem itself, and under a negation for a
// countermodel. Each premise becomes an arrow, in the order in which p1, p2, ... are introduced.
std::string statementOf(const CoqSentence& sentence) {
    std::string text = kLatticeHypotheses;
    if (sentence.bounded) text += kBoundHypotheses;
    // A sentence such as 0 <= 1 has no variables, and a forall that binds no name is a syntax
    // error in Coq.
    if (!sentence.coqNames.empty()) {
        text += "    forall";
        for (const std::string& name : sentence.coqNames) text += " " + name;
        text += " : L,\n";
    }
    for (const CoqRelation& premise : sentence.premises) {
        text += "    " + coqInequality(sentence, premise.lhs, premise.rhs) + " ->\n";
        // An equation a = b is stated as two arrows, le a b and then le b a, since the theorem
        // speaks of an order and has no equality of elements. derivationCertificate numbers its
        // premises in the same sequence.
        if (premise.equation) {
            text += "    " + coqInequality(sentence, premise.rhs, premise.lhs) + " ->\n";
        }
    }
    const CoqRelation& conclusion = sentence.conclusion;
    text += "    " + coqInequality(sentence, conclusion.lhs, conclusion.rhs);
    if (conclusion.equation) {
        // The conjunction binds more tightly than the arrows before it, so it needs no
        // parentheses. The forward inequality is the first half, which conj, proj1 and proj2 below
        // rely on.
        text += " /\\ " + coqInequality(sentence, conclusion.rhs, conclusion.lhs);
    }
    return text;
}

// Name, file and line are optional and skipped when absent or of another type. The line number is
// written only along with a file.
std::string headerOf(const json& document) {
    std::string text = "(* A certificate that Coq's kernel checks: coqc FILE.v compiles it. *)\n";
    const json* name = document.contains("name") ? &document["name"] : nullptr;
    if (name != nullptr && name->is_string()) {
        text += "(* Sentence: " + commentText(name->get<std::string>()) + " *)\n";
    }
    const json* file = document.contains("file") ? &document["file"] : nullptr;
    if (file != nullptr && file->is_string()) {
        text += "(* From: " + commentText(file->get<std::string>());
        if (document.contains("line") && document["line"].is_number_integer()) {
            text += ", line " + std::to_string(document["line"].get<long long>());
        }
        text += " *)\n";
    }
    return text + "\n";
}

// ---- The derivation, one rule of lattices a step ----

struct CoqProof {
    // Held by reference because reading the terms of a step adds nodes to the sentence while the
    // proof is under way.
    CoqSentence& sentence;
    std::map<std::pair<int, int>, std::string> proved;  // le lhs rhs: the hypothesis that says so
    std::set<std::pair<int, int>> unprovable;  // what the rules on the operands alone cannot give
    std::string script;                        // the steps so far, one a line
    int stepCount = 0;                         // s1, s2, ...
};

const CoqNode& nodeAt(const CoqProof& proof, int node) {
    return proof.sentence.nodes[static_cast<std::size_t>(node)];
}

// Comparing these keys is how a term in the document is matched with one already at hand, whatever
// the grouping of either.
const std::string& keyOf(const CoqProof& proof, int node) {
    return proof.sentence.keys[static_cast<std::size_t>(node)];
}

// Appends one line, such as: assert (s1 : le (meet a b) a) by exact (meet_lower_l _ _). Coq fills
// in the underscores from the stated inequality, so a rule needs no written terms. The name is
// recorded under the pair of node ids for later steps to use.
std::string addStep(CoqProof& proof, int lhs, int rhs, const std::string& by) {
    const std::string name = "s" + std::to_string(++proof.stepCount);
    proof.script += "  assert (" + name + " : " + coqInequality(proof.sentence, lhs, rhs) +
                    ") by exact (" + by + ").\n";
    proof.proved[{lhs, rhs}] = name;
    return name;
}

// A proved inequality: its two sides and the hypothesis.
struct Fact {
    // The two sides are node ids, so a fact fits only the exact grouping it was proved for. Using
    // it for another grouping goes through regrouped.
    int lhs = -1;
    int rhs = -1;
    std::string name;
};

// Expects first.rhs and second.lhs to be the same node, not merely terms with the same key: Coq
// would reject the trans term otherwise. An inequality that is already proved is reused and no
// line is written.
Fact transitive(CoqProof& proof, const Fact& first, const Fact& second) {
    const auto known = proof.proved.find({first.lhs, second.rhs});
    if (known != proof.proved.end()) return {first.lhs, second.rhs, known->second};
    return {first.lhs, second.rhs,
            addStep(proof, first.lhs, second.rhs, "trans _ _ _ " + first.name + " " + second.name)};
}

// For a proof by a single rule, whose text the caller supplies. The text is dropped when the pair
// already has a hypothesis.
Fact basicFact(CoqProof& proof, int lhs, int rhs, const std::string& rule) {
    const auto known = proof.proved.find({lhs, rhs});
    if (known != proof.proved.end()) return {lhs, rhs, known->second};
    return {lhs, rhs, addStep(proof, lhs, rhs, rule)};
}

// lhs <= rhs by the rules applied to the operands of the two sides alone, as in a free lattice
// (0 and 1 taken as the bounds): true for every regrouping of a meet or join, and for a meet
// below some of its operands or a join above some of its own. A split of a join on the left or a
// meet on the right is always right, so only the other two cases are searched, and every pair is
// tried once.
std::optional<Fact> structural(CoqProof& proof, int lhs, int rhs) {
    // The table of proved pairs is asked before the table of failures. A pair can fail here and
    // later be proved as a step of the document, and the hypothesis must then win. Premises and
    // earlier steps are in this table too, so they can also end the search.
    const auto known = proof.proved.find({lhs, rhs});
    if (known != proof.proved.end()) return Fact{lhs, rhs, known->second};
    if (proof.unprovable.count({lhs, rhs}) > 0) return std::nullopt;
    const CoqNode& left = nodeAt(proof, lhs);
    const CoqNode& right = nodeAt(proof, rhs);
    // These three need no search and come before the cases on shape. Each recursive call below
    // replaces one side by an operand of it, whose id is smaller, so the search ends.
    if (lhs == rhs) return basicFact(proof, lhs, rhs, "refl _");
    if (left.kind == CoqKind::Least) return basicFact(proof, lhs, rhs, "least _");
    if (right.kind == CoqKind::Greatest) return basicFact(proof, lhs, rhs, "greatest _");
    if (left.kind == CoqKind::Join) {
        const std::optional<Fact> first = structural(proof, left.left, rhs);
        // If the left operand has already failed, the right one is not tried: both halves are
        // needed, and searching the second would only add unused lines to the script.
        const std::optional<Fact> second = first ? structural(proof, left.right, rhs) : first;
        if (first && second) {
            return basicFact(proof, lhs, rhs,
                             "join_least _ _ _ " + first->name + " " + second->name);
        }
    } else if (right.kind == CoqKind::Meet) {
        const std::optional<Fact> first = structural(proof, lhs, right.left);
        // The same shortcut as for joins: the failed first half is passed on in place of a second
        // search.
        const std::optional<Fact> second = first ? structural(proof, lhs, right.right) : first;
        if (first && second) {
            return basicFact(proof, lhs, rhs,
                             "meet_greatest _ _ _ " + first->name + " " + second->name);
        }
    } else {
        if (left.kind == CoqKind::Meet) {
            const int operands[] = {left.left, left.right};
            for (int k = 0; k < 2; ++k) {
                const char* rule = k == 0 ? "meet_lower_l _ _" : "meet_lower_r _ _";
                // An operand that is itself the target needs one projection. Going on would add a
                // reflexivity step and a transitivity step for the same result.
                if (operands[k] == rhs) return basicFact(proof, lhs, rhs, rule);
                // For (a*b)*c <= b, the operand a*b is first shown to be below b (s1, by
                // meet_lower_r), then the whole is shown to be below a*b (s2, by meet_lower_l),
                // and trans s2 s1 closes the pair as s3. The projection is written only after the
                // rest has succeeded, so a failed attempt leaves no projection behind.
                if (const std::optional<Fact> rest = structural(proof, operands[k], rhs)) {
                    return transitive(proof, basicFact(proof, lhs, operands[k], rule), *rest);
                }
            }
        }
        // Reached also when the left side is a meet none of whose operands worked: for a meet
        // below a join, either side may be the one to take apart.
        if (right.kind == CoqKind::Join) {
            const int operands[] = {right.left, right.right};
            for (int k = 0; k < 2; ++k) {
                const char* rule = k == 0 ? "join_upper_l _ _" : "join_upper_r _ _";
                if (operands[k] == lhs) return basicFact(proof, lhs, rhs, rule);
                if (const std::optional<Fact> rest = structural(proof, lhs, operands[k])) {
                    return transitive(proof, *rest, basicFact(proof, operands[k], rhs, rule));
                }
            }
        }
    }
    // Remembering the failure keeps the search from repeating itself over shared subterms. The
    // failure is recorded only after every applicable case above has been tried.
    proof.unprovable.insert({lhs, rhs});
    return std::nullopt;
}

// For places where the document claims something the lattice rules must give without premises. The
// label puts the step number, or the conclusion, into the message.
Fact structuralOrFault(CoqProof& proof, int lhs, int rhs, const std::string& label) {
    const std::optional<Fact> fact = structural(proof, lhs, rhs);
    if (!fact) {
        // Evidence that does not prove what it claims raises logic_error, and malformed input
        // raises invalid_argument. The second derives from the first in the standard library, so a
        // handler that separates them must catch invalid_argument first.
        throw std::logic_error(label + ": " + coqInequality(proof.sentence, lhs, rhs) +
                               " does not follow by the rules of lattices alone");
    }
    return *fact;
}

// from <= fact.lhs, fact, fact.rhs <= to, each regrouping a step of its own where it is needed.
Fact regrouped(CoqProof& proof, int from, const Fact& fact, int to, const std::string& label) {
    // When both ends are already the right nodes, the fact comes back as it is and nothing is
    // written. With a fact x <= (a*b)*c and to being a*(b*c), one structural proof and one
    // transitivity step are added at the right end.
    Fact result = fact;
    if (from != fact.lhs) {
        result = transitive(proof, structuralOrFault(proof, from, fact.lhs, label), result);
    }
    if (to != fact.rhs) {
        result = transitive(proof, result, structuralOrFault(proof, fact.rhs, to, label));
    }
    return result;
}

// A term that is not of the given kind has one part, itself, so this also covers a used step whose
// side is a plain variable.
bool holdsPart(const CoqProof& proof, int term, CoqKind kind, const std::string& key) {
    std::vector<std::string> parts;
    collectOperandKeys(proof.sentence, term, kind, parts);
    return std::find(parts.begin(), parts.end(), key) != parts.end();
}

// claim.lhs <= node for a part node of the meet claim.rhs, from the used steps (meet-greatest);
// dually node <= claim.rhs for a part of the join claim.lhs (join-least).
Fact boundedByUses(CoqProof& proof, int other, int node, CoqKind kind,
                   const std::vector<Fact>& uses, const std::string& label) {
    // One routine serves both rules. For a meet, other is the lower side and the used steps have
    // their upper sides matched against node; for a join, both directions are turned round.
    const bool meet = kind == CoqKind::Meet;
    auto usedSide = [&](const Fact& use) { return meet ? use.rhs : use.lhs; };
    auto through = [&](const Fact& use, const Fact& part) {
        return meet ? regrouped(proof, other, transitive(proof, use, part), node, label)
                    : regrouped(proof, node, transitive(proof, part, use), other, label);
    };
    // A whole match is looked for before node is split. When a used step already bounds a*b as a
    // unit, this saves proving a and b apart and joining them again.
    for (const Fact& use : uses) {
        if (keyOf(proof, usedSide(use)) != keyOf(proof, node)) continue;
        return meet ? regrouped(proof, other, use, node, label)
                    : regrouped(proof, node, use, other, label);
    }
    const CoqNode& here = nodeAt(proof, node);
    // No step bounds the whole, so both operands are bounded in turn and combined by the rule.
    // This descends only through the nesting of the same operator, where the binary form splits
    // operands that the document lists side by side.
    if (here.kind == kind) {
        const Fact first = boundedByUses(proof, other, here.left, kind, uses, label);
        const Fact second = boundedByUses(proof, other, here.right, kind, uses, label);
        return basicFact(proof, meet ? other : node, meet ? node : other,
                         std::string(meet ? "meet_greatest" : "join_least") + " _ _ _ " +
                             first.name + " " + second.name);
    }
    // A used step may bound more than this part. To show x <= a*(b*c) from x <= a*b and x <= c,
    // neither step matches a alone, but a is a part of a*b, so x <= a*b is followed by the
    // projection a*b <= a.
    for (const Fact& use : uses) {
        if (!holdsPart(proof, usedSide(use), kind, keyOf(proof, node))) continue;
        const Fact part = meet ? structuralOrFault(proof, use.rhs, node, label)
                               : structuralOrFault(proof, node, use.lhs, label);
        return through(use, part);
    }
    throw std::logic_error(label + ": no used step bounds " + coqTerm(proof.sentence, node));
}

// Names the missing or wrongly typed field in its error, so the callers can use the returned text
// without further checks.
std::string stepText(const json& step, const char* field) {
    if (!step.contains(field) || !step[field].is_string()) {
        throw std::invalid_argument(std::string("a step without its ") + field);
    }
    return step[field].get<std::string>();
}

// The proof of one step of the document as the inequality it writes.
Fact proveStep(CoqProof& proof, TermSyntax syntax, const json& step, const std::vector<Fact>& steps,
               const std::vector<Fact>& premises) {
    // Steps are numbered from 1 in the document, and steps holds those already proved, so its size
    // plus one is the number of this step.
    const std::string label = "step " + std::to_string(steps.size() + 1);
    const int lhs = readTerm(proof.sentence, syntax, stepText(step, "lhs"));
    const int rhs = readTerm(proof.sentence, syntax, stepText(step, "rhs"));
    const std::string rule = stepText(step, "rule");
    std::vector<Fact> uses;
    if (step.contains("uses") && step["uses"].is_array()) {
        for (const json& use : step["uses"]) {
            // Anything that is not an integer becomes 0 and is refused by the range test below.
            // The upper limit admits only steps already proved, so a step can use neither itself
            // nor a later one.
            const long long id = use.is_number_integer() ? use.get<long long>() : 0;
            if (id < 1 || id > static_cast<long long>(steps.size())) {
                throw std::invalid_argument(label + " uses " + use.dump() +
                                            ", which is no earlier step");
            }
            uses.push_back(steps[static_cast<std::size_t>(id - 1)]);
        }
    }
    // Taken only after both terms are read. Reading a term can add keys and move the vector's
    // storage, which would leave an earlier reference dangling.
    const std::string& lhsKey = keyOf(proof, lhs);
    const std::string& rhsKey = keyOf(proof, rhs);
    if (rule == "premise") {
        for (const Fact& premise : premises) {
            // Matched by key, so a premise may be cited in another grouping than the sentence has.
            // An equation is in this list once in each direction, so it can be cited either way.
            if (keyOf(proof, premise.lhs) == lhsKey && keyOf(proof, premise.rhs) == rhsKey) {
                return regrouped(proof, lhs, premise, rhs, label);
            }
        }
        throw std::logic_error(label + ": no premise of the sentence");
    }
    if (rule == "transitivity" && uses.size() == 2) {
        // The first use is fitted to the left side, and the second is then fitted both to the
        // first one's upper side and to the right side. The middle terms may be grouped
        // differently in the two steps, while trans needs them to be one node.
        const Fact first = regrouped(proof, lhs, uses[0], uses[0].rhs, label);
        const Fact second = regrouped(proof, first.rhs, uses[1], rhs, label);
        return transitive(proof, first, second);
    }
    if (rule == "meet-greatest" && !uses.empty()) {
        // The roles swap between the two rules: here the left side is the fixed one and the meet
        // on the right is taken apart; for join-least the right side is fixed and the join on the
        // left is taken apart.
        return boundedByUses(proof, lhs, rhs, CoqKind::Meet, uses, label);
    }
    if (rule == "join-least" && !uses.empty()) {
        return boundedByUses(proof, rhs, lhs, CoqKind::Join, uses, label);
    }
    // All five rules go through the same structural search, so the name does not choose the proof.
    // That is also what lets a reflexivity step relate two groupings of one term.
    if (rule == "reflexivity" || rule == "meet-lower" || rule == "join-upper" || rule == "least" ||
        rule == "greatest") {
        return structuralOrFault(proof, lhs, rhs, label);
    }
    throw std::invalid_argument(label + ": the rule " + rule + " with " +
                                std::to_string(uses.size()) + " used steps");
}

// Called once for an inequality and twice for an equation, with the sides exchanged. The result is
// fitted to the node ids of the stated conclusion, because the final exact must have precisely the
// type the theorem gives.
Fact conclusionFact(CoqProof& proof, const std::vector<Fact>& steps, int lhs, int rhs) {
    // The last step that is this inequality of the conclusion, read modulo associativity.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (keyOf(proof, step->lhs) == keyOf(proof, lhs) &&
            keyOf(proof, step->rhs) == keyOf(proof, rhs)) {
            return regrouped(proof, lhs, *step, rhs, "the conclusion");
        }
    }
    throw std::logic_error("the conclusion " + coqInequality(proof.sentence, lhs, rhs) +
                           " is no step of the derivation");
}

// Introduces names in the order of statementOf: the lattice, its laws, the bounds, the variables,
// the premises. The names of the laws are those that structural and boundedByUses write into their
// steps, and all of them are reserved against user variables.
std::string introNames(const CoqSentence& sentence, const std::vector<Fact>& premises) {
    std::string text =
        "  intros L le join meet refl trans meet_lower_l meet_lower_r meet_greatest\n"
        "    join_upper_l join_upper_r join_least";
    if (sentence.bounded) text += " bot top least greatest";
    for (const std::string& name : sentence.coqNames) text += " " + name;
    for (const Fact& premise : premises) text += " " + premise.name;
    return text + ".\n";
}

std::string derivationCertificate(CoqSentence& sentence, TermSyntax syntax,
                                  const json& derivation) {
    if (!derivation.is_array() || derivation.empty()) {
        throw std::invalid_argument("the derivation has no steps");
    }
    CoqProof proof{sentence, {}, {}, {}, 0};
    std::vector<Fact> premises;
    for (const CoqRelation& premise : sentence.premises) {
        // For premises a = b and c <= d the names are p1 for le a b, p2 for le b a and p3 for le c
        // d, one for each arrow in the statement.
        for (int turn = 0; turn < (premise.equation ? 2 : 1); ++turn) {
            const int lhs = turn == 0 ? premise.lhs : premise.rhs;
            const int rhs = turn == 0 ? premise.rhs : premise.lhs;
            premises.push_back({lhs, rhs, "p" + std::to_string(premises.size() + 1)});
            // emplace keeps the first name when two premises say the same. The later one still
            // gets its own name in premises, because the intros line must name every arrow.
            proof.proved.emplace(std::make_pair(lhs, rhs), premises.back().name);
        }
    }
    std::vector<Fact> steps;
    for (const json& step : derivation) {
        // proveStep appends as many Coq lines as it needs, possibly none. Remembering the length
        // beforehand lets the comment go in above them afterwards, so a step that fails leaves no
        // comment.
        const std::size_t before = proof.script.size();
        const Fact fact = proveStep(proof, syntax, step, steps, premises);
        // Each step of the document is named in a comment above the Coq steps that prove it.
        const std::string uses =
            step.contains("uses") && !step["uses"].empty() ? " from " + step["uses"].dump() : "";
        proof.script.insert(before, "  (* " + std::to_string(steps.size() + 1) + ". " +
                                        commentText(stepText(step, "lhs")) +
                                        " <= " + commentText(stepText(step, "rhs")) + ", " +
                                        commentText(stepText(step, "rule")) + uses + " *)\n");
        steps.push_back(fact);
    }
    const CoqRelation& conclusion = sentence.conclusion;
    // Both conclusions are fitted before the final text is put together, since fitting them may
    // still append steps to the script.
    const Fact forth = conclusionFact(proof, steps, conclusion.lhs, conclusion.rhs);
    std::string last = forth.name;
    if (conclusion.equation) {
        const Fact back = conclusionFact(proof, steps, conclusion.rhs, conclusion.lhs);
        last = "(conj " + forth.name + " " + back.name + ")";
    }
    return "Theorem sentence :\n" + statementOf(sentence) + ".\nProof.\n" +
           introNames(sentence, premises) + proof.script + "  exact " + last + ".\nQed.\n";
}

// ---- The countermodel, computed ----

int elementIndex(const json& value, int elementCount, const std::string& what) {
    // Tests the value as a long long before narrowing it, so a large number is refused and not
    // wrapped into range. The caller's text says which entry was wrong.
    if (!value.is_number_integer() || value.get<long long>() < 0 ||
        value.get<long long>() >= elementCount) {
        throw std::invalid_argument(what + " is no element: " + value.dump());
    }
    return value.get<int>();
}

std::string elementName(int element) { return "e" + std::to_string(element); }

// Writes an operation as a match on a with a match on b in each row. For two elements and a first
// row of 0, 1 that row reads: e0 => match b with e0 => e0 | e1 => e1 end. Checking the number of
// rows and the length of each row keeps both matches exhaustive.
std::string tableDefinition(const json& table, int elementCount, const char* name,
                            const char* what) {
    if (!table.is_array() || table.size() != static_cast<std::size_t>(elementCount)) {
        throw std::invalid_argument(std::string("the ") + what + " table is not " +
                                    std::to_string(elementCount) + " rows");
    }
    std::string text =
        std::string("Definition ") + name + " (a b : element) : element :=\n" + "  match a with\n";
    for (int i = 0; i < elementCount; ++i) {
        const json& row = table[static_cast<std::size_t>(i)];
        if (!row.is_array() || row.size() != static_cast<std::size_t>(elementCount)) {
            throw std::invalid_argument(std::string("a row of the ") + what + " table");
        }
        text += "  | " + elementName(i) + " => match b with";
        for (int j = 0; j < elementCount; ++j) {
            text += std::string(j == 0 ? " " : " | ") + elementName(j) + " => " +
                    elementName(elementIndex(row[static_cast<std::size_t>(j)], elementCount,
                                             std::string("an entry of the ") + what + " table"));
        }
        text += " end\n";
    }
    return text + "  end.\n\n";
}

// The laws of a lattice, each a test computed by the kernel at every element (exact eq_refl): a
// table that is no lattice makes a test false, and Coq refuses the file.
const char* const kCountermodelLaws =
    "Definition cm_leb (a b : element) : bool := cm_eqb (cm_join a b) b.\n"
    "Definition cm_le (a b : element) : Prop := cm_leb a b = true.\n"
    "\n"
    "Lemma cm_all_elements : forall f, cm_all f = true -> forall a, f a = true.\n"
    "Proof.\n"
    "  intros f h a; unfold cm_all in h.\n"
    "  repeat (apply andb_prop in h; destruct h as [? h]).\n"
    "  destruct a; assumption.\n"
    "Qed.\n"
    "\n"
    "Lemma cm_implied : forall x y z : bool, implb (andb x y) z = true -> x = true -> y = true ->\n"
    "  z = true.\n"
    "Proof. intros [] [] []; simpl; intros; first [reflexivity | discriminate]. Qed.\n"
    "\n"
    "Lemma cm_false_true : false = true -> False.\n"
    "Proof. discriminate. Qed.\n"
    "\n"
    "Lemma cm_refl : forall a, cm_le a a.\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_leb a a) = true) by exact eq_refl.\n"
    "  exact (cm_all_elements _ all).\n"
    "Qed.\n"
    "\n"
    "Lemma cm_trans : forall a b c, cm_le a b -> cm_le b c -> cm_le a c.\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_all (fun b => cm_all (fun c =>\n"
    "    implb (andb (cm_leb a b) (cm_leb b c)) (cm_leb a c)))) = true) by exact eq_refl.\n"
    "  intros a b c.\n"
    "  exact (cm_implied _ _ _ (cm_all_elements _ (cm_all_elements _ (cm_all_elements _ all a) b) "
    "c)).\n"
    "Qed.\n"
    "\n"
    "Lemma cm_meet_lower_l : forall a b, cm_le (cm_meet a b) a.\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_all (fun b => cm_leb (cm_meet a b) a)) = true)\n"
    "    by exact eq_refl.\n"
    "  intros a b; exact (cm_all_elements _ (cm_all_elements _ all a) b).\n"
    "Qed.\n"
    "\n"
    "Lemma cm_meet_lower_r : forall a b, cm_le (cm_meet a b) b.\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_all (fun b => cm_leb (cm_meet a b) b)) = true)\n"
    "    by exact eq_refl.\n"
    "  intros a b; exact (cm_all_elements _ (cm_all_elements _ all a) b).\n"
    "Qed.\n"
    "\n"
    "Lemma cm_meet_greatest : forall a b c, cm_le c a -> cm_le c b -> cm_le c (cm_meet a b).\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_all (fun b => cm_all (fun c =>\n"
    "    implb (andb (cm_leb c a) (cm_leb c b)) (cm_leb c (cm_meet a b))))) = true)\n"
    "    by exact eq_refl.\n"
    "  intros a b c.\n"
    "  exact (cm_implied _ _ _ (cm_all_elements _ (cm_all_elements _ (cm_all_elements _ all a) b) "
    "c)).\n"
    "Qed.\n"
    "\n"
    "Lemma cm_join_upper_l : forall a b, cm_le a (cm_join a b).\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_all (fun b => cm_leb a (cm_join a b))) = true)\n"
    "    by exact eq_refl.\n"
    "  intros a b; exact (cm_all_elements _ (cm_all_elements _ all a) b).\n"
    "Qed.\n"
    "\n"
    "Lemma cm_join_upper_r : forall a b, cm_le b (cm_join a b).\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_all (fun b => cm_leb b (cm_join a b))) = true)\n"
    "    by exact eq_refl.\n"
    "  intros a b; exact (cm_all_elements _ (cm_all_elements _ all a) b).\n"
    "Qed.\n"
    "\n"
    "Lemma cm_join_least : forall a b c, cm_le a c -> cm_le b c -> cm_le (cm_join a b) c.\n"
    "Proof.\n"
    "  assert (all : cm_all (fun a => cm_all (fun b => cm_all (fun c =>\n"
    "    implb (andb (cm_leb a c) (cm_leb b c)) (cm_leb (cm_join a b) c)))) = true)\n"
    "    by exact eq_refl.\n"
    "  intros a b c.\n"
    "  exact (cm_implied _ _ _ (cm_all_elements _ (cm_all_elements _ (cm_all_elements _ all a) b) "
    "c)).\n"
    "Qed.\n\n";

// A bound: bot below (or top above) every element, tested at each.
std::string boundLemma(const char* name, const std::string& bound, bool least) {
    // For cm_least with e0 the lemma says forall a, cm_le e0 a and the test is cm_leb e0 a; for
    // cm_greatest the two arguments change places. Needs the definitions and cm_all_elements from
    // kCountermodelLaws above it in the file.
    const std::string test = least ? "cm_leb " + bound + " a" : "cm_leb a " + bound;
    return std::string("Lemma ") + name + " : forall a, cm_le " +
           (least ? bound + " a" : "a " + bound) + ".\nProof.\n  assert (all : cm_all (fun a => " +
           test + ") = true) by exact eq_refl.\n  exact (cm_all_elements _ all).\nQed.\n\n";
}

// Looks up the name as the user wrote it, not the Coq name, since a renamed variable is unknown to
// the document. The bounds are asked for in the same way, under the names 0 and 1.
int assignedElement(const json& assignment, const std::string& name, int elementCount) {
    if (!assignment.is_object() || !assignment.contains(name)) {
        throw std::invalid_argument("the assignment gives " + name + " no element");
    }
    return elementIndex(assignment[name], elementCount, "the element of " + name);
}

std::string countermodelCertificate(CoqSentence& sentence, const json& countermodel) {
    if (!countermodel.is_object() || !countermodel.contains("elements")) {
        throw std::invalid_argument("the document holds no countermodel");
    }
    const int n =
        countermodel["elements"].is_number_integer() ? countermodel["elements"].get<int>() : 0;
    // The laws for three elements are tested at every triple, so the work for Coq grows with the
    // cube of n. A model above kMaxCoqElements is turned down before any table is written.
    if (n < 1 || n > kMaxCoqElements) {
        throw std::invalid_argument("a countermodel of " + countermodel["elements"].dump() +
                                    " elements gets no certificate");
    }
    // Each definition must stand before its first use: the elements, the two tables, cm_eqb,
    // cm_all, and only then the laws that mention all of them.
    std::string text = "Inductive element : Set :=";
    for (int e = 0; e < n; ++e) text += std::string(e == 0 ? " " : " | ") + elementName(e);
    text += ".\n\n";
    text += tableDefinition(countermodel.value("join", json()), n, "cm_join", "join");
    text += tableDefinition(countermodel.value("meet", json()), n, "cm_meet", "meet");
    text += "Definition cm_eqb (a b : element) : bool :=\n  match a, b with\n";
    for (int e = 0; e < n; ++e) {
        text += "  | " + elementName(e) + ", " + elementName(e) + " => true\n";
    }
    // With a single element the pair e0, e0 already covers everything, and a catch-all after it
    // would be a redundant clause.
    if (n > 1) text += "  | _, _ => false\n";
    text += "  end.\n\n";
    // cm_all f: f holds at every element, as one conjunction of booleans.
    std::string every = "f " + elementName(n - 1);
    // For three elements this gives andb (f e0) (andb (f e1) (f e2)). The nesting to the right
    // matters: the proof of cm_all_elements splits off the first half and goes on with the second.
    // With one element there is no andb and nothing to split.
    for (int e = n - 2; e >= 0; --e) every = "andb (f " + elementName(e) + ") (" + every + ")";
    text += "Definition cm_all (f : element -> bool) : bool :=\n  " + every + ".\n\n";
    text += kCountermodelLaws;

    const json assignment = countermodel.value("assignment", json());
    std::string lattice =
        "element cm_le cm_join cm_meet\n      cm_refl cm_trans cm_meet_lower_l cm_meet_lower_r "
        "cm_meet_greatest\n      cm_join_upper_l cm_join_upper_r cm_join_least";
    if (sentence.bounded) {
        // The least and greatest elements come from the assignment and are then tested by the two
        // lemmas, so a wrong choice makes Coq reject the file.
        const std::string least = elementName(assignedElement(assignment, "0", n));
        const std::string greatest = elementName(assignedElement(assignment, "1", n));
        text += boundLemma("cm_least", least, true) + boundLemma("cm_greatest", greatest, false);
        // Bounds first and their lemmas after, just as kBoundHypotheses lists them.
        lattice += "\n      " + least + " " + greatest + " cm_least cm_greatest";
    }
    std::string values;
    // Values are gathered in the order of userNames, which is the order of the statement's forall.
    // The comments written alongside tell a reader which element each user variable got.
    for (std::size_t v = 0; v < sentence.userNames.size(); ++v) {
        const int element = assignedElement(assignment, sentence.userNames[v], n);
        values += " " + elementName(element);
        text +=
            "(* " + commentText(sentence.userNames[v]) + " is " + elementName(element) + " *)\n";
    }
    // Each premise holds at the assignment by computation: its proof is eq_refl.
    std::string premises;
    for (const CoqRelation& premise : sentence.premises) {
        // One eq_refl for each arrow, so an equation needs two. A premise that is false in this
        // model makes its test compute to false, and eq_refl then no longer has the required type.
        premises += premise.equation ? " eq_refl eq_refl" : " eq_refl";
    }
    // The failing inequality of an equation is the one that the document records.
    std::string failing =
        "(holds " + lattice + "\n      " + values.substr(values.empty() ? 0 : 1) + premises + ")";
    if (sentence.conclusion.equation) {
        const json recorded = countermodel.value("conclusion", json());
        const json side = recorded.is_object() ? recorded.value("lhs", json()) : json();
        const bool turned = side.is_string() &&
                            sentence.keys[static_cast<std::size_t>(readTerm(
                                sentence, TermSyntax::Language, side.get<std::string>()))] ==
                                sentence.keys[static_cast<std::size_t>(sentence.conclusion.rhs)];
        // Applied to the model, the refuted equation yields both inequalities. proj1 picks lhs <=
        // rhs and proj2 picks rhs <= lhs, and the chosen one has to be the one that fails.
        failing = std::string(turned ? "(proj2 " : "(proj1 ") + failing + ")";
    }
    // holds is the sentence assumed true. Applied to the model it gives an inequality that
    // computes to false = true, from which cm_false_true derives False. Were the conclusion true
    // in the model, the types would not match and Coq would refuse the file. The substr drops the
    // statement's indentation, so that it starts right after the parenthesis.
    text += "\nTheorem sentence_fails :\n  ~ (" + statementOf(sentence).substr(2) + ").\nProof.\n" +
            "  intro holds.\n  apply cm_false_true.\n  exact " + failing + ".\nQed.\n";
    return text;
}

std::string certificateOf(CoqSentence& sentence, TermSyntax syntax, const json& document) {
    std::string text = headerOf(document);
    // A derivation that is present and not null takes precedence. An explicit null counts as
    // absent, so a document may carry the field and still be answered by its countermodel.
    if (document.contains("derivation") && !document["derivation"].is_null()) {
        return text + derivationCertificate(sentence, syntax, document["derivation"]);
    }
    if (document.contains("countermodel")) {
        return text + countermodelCertificate(sentence, document["countermodel"]);
    }
    throw std::invalid_argument("the document holds neither a derivation nor a countermodel");
}

}  // namespace

std::string coqCertificate(const json& document) {
    if (!document.contains("sentence") || !document["sentence"].is_string()) {
        throw std::invalid_argument("the document does not hold its sentence");
    }
    // Here the sentence comes from the document's own text, and the terms of its steps are read in
    // the same language.
    CoqSentence sentence = sentenceOfLanguage(document["sentence"].get<std::string>());
    return certificateOf(sentence, TermSyntax::Language, document);
}

std::string coqCertificate(const EvidenceDocument& record, const json& document) {
    if (record.source == EvidenceSource::Language) return coqCertificate(document);
    // A data file states its premises as written: read in order, the variables come in order of
    // first occurrence.
    CoqSentence sentence;
    // The braces matter: a braced list evaluates its parts from left to right, so the left side is
    // read first and numbers its variables first. A call with parentheses would not promise that
    // order.
    auto stated = [&](const EvidencePremise& relation) {
        return CoqRelation{nodeOfLanguageTerm(sentence, relation.lhs.tree),
                           nodeOfLanguageTerm(sentence, relation.rhs.tree), relation.equation};
    };
    for (const EvidencePremise& premise : record.premises) {
        sentence.premises.push_back(stated(premise));
    }
    sentence.conclusion = stated(record.conclusion);
    nameVariables(sentence);
    return certificateOf(sentence, TermSyntax::DataFile, document);
}

// The sentence comes from the given lines and only the evidence from the document, so the document
// need not hold a sentence field.
std::string coqCertificate(const SentenceLines& lines, const json& document) {
    CoqSentence sentence = sentenceOfLines(lines);
    return certificateOf(sentence, TermSyntax::DataFile, document);
}

// Looks only at the outer shape: a derivation that is an array, or a countermodel whose size is
// within the limit. It reads no steps and no tables, so coqCertificate can still throw for a
// document accepted here.
bool hasCoqCertificate(const json& document) {
    if (document.contains("derivation") && document["derivation"].is_array()) return true;
    const json* countermodel =
        document.contains("countermodel") ? &document["countermodel"] : nullptr;
    if (countermodel == nullptr || !countermodel->is_object()) return false;
    const json& elements = countermodel->value("elements", json());
    return elements.is_number_integer() && elements.get<long long>() >= 1 &&
           elements.get<long long>() <= kMaxCoqElements;
}

// Makes a stem usable as a Coq module name: 3-chain becomes v_3_chain, and an empty stem becomes
// v_. Replacement is byte by byte, so a multi-byte character leaves several underscores. Different
// stems can end up alike, as a-b and a.b both give a_b.
std::string coqFileStem(std::string_view stem) {
    std::string name;
    for (char c : stem) {
        name += isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' ? c : '_';
    }
    return !name.empty() && isAsciiLetter(name[0]) ? name : "v_" + name;
}
