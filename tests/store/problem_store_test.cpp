/*
 * Drives the variable table of a store through a StoreFixture, whose constructor has already reset
 * the store and allocated its tables. Names go in through declare or straight through nameOf,
 * varCount says how many of them count, and findVariable or newAuxVariable is then asked for
 * numbers. Numbers start at 1, so 0 is the answer for a name that is not found. The later tests
 * empty and reallocate the tables, then check where bounded texts cut what they are given.
 */
#include "store/problem_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_harness.hpp"

namespace {

struct LookupCase {
    std::string searched;
    int expected;
};

TEST(FindVariable, OnlyTheFirstFourCharactersCountAndCaseIsKept) {
    StoreFixture fixture;
    // Numbers follow this order: "a" is 1, "abcd" 2, "B" 3 and "12" 4.
    fixture.declare({"a", "abcd", "B", "12"});
    // "abcde" and "abcdxyz" are cut to "abcd" and give 2, while "abc" is no full match and gives
    // 0. A leading space counts as a character.
    const LookupCase cases[] = {
        {"a", 1}, {"abcd", 2}, {"abcde", 2}, {"abcdxyz", 2}, {"abc", 0}, {"A", 0},
        {"b", 0}, {"B", 3},    {"12", 4},    {"123", 0},     {"", 0},    {" a", 0},
    };
    for (const LookupCase& c : cases) {
        EXPECT_EQ(findVariable(fixture.store, c.searched), c.expected) << '"' << c.searched << '"';
    }
}

TEST(FindVariable, SeesOnlyTheVariablesInUse) {
    StoreFixture fixture;
    fixture.declare({"a", "b"});
    // The name "b" stays in entry 2; only the count drops, so a lookup that trusted the entries
    // alone would still answer 2.
    fixture.store.varCount = 1;
    EXPECT_EQ(findVariable(fixture.store, "b"), 0);
}

// Lookups remember where they found a name; what they remember must never outlive the names.
TEST(FindVariable, EarlierLookupsDoNotMisleadLaterOnes) {
    StoreFixture fixture;
    std::vector<std::string> names;
    for (int i = 1; i <= 255; ++i) {
        names.push_back("v" + std::to_string(i));
        // Each call appends one name at varCount + 1. The longest, "v255", has four characters, so
        // no two names become equal when cut.
        fixture.declare({names.back()});
    }
    // The second round repeats lookups that have already succeeded, so remembered answers are
    // tested as well as first ones.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 255; ++i) ASSERT_EQ(findVariable(fixture.store, names[i - 1]), i);
    }
    EXPECT_EQ(findVariable(fixture.store, "v256"), 0);

    // Variable 200 was found twice above and its entry still holds the name, yet it lies past the
    // new count.
    fixture.store.varCount = 100;
    EXPECT_EQ(findVariable(fixture.store, "v200"), 0);
    // The entry is renamed in place without telling the lookup: the old name must be gone and the
    // new one found under the same number.
    fixture.store.nameOf(50).assign("w");
    EXPECT_EQ(findVariable(fixture.store, "v50"), 0);
    EXPECT_EQ(findVariable(fixture.store, "w"), 50);

    // The tables have to be allocated again before declare can write names. The names return in
    // reverse order, so v1 moves from 1 to 3 and v3 from 3 to 1; a stale answer would give the old
    // number.
    resetStore(fixture.store);
    allocateTables(fixture.store);
    fixture.store.varCount = 0;
    fixture.declare({"v3", "v2", "v1"});
    EXPECT_EQ(findVariable(fixture.store, "v1"), 3);
    EXPECT_EQ(findVariable(fixture.store, "v3"), 1);
}

TEST(NewAuxVariable, IsNamedAfterItsOwnNumber) {
    StoreFixture fixture;
    fixture.declare({"a", "b", "c"});
    EXPECT_EQ(newAuxVariable(fixture.store), 4);
    EXPECT_EQ(fixture.store.nameOf(4), "@4");
    EXPECT_EQ(newAuxVariable(fixture.store), 5);
    EXPECT_EQ(fixture.store.nameOf(5), "@5");
    EXPECT_EQ(fixture.store.varCount, 5);
    // A generated name can be looked up like a declared one.
    EXPECT_EQ(findVariable(fixture.store, "@4"), 4);
}

TEST(NewAuxVariable, NamesAcrossTheDigitCountsUpToTheLast) {
    StoreFixture fixture;
    // The numbers lie where the digit count changes and at both ends of the range. "@255" fills
    // all four characters of a name.
    const std::pair<int, std::string> expected[] = {{1, "@1"},   {9, "@9"},     {10, "@10"},
                                                    {99, "@99"}, {100, "@100"}, {255, "@255"}};
    for (const auto& [number, name] : expected) {
        // The new variable gets varCount + 1, so the count is set one below the wanted number; the
        // entries skipped over do not matter here.
        fixture.store.varCount = static_cast<std::int16_t>(number - 1);
        EXPECT_EQ(newAuxVariable(fixture.store), number);
        EXPECT_EQ(fixture.store.nameOf(number), name);
    }
}

