/*
 * Renders the evidence document as a Sage script or a LaTeX document, and a parsed sentence as a
 * TPTP problem. The document keeps terms as text, so each is parsed back into a tree and printed
 * by the recursive printer of the target notation. The parts so rendered go, with the lattice read
 * from the document's tables, to the shared writers of evidence_exports.hpp, which lay out the
 * result. Fields are read with at(), so a document that lacks one ends in an exception of the JSON
 * library.
 */
#include "evidence/language_exports.hpp"

#include <stdexcept>

#include "evidence/evidence_exports.hpp"
#include "input/language_parser.hpp"

using nlohmann::json;

namespace {

// For an unbounded sentence the field lattices keeps the default that ExportSource gives it.
ExportSource sourceOf(const json& evidence) {
    ExportSource source;
    source.name = evidence.at("name").get<std::string>();
    source.dataFile = evidence.at("file").get<std::string>();
    source.line = evidence.at("line").get<int>();
    source.fileKind = "File";
    if (evidence.at("bounded").get<bool>()) source.lattices = "bounded lattices (0 and 1 occur)";
    return source;
}

// The document's terms are printed by this program, so one that does not parse is its fault.
LanguageTerm termOf(const json& text) {
    LanguageTerm term;
    LanguageError error;
    if (!parseLanguageTerm(text.get<std::string>(), term, error)) {
        throw std::logic_error("the evidence holds " + text.get<std::string>() +
                               ", which is no term: " + error.message);
    }
    return term;
}

// Meet and join become calls on a list, so nesting needs no parentheses: the join of x with the
// meet of y and z has the form L.join([x, L.meet([y, z])]), with v[...] around each quoted name.
// The script must therefore define both L and v.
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

// Tells texTerm which operands need parentheses; a variable, 0 or 1 stands bare.
bool isCompound(const LanguageTerm& term) {
    return term.kind == LanguageTermKind::Meet || term.kind == LanguageTermKind::Join;
}

// Parentheses go around each compound operand, whatever the precedence, so the printed term shows
// the tree's nesting: the join of x with the meet of y and z prints as x \vee (y \wedge z). The
// outermost term gets none.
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
        text += isCompound(operand) ? "(" + texTerm(operand) + ")" : texTerm(operand);
    }
    return text;
}

// The constants are quoted because a bare 0 or 1 is a number in TPTP, not a constant symbol.
// Operands are rendered first and handed over as one list, with true standing for join.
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

// The result knows no "greater or equal", so x >= y is turned round into y <= x. The last field
// marks an equation, whose sides keep their order.
TptpRelation tptpRelation(const LanguageRelation& relation) {
    if (relation.kind == RelationKind::GreaterEqual) {
        return {tptpTerm(relation.rhs), tptpTerm(relation.lhs), false};
    }
    return {tptpTerm(relation.lhs), tptpTerm(relation.rhs), relation.kind == RelationKind::Equal};
}

// The notation is one of the term printers above, applied to both sides alike.
template <typename Notation>
ExportInequality sidesOf(const json& inequality, Notation notation) {
    return {notation(termOf(inequality.at("lhs"))), notation(termOf(inequality.at("rhs")))};
}

// Marked as an inequality; texPremises changes the mark where the user wrote an equation.
TexRelation texRelationOf(const json& inequality) {
    return {sidesOf(inequality, texTerm), false, inequality.at("lhs_element").get<int>(),
            inequality.at("rhs_element").get<int>()};
}

