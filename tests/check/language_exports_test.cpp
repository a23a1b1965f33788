// The Sage and LaTeX exports of sentences of the language, and what their countermodels say of
// smaller lattices, through check --evidence and verify.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/check_support.hpp"
#include "evidence/language_decision.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

// Evidence files are checked for agreement with each other and with the sentence as the user wrote
// it. The failing sentences of kFailing go through one check run, and the JSON document of each
// then supplies the values that its Sage, LaTeX and text files must repeat, before verify accepts
// it. Sentences that hold are treated alike, with the derivation in the JSON compared step by step
// with the numbered list in the LaTeX file. The last test calls the decision and the writer
// directly, without the command line, to see which files are written and in what order.
struct FailingCase {
    std::string sentence;
    int elements;                        // of the countermodel
    int refuted;                         // smaller_sizes_refuted
    std::vector<std::string> sageLines;  // each a whole line of the .sage file
    std::vector<std::string> texLines;   // each a whole line of the .tex file
    std::string smallerSizes;            // the .txt line on smaller lattices
};

// The position in this table decides the file name, as entry k, counted from 0, is read from
// command-line@(k+1). Every sentence must parse and fail, or the shared run does not end in status
// 1 as the test needs. In each row refuted is elements - 1, which says that the countermodel is a
// smallest one: 5 elements go with sizes up to 4 ruled out, 2 elements with size 1.
const FailingCase kFailing[] = {
    {"x*(y+z) <= x*y + x*z",
     5,
     4,
     {R"(assert not L.le(L.meet([v["x"], L.join([v["y"], v["z"]])]), L.join([L.meet([v["x"], )"
      R"(v["y"]]), L.meet([v["x"], v["z"]])])), "conclusion")"},
     {R"($\textit{x} \wedge (\textit{y} \vee \textit{z}) \not\leq (\textit{x} \wedge \textit{y}) )"
      R"(\vee (\textit{x} \wedge \textit{z})$ \quad (in the lattice: $1 \not\leq 0$))",
      R"(\usepackage{lmodern})"},
     "No lattice with fewer elements is a countermodel: the solver ruled out every lattice of up "
     "to 4 elements."},
    // Bounded: 0 and 1 are the lattice's bottom and top. The signs, which LaTeX's text mode has
    // no glyph for, are written in its math mode.
    {"x ∨ 1 ≤ x",
     2,
     1,
     {R"(assert not L.le(L.join([v["x"], L.top()]), v["x"]), "conclusion")"},
     {R"($\textit{x} \vee 1 \not\leq \textit{x}$ \quad (in the lattice: $1 \not\leq 0$))",
      R"(\section*{x $\vee$ 1 $\leq$ x})",
      R"(File \texttt{<command line>}, line 2. The Horn sentence does not hold in all bounded )"
      R"(lattices (0 and 1 occur): in the lattice below, of 2 elements, every premise holds and )"
      R"(the conclusion fails.)"},
     "No lattice with fewer elements is a countermodel: in a lattice of one element every "
     "inequality holds."},
    // An equation whose first inequality fails, with a premise.
    {"a_1 <= b' => a_1 + c = b'*(a_1+c)",
     2,
     1,
     {R"(assert L.le(v["a_1"], v["b'"]), "premise 1")",
      R"(assert not L.le(L.join([v["a_1"], v["c"]]), L.meet([v["b'"], L.join([v["a_1"], )"
      R"(v["c"]])])), "conclusion")"},
     {R"(\noindent Premises:\\)",
      R"($\textit{a\_1} \leq \textit{b'}$ \quad (in the lattice: $0 \leq 0$)\\)"},
     "No lattice with fewer elements is a countermodel: in a lattice of one element every "
     "inequality holds."},
    // An equation whose second inequality fails, over bounded lattices: the distributive
    // lattices' law with 0 joined in.
    {"0 + x*y + x*z = x*(y+z)",
     5,
     4,
     {R"(assert not L.le(L.meet([v["x"], L.join([v["y"], v["z"]])]), L.join([L.bottom(), )"
      R"(L.meet([v["x"], v["y"]]), L.meet([v["x"], v["z"]])])), "conclusion")"},
     {},
     "No lattice with fewer elements is a countermodel: the solver ruled out every lattice of up "
     "to 4 elements."},
    // Both inequalities fail, the first only in five elements, the second in two: the sentence's
    // smallest countermodel is the second's.
    {"x*(y+z) = x*y + x*z + v*w",
     2,
     1,
     {R"(assert not L.le(L.join([L.meet([v["x"], v["y"]]), L.meet([v["x"], v["z"]]), )"
      R"(L.meet([v["v"], v["w"]])]), L.meet([v["x"], L.join([v["y"], v["z"]])])), "conclusion")"},
     {},
     "No lattice with fewer elements is a countermodel: in a lattice of one element every "
     "inequality holds."},
    // An equation among the premises is shown as written, once, with the elements of its sides;
    // a premise written with >= as the inequality that it is.
    {"x = y*z, x >= y => x*y = 0",
     2,
     1,
     {},
     {R"($\textit{x} = \textit{y} \wedge \textit{z}$ \quad (in the lattice: $1 = 1$)\\)",
      R"($\textit{y} \leq \textit{x}$ \quad (in the lattice: $1 \leq 1$)\\)",
      R"($\textit{x} \wedge \textit{y} \not\leq 0$ \quad (in the lattice: $1 \not\leq 0$))"},
     "No lattice with fewer elements is a countermodel: in a lattice of one element every "
     "inequality holds."},
};

