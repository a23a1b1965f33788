/*
 * Builds an in-memory store for a test and turns the fatal report of a run into test expectations.
 * The constructor resets the store before allocating, and declare relies on the tables it leaves.
 */
#include "support/run_harness.hpp"

#include <gtest/gtest.h>

StoreFixture::StoreFixture() {
    resetStore(store);
    allocateTables(store);
}

void StoreFixture::declare(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        // Counting up first gives the 1-based number of the new entry; a further call goes on
        // after the names already there.
        ++store.varCount;
        store.nameOf(store.varCount).assign(name);
    }
}

void StoreFixture::detailsInto(char level) {
    store.detailsOn = true;
    store.allDetails = level == 'A';
    store.detailsFile = std::make_unique<std::ostringstream>();
}

std::string StoreFixture::details() const {
    // The cast holds only after detailsInto has put a string stream there.
    return static_cast<std::ostringstream&>(*store.detailsFile).str();
}

std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void expectReport(const std::optional<FatalReport>& report, FatalKind kind,
                  std::string_view message, std::optional<std::string_view> lineAbove) {
    // A failed ASSERT leaves this function, so the lines below can read the report.
    ASSERT_TRUE(report.has_value()) << "expected the report " << message;
    EXPECT_EQ(report->kind, kind);
    EXPECT_EQ(report->message.view(), message);
    EXPECT_EQ(report->hasLineAbove, lineAbove.has_value());
    if (lineAbove) {
        EXPECT_EQ(report->lineAbove.view(), *lineAbove);
    }
}

void expectDataErrorOrNone(const std::optional<FatalReport>& report, std::string_view message) {
    if (message.empty()) {
        // The message is streamed only on failure, which is when a report exists.
        EXPECT_FALSE(report.has_value()) << report->message.view();
    } else {
        expectReport(report, FatalKind::DataError, message, std::nullopt);
    }
}
