/*
 * Turns small data files into evidence on disk through the same calls as the program and reads the
 * results back. Each sentence goes through writeFor, which decides it and hands the decision to
 * writeEvidence with a fresh scratch directory as the target; contentOf then fetches what was
 * written. Where element numbers depend on the countermodel found, the JSON document is read first
 * and the Sage and TeX expectations are built from it, so the formats are checked against each
 * other. The failure tests rely on exceptions passing through writeFor unchanged.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "evidence/evidence.hpp"
#include "evidence/evidence_text.hpp"
#include "evidence_checks.hpp"
#include "support/run_harness.hpp"
#include "verify/verify.hpp"

namespace {

namespace fs = std::filesystem;

// The variable d is declared but occurs in neither the premise nor the conclusion, so the tests
// also see what an unused variable is assigned.
const std::string kModularLaw =
    sentenceFile("Modular law", "a, b, c, d", {"a<c"}, "(a+b)*c<a+(b*c)");
const std::string kTransitivity = sentenceFile("Transitivity", "a, b, c", {"a<b", "b<c"}, "a<c");

// Binary mode keeps each CR LF as it stands on disk. A file that cannot be opened gives an empty
// string, not an error, so a check that some text is absent means little unless another check
// finds text in the same content.
std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// A fresh directory for one test, removed at its end.
struct ScratchDirectory {
    fs::path path;
    // mkdtemp replaces the six X's in place, so it needs a writable string that ends in a null.
    // The pointer it returns is into that same buffer, and path takes its copy before the buffer
    // goes.
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "evidence-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    // Removal is recursive because tests leave files, and in one case a folder, inside. It also
    // runs when an ASSERT or FAIL returns early from the test.
    ~ScratchDirectory() { fs::remove_all(path); }
};

// The data file must be one that gets a verdict, since the store and the lines are dereferenced
// right after the check. The stem "law" gives the file names, while "examples/law.txt" is only the
// name to be reported and is not opened here.
EvidenceFiles writeFor(const std::string& dataFile, const fs::path& directory,
                       EvidenceChecker checker = independentCheck) {
    DecidedSentence decided = decideForEvidence(dataFile);
    EXPECT_FALSE(decided.report.has_value());
    EvidencePlace place{directory, "law", "examples/law.txt", decided.nameLine};
    place.checker = checker;
    return writeEvidence(*decided.store, *decided.lines, decided.holds, place);
}

// A lone "\n" fails, also as the very first character, where there is no earlier one to look at.
// The last line must be ended too: "a\r\nb\r\n" passes, "a\r\nb" and the empty text do not.
bool linesEndInCrLf(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return !text.empty() && text.back() == '\n';
}

TEST(EvidenceFiles, AFailingSentenceGetsTextDocumentDiagramAndPicture) {
    ScratchDirectory scratch;
    EvidenceFiles files = writeFor(kModularLaw, scratch.path);
    EXPECT_EQ(files.countermodelElements, 5);
    EXPECT_EQ(files.drawingNote, "");
    // Vectors compare in order, so this fixes the sequence of writing as reported, from the JSON
    // document to the text, and not just the set of files.
    const std::vector<fs::path> expected{scratch.path / "law.json", scratch.path / "law.dot",
                                         scratch.path / "law.svg",  scratch.path / "law.sage",
                                         scratch.path / "law.v",    scratch.path / "law.tex",
                                         scratch.path / "law.txt"};
    EXPECT_EQ(files.written, expected);

    nlohmann::json document = nlohmann::json::parse(contentOf(scratch.path / "law.json"));
    expectValidCountermodel(document, {"a<c"});
    EXPECT_EQ(document["file"], "examples/law.txt");
    EXPECT_EQ(document["line"], 1);

    std::string dot = contentOf(scratch.path / "law.dot");
    EXPECT_NE(dot.find("rankdir=BT"), std::string::npos) << "the least element at the bottom";
    // One side of the pentagon has two covers and the other three. A height of 6 divides evenly by
    // both, so each cover of the short side, 0 to 2 to 4, spans 3.
    EXPECT_NE(dot.find("e0 -> e2 [arrowhead=none, minlen=3]"), std::string::npos)
        << "the pentagon's side element halfway up, at 3 of 6\n"
        << dot;
    for (const nlohmann::json& cover : document["countermodel"]["covers"]) {
        // The closing bracket is left out because a further attribute such as minlen may follow
        // the arrowhead.
        std::string edge = "e" + std::to_string(cover[0].get<int>()) + " -> e" +
                           std::to_string(cover[1].get<int>()) + " [arrowhead=none";
        EXPECT_NE(dot.find(edge), std::string::npos) << edge;
    }
    int d = document["countermodel"]["assignment"]["d"];
    EXPECT_EQ(d, 0);
    // The label holds a backslash and an n, which is the line break of the dot language, not a
    // newline character.
    EXPECT_NE(dot.find("e0 [label=\"0\\nd\"]"), std::string::npos) << dot;
    EXPECT_NE(contentOf(scratch.path / "law.svg").find("<svg"), std::string::npos);

    // The Sage script has the covers and the element of every variable, and asserts the premises
    // and the failing conclusion in Sage's own terms.
    const nlohmann::json& model = document["countermodel"];
    std::string covers;
    // Builds a list such as "[0, 1], [0, 2]", with a separator before each pair but the first. It
    // keeps the document's order, so the script has to list the covers in that order as well.
    for (const nlohmann::json& cover : model["covers"]) {
        covers += std::string(covers.empty() ? "" : ", ") + "[" +
                  std::to_string(cover[0].get<int>()) + ", " + std::to_string(cover[1].get<int>()) +
                  "]";
    }
    const std::string sage = contentOf(scratch.path / "law.sage");
    // The bare literals are wrapped in std::string because a braced list in a range-for needs one
    // element type, and the other entries are concatenated strings.
    for (const std::string& part :
         {"L = LatticePoset(([0, 1, 2, 3, 4], [" + covers + "]))\n",
          "\"a\": " + std::to_string(model["assignment"]["a"].get<int>()) + ", ",
          std::string("assert L.le(v[\"a\"], v[\"c\"]), \"premise 1\"\n"),
          std::string("# The lattice is the pentagon N5.\n"
                      "assert L.is_isomorphic(posets.PentagonPoset()), \"the pentagon N5\"\n"),
          std::string("assert not L.le(L.meet([L.join([v[\"a\"], v[\"b\"]]), v[\"c\"]]), "
                      "L.join([v[\"a\"], L.meet([v[\"b\"], v[\"c\"]])])), \"conclusion\"\n")}) {
        EXPECT_NE(sage.find(part), std::string::npos) << part << "\n" << sage;
    }
    // The picture and the TikZ diagram are one drawing: the same dots at the same places, in
    // the order of the elements, a segment for each cover; the side element halfway up.
    const std::string tex = contentOf(scratch.path / "law.tex");
    const std::string svg = contentOf(scratch.path / "law.svg");
    // The delimiter re is needed here: the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    const std::regex circle(R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)")re");
    const std::regex fill(R"re(\\fill \(([-0-9.]+),([-0-9.]+)\) circle)re");
    // Coordinates stay strings, so the two drawings must agree digit for digit, and the same
    // digits can be put into the expected \draw lines.
    std::vector<std::pair<std::string, std::string>> svgDots, texDots;
    for (std::sregex_iterator m(svg.begin(), svg.end(), circle), end; m != end; ++m)
        svgDots.emplace_back((*m)[1], (*m)[2]);
    for (std::sregex_iterator m(tex.begin(), tex.end(), fill), end; m != end; ++m)
        texDots.emplace_back((*m)[1], (*m)[2]);
    // This has to stop the test on failure, because the lines below index the dots by element
    // number without a bounds check.
    ASSERT_EQ(svgDots.size(), 5u) << svg;
    EXPECT_EQ(texDots, svgDots) << tex;
    for (const nlohmann::json& cover : model["covers"]) {
        const auto& [x1, y1] = svgDots[cover[0].get<std::size_t>()];
        const auto& [x2, y2] = svgDots[cover[1].get<std::size_t>()];
        const std::string line = "\\draw (" + x1 + "," + y1 + ") -- (" + x2 + "," + y2 + ");";
        EXPECT_NE(tex.find(line), std::string::npos) << line << "\n" << tex;
    }
    // The y coordinate of an SVG grows downward, so its negative serves as the height.
    auto heightOf = [&](std::size_t e) { return -std::stod(svgDots[e].second); };
    EXPECT_NEAR(heightOf(2), (heightOf(0) + heightOf(4)) / 2, 0.05) << svg;
    EXPECT_LT(heightOf(1), heightOf(2));
    EXPECT_GT(heightOf(3), heightOf(2));
    // The premise and the failing conclusion with the elements that their sides take.
    const auto sides = [&](const nlohmann::json& inequality, const char* sign) {
        return " \\quad (in the lattice: $" + std::to_string(inequality["lhs_element"].get<int>()) +
               sign + std::to_string(inequality["rhs_element"].get<int>()) + "$)";
    };
    for (const std::string& line :
         {"$\\textit{a} \\leq \\textit{c}$" + sides(model["premises"][0], " \\leq ") + "\\\\\n",
          "\\not\\leq \\textit{a} \\vee (\\textit{b} \\wedge \\textit{c})$" +
              sides(model["conclusion"], " \\not\\leq ") + "\n"}) {
        EXPECT_NE(tex.find(line), std::string::npos) << line << "\n" << tex;
    }

    std::string text = contentOf(scratch.path / "law.txt");
    EXPECT_TRUE(linesEndInCrLf(text));
    for (std::string_view part :
         {"Verdict: the Horn sentence does not hold in all lattices.",
          "Join table:", "Meet table:", "  d = 0\r\n", "Premises, each holding:\r\n  a < c   is   ",
          "Conclusion, failing:\r\n  (a+b)*c < a+(b*c)   is   ", "Picture: law.svg",
          "the conclusion fails: the pentagon N5, 5 elements, 0 the least and 4 the greatest."}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

// The picture is drawn in process; where it cannot be written (a folder stands in its place), the
// text says that it is absent and how to draw it, and names no picture.
TEST(EvidenceFiles, APictureThatCannotBeWrittenIsNotAnnounced) {
    ScratchDirectory scratch;
    // A folder in the way makes opening the file fail even for a user whom permission bits would
    // not stop.
    fs::create_directory(scratch.path / "law.svg");
    EvidenceFiles files = writeFor(kModularLaw, scratch.path);
    const std::vector<fs::path> expected{scratch.path / "law.json", scratch.path / "law.dot",
                                         scratch.path / "law.sage", scratch.path / "law.v",
                                         scratch.path / "law.tex",  scratch.path / "law.txt"};
    // The missing picture is no error: the dot file and everything after the picture are still
    // written, so the command in the note has its input.
    EXPECT_EQ(files.written, expected);
    EXPECT_NE(files.drawingNote.find("dot -Tsvg law.dot -o law.svg"), std::string::npos);
    const std::string text = contentOf(scratch.path / "law.txt");
    EXPECT_NE(text.find(files.drawingNote + "\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Picture: law.svg"), std::string::npos) << text;
}

TEST(EvidenceFiles, AHoldingSentenceGetsItsNumberedSteps) {
    ScratchDirectory scratch;
    EvidenceFiles files = writeFor(kTransitivity, scratch.path);
    // There is no countermodel to draw or rebuild here, hence no dot, SVG or Sage file.
    const std::vector<fs::path> expected{scratch.path / "law.json", scratch.path / "law.v",
                                         scratch.path / "law.tex", scratch.path / "law.txt"};
    EXPECT_EQ(files.written, expected);
    EXPECT_EQ(files.derivationSteps, 3);
    const std::string tex = contentOf(scratch.path / "law.tex");
    for (std::string_view part :
         {"\\documentclass{article}", "\\begin{enumerate}",
          "\\item $\\textit{a} \\leq \\textit{c}$ \\hfill (transitivity from 1, 2)",
          "\\end{document}\n"}) {
        EXPECT_NE(tex.find(part), std::string::npos) << part << "\n" << tex;
    }
    // The whole text is compared, so an extra or missing line fails as well. In the literals a
    // space must follow \xA4, or a letter such as b would be read as another hex digit.
    EXPECT_EQ(contentOf(scratch.path / "law.txt"),
              crlfLines({"Sentence: Transitivity", "Data file: examples/law.txt, line 1",
                         "Verdict: the Horn sentence holds in all lattices.", "",
                         "A derivation in 3 steps, each a premise or a rule of lattices applied to "
                         "earlier steps:",
                         "1. a \xE2\x89\xA4 b   [premise]", "2. b \xE2\x89\xA4 c   [premise]",
                         "3. a \xE2\x89\xA4 c   [transitivity; 1, 2]"}));
    // The second run writes into the same directory and replaces law.txt. A derivation of one step
    // checks the singular "step".
    const std::string reflexive = sentenceFile("Reflexivity", "a", {}, "a<a");
    writeFor(reflexive, scratch.path);
    EXPECT_NE(contentOf(scratch.path / "law.txt").find("\r\nA derivation in 1 step, each "),
              std::string::npos);
}

TEST(EvidenceFiles, AFileThatCannotBeWrittenIsNamed) {
    ScratchDirectory scratch;
    // Missing directories are not created, and law.json is named because it is the first file to
    // be written.
    fs::path missing = scratch.path / "no" / "such" / "directory";
    try {
        writeFor(kTransitivity, missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot write " + (missing / "law.json").string() +
                                                 ": No such file or directory");
    }
}

// The document that the checker is handed is the one that would be written, and one it refuses
// leaves no file behind, whatever the verdict.
TEST(EvidenceFiles, ADocumentThatFailsTheCheckerIsNeverWritten) {
    // Static storage lets the lambda record what it saw without a capture, so it stays convertible
    // to a plain function pointer.
    static std::string checkedVerdict;
    auto refuse = [](const EvidenceSubject& subject, const nlohmann::json& document) {
        checkedVerdict = document.value("verdict", "") + " / " + subject.lines->name;
        // A non-empty answer is a refusal, and its text becomes the end of the exception's
        // message.
        return std::string("step 1: a made-up fault");
    };
    for (const std::string& sentence : {kModularLaw, kTransitivity}) {
        ScratchDirectory scratch;
        // Without this, a checker that was not called in the second round would leave the first
        // round's verdict standing.
        checkedVerdict.clear();
        try {
            writeFor(sentence, scratch.path, refuse);
            FAIL() << "written although the checker refused it";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "the evidence fails the independent check: step 1: a made-up fault");
        }
        // An empty directory shows that the check comes before the first write, not that files are
        // cleaned up by the caller.
        EXPECT_TRUE(fs::is_empty(scratch.path)) << checkedVerdict;
        EXPECT_EQ(checkedVerdict,
                  sentence == kModularLaw ? "does not hold / Modular law" : "holds / Transitivity");
    }
    // The counterpart: the same sentence with the default checker is written, so the refusal above
    // was the checker's doing.
    ScratchDirectory scratch;
    EvidenceFiles files = writeFor(kModularLaw, scratch.path);
    EXPECT_EQ(files.countermodelElements, 5) << "the program's own checker takes the document";
}

// A data file need not be UTF-8, a JSON text must: a byte that starts no valid sequence is
// written as U+FFFD, valid sequences stay as they are.
TEST(EvidenceFiles, ANameThatIsNoUtf8IsWrittenAllTheSame) {
    ScratchDirectory scratch;
    // The literal is split so that the e is not read as part of \xDF. That byte would begin a
    // pair, but an e cannot continue it; E0 80 80 is an overlong form, and each of its three bytes
    // is replaced by itself.
    EvidenceFiles files = writeFor(sentenceFile("Gr\xF6\xDF"
                                                "e \xC3\xA4 \xE0\x80\x80",
                                                "a, b", {}, "a<b"),
                                   scratch.path);
    EXPECT_EQ(files.countermodelElements, 2);
    // The parser rejects text that is not valid UTF-8, so getting past this line already shows
    // that the bytes were replaced.
    nlohmann::json document = nlohmann::json::parse(contentOf(scratch.path / "law.json"));
    EXPECT_EQ(document["name"],
              "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
              "e \xC3\xA4 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Each name of the catalogue as the text says it and as Sage builds it; a lattice of no name
// gets neither.
TEST(EvidenceFiles, KnownLatticesAreNamedForReadersAndForSage) {
    // The numbers count different things: M:4 has 4 atoms, but Sage's diamond counts all elements,
    // so it takes 4 + 2 = 6, while the Boolean lattice 2^3 takes the exponent 3 and not its 8
    // elements.
    const struct {
        const char* known;
        const char* description;
        const char* sage;
    } kNames[] = {
        {"2", "the two-element chain", "posets.ChainPoset(2)"},
        {"chain:4", "the chain of 4 elements", "posets.ChainPoset(4)"},
        {"2^3", "the Boolean lattice 2^3", "posets.BooleanLattice(3)"},
        {"M3", "the diamond M3", "posets.DiamondPoset(5)"},
        {"M:4", "the lattice M4 of 4 atoms", "posets.DiamondPoset(6)"},
        {"N5", "the pentagon N5", "posets.PentagonPoset()"},
        {"chain:2xchain:3", "the product of chains 2 x 3",
         "posets.ChainPoset(2).product(posets.ChainPoset(3))"},
        {"", "", ""},
    };
    for (const auto& name : kNames) {
        EXPECT_EQ(knownLatticeDescription(name.known), name.description) << name.known;
        EXPECT_EQ(sageKnownLattice(name.known), name.sage) << name.known;
    }
}

}  // namespace
