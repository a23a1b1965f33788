#include "store/var_set.hpp"

#include <gtest/gtest.h>

TEST(VarSet, MembersAtWordEdges) {
    const VarIndex edges[] = {0, 1, 63, 64, 127, 128, 255};
    for (VarIndex v : edges) {
        VarSet set;
        set.include(v);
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
    VarSet united = small;
    united.unite(other);
    for (VarIndex v : {VarIndex{1}, VarIndex{63}, VarIndex{64}, VarIndex{200}})
        EXPECT_TRUE(united.contains(v));
    EXPECT_FALSE(united.contains(255));

    VarSet common = large;
    common.intersect(other);
    VarSet expected;
    expected.include(64);
    EXPECT_EQ(common, expected);

    common.makeEmpty();
    EXPECT_EQ(common, VarSet{});
}
