#include "base/utf8_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "check/check_support.hpp"
#include "support/scratch_directory.hpp"

namespace {

struct Utf8Case {
    std::string bytes;
    std::string text;
};

const std::string kFffd = "\xEF\xBF\xBD";

// Every byte that starts no valid sequence is replaced on its own, so a cut-off sequence of
// three bytes gives three replacement characters, not one.
TEST(Utf8Text, EachByteThatStartsNoSequenceBecomesTheReplacementCharacter) {
    const Utf8Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA4 \xE2\x89\xA4 \xF0\x9F\x98\x80", "\xC3\xA4 \xE2\x89\xA4 \xF0\x9F\x98\x80"},
        {"Gr\xF6\xDF"
         "e",
         "Gr" + kFffd + kFffd + "e"},
        {"a\xF0\x9F\x98z", "a" + kFffd + kFffd + kFffd + "z"},  // cut off before its last byte
        {"\xF0\x9F\x98", kFffd + kFffd + kFffd},                // cut off by the end
        {"\xC0\xAF", kFffd + kFffd},                            // overlong
        {"\xE0\x80\x80", kFffd + kFffd + kFffd},                // overlong
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},                // a surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},    // past U+10FFFF
        {"\xC3(", kFffd + "("},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        // A control character, C0 or C1, is a character of its own: the continuation byte after
        // it starts nothing.
        {"\x01\x80", "\x01" + kFffd},
        {"\xC2\x85\x80", "\xC2\x85" + kFffd},
        {"\x85\x80", kFffd + kFffd},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(utf8Text(c.bytes), c.text) << c.bytes;
}

// The check mode's lines show a name as the evidence does, and the evidence is confirmed.
TEST(Utf8Text, CheckLinesShowANameAsTheEvidenceDoes) {
    for (const std::string name : {"x\xF0\x9F\x98y", "N\x01\x80\xC2\x85\x80"}) {
        ScratchDirectory scratch;
        const std::string data =
            scratch.write("law.txt", linesOf({"\\name", name, "\\variables", "a b", "\\premises",
                                              "\\conclusion", "a<b", "\\end"}));
        CommandRun run = runCommand(
            {"check", "--format", "jsonl", "--evidence", scratch.file("evidence"), data});
        ASSERT_EQ(run.status, 1) << run.err;
        nlohmann::json line = nlohmann::json::parse(run.out);
        EXPECT_EQ(line["name"], utf8Text(name));
        const std::string evidence = scratch.file("evidence/law.json");
        EXPECT_EQ(nlohmann::json::parse(scratch.read("evidence/law.json"))["name"], utf8Text(name));
        const CommandRun verified = runCommand({"verify", data, evidence});
        EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    }
}

}  // namespace
