// The engine's face: one decide for both kinds of sentence, a workspace that forgets each
// sentence before the next, and material kept only when it is asked for.

#include "engine/engine.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fault_streams.hpp"

namespace {

std::string dataFile(const std::string& name, const std::string& variables,
                     const std::vector<std::string>& premises, const std::string& conclusion) {
    std::string text =
        "\\name\r\n" + name + "\r\n\\variables\r\n" + variables + "\r\n\\premises\r\n";
    for (const std::string& premise : premises) text += premise + "\r\n";
    return text + "\\conclusion\r\n" + conclusion + "\r\n\\end\r\n";
}

// A failed parse is recorded, but the sentence is still returned: gtest's ASSERT macros need a
// void function, so this helper can only use EXPECT.
LanguageSentence parsed(const std::string& text) {
    LanguageParse parse = parseLanguageSentence(text);
    EXPECT_TRUE(parse.ok) << text << ": " << parse.error.message;
    return parse.sentence;
}

// A chain v1 < v2 < ... < vn: many variables and premises, every closure long.
std::string chain(int length, bool upwards) {
    // For length 3 this gives the variables "v1, v2, v3" and the premises v1<v2 and v2<v3. The
    // conclusion is v1<v3 upwards, which follows by transitivity, or v3<v1 downwards, which does
    // not follow.
    std::string variables;
    std::vector<std::string> premises;
    for (int i = 1; i <= length; ++i) {
        variables += (i > 1 ? ", v" : "v") + std::to_string(i);
        if (i > 1) premises.push_back("v" + std::to_string(i - 1) + "<v" + std::to_string(i));
    }
    const std::string last = "v" + std::to_string(length);
    return dataFile("chain", variables, premises, upwards ? "v1<" + last : last + "<v1");
}

// Everything a decision says, and of its first part's material what a fresh store would hold.
struct Seen {
    Verdict verdict;
    std::string name;
    // A test that lists expected counts must keep this order, as the vector is compared position
    // by position.
    std::vector<int> counts;  // variables, auxiliary, reduced premises, passes
    bool bounded;
    std::vector<std::string> variableNames;
    std::string error;
    int errorLine;
    std::string hint;
    // The number of parts and not their addresses, which differ between two workspaces even when
    // the decisions agree.
    std::size_t parts;
    std::vector<std::string> material;  // lines, reduced texts, closures and their reasons

