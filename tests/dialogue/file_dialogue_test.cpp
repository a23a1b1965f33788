/*
 * Feeds scripted console answers to askFiles and checks the exact prompts it writes, the fields it
 * sets in the store and the files it leaves on disk. Each test prepares files in a scratch working
 * place, loads every typed line into the fixture's input in advance, calls askFiles once per
 * fixture and then inspects the results. File names are relative, so the working place must exist
 * before the files are made or the dialogue runs. Console text is compared whole, which makes a
 * repeated, missing or extra question a failure.
 */
#include "dialogue/file_dialogue.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_harness.hpp"
#include "support/scratch_directory.hpp"

namespace {

// The three questions carry no line end, and typed input does not appear in the captured output,
// so consecutive questions stand directly behind each other in the expected strings.
const std::string kAskData = "Name of data file? ";
const std::string kAskLevel = "Save all/partial/no computation details into a file (A/P/N)? ";
const std::string kAskDetails = "Name of file for savings? ";
const std::string kNotValid = "Not a valid file name!\a\r\n";

std::string alreadyExists(const std::string& name) {
    return name + " already exists. Type \"yes\" to overWrite or \"no\" to modify\r\n";
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The dialogue in a scratch working place that holds the data file data.txt.
struct FileDialogue : ::testing::Test {
    // Declared before the fixture, so it is built first and destroyed last: the store and its open
    // files go away while the scratch place still exists.
    WorkingInScratch place;
    StoreFixture fixture;
    const std::string dataBytes = "\\name\r\nkept\r\n";

    FileDialogue() { place.write("data.txt", dataBytes); }

    void answer(const std::string& typed) {
        fixture.consoleInput.str(typed);
        askFiles(fixture.store);
    }
    // Reads through the stream buffer up to its end, which uses the content up, so a second call
    // would return an empty string. Comparing the result with the whole file also shows that
    // askFiles has consumed none of it.
    std::string dataFileContent() const {
        std::string content;
        // An int, because a char could not tell the end mark from a byte with the value 255.
        int c;
        while ((c = fixture.store.dataFile->rdbuf()->sbumpc()) != std::char_traits<char>::eof()) {
            content += static_cast<char>(c);
        }
        return content;
    }
};

// An empty answer only repeats the question, while a missing file and a directory each bring the
// error line first. The five answers before "n" therefore give five name questions and two error
// lines.
TEST_F(FileDialogue, DataFileAskedUntilOneOpens) {
    std::filesystem::create_directory("sub");
    answer("\n\nmissing.txt\nsub\ndata.txt\nn\n");
    EXPECT_EQ(fixture.console(), kAskData + kAskData + kAskData + kNotValid + kAskData + kNotValid +
                                     kAskData + kAskLevel);
    EXPECT_EQ(fixture.store.dataFileName, "data.txt");
    ASSERT_NE(fixture.store.dataFile, nullptr);
    EXPECT_EQ(dataFileContent(), dataBytes);
    EXPECT_FALSE(fixture.store.detailsOn);
    EXPECT_FALSE(fixture.store.allDetails);
    EXPECT_EQ(fixture.store.detailsFile, nullptr);
    EXPECT_TRUE(fixture.store.detailsFileName.empty());
}

struct LevelCase {
    std::string answer;
    bool detailsOn;
    bool allDetails;
};

TEST(FileDialogueLevels, FirstLetterInEitherCaseChoosesTheLevel) {
    const LevelCase cases[] = {
        {"a", true, true},   {"A", true, true},         {"all", true, true},
        {"p", true, false},  {"Partial", true, false},  {"P", true, false},
        {"n", false, false}, {"nothing", false, false}, {"N", false, false},
    };
    for (const LevelCase& c : cases) {
        WorkingInScratch place;
        place.write("data.txt", "");
        StoreFixture fixture;
        // An empty line, a space before A, and x are no levels: the question comes again.
        fixture.consoleInput.str("data.txt\n\n A\nx\n" + c.answer + "\nout.txt\n");
        askFiles(fixture.store);
        // One question at the start plus one after each of the three refused answers makes four.
        // For the N level, out.txt stays unread in the input, and no details question or file may
        // follow.
        std::string expected = kAskData + repeated(kAskLevel, 4);
        if (c.detailsOn) expected += kAskDetails;
        EXPECT_EQ(fixture.console(), expected) << c.answer;
        EXPECT_EQ(fixture.store.detailsOn, c.detailsOn) << c.answer;
        EXPECT_EQ(fixture.store.allDetails, c.allDetails) << c.answer;
        EXPECT_EQ(std::filesystem::exists("out.txt"), c.detailsOn) << c.answer;
        EXPECT_EQ(fixture.store.detailsFile != nullptr, c.detailsOn) << c.answer;
        EXPECT_EQ(fixture.store.detailsFileName.empty(), !c.detailsOn) << c.answer;
    }
}

// Both typed names are 130 characters long, and the file opened is the one named by the first 127.
// The three surplus characters must be dropped, not left for the next question: "xyz" taken as a
// level would bring a second level question. The empty line after "p" repeats the details question
// without an error line.
TEST_F(FileDialogue, NamesAreCutTo127Characters) {
    const std::string dataName = std::string(127, 'd');
    const std::string detailsName = std::string(127, 'o');
    place.write(dataName, "typed long");
    answer(dataName + "xyz\np\n\n" + detailsName + "XYZ\n");
    EXPECT_EQ(fixture.console(), kAskData + kAskLevel + kAskDetails + kAskDetails);
    EXPECT_EQ(fixture.store.dataFileName, dataName);
    EXPECT_EQ(dataFileContent(), "typed long");
    EXPECT_EQ(fixture.store.detailsFileName, detailsName);
    EXPECT_TRUE(std::filesystem::exists(detailsName));
    EXPECT_FALSE(std::filesystem::exists(detailsName + "XYZ"));
}

struct OverwriteCase {
    std::string answer;
    bool accepted;
};

// Only the first three characters count, and they must be all lower or all upper case: "yesterday"
// passes, "Yes" does not. A refusal leads back to the name question, where new.txt is taken; after
// acceptance that last line stays unread.
TEST(FileDialogueOverwrite, OnlyYesOrYESInTheFirstThreeCharactersEmptiesTheFile) {
    const OverwriteCase cases[] = {
        {"yes", true},  {"YES", true},   {"yesterday", true}, {"Yes", false}, {"y", false},
        {"YEs", false}, {" yes", false}, {"no", false},       {"", false},
    };
    for (const OverwriteCase& c : cases) {
        WorkingInScratch place;
        place.write("data.txt", "");
        place.write("old.txt", "keep");
        StoreFixture fixture;
        fixture.consoleInput.str("data.txt\na\nold.txt\n" + c.answer + "\nnew.txt\n");
        askFiles(fixture.store);
        std::string expected = kAskData + kAskLevel + kAskDetails + alreadyExists("old.txt");
        if (!c.accepted) expected += kAskDetails;
        EXPECT_EQ(fixture.console(), expected) << '"' << c.answer << '"';
        EXPECT_EQ(place.read("old.txt"), c.accepted ? "" : "keep") << '"' << c.answer << '"';
        EXPECT_EQ(std::filesystem::exists("new.txt"), !c.accepted) << '"' << c.answer << '"';
        EXPECT_EQ(fixture.store.detailsFileName, c.accepted ? "old.txt" : "new.txt");
    }
}

TEST_F(FileDialogue, ADirectoryAsDetailsFileIsNotAValidName) {
    std::filesystem::create_directory("sub");
    answer("data.txt\np\nsub\nout.txt\n");
    EXPECT_EQ(fixture.console(), kAskData + kAskLevel + kAskDetails + kNotValid + kAskDetails);
    EXPECT_TRUE(std::filesystem::is_directory("sub"));
    EXPECT_EQ(fixture.store.detailsFileName, "out.txt");
}

// A hard link has its own name and is no symbolic link, so comparing names or resolving links
// would not reveal it; the identity of the file has to be compared. The refusal comes in place of
// the overwrite question, and the data file must keep its bytes.
TEST_F(FileDialogue, TheDataFileUnderAnyNameIsNoDetailsFile) {
    std::filesystem::create_hard_link("data.txt", "hard.txt");
    std::filesystem::create_symlink("data.txt", "soft.txt");
    for (const std::string name : {"data.txt", "./data.txt", "hard.txt", "soft.txt"}) {
        StoreFixture attempt;
        attempt.consoleInput.str("data.txt\na\n" + name + "\nout.txt\n");
        askFiles(attempt.store);
        EXPECT_EQ(attempt.console(), kAskData + kAskLevel + kAskDetails + kNotValid + kAskDetails)
            << name;
        EXPECT_EQ(place.read("data.txt"), dataBytes) << name;
        EXPECT_EQ(attempt.store.detailsFileName, "out.txt") << name;
        // Without this, the next name's run would find out.txt present and get an overwrite
        // question that the expected console text lacks.
        std::filesystem::remove("out.txt");
    }
}

TEST_F(FileDialogue, AFileThatCannotBeReadStillGetsTheOverwriteQuestion) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
    place.write("locked.txt", "keep");
    std::filesystem::permissions("locked.txt", std::filesystem::perms::none);
    answer("data.txt\na\nlocked.txt\nno\nout.txt\n");
    // Permissions come back before the content check below, which has to read the file.
    std::filesystem::permissions("locked.txt", std::filesystem::perms::owner_all);
    EXPECT_EQ(fixture.console(),
              kAskData + kAskLevel + kAskDetails + alreadyExists("locked.txt") + kAskDetails);
    EXPECT_EQ(place.read("locked.txt"), "keep");
}

// An existence check that follows the link would report nothing there, and opening it for writing
// would then create nowhere.txt. The link itself has to count as an existing name.
TEST_F(FileDialogue, ADanglingLinkStillGetsTheOverwriteQuestion) {
    std::filesystem::create_symlink("nowhere.txt", "dangling.txt");
    answer("data.txt\na\ndangling.txt\nno\nout.txt\n");
    EXPECT_EQ(fixture.console(),
              kAskData + kAskLevel + kAskDetails + alreadyExists("dangling.txt") + kAskDetails);
    EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink("dangling.txt"));
}

TEST(FileDialogueInputEnd, EndsTheRunAtEveryPrompt) {
    const std::string cases[] = {
        "",                            // data file's name
        "\n",                          // again after an empty name
        "missing.txt\n",               // again after a file that does not open
        "data.txt\n",                  // level
        "data.txt\nx\n",               // level again
        "data.txt\na\n",               // details file's name
        "data.txt\np\nold.txt\n",      // overwrite answer
        "data.txt\np\nold.txt\nno\n",  // details file's name again
    };
    for (const std::string& typed : cases) {
        WorkingInScratch place;
        place.write("data.txt", "");
        place.write("old.txt", "keep");
        StoreFixture fixture;
        fixture.consoleInput.str(typed);
        // Each input stops just before a different answer is due, and the same fatal report is
        // expected every time. Ending at the overwrite question must not count as consent, so
        // old.txt keeps its content.
        auto report = fatalReportOf([&] { askFiles(fixture.store); });
        SCOPED_TRACE(typed);
        expectReport(report, FatalKind::DataError, "76: console input ended before an answer",
                     std::nullopt);
        EXPECT_EQ(place.read("old.txt"), "keep") << typed;
    }
}

}  // namespace