TEST(LanguageExports, AFailingSentenceGetsSageAndTexInTheUsersTerms) {
    ScratchDirectory scratch;
    const fs::path evidence = scratch.path / "evidence";
    // All cases go into one command, so an error in one sentence changes the status for the whole
    // table.
    std::vector<std::string> arguments{"check", "--evidence", evidence.string()};
    for (const FailingCase& test : kFailing) {
        arguments.push_back("-e");
        arguments.push_back(test.sentence);
    }
    const CommandRun run = runCommand(arguments);
    // The test stops here on another status, because everything below reads files that this run
    // must have written.
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    for (std::size_t k = 0; k < std::size(kFailing); ++k) {
        const FailingCase& test = kFailing[k];
        SCOPED_TRACE(test.sentence);
        // The extensions are added below to a copy, fs::path(stem), because += changes the path it
        // is applied to; stem itself stays usable for the next file. The operator appends plain
        // text, where /= would start a new path component.
        const fs::path stem = evidence / ("command-line@" + std::to_string(k + 1));
        const nlohmann::json document = nlohmann::json::parse(readText(fs::path(stem) += ".json"));
        const nlohmann::json& model = document["countermodel"];
        EXPECT_EQ(model["elements"], test.elements);
        EXPECT_EQ(model["smaller_sizes_refuted"], test.refuted);
        const std::string sage = readText(fs::path(stem) += ".sage");
        // The expected Sage dictionary is rebuilt from the JSON assignment. For the case with a_1,
        // b' and c it is v = {"a_1": 0, "b'": 0, "c": 1}: with a_1 and b' both at 0, the
        // conclusion can fail only if c is 1.
        std::string variables = "\nv = {";
        // The parsed JSON object yields its keys in sorted order, so the Sage file must list the
        // variables in that order too.
        for (const auto& [name, element] : model["assignment"].items()) {
            // The bounds are not variables: the Sage lines write them as L.bottom() and L.top(),
            // so they have no place in v.
            if (name == "0" || name == "1") continue;
            // An open brace at the end of the text means that no entry has been written yet, so
            // the first name gets no comma before it.
            variables += (variables.back() == '{' ? "\"" : ", \"") + name +
                         "\": " + std::to_string(element.get<int>());
        }
        EXPECT_NE(sage.find(variables + "}\n"), std::string::npos) << sage;
        // The premises, the conclusion, and that the lattice is the one Sage knows by its name.
        const std::size_t named =
            sage.find("\nassert L.is_isomorphic(posets.") != std::string::npos;
        // The count starts from the premises in the JSON and adds one for the conclusion; named is
        // a truth value turned into 0 or 1. A sentence without premises thus has one assertion, or
        // two when Sage has a name for its lattice. The line break in the searched text counts
        // only assertions that begin a line.
        EXPECT_EQ(countOf(sage, "\nassert "), model["premises"].size() + 1 + named) << sage;
        for (const std::string& line : test.sageLines) {
            // The line breaks on both sides make this a match of a whole line, so a longer line
            // that merely contains the expected one does not pass.
            EXPECT_NE(sage.find("\n" + line + "\n"), std::string::npos) << line << "\n" << sage;
        }
        const std::string tex = readText(fs::path(stem) += ".tex");
        EXPECT_EQ(tex.rfind("\\documentclass{article}\n", 0), 0u) << tex;
        // The picture has one filled point for each element and, below, one drawn line for each
        // covering pair in the JSON, so a lattice of 5 elements needs exactly 5 points.
        EXPECT_EQ(countOf(tex, "  \\fill ("), static_cast<std::size_t>(test.elements)) << tex;
        EXPECT_EQ(countOf(tex, "  \\draw ("), model["covers"].size()) << tex;
        EXPECT_NE(tex.find("\\end{document}\n"), std::string::npos) << tex;
        for (const std::string& line : test.texLines) {
            EXPECT_NE(tex.find("\n" + line + "\n"), std::string::npos) << line << "\n" << tex;
        }
        const std::string text = readText(fs::path(stem) += ".txt");
        // The text file ends its lines with CR LF, unlike the Sage and LaTeX files, which are
        // searched with a bare line feed.
        EXPECT_NE(text.find("\r\n" + test.smallerSizes + "\r\n"), std::string::npos) << text;
        // The sentence is given alone here although its document comes from a run of several;
        // verify needs the same sentence, not the same place in a run.
        const CommandRun verify =
            runCommand({"verify", "-e", test.sentence, (fs::path(stem) += ".json").string()});
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    }
}