    // Compares every member, so a field added to the struct joins the comparison of reused and
    // fresh workspaces by itself.
    bool operator==(const Seen&) const = default;
};

// gtest finds this function by argument-dependent lookup and calls it when a comparison of two
// Seen values fails. One line per piece of material lets the first difference be spotted.
void PrintTo(const Seen& s, std::ostream* out) {
    *out << "verdict " << static_cast<int>(s.verdict) << ", " << s.name << ", counts";
    for (int count : s.counts) *out << " " << count;
    *out << ", error " << s.error << " at " << s.errorLine << ", hint " << s.hint << ", " << s.parts
         << " parts";
    for (const std::string& line : s.material) *out << "\n  " << line;
}

// Copies everything into strings and numbers and keeps no pointer to a part, so the result can be
// compared after the workspace has been used again or destroyed.
Seen seen(const Decision& decision) {
    Seen s{decision.verdict,
           decision.name,
           {decision.variables, decision.auxiliaryVariables, decision.reducedPremises,
            decision.passes},
           decision.bounded,
           decision.variableNames,
           decision.error,
           decision.errorLine,
           decision.hint,
           decision.parts.size(),
           {}};
    for (DecidedPart* part : decision.parts) {
        const SentenceLines& lines = part->lines;
        s.material.push_back(lines.name + "|" + lines.conclusion);
        for (const std::string& premise : lines.premises) s.material.push_back(premise);
        for (const std::string& text : part->reducedTexts) s.material.push_back("reduced " + text);
        ProblemStore& store = part->store;
        // Variables are numbered from 1 to varCount, both inclusive. If the closure of 1 contains
        // 1 and 3, the line reads "closure 1: 1 3"; with reasons kept, each number is followed by
        // a slash and its enteredBy entry.
        for (int x = 1; x <= store.varCount; ++x) {
            std::string closure = "closure " + std::to_string(x) + ":";
            for (int y = 1; y <= store.varCount; ++y) {
                if (!store.closureOf(x).contains(static_cast<VarIndex>(y))) continue;
                closure += " " + std::to_string(y);
                // Reasons are there only when they were asked for, so the pointer is tested before
                // each use. Two Seen values are comparable only if both were made with the same
                // Keep.
                if (part->reasons) {
                    closure += "/" + std::to_string(
                                         part->reasons->enteredBy[std::size_t(x)][std::size_t(y)]);
                }
            }
            s.material.push_back(closure);
        }
    }
    return s;
}

// The reference result for the reuse tests: a workspace that has seen no other sentence. It dies
// on return, which is fine because seen() has copied what it needs.
Seen decidedFresh(const SentenceRecord& record, const Keep& keep) {
    Workspace fresh;
    prepareWorkspace(fresh);
    return seen(decide(fresh, record, keep));
}

Seen decidedFresh(const LanguageSentence& sentence, const Keep& keep) {
    Workspace fresh;
    prepareWorkspace(fresh);
    return seen(decide(fresh, sentence, keep));
}

const std::string kModularLaw =
    dataFile("Modular law", "a, b, c", {"a < c"}, "(a + b) * c < a + (b * c)");
// Holds because c is an upper bound of a and b, and a+b is the least one.
const std::string kJoinBound = dataFile("Join bound", "a, b, c", {"a<c", "b<c"}, "a+b<c");

TEST(Engine, DecidesDataFilesAndTheLanguageWithTheirCounts) {
    // The counts are those the check mode shows for the same sentences.
    struct Case {
        std::string dataFileText;  // empty for a sentence of the language
        std::string language;
        Verdict verdict;
        // A data file gives its own name. A sentence of the language is named by its text as
        // written back, so "x*(y+z)" is expected as "x*(y + z)".
        std::string name;
        // The modular law and the join bound appear in both notations and must give the same
        // counts in each: {3, 4, 13, 4} and {3, 1, 5, 2}.
        std::vector<int> counts;
        // True in the two cases that use 0 or 1.
        bool bounded;
    };
    const Case kCases[] = {
        {kModularLaw, "", Verdict::DoesNotHold, "Modular law", {3, 4, 13, 4}, false},
        {kJoinBound, "", Verdict::Holds, "Join bound", {3, 1, 5, 2}, false},
        {"",
         "x <= z => (x+y)*z <= x + y*z",
         Verdict::DoesNotHold,
         "x <= z => (x + y)*z <= x + y*z",
         {3, 4, 13, 4},
         false},
        {"",
         "x*(y+z) = x*y + x*z",
         Verdict::DoesNotHold,
         "x*(y + z) = x*y + x*z",
         {3, 5, 30, 7},
         false},
        {"", "x+1 <= x", Verdict::DoesNotHold, "x + 1 <= x", {1, 3, 6, 2}, true},
        {"", "x*0 = 0", Verdict::Holds, "x*0 = 0", {1, 3, 12, 4}, true},
        {"",
         "a <= c, b <= c => a + b <= c",
         Verdict::Holds,
         "a <= c, b <= c => a + b <= c",
         {3, 1, 5, 2},
         false},
    };
    // One workspace serves all cases, so data files and sentences of the language follow each
    // other on it.
    Workspace workspace;
    prepareWorkspace(workspace);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Decision decision = c.language.empty()
                                      ? decide(workspace, SentenceRecord{c.dataFileText, 1, 0})
                                      : decide(workspace, parsed(c.language));
        EXPECT_EQ(decision.verdict, c.verdict);
        EXPECT_EQ(decision.name, c.name);
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        EXPECT_EQ((std::vector<int>{decision.variables, decision.auxiliaryVariables,
                                    decision.reducedPremises, decision.passes}),
                  c.counts);
        EXPECT_EQ(decision.bounded, c.bounded);
        EXPECT_EQ(decision.error, "");
    }
}

