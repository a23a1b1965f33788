/*
 * Makes a chosen memory request fail and checks what allocateTables and the whole program report.
 * The replaced operator new[] below serves the entire test binary, but it fails a request only
 * while an ArmedShortage is alive. The rows of kShortages drive both the direct test and the one
 * through runProgram.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <sstream>
#include <string>

#include "dialogue/dialogue.hpp"
#include "support/run_harness.hpp"

namespace {

// While armed, the failingCall-th request for an array without exceptions gets no memory.
int failingCall = 0;
// Counts requests only while armed, and keeps its value after disarming until the next
// ArmedShortage.
int callsSeen = 0;

}  // namespace

// A replacement must stand in the global namespace, hence the break between the unnamed ones.
// Being noexcept, it has to turn bad_alloc into null.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    // With failingCall 3, requests 1 and 2 are served, the third gets null and later ones are
    // served again.
    if (failingCall > 0 && ++callsSeen == failingCall) return nullptr;
    // The array form of the ordinary allocation, so that delete[] matches it.
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

struct Shortage {
    int failingCall;
    std::string message;
    int tablesBefore;  // the tables obtained before, in their order, stay
};

// The messages are compared literally, spelling included. In the third row, the two columns are
// obtained and the variable table is the first one missing.
const Shortage kShortages[] = {
    {1, "4: Not enough memory", 0},
    {2, "5: Not enough memory", 1},
    {3, "10: not eough memeory", 2},
    {4, "3: not enough memory", 3},
};

struct ArmedShortage {
    explicit ArmedShortage(int call) {
        callsSeen = 0;
        failingCall = call;
    }
    // Disarms on an exception as well, so a shortage cannot leak into the next test.
    ~ArmedShortage() { failingCall = 0; }
};

TEST(AllocateTables, EachTableHasItsShortageMessage) {
    for (const Shortage& s : kShortages) {
        std::istringstream input;
        std::ostringstream output;
        ProblemStore store(input, output);
        resetStore(store);
        std::optional<FatalReport> report;
        {
            ArmedShortage armed(s.failingCall);
            report = fatalReportOf([&] { allocateTables(store); });
        }
        SCOPED_TRACE(s.failingCall);
        expectReport(report, FatalKind::DataError, s.message, std::nullopt);
        if (!report) continue;
        // Listed in the order of allocation, since the index is compared with tablesBefore.
        const bool obtained[] = {store.meetColumn != nullptr, store.joinColumn != nullptr,
                                 store.variableTable != nullptr, store.closureTable != nullptr};
        for (int table = 0; table < 4; ++table) {
            EXPECT_EQ(obtained[table], table < s.tablesBefore)
                << s.failingCall << " table " << table;
        }
    }
}

TEST(AllocateTables, NoShortageObtainsAllFourWithFourRequests) {
    std::istringstream input;
    std::ostringstream output;
    ProblemStore store(input, output);
    resetStore(store);
    {
        // One past the four expected requests: counting is on, yet none of the four fails.
        ArmedShortage armed(5);
        allocateTables(store);
        EXPECT_EQ(callsSeen, 4);
    }
    EXPECT_NE(store.meetColumn, nullptr);
    EXPECT_NE(store.joinColumn, nullptr);
    EXPECT_NE(store.variableTable, nullptr);
    EXPECT_NE(store.closureTable, nullptr);
}

TEST(AllocateTables, AShortageIsReportedBeforeAnyFileIsAskedFor) {
    for (const Shortage& s : kShortages) {
        std::istringstream input("\n\ndata.txt\nn\n\nnot read\n");
        std::ostringstream output;
        int status;
        {
            ArmedShortage armed(s.failingCall);
            status = runProgram(input, output);
        }
        EXPECT_EQ(status, 0);
        const std::string console = output.str();
        const std::string nextPage = "                          Press <enter> to see next page\r\n";
        // The prompt ends both help pages, so the search runs from the back; what follows the last
        // one must be the report and nothing else.
        const std::size_t secondPage = console.rfind(nextPage);
        ASSERT_NE(secondPage, std::string::npos);
        EXPECT_EQ(console.substr(secondPage + nextPage.size()),
                  crlfLines({"\a", "Error in data:", s.message, "  Press <enter> to quit"}))
            << s.failingCall;
        std::string unread;
        // The input has no NUL, so this takes all that is left, line ends included.
        std::getline(input, unread, '\0');
        // The two help pages and the report's wait have each taken one line; nothing was asked.
        EXPECT_EQ(unread, "n\n\nnot read\n") << s.failingCall;
    }
}

}  // namespace
