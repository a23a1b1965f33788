/*
 * Checks how the text of a reduced premise, such as a*b*c<d+e, becomes a numbered entry in the
 * store: the variables left of < form its meet set, those on the right its join set. Variables
 * have to be declared in the store before a premise can name them. Accepted premises are read back
 * through namesOf, while refused ones run inside fatalReportOf, whose report is compared with the
 * expected message and text. The last test fills the table to its limit.
 */
#include "reduction/premise_recording.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/run_harness.hpp"

namespace {

// The members of a set by name, in ascending number: {a,c}.
std::string namesOf(ProblemStore& store, const VarSet& members) {
    // The opening brace is already in the text, so a size above 1 means that a member has been
    // written and a comma is due. An empty set gives {}.
    std::string text = "{";
    for (int v = 1; v <= 255; ++v) {
        if (!members.contains(static_cast<VarIndex>(v))) continue;
        if (text.size() > 1) text += ',';
        // Numbers above varCount have no name and appear as # and the number, so a stray member
        // shows up in a failed comparison.
        text += v <= store.varCount ? std::string(store.nameOf(v).view()) : "#" + std::to_string(v);
    }
    return text + "}";
}

struct RecordCase {
    std::string_view premise;
    std::string_view meet;
    std::string_view join;
};

TEST(RecordReducedPremise, SidesBecomeSets) {
    // Repeated operands collapse, so a*a gives {a}, and the order of writing is lost: e*c*a reads
    // back as {a,c,e}.
    const RecordCase cases[] = {
        {"a*a<b", "{a}", "{b}"},
        {"a<a", "{a}", "{a}"},
        {"a*b*c<d+e", "{a,b,c}", "{d,e}"},
        {"e*c*a<b+b+a", "{a,c,e}", "{a,b}"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(std::string(c.premise));
        StoreFixture fixture;
        fixture.declare({"a", "b", "c", "d", "e"});
        recordReducedPremise(fixture.store, c.premise);
        ASSERT_EQ(fixture.store.premiseCount, 1);
        EXPECT_EQ(namesOf(fixture.store, fixture.store.meetSet(1)), c.meet);
        EXPECT_EQ(namesOf(fixture.store, fixture.store.joinSet(1)), c.join);
    }
}

TEST(RecordReducedPremise, EntriesAreNumberedInCallOrder) {
    StoreFixture fixture;
    fixture.declare({"a", "b", "c"});
    ProblemStore& store = fixture.store;
    // Leftovers of an earlier use of the entry must not survive.
    store.meetSet(2).include(3);
    store.joinSet(2).include(3);
    // The second call fills entry 2, where c was put beforehand. If the old members stayed, its
    // join set would read {a,c} instead of {a}.
    recordReducedPremise(store, "a<b");
    recordReducedPremise(store, "b*c<a");
    recordReducedPremise(store, "c<a+b");
    ASSERT_EQ(store.premiseCount, 3);
    EXPECT_EQ(namesOf(store, store.meetSet(1)), "{a}");
    EXPECT_EQ(namesOf(store, store.joinSet(1)), "{b}");
    EXPECT_EQ(namesOf(store, store.meetSet(2)), "{b,c}");
    EXPECT_EQ(namesOf(store, store.joinSet(2)), "{a}");
    EXPECT_EQ(namesOf(store, store.meetSet(3)), "{c}");
    EXPECT_EQ(namesOf(store, store.joinSet(3)), "{a,b}");
}

TEST(RecordReducedPremise, AuxiliaryNamesAreVariablesLikeAnyOther) {
    StoreFixture fixture;
    fixture.declare({"a", "b"});
    newAuxVariable(fixture.store);
    // With a and b declared, the new variable has number 3 and the name @3. It therefore comes
    // after a in the result, though the premise names it first.
    recordReducedPremise(fixture.store, "@3*a<b+@3");
    EXPECT_EQ(namesOf(fixture.store, fixture.store.meetSet(1)), "{a,@3}");
    EXPECT_EQ(namesOf(fixture.store, fixture.store.joinSet(1)), "{b,@3}");
}

TEST(RecordReducedPremise, MisplacedOperatorsShowThePremise) {
    struct SyntaxCase {
        std::string_view premise;
        std::string_view message;
    };
    // On the left side, 35 reports an operator with no name before it and 36 an operator with no
    // name after it at the end; 39 and 40 are their counterparts on the right.
    const SyntaxCase cases[] = {
        {"*a<b", "35: Syntax"},
        {"a**b<c", "35: Syntax"},
        {"a*<b", "36: Syntax"},
        {"a<b++c", "39: Syntax"},
        {"a<+b", "39: Syntax"},
        {"a<b+", "40: Syntax"},
        {"abcde*a<b", "36: Syntax"},
        // The left side is read completely before the right side is looked at.
        {"a*<b+", "36: Syntax"},
    };
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(std::string(c.premise));
        StoreFixture fixture;
        // Both abcd and e are declared here, so abcde*a ends in message 36. The next test leaves e
        // out, and the same premise fails on the unknown name.
        fixture.declare({"a", "b", "c", "abcd", "e"});
        expectReport(fatalReportOf([&] { recordReducedPremise(fixture.store, c.premise); }),
                     FatalKind::DataError, c.message, c.premise);
    }
}

TEST(RecordReducedPremise, UnknownNameShowsTheSide) {
    struct UnknownCase {
        std::string_view premise;
        std::string_view side;
    };
    // The text shown is the whole side holding the unknown name, not the name alone or the full
    // premise: a<b+zz shows b+zz.
    const UnknownCase cases[] = {
        {"z<a", "z"},
        {"abcde*a<b", "abcde*a"},  // e is no variable here: its lookup comes before message 36
        {"a<b+zz", "b+zz"},
    };
    for (const UnknownCase& c : cases) {
        SCOPED_TRACE(std::string(c.premise));
        StoreFixture fixture;
        fixture.declare({"a", "b", "abcd"});
        expectReport(fatalReportOf([&] { recordReducedPremise(fixture.store, c.premise); }),
                     FatalKind::DataError, "46: Invalid variable reference", c.side);
    }
}

TEST(RecordReducedPremise, RelationSignIsCheckedToo) {
    StoreFixture fixture;
    fixture.declare({"a", "b", "c"});
    expectReport(fatalReportOf([&] { recordReducedPremise(fixture.store, "a<b<c"); }),
                 FatalKind::DataError, "26: double occurrrence of < sign", std::nullopt);
    // Nothing follows the sign here, which gives message 25, whereas a second sign gives 26. The
    // call reuses the store of the refused premise before it.
    expectReport(fatalReportOf([&] { recordReducedPremise(fixture.store, "a<"); }),
                 FatalKind::DataError, "25: invalid occurrence of < sign", std::nullopt);
}

TEST(RecordReducedPremise, TableHoldsFiveHundredEntries) {
    StoreFixture fixture;
    fixture.declare({"a", "b"});
    // Equal premises are not merged: the same text recorded 500 times takes 500 entries.
    for (int i = 1; i <= 500; ++i) recordReducedPremise(fixture.store, "a<b");
    EXPECT_EQ(fixture.store.premiseCount, 500);
    EXPECT_EQ(namesOf(fixture.store, fixture.store.meetSet(500)), "{a}");
    EXPECT_EQ(namesOf(fixture.store, fixture.store.joinSet(500)), "{b}");

    auto report = fatalReportOf([&] { recordReducedPremise(fixture.store, "b<a"); });
    expectReport(report, FatalKind::DataError, "71: more than 500 reduced premises", std::nullopt);
    // The refused premise must leave the count at 500, not 501.
    EXPECT_EQ(fixture.store.premiseCount, 500);
}

}  // namespace
