/*
 * Checks that a verdict is backed by the JSON evidence given with it. For "does not hold" it tests
 * the countermodel's join and meet tables first, recomputes the covers from them and then
 * evaluates the printed terms in them. For "holds" it replays the derivation from the first step
 * to the last, comparing strings only. Both checks split terms with the same helper and report
 * through GoogleTest, whose ASSERT macros leave only the checking function, so the calling test
 * goes on after a fatal failure. The last helper builds the text of a data file from its parts.
 */
#pragma once

// Checks of evidence documents that share nothing with the evidence builder: terms are read back
// from their printed form and evaluated or compared as text.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "evidence/evidence.hpp"

// The top operator of a printed term and its operands, one layer of parentheses taken off each;
// operator 0 and the term itself for a variable.
inline std::pair<char, std::vector<std::string>> topOperands(const std::string& term) {
    std::vector<std::string> operands;
    char op = 0;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < term.size(); ++i) {
        if (term[i] == '(') ++depth;
        if (term[i] == ')') --depth;
        // Depth is 0 only outside all parentheses, so inner operators don't split: "(a+b)*c" is
        // cut at '*' alone and gives '*' with "a+b" and "c".
        if (depth == 0 && (term[i] == '+' || term[i] == '*')) {
            op = term[i];
            operands.push_back(term.substr(start, i - start));
            start = i + 1;
        }
    }
    operands.push_back(term.substr(start));
    for (std::string& operand : operands) {
        // An operand holds no operator at depth 0, so a leading '(' is closed by its last
        // character, and cutting both ends leaves a balanced term. Inner layers stay for the next
        // call.
        if (operand.size() > 1 && operand.front() == '(')
            operand = operand.substr(1, operand.size() - 2);
    }
    return {op, operands};
}

// The element of a printed term in the countermodel's tables.
inline int elementOf(const nlohmann::json& model, const std::string& term) {
    auto [op, operands] = topOperands(term);
    if (op == 0) return model["assignment"][term].get<int>();
    int element = elementOf(model, operands[0]);
    for (std::size_t k = 1; k < operands.size(); ++k) {
        int other = elementOf(model, operands[k]);
        element = model[op == '+' ? "join" : "meet"][element][other].get<int>();
    }
    return element;
}

// Reads the order off the join table: i lies below j exactly when their join is j. With an
// idempotent join an element is also below itself.
inline bool belowIn(const nlohmann::json& model, int i, int j) {
    return model["join"][i][j].get<int>() == j;
}

// The countermodel is a lattice numbered along a linear extension, its covers are exactly the
// covering pairs, and the premises hold and the conclusion fails as printed.
inline void expectValidCountermodel(const nlohmann::json& evidence,
                                    const std::vector<std::string>& premiseTexts) {
    ASSERT_EQ(evidence["verdict"], "does not hold");
    const nlohmann::json& model = evidence["countermodel"];
    ASSERT_TRUE(model.is_object()) << evidence.dump();
    const int n = model["elements"].get<int>();
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            int join = model["join"][x][y].get<int>();
            int meet = model["meet"][x][y].get<int>();
            ASSERT_EQ(join, model["join"][y][x].get<int>());
            ASSERT_EQ(model["meet"][x][join].get<int>(), x) << "absorption";
            ASSERT_EQ(model["join"][x][meet].get<int>(), x) << "absorption";
            // Whatever lies below another element must not have the larger number, so the order
            // can be followed by counting upwards.
            if (belowIn(model, x, y)) {
                ASSERT_LE(x, y) << "not a linear extension";
            }
            for (int z = 0; z < n; ++z) {
                ASSERT_EQ(model["join"][join][z], model["join"][x][model["join"][y][z].get<int>()]);
                ASSERT_EQ(model["meet"][meet][z], model["meet"][x][model["meet"][y][z].get<int>()]);
            }
        }
    }
    std::vector<std::pair<int, int>> covers;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (x == y || !belowIn(model, x, y)) continue;
            // A pair is a cover only if no third element lies strictly between. In the chain 0 < 1
            // < 2 the pair (0, 2) is dropped because of z = 1, leaving (0, 1) and (1, 2).
            bool between = false;
            for (int z = 0; z < n; ++z) {
                between =
                    between || (z != x && z != y && belowIn(model, x, z) && belowIn(model, z, y));
            }
            if (!between) covers.emplace_back(x, y);
        }
    }
    std::vector<std::pair<int, int>> listed;
    for (const nlohmann::json& cover : model["covers"]) listed.emplace_back(cover[0], cover[1]);
    // The evidence may list its covers in any order, but a cover listed twice still makes the
    // vectors differ.
    std::sort(listed.begin(), listed.end());
    std::sort(covers.begin(), covers.end());
    EXPECT_EQ(listed, covers);
    // Fatal, because the loop below indexes both lists with the same k. The premises must also
    // come in the same order as the given texts.
    ASSERT_EQ(model["premises"].size(), premiseTexts.size());
    for (std::size_t k = 0; k < premiseTexts.size(); ++k) {
        const nlohmann::json& premise = model["premises"][k];
        EXPECT_EQ(premise["lhs"].get<std::string>() + "<" + premise["rhs"].get<std::string>(),
                  premiseTexts[k]);
        // The elements are computed anew from the printed terms, and the numbers stored in the
        // evidence are only compared with the result.
        int lhs = elementOf(model, premise["lhs"]);
        int rhs = elementOf(model, premise["rhs"]);
        EXPECT_EQ(lhs, premise["lhs_element"]);
        EXPECT_EQ(rhs, premise["rhs_element"]);
        EXPECT_TRUE(belowIn(model, lhs, rhs)) << premiseTexts[k];
    }
    const nlohmann::json& conclusion = model["conclusion"];
    int lhs = elementOf(model, conclusion["lhs"]);
    int rhs = elementOf(model, conclusion["rhs"]);
    EXPECT_EQ(lhs, conclusion["lhs_element"]);
    EXPECT_EQ(rhs, conclusion["rhs_element"]);
    EXPECT_FALSE(belowIn(model, lhs, rhs));
}

