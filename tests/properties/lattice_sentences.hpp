#pragma once

// Lattice Horn sentences as term trees, for deciding the same sentence twice: once by the program,
// through the data file written from the trees, and once by the least quasi-order on the subterms
// of the sentence, a method that shares nothing with the reduction and the closure passes.

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_report.hpp"
#include "engine/engine.hpp"
#include "support/run_harness.hpp"

enum class TermKind { Variable, Meet, Join };

struct Term {
    TermKind kind = TermKind::Variable;
    int variable = 0;            // the variable's place in the sentence's names
    std::vector<Term> operands;  // two or more for a meet or a join
};

inline Term var(int variable) { return Term{TermKind::Variable, variable, {}}; }
inline Term meet(std::vector<Term> operands) {
    return Term{TermKind::Meet, 0, std::move(operands)};
}
inline Term join(std::vector<Term> operands) {
    return Term{TermKind::Join, 0, std::move(operands)};
}

struct Inequality {
    Term left;
    Term right;
};

struct Sentence {
    std::vector<std::string> names;  // names[v] is the name of variable v
    std::vector<Inequality> premises;
    Inequality conclusion;
};

// The program's term syntax knows no precedence: every compound operand stands in parentheses, and
// only a variable may stand bare; a variable in parentheses is refused, so it never gets any.
inline std::string termText(const Term& term, const std::vector<std::string>& names) {
    if (term.kind == TermKind::Variable) return names[static_cast<std::size_t>(term.variable)];
    const char op = term.kind == TermKind::Meet ? '*' : '+';
    std::string text;
    for (std::size_t i = 0; i < term.operands.size(); ++i) {
        if (i > 0) text += op;
        const Term& operand = term.operands[i];
        if (operand.kind == TermKind::Variable) {
            text += termText(operand, names);
        } else {
            text += "(" + termText(operand, names) + ")";
        }
    }
    return text;
}

inline std::string inequalityText(const Inequality& inequality,
                                  const std::vector<std::string>& names) {
    return termText(inequality.left, names) + "<" + termText(inequality.right, names);
}

// How a sentence is laid out in its data file; none of it may change the verdict.
struct Layout {
    std::vector<int> declarationOrder;  // variables in the order of the variables section
    bool spaces = false;                // spaces strewn through premise and conclusion lines
    bool enclosedSides = false;         // compound sides wrapped in one more pair of parentheses
    unsigned seed = 0;                  // where the spaces go
};

inline std::string dataFileOf(const Sentence& sentence, const Layout& layout = {}) {
    std::mt19937 rng(layout.seed);
    auto sideText = [&](const Term& side) {
        std::string text = termText(side, sentence.names);
        if (layout.enclosedSides && side.kind != TermKind::Variable) text = "(" + text + ")";
        return text;
    };
    auto lineOf = [&](const Inequality& inequality) {
        std::string line = sideText(inequality.left) + "<" + sideText(inequality.right);
        if (!layout.spaces) return line;
        std::string spaced;
        for (char c : line) {
            spaced.append(std::uniform_int_distribution<int>(0, 2)(rng), ' ');
            spaced += c;
        }
        return spaced + " ";
    };

    std::vector<int> order = layout.declarationOrder;
    if (order.empty()) {
        for (std::size_t v = 0; v < sentence.names.size(); ++v)
            order.push_back(static_cast<int>(v));
    }
    std::string declared;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) declared += ", ";
        declared += sentence.names[static_cast<std::size_t>(order[i])];
    }

    std::string file =
        "\\name\r\nrandom sentence\r\n\\variables\r\n" + declared + "\r\n\\premises\r\n";
    for (const Inequality& premise : sentence.premises) file += lineOf(premise) + "\r\n";
    file += "\\conclusion\r\n" + lineOf(sentence.conclusion) + "\r\n\\end\r\n";
    return file;
}

// What the program makes of a data file: its verdict, or the report that ended the run.
struct ProgramDecision {
    std::optional<FatalReport> report;
    bool holds = false;
};

// One workspace decides them all, as a worker of the check mode does.
inline ProgramDecision decideByProgram(const std::string& dataFile) {
    thread_local Workspace workspace;
    if (workspace.parts.empty()) prepareWorkspace(workspace);
    Decision decided = decide(workspace, SentenceRecord{dataFile, 1, 0});
    return ProgramDecision{std::move(decided.report), decided.verdict == Verdict::Holds};
}