TEST(LanguageExports, AHoldingSentenceGetsItsDerivationAsNumberedSteps) {
    ScratchDirectory scratch;
    const fs::path evidence = scratch.path / "evidence";
    // The first sentence brings in a bound and has no premise, the second has a premise and no
    // bound, so the two derivations draw on different rules.
    const CommandRun run = runCommand(
        {"check", "--evidence", evidence.string(), "-e", "0*x = 0", "-e", "x <= y => x + y = y"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string bounded = readText(evidence / "command-line@1.tex");
    EXPECT_NE(bounded.find("holds in all bounded lattices (0 and 1 occur): a derivation in 4 "
                           "steps"),
              std::string::npos)
        << bounded;
    // An equation is derived as two inequalities. Step 1 gives 0 ∧ x ≤ 0; steps 2 and 3 put 0
    // below both 0 and x, from which step 4 gets 0 ≤ 0 ∧ x. The numbers after "from" are the
    // positions in the list, counted from 1.
    EXPECT_NE(bounded.find("\\begin{enumerate}\n"
                           "  \\item $0 \\wedge \\textit{x} \\leq 0$ \\hfill (meet-lower)\n"
                           "  \\item $0 \\leq 0$ \\hfill (reflexivity)\n"
                           "  \\item $0 \\leq \\textit{x}$ \\hfill (least)\n"
                           "  \\item $0 \\leq 0 \\wedge \\textit{x}$ \\hfill (meet-greatest from "
                           "2, 3)\n"
                           "\\end{enumerate}\n\\end{document}\n"),
              std::string::npos)
        << bounded;
    // Every step of the derivation, with its rule and the steps it uses, in the document's order.
    const nlohmann::json document =
        nlohmann::json::parse(readText(evidence / "command-line@2.json"));
    const std::string tex = readText(evidence / "command-line@2.tex");
    // Equal counts rule out extra items in the LaTeX list, which the search below would pass over.
    EXPECT_EQ(countOf(tex, "  \\item $"), document["derivation"].size()) << tex;
    // Each search starts at the place of the previous match, so a step printed before its
    // predecessor is not found.
    std::size_t at = 0;
    for (const nlohmann::json& step : document["derivation"]) {
        // The text is built as the list prints it: a step with uses 2 and 3 becomes
        // "(meet-greatest from 2, 3", and one without uses ends after the rule's name. The closing
        // parenthesis is added in the search, so that a step with further uses does not match.
        std::string rule = "$ \\hfill (" + step["rule"].get<std::string>();
        for (std::size_t u = 0; u < step["uses"].size(); ++u) {
            rule += (u == 0 ? " from " : ", ") + std::to_string(step["uses"][u].get<int>());
        }
        at = tex.find(rule + ")\n", at);
        // The loop cannot go on after a miss, as at would then hold no position to search from.
        ASSERT_NE(at, std::string::npos) << rule << "\n" << tex;
    }
    EXPECT_NE(tex.find("$\\textit{x} \\leq \\textit{y}$ \\hfill (premise)"), std::string::npos)
        << tex;
    // A sentence that holds has no countermodel, and so no lattice to hand to Sage.
    EXPECT_FALSE(fs::exists(evidence / "command-line@2.sage"));
    // One step is one step, in the text and in the document.
    const fs::path one = scratch.path / "one";
    // This run has a single sentence, so its files are called command-line with no number.
    // Reflexivity alone proves x <= x, which gives the derivation of one step.
    ASSERT_EQ(runCommand({"check", "--evidence", one.string(), "-e", "x <= x"}).status, 0);
    EXPECT_NE(readText(one / "command-line.tex")
                  .find("holds in all lattices: a derivation in 1 step, each a premise or a rule "
                        "of lattices applied to earlier steps.\n"),
              std::string::npos);
    EXPECT_NE(readText(one / "command-line.txt").find("\r\nA derivation in 1 step, each "),
              std::string::npos);
    EXPECT_EQ(runCommand({"verify", "-e", "x <= y => x + y = y",
                          (evidence / "command-line@2.json").string()})
                  .status,
              0);
}

TEST(LanguageExports, TheFilesComeInTheOrderOfADataFilesEvidence) {
    ScratchDirectory scratch;
    // The extensions are joined into one string with a blank after each, so a missing file, an
    // extra one and a changed order all show up in one comparison.
    for (const auto& [sentence, extensions] : std::vector<std::pair<std::string, std::string>>{
             {"x + 1 <= x", ".json .dot .svg .sage .v .tex .txt "},
             {"0*x = 0", ".json .v .tex .txt "}}) {
        const LanguageDecision decision = decideLanguageText(sentence);
        std::string written;
        // Both sentences write under the stem "s" in the same directory, where the picture and
        // Sage files of the first remain during the second. The list returned by the writer is
        // therefore what is compared, not the contents of the directory.
        for (const fs::path& path :
             writeEvidenceFiles(*decision.document, decision.evidence, scratch.path, "s").written) {
            EXPECT_TRUE(fs::exists(path)) << path;
            written += path.extension().string() + " ";
        }
        EXPECT_EQ(written, extensions) << sentence;
    }
}

}  // namespace