TEST(Engine, ReportsAreDecisionsWithTheirLineAndHint) {
    Workspace workspace;
    prepareWorkspace(workspace);
    // The record starts on line 10 of its stream; the undeclared d is on its line 7.
    const Decision undeclared = decide(
        workspace, SentenceRecord{dataFile("typo", "a, b, c", {"a<c", "d<c"}, "a<c"), 10, 0});
    EXPECT_EQ(undeclared.verdict, Verdict::Error);
    EXPECT_EQ(undeclared.errorLine, 16);
    // An ASSERT, because the next line dereferences the report.
    ASSERT_TRUE(undeclared.report.has_value());
    EXPECT_EQ(undeclared.error, std::string(undeclared.report->message.view()));
    EXPECT_NE(undeclared.hint, "");
    EXPECT_TRUE(undeclared.parts.empty());

    const Decision ctrlZ = decide(workspace, SentenceRecord{kJoinBound, 3, 7});
    EXPECT_EQ(ctrlZ.error, kCtrlZBeforeTheEnd);
    EXPECT_EQ(ctrlZ.errorLine, 7);
    EXPECT_FALSE(ctrlZ.report.has_value());

    // Beyond the engine's limits: 256 variables.
    std::string many = "x1";
    // The text must pass the language's parser, as parsed() checks; the limit is met only in
    // decide().
    for (int i = 2; i <= 256; ++i) many += "+x" + std::to_string(i);
    const Decision tooLarge = decide(workspace, parsed(many + " <= x1"));
    EXPECT_EQ(tooLarge.verdict, Verdict::Error);
    EXPECT_NE(tooLarge.error, "");
}

// Each sentence after others on one workspace is decided as a fresh workspace decides it: after a
// large sentence, after a report that stopped the reader halfway, with and without material.
TEST(Engine, AReusedWorkspaceDecidesEachSentenceAsAFreshOne) {
    // The join bound and the modular law each come twice, after different predecessors: the join
    // bound follows the chain of 250 variables and later the undeclared variable. "a<(b" opens a
    // parenthesis that it never closes.
    const std::vector<std::string> kSequence = {
        chain(250, true),
        kJoinBound,
        dataFile("stops at its premise", "a, b", {"a<b", "a<(b"}, "a<b"),
        kModularLaw,
        chain(200, false),
        dataFile("no premises", "a, b", {}, "a*b<a+b"),
        kModularLaw,
        dataFile("nothing reduced", "a, b", {}, "a<b"),
        dataFile("undeclared", "a, b", {"a<b"}, "a<c"),
        kJoinBound,
    };
    Keep names;
    names.variableNames = true;
    // Each Keep gets a workspace of its own, used for the whole sequence. What one sentence leaves
    // behind would show in the next comparison.
    for (const Keep& keep : {names, kKeepEvidence}) {
        Workspace workspace;
        prepareWorkspace(workspace);
        for (std::size_t i = 0; i < kSequence.size(); ++i) {
            SCOPED_TRACE("sentence " + std::to_string(i) + (keep.evidence ? ", evidence" : ""));
            const SentenceRecord record{kSequence[i], 1, 0};
            EXPECT_EQ(seen(decide(workspace, record, keep)), decidedFresh(record, keep));
        }
    }
    const std::vector<std::string> kLanguage = {"x*(y+z) = x*y + x*z", "x <= y => x + 1 <= y",
                                                "a <= c, b <= c => a + b <= c", "x*0 = 0",
                                                "x <= z => (x+y)*z <= x + y*z"};
    for (const Keep& keep : {names, kKeepEvidence}) {
        Workspace workspace;
        prepareWorkspace(workspace);
        // The workspace starts out used by a large data file, so the first sentence of the
        // language also follows a different kind of input.
        decide(workspace, SentenceRecord{chain(250, true), 1, 0}, keep);
        for (const std::string& text : kLanguage) {
            SCOPED_TRACE(text + (keep.evidence ? ", evidence" : ""));
            EXPECT_EQ(seen(decide(workspace, parsed(text), keep)),
                      decidedFresh(parsed(text), keep));
        }
    }
}