// A sentence whose reduction yields no reduced premise: no premises, a variable on either side.
inline bool hasNoReducedPremise(const Sentence& sentence) {
    return sentence.premises.empty() && sentence.conclusion.left.kind == TermKind::Variable &&
           sentence.conclusion.right.kind == TermKind::Variable;
}

// The least relation on the subterms of a sentence that is reflexive and transitive, contains the
// premises, puts a meet below its operands and a join above them, and puts below a meet whatever
// lies below all its operands and above a join whatever lies above all its operands. In every
// lattice the sentence holds exactly when its conclusion is in this relation.
class SubtermOrder {
  public:
    static constexpr std::size_t kMaxSubterms = 512;
    using Members = std::bitset<kMaxSubterms>;

    explicit SubtermOrder(const Sentence& sentence) {
        std::vector<std::pair<std::size_t, std::size_t>> premises;
        for (const Inequality& premise : sentence.premises) {
            premises.emplace_back(intern(premise.left), intern(premise.right));
        }
        conclusion_ = {intern(sentence.conclusion.left), intern(sentence.conclusion.right)};

        above_.assign(nodes_.size(), Members{});
        for (std::size_t x = 0; x < nodes_.size(); ++x) above_[x].set(x);
        for (auto [lower, upper] : premises) above_[lower].set(upper);
        for (std::size_t x = 0; x < nodes_.size(); ++x) {
            for (std::size_t operand : nodes_[x].operands) {
                if (nodes_[x].kind == TermKind::Meet) above_[x].set(operand);
                if (nodes_[x].kind == TermKind::Join) above_[operand].set(x);
            }
        }
        while (applyRulesOnce()) {
        }
    }

    std::size_t subtermCount() const { return nodes_.size(); }
    bool conclusionHolds() const { return above_[conclusion_.first].test(conclusion_.second); }

  private:
    struct Node {
        TermKind kind;
        std::vector<std::size_t> operands;
        Members operandSet;
    };

    // Structurally equal subterms are one node.
    std::size_t intern(const Term& term) {
        std::string key;
        std::vector<std::size_t> operands;
        if (term.kind == TermKind::Variable) {
            key = "v" + std::to_string(term.variable);
        } else {
            key = term.kind == TermKind::Meet ? "*(" : "+(";
            for (const Term& operand : term.operands) {
                operands.push_back(intern(operand));
                key += std::to_string(operands.back()) + ",";
            }
            key += ")";
        }
        auto found = index_.find(key);
        if (found != index_.end()) return found->second;
        if (nodes_.size() == kMaxSubterms) throw std::length_error("too many subterms");
        Node node{term.kind, operands, {}};
        for (std::size_t operand : operands) node.operandSet.set(operand);
        nodes_.push_back(std::move(node));
        index_.emplace(key, nodes_.size() - 1);
        return nodes_.size() - 1;
    }

    bool applyRulesOnce() {
        bool grown = false;
        auto grow = [&](Members& members, const Members& added) {
            if ((added & ~members).any()) {
                members |= added;
                grown = true;
            }
        };
        for (std::size_t x = 0; x < nodes_.size(); ++x) {
            for (std::size_t y = 0; y < nodes_.size(); ++y) {
                if (above_[x].test(y)) grow(above_[x], above_[y]);
            }
        }
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            const Node& node = nodes_[n];
            if (node.kind == TermKind::Meet) {
                for (std::size_t x = 0; x < nodes_.size(); ++x) {
                    if ((above_[x] & node.operandSet) == node.operandSet && !above_[x].test(n)) {
                        above_[x].set(n);
                        grown = true;
                    }
                }
            } else if (node.kind == TermKind::Join) {
                Members aboveAll;
                aboveAll.set();
                for (std::size_t operand : node.operands) aboveAll &= above_[operand];
                grow(above_[n], aboveAll);
            }
        }
        return grown;
    }

    std::vector<Node> nodes_;
    std::map<std::string, std::size_t> index_;
    std::vector<Members> above_;  // above_[x]: the subterms known to lie above x
    std::pair<std::size_t, std::size_t> conclusion_{};
};

inline bool holdsBySubtermOrder(const Sentence& sentence) {
    return SubtermOrder(sentence).conclusionHolds();
}
