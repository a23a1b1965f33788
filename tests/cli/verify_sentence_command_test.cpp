/*
 * Checks evidence that carries the text of its sentence by calling the verifier directly with
 * parsed JSON, so no file is written. The source is either one sentence or the text of a file of
 * sentences, in which case the evidence's "line" chooses one. The evidence's sentence must then
 * match the chosen one, and a mismatch gives status 1, while a line that chooses nothing gives
 * status 2.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8_text.hpp"
#include "cli/verify_command.hpp"
#include "verify/language_evidence.hpp"

using nlohmann::json;

namespace {

struct SentenceRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The names laws.txt and e.json serve as labels in the messages: errors about the source start
// with the first, verdicts with the second.
SentenceRun verifyAgainst(const std::string& source, bool sourceIsSentence, const json& evidence) {
    std::ostringstream out;
    std::ostringstream err;
    SentenceRun run;
    run.status =
        verifyLanguageEvidence("laws.txt", source, sourceIsSentence, "e.json", evidence, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(LanguageEvidenceCheck, TheNameIsNoPartOfTheSentence) {
    json evidence =
        derivationEvidence("x*y <= x", {step(1, "x*y", "x", "meet-lower", json::array())});
    evidence["name"] = "Meet";
    SentenceRun run = verifyAgainst("x*y <= x", true, evidence);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "verified: e.json: x*y <= x: holds, a derivation of 1 step\n");
    // The output takes the name given with the source, "Lower", and ignores the "Meet" in the
    // evidence. With an unnamed source, as above, it shows the sentence itself.
    run = verifyAgainst("Lower: x*y <= x", true, evidence);
    EXPECT_EQ(run.out, "verified: e.json: Lower: holds, a derivation of 1 step\n");
    evidence.erase("name");
    EXPECT_EQ(verifyAgainst("x*y <= x", true, evidence).status, 0);
    // The sentence itself still has to be the same.
    run = verifyAgainst("Meet: x*y <= y", true, evidence);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "not verified: e.json: sentence: \"x*y <= x\" is not the sentence \"x*y <= y\"\n");
}

TEST(LanguageEvidenceCheck, AQuotedSentenceIsCutAtACharacter) {
    // Past 40 bytes the quoted sentence is cut; a cut inside "α" or "∧" left a message that
    // was no UTF-8.
    for (const std::string sentence :
         {"x₁∧α ≤ x₁ + α + α + α + α + α + α + α + α + α", "αααααααααααααααααααααααααααααα ≤ α",
          "a∧b∧c∧d∧e∧f∧g∧h∧i∧j∧k∧l∧m ≤ a"}) {
        // The step is irrelevant here, as the run is meant to end at the mismatch with "a <= a",
        // which quotes this long sentence.
        const json evidence =
            derivationEvidence(sentence, {step(1, "a", "a", "reflexivity", json::array())});
        const SentenceRun run = verifyAgainst("a <= a", true, evidence);
        EXPECT_EQ(run.status, 1) << sentence;
        EXPECT_NE(run.out.find("... is not the sentence"), std::string::npos) << run.out;
        // Holds only if utf8Text has nothing to change in the message, which is how a character
        // cut in half would show.
        EXPECT_EQ(utf8Text(run.out), run.out) << run.out;
    }
}

TEST(LanguageEvidenceCheck, EachSentenceOfAFileIsCheckedAtItsOwnLine) {
    // Sentences at lines 2, 4 and 5, each with its evidence.
    const std::string file = "# laws\nx*y <= x\n\nUpper: x <= x + y\nx + y <= x\n";
    json atLine2 =
        derivationEvidence("x*y <= x", {step(1, "x*y", "x", "meet-lower", json::array())});
    atLine2["line"] = 2;
    json atLine4 =
        derivationEvidence("x <= x + y", {step(1, "x", "x + y", "join-upper", json::array())});
    atLine4["line"] = 4;
    // With x at 0 and y at 1, x + y is element 1, which is not below x, so the sentence fails in
    // this model.
    json atLine5 = {
        {"verdict", "does not hold"},
        {"file", "laws.txt"},
        {"line", 5},
        {"sentence", "x + y <= x"},
        {"bounded", false},
        {"countermodel",
         {{"elements", 2}, {"covers", {{0, 1}}}, {"assignment", {{"x", 0}, {"y", 1}}}}}};
    for (const json& evidence : {atLine2, atLine4, atLine5}) {
        const SentenceRun run = verifyAgainst(file, false, evidence);
        EXPECT_EQ(run.status, 0) << evidence["line"] << run.out << run.err;
    }
    // Moved to another sentence's line, each is checked against that one and refused.
    for (const auto& [evidence, line] :
         {std::pair{atLine2, 4}, std::pair{atLine4, 5}, std::pair{atLine5, 2}}) {
        json moved = evidence;
        moved["line"] = line;
        const SentenceRun run = verifyAgainst(file, false, moved);
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_EQ(run.out.rfind("not verified: e.json: sentence: ", 0), 0u) << run.out;
    }
    // A line where no sentence starts, or no line number, is no sentence of a file of three.
    const std::pair<json, std::string> kNoSentence[] = {
        {3, "3"}, {json::parse("2.0"), "2.0"}, {"2", "\"2\""}, {json(), "null"}};
    for (const auto& [line, shown] : kNoSentence) {
        json moved = atLine2;
        moved["line"] = line;
        const SentenceRun run = verifyAgainst(file, false, moved);
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.err,
                  "lattice-horn verify: laws.txt: no sentence starts at line " + shown + "\n");
    }
}

}  // namespace
