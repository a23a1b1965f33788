/*
 * Tests sets of the numbers 0 to 255, held in four words of 64 members each, with members chosen
 * around the borders between words. The first tests cover operations on whole sets, where include,
 * exclude, unite and intersect change the set they are called on. The table at the end runs the
 * operations that can be limited to the first words, and repeats its four-word rows with the
 * default argument.
 */
#include "store/var_set.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

TEST(VarSet, MembersAtWordEdges) {
    // 63 is the last member of the first word and 64 the first of the second; 127 and 128 straddle
    // the next border.
    const VarIndex edges[] = {0, 1, 63, 64, 127, 128, 255};
    for (VarIndex v : edges) {
        VarSet set;
        set.include(v);
        // Every number is asked for, so a bit set in the wrong word would be found. The counter
        // has to reach 256 to end the loop, hence int.
        for (int other = 0; other <= 255; ++other) {
            EXPECT_EQ(set.contains(static_cast<VarIndex>(other)), other == v)
                << int(v) << " " << other;
        }
    }
}

TEST(VarSet, SubsetUnionIntersection) {
    VarSet small, large;
    for (VarIndex v : {VarIndex{1}, VarIndex{63}, VarIndex{64}}) small.include(v);
    large = small;
    large.include(255);
    EXPECT_TRUE(small.isSubsetOf(large));
    EXPECT_FALSE(large.isSubsetOf(small));
    EXPECT_TRUE(VarSet{}.isSubsetOf(small));

    VarSet other;
    other.include(64);
    other.include(200);
    // unite works in place, so it gets a copy. 255 is in large only and must not turn up in the
    // result.
    VarSet united = small;
    united.unite(other);
    for (VarIndex v : {VarIndex{1}, VarIndex{63}, VarIndex{64}, VarIndex{200}})
        EXPECT_TRUE(united.contains(v));
    EXPECT_FALSE(united.contains(255));

    // {1, 63, 64, 255} and {64, 200} share only 64.
    VarSet common = large;
    common.intersect(other);
    VarSet expected;
    expected.include(64);
    EXPECT_EQ(common, expected);

    common.makeEmpty();
    EXPECT_EQ(common, VarSet{});
}

TEST(VarSet, ExcludeTakesOutOneMemberOnly) {
    const VarIndex edges[] = {1, 63, 64, 127, 128, 255};
    for (VarIndex v : edges) {
        VarSet set;
        for (VarIndex member : edges) set.include(member);
        set.exclude(v);
        // 64 and 128 have the same position within their words, as do 63, 127 and 255, so a
        // removal in the wrong word would show here.
        for (VarIndex member : edges) EXPECT_EQ(set.contains(member), member != v) << int(v);
        const VarSet once = set;
        set.exclude(v);  // no longer a member: nothing changes
        EXPECT_EQ(set, once);
    }
}

namespace {

VarSet setOf(std::initializer_list<int> members) {
    VarSet set;
    for (int v : members) set.include(static_cast<VarIndex>(v));
    return set;
}

// The operations that look at the first wordCount words only see the members below
// 64 * wordCount.
struct SetCase {
    VarSet set;
    VarSet other;
    int wordCount;
    VarSet without;  // set without other
    bool isSubset;   // set within other
    int memberCount;
    // 0 also stands for no member in sight, so the rows use members from 1 up.
    int firstMember;
    bool isEmpty;
};
// With one word, {64, 200} looks empty: no members, first member 0, and a subset of the empty set.
// With two words, {127, 128} shows 127 alone, so its count is 1.
const SetCase kSetCases[] = {
    {setOf({}), setOf({}), 4, setOf({}), true, 0, 0, true},
    {setOf({1, 63, 64, 255}), setOf({63}), 4, setOf({1, 64, 255}), false, 4, 1, false},
    {setOf({64, 200}), setOf({}), 4, setOf({64, 200}), false, 2, 64, false},
    {setOf({64, 200}), setOf({}), 1, setOf({}), true, 0, 0, true},
    {setOf({127, 128}), setOf({128}), 2, setOf({127}), false, 1, 127, false},
    {setOf({2, 127, 128}), setOf({127, 128}), 3, setOf({2}), false, 3, 2, false},
    {setOf({255}), setOf({255}), 4, setOf({}), true, 1, 255, false},
    {setOf({3, 70, 130, 250}), setOf({3, 70, 130, 250, 251}), 4, setOf({}), true, 4, 3, false},
    {setOf({5, 9, 191}), setOf({5}), 3, setOf({9, 191}), false, 3, 5, false},
};

}  // namespace

TEST(VarSet, OperationsOverTheFirstWords) {
    int index = 0;
    for (const SetCase& c : kSetCases) {
        SCOPED_TRACE("case " + std::to_string(index++));
        // The comparison covers the whole set, so the result must hold nothing beyond the words
        // looked at: {64, 200} limited to one word gives the empty set.
        EXPECT_EQ(c.set.without(c.other, c.wordCount), c.without);
        EXPECT_EQ(c.set.isSubsetOf(c.other, c.wordCount), c.isSubset);
        EXPECT_EQ(c.set.memberCount(c.wordCount), c.memberCount);
        EXPECT_EQ(c.set.firstMember(c.wordCount), c.firstMember);
        EXPECT_EQ(c.set.isEmpty(c.wordCount), c.isEmpty);
        if (c.wordCount == 4) {
            // All four words are the default.
            EXPECT_EQ(c.set.without(c.other), c.without);
            EXPECT_EQ(c.set.isSubsetOf(c.other), c.isSubset);
            EXPECT_EQ(c.set.memberCount(), c.memberCount);
            EXPECT_EQ(c.set.firstMember(), c.firstMember);
            EXPECT_EQ(c.set.isEmpty(), c.isEmpty);
        }
    }
}
