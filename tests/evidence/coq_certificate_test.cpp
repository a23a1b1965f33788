// The Coq certificate as text, without coqc: the names it gives, the comments it writes, what it
// refuses to render. Compiling certificates is the work of coq_certificates.sh.

#include "evidence/coq_certificate.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "evidence/evidence.hpp"
#include "evidence/language_decision.hpp"

namespace {

nlohmann::json languageEvidence(const std::string& sentence) {
    const LanguageDecision decision = decideLanguageText(sentence);
    EXPECT_TRUE(decision.error.empty()) << decision.error;
    return decision.evidence;
}

TEST(CoqCertificate, FileStemsAreNamesThatCoqAccepts) {
    struct StemCase {
        std::string stem;
        std::string expected;
    };
    const StemCase kStems[] = {
        {"modular_law", "modular_law"},
        {"modular-law", "modular_law"},
        {"laws@12", "laws_12"},
        {"2x", "v_2x"},
        {"_x", "v__x"},
        {"\xce\xb1", "v___"},
    };
    for (const StemCase& c : kStems) EXPECT_EQ(coqFileStem(c.stem), c.expected) << c.stem;
}

// A name is bound as written when Coq can bind it and the certificate binds no name of its own
// so; every other name becomes v<its place>, in order of first occurrence.
TEST(CoqCertificate, VariablesThatCoqCannotBindAreRenamed) {
    const std::string certificate =
        coqCertificate(languageEvidence("x' + le + x\xe2\x82\x81 + s1 + match <= y_2 + x' + s1"));
    EXPECT_NE(certificate.find("    forall x' v2 v3 v4 v5 y_2 : L,\n"), std::string::npos)
        << certificate;
    EXPECT_NE(certificate.find("    le (join (join (join (join x' v2) v3) v4) v5) "
                               "(join (join y_2 x') v4)"),
              std::string::npos)
        << certificate;
}

// The sentence's name goes into a comment: nothing in it may end the comment or open a string.
TEST(CoqCertificate, TheNameCannotEndItsComment) {
    DecidedSentence decided = decideForEvidence(
        "\\name\r\nEnds *) opens (* and \"quotes\"\r\n\\variables\r\na\r\n\\premises\r\n"
        "\\conclusion\r\na<a\r\n\\end\r\n");
    ASSERT_FALSE(decided.report);
    const nlohmann::json document = evidenceFor(decided, "file.txt");
    const std::string certificate = coqCertificate(*decided.lines, document);
    EXPECT_NE(certificate.find("(* Sentence: Ends * ) opens ( * and ''quotes'' *)\n"),
              std::string::npos)
        << certificate;
}

TEST(CoqCertificate, OnlyADerivationOrASmallCountermodelIsRendered) {
    nlohmann::json holding = languageEvidence("x*y <= x");
    EXPECT_TRUE(hasCoqCertificate(holding));
    nlohmann::json failing = languageEvidence("x <= y");
    EXPECT_TRUE(hasCoqCertificate(failing));
    failing["countermodel"]["elements"] = kMaxCoqElements + 1;
    EXPECT_FALSE(hasCoqCertificate(failing));
    EXPECT_THROW(coqCertificate(failing), std::invalid_argument);
    failing["countermodel"] = nullptr;
    EXPECT_FALSE(hasCoqCertificate(failing));
    holding.erase("sentence");
    EXPECT_THROW(coqCertificate(holding), std::invalid_argument);
}

// A step that the rules do not give is no certificate: the renderer says so rather than write a
// file that Coq refuses.
TEST(CoqCertificate, AStepThatDoesNotFollowIsAFault) {
    nlohmann::json document = languageEvidence("x*y <= x");
    ASSERT_EQ(document["derivation"].size(), 1u);
    document["derivation"][0]["lhs"] = "x";
    document["derivation"][0]["rhs"] = "x*y";
    EXPECT_THROW(coqCertificate(document), std::logic_error);
}

}  // namespace
