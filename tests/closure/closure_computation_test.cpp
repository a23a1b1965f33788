/*
 * Follows the computation that collects, for each variable, the variables lying above it, and
 * compares both the final sets and the details text written after every pass. A closure starts
 * with its own variable, and a pass applies the premises to each closure in turn, changing it in
 * place. Passes repeat until one changes nothing, and that last pass is counted too. The fixture
 * must declare variables and record premises before the computation runs, and the expected text is
 * built from blocks, one for the start and one for each pass.
 */
#include "closure/closure_computation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "details/fixed_texts.hpp"
#include "reduction/premise_recording.hpp"
#include "support/run_harness.hpp"

namespace {

// The closures of all variables, one "x:{...}" per variable, members in ascending number.
std::vector<std::string> closuresOf(ProblemStore& store) {
    std::vector<std::string> closures;
    for (int x = 1; x <= store.varCount; ++x) {
        std::string text(store.nameOf(x).view());
        text += ":{";
        bool first = true;
        // Goes past the declared variables up to 255, so a stray member shows up as "#" and its
        // number instead of being overlooked.
        for (int y = 1; y <= 255; ++y) {
            if (!store.closureOf(x).contains(static_cast<VarIndex>(y))) continue;
            if (!first) text += ',';
            if (y <= store.varCount) {
                text += store.nameOf(y).view();
            } else {
                text += '#';
                text += std::to_string(y);
            }
            first = false;
        }
        closures.push_back(text + "}");
    }
    return closures;
}

// One block of the details file as writeClosures lays it out, with CR LF line ends.
std::string closureBlock(int step, bool lastStep, std::initializer_list<std::string_view> lines) {
    // The heading says "steps" for every count, 1 included.
    std::string block = "\r\n\r\nThe closures after " + std::to_string(step) + " steps are:\r\n";
    if (lastStep) {
        for (int number = 11; number <= 16; ++number)
            block += std::string(fixedText(number)) + "\r\n";
    }
    // The starting block has its own introduction, closed by an empty line, while the final one
    // has the texts added above. They are separate tests, as the starting block is never the last:
    // a computation without premises still makes one pass.
    if (step == 0) {
        for (int number = 7; number <= 10; ++number)
            block += std::string(fixedText(number)) + "\r\n";
        block += "\r\n";
    }
    for (std::string_view line : lines) block += std::string(line) + "\r\n";
    return block;
}

// A store at level A with the given variables and reduced premises.
struct ClosureFixture : StoreFixture {
    // Names come first so that the premises can refer to them. Details are on from here, and a
    // test that does not want them clears allDetails before computing.
    ClosureFixture(std::initializer_list<std::string_view> names,
                   std::initializer_list<std::string_view> premises) {
        declare(names);
        for (std::string_view premise : premises) recordReducedPremise(store, premise);
        detailsInto('A');
    }
};

// In pass 1, a<b+c adds nothing to a, because {b} and {c} share no member. The same pass puts d
// into the closures of b and c, so pass 2 finds d in both and gives it to a. Pass 3 changes
// nothing and ends the work, which makes three steps.
TEST(ComputeClosures, WorkedExampleBlockByBlock) {
    ClosureFixture fixture({"a", "b", "c", "d"}, {"a<b+c", "b<d", "c<d"});
    computeClosures(fixture.store);
    EXPECT_EQ(fixture.store.stepCount, 3);
    EXPECT_EQ(closuresOf(fixture.store),
              (std::vector<std::string>{"a:{a,d}", "b:{b,d}", "c:{c,d}", "d:{d}"}));
    EXPECT_EQ(
        fixture.details(),
        closureBlock(0, false,
                     {"       a  [a ]", "       b  [b ]", "       c  [c ]", "       d  [d ]"}) +
            closureBlock(
                1, false,
                {"       a  [a ]", "       b  [b d ]", "       c  [c d ]", "       d  [d ]"}) +
            closureBlock(
                2, false,
                {"       a  [a d ]", "       b  [b d ]", "       c  [c d ]", "       d  [d ]"}) +
            closureBlock(
                3, true,
                {"       a  [a d ]", "       b  [b d ]", "       c  [c d ]", "       d  [d ]"}));
}

TEST(ComputeClosures, InPlaceUpdatesMakeThePassCountDependOnOrder) {
    // The closure of a is worked through before that of b. For a, b<c is passed over while b is
    // still missing, and a<b then adds b, whose closure is only {b} at that moment. So c reaches a
    // in pass 2, and pass 3 confirms the end.
    ClosureFixture later({"a", "b", "c"}, {"b<c", "a<b"});
    computeClosures(later.store);
    EXPECT_EQ(later.store.stepCount, 3);
    // Pass 1: b<c did not apply to a when it was examined.
    EXPECT_NE(later.details().find(closureBlock(
                  1, false, {"       a  [a b ]", "       b  [b c ]", "       c  [c ]"})),
              std::string::npos);

    // With a<b first, b is already in the closure of a when b<c is examined, so c arrives in the
    // same pass and one pass is saved. The final sets do not depend on the order.
    ClosureFixture sooner({"a", "b", "c"}, {"a<b", "b<c"});
    computeClosures(sooner.store);
    EXPECT_EQ(sooner.store.stepCount, 2);
    // Pass 1: b<c comes after a<b and already sees the grown closure of a.
    EXPECT_NE(sooner.details().find(closureBlock(
                  1, false, {"       a  [a b c ]", "       b  [b c ]", "       c  [c ]"})),
              std::string::npos);

    const std::vector<std::string> final = {"a:{a,b,c}", "b:{b,c}", "c:{c}"};
    EXPECT_EQ(closuresOf(later.store), final);
    EXPECT_EQ(closuresOf(sooner.store), final);
}

TEST(ComputeClosures, NoReducedPremiseIsComputedLikeAnyOther) {
    ClosureFixture fixture({"a", "b"}, {});
    // One pass is still made, since only a pass without changes ends the computation. It is
    // written as the last block, with the same sets as the first.
    computeClosures(fixture.store);
    EXPECT_EQ(fixture.store.stepCount, 1);
    EXPECT_EQ(closuresOf(fixture.store), (std::vector<std::string>{"a:{a}", "b:{b}"}));
    const std::initializer_list<std::string_view> unchanged = {"       a  [a ]", "       b  [b ]"};
    EXPECT_EQ(fixture.details(),
              closureBlock(0, false, unchanged) + closureBlock(1, true, unchanged));
}

TEST(ComputeClosures, PremiseThatNeverApplies) {
    // A meet on the left needs both a and b in one closure. No closure ever holds the two
    // together, so the first pass is also the last.
    ClosureFixture fixture({"a", "b", "c"}, {"a*b<c"});
    computeClosures(fixture.store);
    EXPECT_EQ(fixture.store.stepCount, 1);
    EXPECT_EQ(closuresOf(fixture.store), (std::vector<std::string>{"a:{a}", "b:{b}", "c:{c}"}));
    const std::initializer_list<std::string_view> unchanged = {"       a  [a ]", "       b  [b ]",
                                                               "       c  [c ]"};
    EXPECT_EQ(fixture.details(),
              closureBlock(0, false, unchanged) + closureBlock(1, true, unchanged));
}

TEST(ComputeClosures, GrowthOfOnlyTheLastVariableCountsAsAChange) {
    // In pass 1, b*c<a is examined for c before c<b has put b into its closure.
    ClosureFixture fixture({"a", "b", "c"}, {"b*c<a", "c<b"});
    // Pass 1 gives c only b, pass 2 then applies b*c<a and adds a, and pass 3 finds nothing new.
    // The closures of a and b never change, so a computation that missed changes in the last
    // variable would stop early, without a in c.
    computeClosures(fixture.store);
    EXPECT_EQ(fixture.store.stepCount, 3);
    EXPECT_EQ(closuresOf(fixture.store), (std::vector<std::string>{"a:{a}", "b:{b}", "c:{a,b,c}"}));
    EXPECT_EQ(
        fixture.details(),
        closureBlock(0, false, {"       a  [a ]", "       b  [b ]", "       c  [c ]"}) +
            closureBlock(1, false, {"       a  [a ]", "       b  [b ]", "       c  [b c ]"}) +
            closureBlock(2, false, {"       a  [a ]", "       b  [b ]", "       c  [a b c ]"}) +
            closureBlock(3, true, {"       a  [a ]", "       b  [b ]", "       c  [a b c ]"}));
}

TEST(ComputeClosures, JoinSideSeesGrowthEarlierInThePass) {
    // a grows to {a,b} first; c<a then takes the whole of it in the same pass.
    ClosureFixture fixture({"a", "b", "c"}, {"a<b", "c<a"});
    // Once a is {a,b}, c<a adds both members to c at once. Nothing is left for pass 2, hence two
    // steps and not three.
    computeClosures(fixture.store);
    EXPECT_EQ(closuresOf(fixture.store),
              (std::vector<std::string>{"a:{a,b}", "b:{b}", "c:{a,b,c}"}));
    EXPECT_EQ(fixture.store.stepCount, 2);
}

TEST(ComputeClosures, JoinSideGivesWhatLiesAboveEveryMember) {
    // x<a+b puts above x only what lies above both a and b.
    ClosureFixture fixture({"x", "a", "b", "c", "d"}, {"a<c", "b<c", "a<d", "x<a+b"});
    fixture.store.allDetails = false;
    // After pass 1, a has {a,c,d} and b has {b,c}. Their common member is c, so x gains c in pass
    // 2 but not d, which lies above a alone.
    computeClosures(fixture.store);
    EXPECT_EQ(closuresOf(fixture.store)[0], "x:{x,c}");
    EXPECT_EQ(fixture.details(), "");  // level P writes no closures
}

TEST(ComputeClosures, ClosuresOfEarlierRunsAreForgotten) {
    ClosureFixture fixture({"a", "b"}, {"a<b"});
    fixture.store.allDetails = false;
    // Plants a, variable 1, in the closure of b, variable 2, as if an earlier run had left it
    // there. No premise puts a above b, so a computation that did not start afresh would end with
    // b:{a,b}.
    fixture.store.closureOf(2).include(1);
    computeClosures(fixture.store);
    EXPECT_EQ(closuresOf(fixture.store), (std::vector<std::string>{"a:{a,b}", "b:{b}"}));
    EXPECT_EQ(fixture.store.stepCount, 2);
}

}  // namespace