TEST(NewAuxVariable, The256thVariableEndsTheRunAndChangesNothing) {
    StoreFixture fixture;
    fixture.store.varCount = 254;
    EXPECT_EQ(newAuxVariable(fixture.store), 255);
    // This differs from the "@255" just written, so a failing call that wrote the name again would
    // be noticed.
    fixture.store.nameOf(255).assign("keep");
    // fatalReportOf catches the thrown report, which lets the test look at the store afterwards.
    auto report = fatalReportOf([&] { newAuxVariable(fixture.store); });
    expectReport(report, FatalKind::DataError, "56: too many variables", std::nullopt);
    EXPECT_EQ(fixture.store.varCount, 255);
    EXPECT_EQ(fixture.store.nameOf(255), "keep");
}

TEST(ResetStore, EmptiesTablesAndCounts) {
    StoreFixture fixture;
    fixture.declare({"a"});
    // Values other than 0 go in first, since a fresh fixture could not show that the reset clears
    // them.
    fixture.store.premiseCount = 3;
    fixture.store.conclusionLeft = 1;
    fixture.store.conclusionRight = 1;
    resetStore(fixture.store);
    EXPECT_EQ(fixture.store.meetColumn, nullptr);
    EXPECT_EQ(fixture.store.joinColumn, nullptr);
    EXPECT_EQ(fixture.store.closureTable, nullptr);
    EXPECT_EQ(fixture.store.variableTable, nullptr);
    EXPECT_EQ(fixture.store.varCount, 0);
    EXPECT_EQ(fixture.store.premiseCount, 0);
    EXPECT_EQ(fixture.store.conclusionLeft, 0);
    EXPECT_EQ(fixture.store.conclusionRight, 0);
}

TEST(AllocateTables, ObtainsEveryTableWithItsCapacity) {
    StoreFixture fixture;
    // The constructor has already allocated tables; dropping them first makes the pointers below
    // the work of this call.
    resetStore(fixture.store);
    allocateTables(fixture.store);
    ASSERT_NE(fixture.store.meetColumn, nullptr);
    ASSERT_NE(fixture.store.joinColumn, nullptr);
    ASSERT_NE(fixture.store.variableTable, nullptr);
    ASSERT_NE(fixture.store.closureTable, nullptr);
    // The last entry of each table is usable and the columns are separate blocks.
    fixture.store.meetSet(kMaxPremises).include(7);
    fixture.store.joinSet(kMaxPremises).include(8);
    fixture.store.closureOf(kMaxVariables).include(255);
    fixture.store.nameOf(kMaxVariables).assign("@255");
    EXPECT_TRUE(fixture.store.meetSet(kMaxPremises).contains(7));
    // 8 went into the join set alone and would appear here if both columns shared one block.
    EXPECT_FALSE(fixture.store.meetSet(kMaxPremises).contains(8));
    EXPECT_TRUE(fixture.store.joinSet(kMaxPremises).contains(8));
    EXPECT_EQ(fixture.store.nameOf(kMaxVariables), "@255");
}

struct StoredTextCase {
    std::size_t typed;
    std::size_t kept;
};

TEST(BoundedText, KeepsTheFirstCharactersUpToItsCapacity) {
    const StoredTextCase cases[] = {{0, 0}, {254, 254}, {255, 255}, {256, 255}, {300, 255}};
    for (const StoredTextCase& c : cases) {
        std::string typed;
        // Cycling letters make the text differ from place to place, so keeping the wrong stretch
        // would show.
        for (std::size_t i = 0; i < c.typed; ++i) typed += static_cast<char>('a' + i % 26);
        Text stored(typed);
        EXPECT_EQ(stored.view(), typed.substr(0, c.kept)) << c.typed;
    }
}

TEST(BoundedText, JoiningKeepsTheFirst255Characters) {
    Text joined(std::string(200, 'x'));
    joined.append(std::string(50, 'y'));
    // 200 + 50 + 1 makes 251 characters, which leaves room for four of the ten that follow.
    joined.append('<');
    joined.append(std::string(10, 'z'));
    EXPECT_EQ(joined.view(), std::string(200, 'x') + std::string(50, 'y') + "<" + "zzzz");
    // The text is full, so this character is dropped and the size stays 255.
    joined.append('!');
    EXPECT_EQ(joined.size(), 255u);

    VarName name("abcde");
    EXPECT_EQ(name, "abcd");
    FileName fileName(std::string(130, 'f'));
    EXPECT_EQ(fileName.size(), 127u);
}

}  // namespace