TEST(Engine, KeepsOnlyWhatIsAsked) {
    Workspace workspace;
    prepareWorkspace(workspace);
    const SentenceRecord record{kModularLaw, 1, 0};

    const Decision plain = decide(workspace, record);
    EXPECT_TRUE(plain.parts.empty());
    EXPECT_TRUE(plain.variableNames.empty());
    // This reference is read again after the later decisions. The test relies on the workspace
    // reusing its first part in place.
    const ProblemStore& store = workspace.parts.front()->store;
    EXPECT_EQ(store.sentenceLines, nullptr);
    EXPECT_EQ(store.closureReasons, nullptr);
    EXPECT_EQ(store.reducedTexts, nullptr);

    Keep lines;
    lines.lines = true;
    const Decision withLines = decide(workspace, record, lines);
    ASSERT_EQ(withLines.parts.size(), 1u);
    // The premise was written "a < c"; the kept line has no spaces.
    EXPECT_EQ(withLines.parts.front()->lines.premises, std::vector<std::string>{"a<c"});
    EXPECT_TRUE(withLines.parts.front()->reducedTexts.empty());
    EXPECT_EQ(store.closureReasons, nullptr);

    const Decision everything = decide(workspace, record, kKeepEvidence);
    ASSERT_EQ(everything.parts.size(), 1u);
    // The same 13 that the modular law has as its count of reduced premises.
    EXPECT_EQ(everything.parts.front()->reducedTexts.size(), 13u);
    EXPECT_NE(store.closureReasons, nullptr);
    EXPECT_EQ(everything.variableNames, (std::vector<std::string>{"a", "b", "c"}));

    // After material was kept, a plain decision keeps none and records no reasons.
    EXPECT_TRUE(decide(workspace, record).parts.empty());
    EXPECT_EQ(store.closureReasons, nullptr);
    EXPECT_EQ(store.sentenceLines, nullptr);

    // An equation as the conclusion is two engine sentences, each with a part of its own.
    const LanguageSentence distributive = parsed("x*(y+z) = x*y + x*z");
    // Plain first, so that the two parts seen next come from the request for evidence.
    EXPECT_TRUE(decide(workspace, distributive).parts.empty());
    const Decision both = decide(workspace, distributive, kKeepEvidence);
    ASSERT_EQ(both.parts.size(), 2u);
    EXPECT_NE(both.parts[0], both.parts[1]);
    EXPECT_EQ(both.translation.sentences.size(), 2u);
    EXPECT_NE(both.parts[0]->lines.conclusion, both.parts[1]->lines.conclusion);
    // x*(y+z) <= x*y + x*z fails, its converse holds.
    EXPECT_NE(both.parts[0]->holds, both.parts[1]->holds);
}

TEST(Engine, WritesTheDetailsFileOnlyWhenGivenOne) {
    Workspace workspace;
    prepareWorkspace(workspace);
    const SentenceRecord record{kJoinBound, 1, 0};
    std::ostringstream partial;
    std::ostringstream all;
    Keep keep;
    keep.details = &partial;
    decide(workspace, record, keep);
    keep.details = &all;
    // The same sentence with allDetails set must write more than without it; the sizes are
    // compared below.
    keep.allDetails = true;
    decide(workspace, record, keep);
    // Taken before the plain decision, so that any later write to the stream would show as a
    // difference.
    const std::string partialBytes = partial.str();
    EXPECT_NE(partialBytes.find("Join bound"), std::string::npos);
    EXPECT_GT(all.str().size(), partialBytes.size());
    // The workspace keeps no details stream: a later decision writes to none of them.
    decide(workspace, record);
    EXPECT_EQ(partial.str(), partialBytes);
    EXPECT_FALSE(workspace.parts.front()->store.detailsOn);
}

TEST(Engine, ADetailsFileThatCannotBeWrittenEndsTheSentenceAndShowsInItsStream) {
    Workspace workspace;
    prepareWorkspace(workspace);
    FailingStream details(20);
    Keep keep;
    keep.details = &details;
    // The sentence holds without a details file, as the last line of the test shows, so the error
    // can only come from the stream.
    const Decision decision = decide(workspace, SentenceRecord{kJoinBound, 1, 0}, keep);
    EXPECT_EQ(decision.verdict, Verdict::Error);
    ASSERT_TRUE(decision.report.has_value());
    // The caller can tell the cause from the stream's own state.
    EXPECT_FALSE(details.good());
    // The next sentence, without a details file, is decided as ever.
    EXPECT_EQ(decide(workspace, SentenceRecord{kJoinBound, 1, 0}).verdict, Verdict::Holds);
}

}  // namespace
