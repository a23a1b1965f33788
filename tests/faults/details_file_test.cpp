// A details file that cannot be written ends the run with "75: the details file cannot be written".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "closure/closure_computation.hpp"
#include "dialogue/dialogue.hpp"
#include "input/data_file_reader.hpp"
#include "support/fault_streams.hpp"
#include "support/run_harness.hpp"
#include "support/scratch_directory.hpp"

namespace {

const std::string kFullDiskBlock = crlfLines(
    {"\a", "Error in data:", "75: the details file cannot be written", "  Press <enter> to quit"});

const std::string kSmallSentence =
    "\\name\r\nfull disk\r\n\\variables\r\na b c\r\n\\premises\r\na<c\r\nb<c\r\n"
    "\\conclusion\r\na+b<c\r\n\\end\r\n";

// A hundred premises of 200 characters: far more details than an output buffer holds.
std::string largeSentence() {
    std::string premise = "a";
    for (int i = 0; i < 99; ++i) premise += "*a";
    std::string text = "\\name\r\nfull disk\r\n\\variables\r\na b c\r\n\\premises\r\n";
    for (int i = 0; i < 100; ++i) text += premise + "<c\r\n";
    return text + "\\conclusion\r\na<c\r\n\\end\r\n";
}

}  // namespace

TEST(DetailsFileFaults, FullDiskThroughTheWholeRun) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    ScratchDirectory folder;
    struct Case {
        std::string what;
        std::string data;
        std::string tail;  // the console from the sentence's name to the end
    };
    const Case cases[] = {
        // Everything fits the buffer: the failure shows when the file is closed after the verdict.
        {"at the close", kSmallSentence,
         crlfLines({"Name of Horn sentence = ", "full disk", "",
                    "The Horn sentence holds in all lattices"}) +
             kFullDiskBlock},
        // The buffer is written while the premises are read: no verdict is reached.
        {"in the middle", largeSentence(),
         crlfLines({"Name of Horn sentence = ", "full disk"}) + kFullDiskBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dataPath = folder.write("data.txt", c.data);
        std::istringstream typed("\n\n" + dataPath + "\na\n/dev/full\nyes\n\n");
        std::ostringstream console;
        EXPECT_EQ(runProgram(typed, console), 0);
        const std::string question =
            "Name of file for savings? /dev/full already exists. Type \"yes\" to overWrite or "
            "\"no\" to modify\r\n";
        EXPECT_TRUE(console.str().ends_with(question + c.tail)) << console.str();
    }
}

// The small sentence read, computed and announced at level A into the given details file.
std::pair<std::unique_ptr<StoreFixture>, std::optional<FatalReport>> runWith(
    std::ostream* details) {
    auto fixture = std::make_unique<StoreFixture>();
    fixture->detailsInto('A');
    fixture->store.detailsFile.reset(details);
    useDataFile(fixture->store, std::make_unique<std::istringstream>(kSmallSentence));
    auto report = fatalReportOf([&] {
        readSentenceSections(fixture->store);
        computeClosures(fixture->store);
        announceVerdict(fixture->store);
    });
    return std::make_pair(std::move(fixture), report);
}

TEST(DetailsFileFaults, StreamThatFailsAfterSomeBytes) {
    // A file that takes everything gives the size of the whole details file.
    auto [complete, none] = runWith(new FailingStream(std::string::npos));
    ASSERT_FALSE(none);
    const std::size_t size =
        static_cast<FailingStream&>(*complete->store.detailsFile).sink.taken().size();
    ASSERT_GT(size, 1000u);

    struct Case {
        std::string what;
        std::size_t room;
        bool failFlush;
        bool verdictShown;
    };
    const Case cases[] = {
        {"at the first write", 0, false, false},
        {"in the middle", size / 2, false, false},
        {"at the last byte", size - 1, false, true},
        {"at the close", std::string::npos, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* details = new FailingStream(c.room, c.failFlush);
        auto [fixture, report] = runWith(details);
        expectReport(report, FatalKind::DataError, "75: the details file cannot be written",
                     std::nullopt);
        // The run stops at the write that failed.
        EXPECT_EQ(details->sink.callsAfterFailure(), 0);
        std::string console = crlfLines({"Name of Horn sentence = ", "full disk"});
        if (c.verdictShown) console += crlfLines({"", "The Horn sentence holds in all lattices"});
        EXPECT_EQ(fixture->console(), console);
    }
}

// A file stream whose own file is never opened: what is written goes into a string and flushes
// well, and only closing the file fails, as it may on a disk that reports its errors late.
struct FileThatFailsToClose : std::ofstream {
    std::stringbuf written;
    FileThatFailsToClose() { std::ios::rdbuf(&written); }
};

TEST(DetailsFileFaults, AFileWhoseCloseFails) {
    auto* details = new FileThatFailsToClose;
    auto [fixture, report] = runWith(details);
    expectReport(report, FatalKind::DataError, "75: the details file cannot be written",
                 std::nullopt);
    EXPECT_TRUE(
        details->written.str().ends_with("\r\n\r\nThe Horn sentence holds in all lattices\r\n"));
    EXPECT_EQ(fixture->console(), crlfLines({"Name of Horn sentence = ", "full disk", "",
                                             "The Horn sentence holds in all lattices"}));
}