// Every step follows its rule by the printed terms, uses only earlier steps, and the last is the
// conclusion; premises are given as "lhs<rhs" in the printed form.
inline void expectValidDerivation(const nlohmann::json& evidence,
                                  const std::vector<std::string>& premiseTexts,
                                  const std::string& conclusionText) {
    ASSERT_EQ(evidence["verdict"], "holds");
    const nlohmann::json& steps = evidence["derivation"];
    ASSERT_TRUE(steps.is_array() && !steps.empty()) << evidence.dump();
    // The statements of the steps so far, with step id at index id - 1.
    std::vector<std::pair<std::string, std::string>> shown;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const nlohmann::json& step = steps[k];
        ASSERT_EQ(step["id"].get<std::size_t>(), k + 1);
        std::string lhs = step["lhs"];
        std::string rhs = step["rhs"];
        std::string rule = step["rule"];
        std::vector<std::pair<std::string, std::string>> used;
        for (const nlohmann::json& id : step["uses"]) {
            ASSERT_GE(id.get<std::size_t>(), 1u);
            // At this point shown holds k statements, so an id from 1 to k is a valid index and
            // can't refer to the step itself. The first step can therefore use nothing.
            ASSERT_LE(id.get<std::size_t>(), k) << "step " << k + 1 << " uses a later step";
            used.push_back(shown[id.get<std::size_t>() - 1]);
        }
        auto [lhsOp, lhsOperands] = topOperands(lhs);
        auto [rhsOp, rhsOperands] = topOperands(rhs);
        auto contains = [](const std::vector<std::string>& list, const std::string& item) {
            return std::find(list.begin(), list.end(), item) != list.end();
        };
        // Stays false for a rule name that no branch knows, so such a step fails.
        bool follows = false;
        if (rule == "premise") {
            follows = used.empty() && contains(premiseTexts, lhs + "<" + rhs);
        } else if (rule == "reflexivity") {
            follows = used.empty() && lhs == rhs;
        } else if (rule == "transitivity") {
            // The order of the uses counts: a<c must name a<b first and b<c second.
            follows = used.size() == 2 && used[0].first == lhs && used[0].second == used[1].first &&
                      used[1].second == rhs;
        } else if (rule == "meet-lower") {
            // Operands come without their outer parentheses, as a whole side is printed, so
            // "(a+b)*c" below "a+b" is accepted.
            follows = used.empty() && lhsOp == '*' && contains(lhsOperands, rhs);
        } else if (rule == "join-upper") {
            follows = used.empty() && rhsOp == '+' && contains(rhsOperands, lhs);
        } else if (rule == "meet-greatest") {
            // Needs one used step for each operand, in printed order: a<b*c uses a<b, then a<c.
            // Comparing the sizes first keeps the index u inside both lists.
            follows = rhsOp == '*' && used.size() == rhsOperands.size();
            for (std::size_t u = 0; follows && u < used.size(); ++u) {
                follows = used[u] == std::pair<std::string, std::string>{lhs, rhsOperands[u]};
            }
        } else if (rule == "join-least") {
            follows = lhsOp == '+' && used.size() == lhsOperands.size();
            for (std::size_t u = 0; follows && u < used.size(); ++u) {
                follows = used[u] == std::pair<std::string, std::string>{lhsOperands[u], rhs};
            }
        }
        // Not fatal, so one run reports every bad step. The statement is still appended below,
        // which keeps the later ids in line with their indexes.
        EXPECT_TRUE(follows) << "step " << k + 1 << ": " << step.dump();
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), std::pair{lhs, rhs}) == shown.end())
            << "step " << k + 1 << " repeats an earlier one";
        shown.emplace_back(lhs, rhs);
    }
    // The list can't be empty here, since an empty derivation was refused at the start.
    EXPECT_EQ(shown.back().first + "<" + shown.back().second, conclusionText);
}

// A data file with CR LF line ends.
inline std::string sentenceFile(const std::string& name, const std::string& variables,
                                const std::vector<std::string>& premises,
                                const std::string& conclusion) {
    std::string text =
        "\\name\r\n" + name + "\r\n\\variables\r\n" + variables + "\r\n\\premises\r\n";
    // Each premise gets a line of its own; with none, the conclusion heading directly follows the
    // premises heading.
    for (const std::string& premise : premises) text += premise + "\r\n";
    return text + "\\conclusion\r\n" + conclusion + "\r\n\\end\r\n";
}