// The document lists every inequality that a premise stands for; an equation, which stands for
// two, is shown as the user wrote it, with the elements of its sides.
std::vector<TexRelation> texPremises(const json& evidence) {
    const json& inequalities = evidence.at("countermodel").at("premises");
    std::vector<TexRelation> premises;
    const LanguageParse parse = parseLanguageSentence(evidence.at("sentence").get<std::string>());
    // Index of the first inequality that no premise has claimed yet. This matching relies on the
    // document listing the inequalities in the order of the sentence's premises.
    std::size_t next = 0;
    if (parse.ok) {
        for (const LanguageRelation& premise : parse.sentence.premises) {
            const std::size_t count = inequalitiesOf(premise).size();
            if (next + count > inequalities.size()) break;
            // For an equation this takes the elements from its first inequality. The premise holds
            // in the countermodel, so both sides have the same element and only the text of the
            // sides has to be replaced.
            TexRelation relation = texRelationOf(inequalities.at(next));
            if (premise.kind == RelationKind::Equal) {
                relation.sides = {texTerm(premise.lhs), texTerm(premise.rhs)};
                relation.equation = true;
            }
            premises.push_back(std::move(relation));
            next += count;
        }
    }
    // A document whose sentence does not account for its inequalities shows them as they are.
    if (!parse.ok || next != inequalities.size()) {
        // The loop may have matched some premises before the counts diverged, and these must not
        // appear twice.
        premises.clear();
        for (const json& inequality : inequalities) premises.push_back(texRelationOf(inequality));
    }
    return premises;
}

}  // namespace

// Copies the tables row by row into flat storage: with 3 elements, entry (1, 2) lands at index 1 *
// 3 + 2 = 5. A row that is too short throws, but whether the tables form a lattice is not tested
// here.
FiniteLattice countermodelLattice(const json& countermodel) {
    const int n = countermodel.at("elements").get<int>();
    FiniteLattice lattice = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const auto at = static_cast<std::size_t>(i * n + j);
            lattice.joinTable[at] = countermodel.at("join").at(i).at(j).get<std::uint16_t>();
            lattice.meetTable[at] = countermodel.at("meet").at(i).at(j).get<std::uint16_t>();
        }
    }
    return lattice;
}

std::string languageSageScript(const json& evidence) {
    const json& model = evidence.at("countermodel");
    std::vector<std::pair<std::string, int>> variables;
    for (const auto& [name, element] : model.at("assignment").items()) {
        // 0 and 1 are the lattice's own bottom and top, no variables.
        if (name != "0" && name != "1") variables.emplace_back(name, element.get<int>());
    }
    std::vector<ExportInequality> premises;
    for (const json& premise : model.at("premises")) premises.push_back(sidesOf(premise, sageTerm));
    return sageScriptOf(countermodelLattice(model), variables, premises,
                        sidesOf(model.at("conclusion"), sageTerm), sourceOf(evidence));
}

// The verdict picks the branch: a holding sentence is read from "derivation" and ignores
// positions, otherwise "countermodel" must be present.
std::string languageTexDocument(const json& evidence,
                                const std::vector<std::pair<double, double>>& positions) {
    const ExportSource source = sourceOf(evidence);
    if (evidence.at("verdict") == "holds") {
        std::vector<ExportStep> steps;
        for (const json& step : evidence.at("derivation")) {
            steps.push_back({sidesOf(step, texTerm), step.at("rule").get<std::string>(),
                             step.at("uses").get<std::vector<int>>()});
        }
        return texDerivationOf(steps, source);
    }
    const json& model = evidence.at("countermodel");
    const FiniteLattice lattice = countermodelLattice(model);
    // The names at each element as the diagram of the .dot file shows them, 0 and 1 among them.
    std::vector<std::vector<std::string>> names(static_cast<std::size_t>(lattice.size));
    for (const auto& [name, element] : model.at("assignment").items()) {
        // Variables may share an element, so each element collects a list, which stays empty where
        // no name lands.
        names[static_cast<std::size_t>(element.get<int>())].push_back(name);
    }
    return texCountermodelOf(lattice, names, texPremises(evidence),
                             texRelationOf(model.at("conclusion")), source, positions);
}

// Works from the parsed sentence and not from the evidence, so it needs no verdict.
std::string languageTptpProblem(const LanguageSentence& sentence, const ExportSource& source) {
    std::vector<TptpRelation> premises;
    for (const LanguageRelation& premise : sentence.premises) {
        premises.push_back(tptpRelation(premise));
    }
    return tptpProblemOf(premises, tptpRelation(sentence.conclusion), source, sentence.bounded,
                         sentence.variables);
}
