/*
 * Runs reducePremise on lines such as (a+b)*c<d and compares what it leaves behind: the trace in
 * the details file, the recorded premises and the variable count. Declared names take the indices
 * from 1 up in the order given, so with four of them the first auxiliary variable is @5. In the
 * trace "&" marks a premise that is reduced further, "R" one that goes into the store, and the
 * dots show the depth. The helpers turn stored sets back into text, so an expectation reads like
 * the premise itself. One table holds premises that reduce to the end, another those that end the
 * run, where the work done before the fault is compared too.
 */
#include "reduction/premise_reduction.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_harness.hpp"

namespace {

// A reduced premise as the set names of its two sides: {a,@5}<{d}.
std::string entryOf(ProblemStore& store, int premise) {
    // Members come out by rising variable index, not in the order of the premise text: @5*c<d
    // reads back as {c,@5}<{d}, because c has index 3. A variable that stands twice on a side
    // shows once, and an empty set gives {}.
    auto namesOf = [&](const VarSet& members) {
        std::string text = "{";
        for (int v = 1; v <= 255; ++v) {
            if (!members.contains(static_cast<VarIndex>(v))) continue;
            // The opening brace is already in the text, so a length above 1 means that a member
            // has been written and a comma is due.
            if (text.size() > 1) text += ',';
            // Names are asked for only up to varCount. A member beyond it, which no declared or
            // auxiliary variable accounts for, shows as its bare number, such as #9, and so makes
            // the comparison fail readably.
            text +=
                v <= store.varCount ? std::string(store.nameOf(v).view()) : "#" + std::to_string(v);
        }
        return text + "}";
    };
    return namesOf(store.meetSet(premise)) + "<" + namesOf(store.joinSet(premise));
}

// Premises are numbered from 1 in the order they were recorded, so comparing the whole vector
// checks that order and the count as well as the contents.
std::vector<std::string> entriesOf(ProblemStore& store) {
    std::vector<std::string> entries;
    for (int i = 1; i <= store.premiseCount; ++i) entries.push_back(entryOf(store, i));
    return entries;
}

// Gives the table cases the form of the details file, where each line ends in CR LF. An empty list
// gives an empty text, which is how a case says that nothing was traced.
std::string linesOf(const std::vector<std::string_view>& lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// A store with the given variables and a details file at level P, which carries the trace.
struct ReductionFixture : StoreFixture {
    // The order of the names matters: it fixes the indices, and with them the numbers of the
    // auxiliary variables and the order of members in entryOf.
    explicit ReductionFixture(std::initializer_list<std::string_view> names) {
        declare(names);
        detailsInto('P');
    }
    // For premises that are expected to reduce to the end: each call must bring the depth back to
    // 0, or the dots of the next call's trace would be shifted. The cases that end the run call
    // reducePremise directly.
    void reduce(std::string_view premise) {
        reducePremise(store, premise);
        EXPECT_EQ(store.traceDepth, 0) << "after " << premise;
    }
};

// A compound operand in a meet on the left is replaced by a new variable that is tied to it from
// both directions. Here a+b<@5 splits into two entries, @5<a+b is recorded as it stands, and with
// @5*c<d that makes four.
TEST(ReducePremise, WorkedExampleWithBothSides) {
    ReductionFixture fixture({"a", "b", "c", "d"});
    ProblemStore& store = fixture.store;

    fixture.reduce("(a+b)*c<d");
    EXPECT_EQ(store.varCount, 5);
    EXPECT_EQ(store.premiseCount, 4);
    // The same store is used again, so numbering goes on at @6 and the entries are appended after
    // the first four. On the right it is the join that names its compound operand, and this time
    // @6<b*c is the half that splits.
    fixture.reduce("a<(b*c)+d");

    // The file holds the trace of both calls. Premises that define an auxiliary variable stand two
    // dots deeper than the premise they come from, while the rewritten premise that uses it stands
    // one dot deeper.
    EXPECT_EQ(fixture.details(), crlfLines({
                                     "& .(a+b)*c<d",
                                     "& ...a+b<@5",
                                     "R ....a<@5",
                                     "R ....b<@5",
                                     "R ...@5<a+b",
                                     "R ..@5*c<d",
                                     "& .a<(b*c)+d",
                                     "R ...b*c<@6",
                                     "& ...@6<b*c",
                                     "R ....@6<b",
                                     "R ....@6<c",
                                     "R ..a<@6+d",
                                 }));
    EXPECT_EQ(store.varCount, 6);
    EXPECT_EQ(store.premiseCount, 8);
    EXPECT_EQ(store.nameOf(5).view(), "@5");
    EXPECT_EQ(store.nameOf(6).view(), "@6");
    EXPECT_EQ(entriesOf(store), (std::vector<std::string>{
                                    "{a}<{@5}",
                                    "{b}<{@5}",
                                    "{@5}<{a,b}",
                                    "{c,@5}<{d}",
                                    "{b,c}<{@6}",
                                    "{@6}<{b}",
                                    "{@6}<{c}",
                                    "{a}<{d,@6}",
                                }));
}

// A join on the left and a meet on the right say the same as one premise per operand, so no names
// are needed. The left side splits first and carries the right side along whole, which gives 2 x 2
// = 4 entries in that order.
TEST(ReducePremise, BothSidesSplitWithoutAuxiliaryVariables) {
    ReductionFixture fixture({"a", "b", "c", "d"});
    fixture.reduce("(a+b)<(c*d)");
    EXPECT_EQ(fixture.details(), crlfLines({
                                     "& .(a+b)<(c*d)",
                                     "& ..a<(c*d)",
                                     "R ...a<c",
                                     "R ...a<d",
                                     "& ..b<(c*d)",
                                     "R ...b<c",
                                     "R ...b<d",
                                 }));
    EXPECT_EQ(fixture.store.varCount, 4);
    EXPECT_EQ(entriesOf(fixture.store),
              (std::vector<std::string>{"{a}<{c}", "{a}<{d}", "{b}<{c}", "{b}<{d}"}));
}

TEST(ReducePremise, NoTraceWithoutDetails) {
    StoreFixture fixture;
    fixture.declare({"a", "b", "c", "d"});
    // A file is there to be written into, but details are off.
    fixture.detailsInto('P');
    // Switching details off must change nothing but the trace: the four premises and the fifth
    // variable are the same as for this premise in the worked example.
    fixture.store.detailsOn = false;
    reducePremise(fixture.store, "(a+b)*c<d");
    EXPECT_EQ(fixture.store.premiseCount, 4);
    EXPECT_EQ(fixture.store.varCount, 5);
    EXPECT_EQ(fixture.store.traceDepth, 0);
    EXPECT_EQ(fixture.details(), "");
}

// Premises that reduce completely, on the variables a, b, c, d, x, y.
struct ReductionCase {
    std::string_view premise;
    std::vector<std::string_view> trace;
    std::vector<std::string> entries;
    // Six names are declared, so 6 means that no auxiliary variable was made, 7 that @7 was, and 8
    // that @7 and @8 were.
    int varCount;
};

TEST(ReducePremise, EdgeCasesThatReduce) {
    // The first case is plain on both sides and is recorded at once, hence an "R" line at one dot
    // and no "&" line. Parentheses around a lone variable matter by place: (x)<y just loses them,
    // but in ((a))*b<c the operand ((a)) counts as compound and gets @7, with a<@7 and @7<a
    // recorded.
    const ReductionCase cases[] = {
        {"a*b<c+d", {"R .a*b<c+d"}, {"{a,b}<{c,d}"}, 6},
        {"(a*b)<c", {"& .(a*b)<c", "R ..a*b<c"}, {"{a,b}<{c}"}, 6},
        // Removing a layer adds no depth.
        {"((a+b)*c)<d",
         {"& .((a+b)*c)<d", "& ...a+b<@7", "R ....a<@7", "R ....b<@7", "R ...@7<a+b", "R ..@7*c<d"},
         {"{a}<{@7}", "{b}<{@7}", "{@7}<{a,b}", "{c,@7}<{d}"},
         7},
        // Two operands with the same text get two variables.
        {"(a+b)*(a+b)<c",
         {"& .(a+b)*(a+b)<c", "& ...a+b<@7", "R ....a<@7", "R ....b<@7", "R ...@7<a+b",
          "& ...a+b<@8", "R ....a<@8", "R ....b<@8", "R ...@8<a+b", "R ..@7*@8<c"},
         {"{a}<{@7}", "{b}<{@7}", "{@7}<{a,b}", "{a}<{@8}", "{b}<{@8}", "{@8}<{a,b}",
          "{@7,@8}<{c}"},
         8},
        // The characters taken off as layers are not tested to be parentheses.
        {"x(a+b)y<c", {"& .x(a+b)y<c", "R ..a<c", "R ..b<c"}, {"{a}<{c}", "{b}<{c}"}, 6},
        // A lone term in parentheses is the one operand of a join on the left, of a meet on the
        // right, whatever number of pairs enclose it.
        {"(x)<y", {"& .(x)<y", "R ..x<y"}, {"{x}<{y}"}, 6},
        {"((x))<y", {"& .((x))<y", "R ..x<y"}, {"{x}<{y}"}, 6},
        {"a<(b)", {"& .a<(b)", "R ..a<b"}, {"{a}<{b}"}, 6},
        {"a<((b))", {"& .a<((b))", "R ..a<b"}, {"{a}<{b}"}, 6},
        {"(a*b)<(c)", {"& .(a*b)<(c)", "& ..a*b<(c)", "R ...a*b<c"}, {"{a,b}<{c}"}, 6},
        {"a+(b)<c", {"& .a+(b)<c", "R ..a<c", "& ..(b)<c", "R ...b<c"}, {"{a}<{c}", "{b}<{c}"}, 6},
        {"((a))*b<c",
         {"& .((a))*b<c", "& ...((a))<@7", "R ....a<@7", "& ...@7<((a))", "R ....@7<a",
          "R ..@7*b<c"},
         {"{a}<{@7}", "{@7}<{a}", "{b,@7}<{c}"},
         7},
        // A right side carried along is split in the derived premises.
        {"a+b<c*d",
         {"& .a+b<c*d", "& ..a<c*d", "R ...a<c", "R ...a<d", "& ..b<c*d", "R ...b<c", "R ...b<d"},
         {"{a}<{c}", "{a}<{d}", "{b}<{c}", "{b}<{d}"},
         6},
        {"x<(a*b)+(c*d)",
         {"& .x<(a*b)+(c*d)", "R ...a*b<@7", "& ...@7<a*b", "R ....@7<a", "R ....@7<b",
          "R ...c*d<@8", "& ...@8<c*d", "R ....@8<c", "R ....@8<d", "R ..x<@7+@8"},
         {"{a,b}<{@7}", "{@7}<{a}", "{@7}<{b}", "{c,d}<{@8}", "{@8}<{c}", "{@8}<{d}",
          "{x}<{@7,@8}"},
         8},
    };
    for (const ReductionCase& c : cases) {
        SCOPED_TRACE(std::string(c.premise));
        // A new store for each case restarts the auxiliary variables at @7 and the entries at 1,
        // so the expected texts do not depend on the order of the table.
        ReductionFixture fixture({"a", "b", "c", "d", "x", "y"});
        fixture.reduce(c.premise);
        EXPECT_EQ(fixture.details(), linesOf(c.trace));
        EXPECT_EQ(entriesOf(fixture.store), c.entries);
        EXPECT_EQ(fixture.store.varCount, c.varCount);
    }
}

// Recording does not look for an equal premise already in the store. The first call leaves a<c and
// b<c, and the second adds a<c again as entry 3, so the premise count may exceed the number of
// distinct premises.
TEST(ReducePremise, PremiseArisingTwiceIsRecordedTwice) {
    ReductionFixture fixture({"a", "b", "c"});
    fixture.reduce("(a+b)<c");
    fixture.reduce("a<c");
    EXPECT_EQ(entriesOf(fixture.store),
              (std::vector<std::string>{"{a}<{c}", "{b}<{c}", "{a}<{c}"}));
}

// Premises whose reduction ends the run, on the variables a, b, c, d, x, y.
struct FaultCase {
    std::string_view premise;
    // Trace and entries hold what was done before the fault. Nothing is rolled back, so premises
    // already recorded stay in the store.
    std::vector<std::string_view> trace;
    std::vector<std::string> entries;
    bool lastEntryUnfinished;  // the entry whose reading ended the run was already counted
    FatalKind kind;
    std::string_view message;
    // The text reported along with the message, or nothing when the report carries none. It need
    // not be the whole premise: an unknown variable shows just z, and a fault within the left side
    // of (a)(b)*c<d shows (a)(b).
    std::optional<std::string_view> lineAbove;
};

// A fault shows only when the reduction reaches it. In a+b*c<d the operand a is split off and
// recorded as a<d before the "*" is met, whereas a<b<c fails before its first trace line.
TEST(ReducePremise, EdgeCasesThatEndTheRun) {
    // The message for mixed operators depends on how the side is treated. A side that splits, a
    // join on the left or a meet on the right, gives 29; a side that names its operands gives 23.
    // So a+b*c<d ends with 29 and a<b+c*d with 23. The latter leaves no entry because its plain
    // operand b needs no premise of its own, while (a+b)*c+d<x has already recorded the three for
    // @7.
    const FaultCase cases[] = {
        // Only a lone term in parentheses loses them when no operator shows.
        {"a(b)<c", {"& .a(b)<c"}, {}, false, FatalKind::DesignError, "22:", std::nullopt},
        {"(a)(b)<c",
         {"& .(a)(b)<c"},
         {},
         false,
         FatalKind::DataError,
         "32: too many )",
         "(a)(b)<c"},
        {"()<a", {"& .()<a"}, {}, false, FatalKind::DesignError, "31: at outer", std::nullopt},
        {"a<(())", {"& .a<(())"}, {}, false, FatalKind::DesignError, "31: at outer", std::nullopt},
        {"a+b*c<d",
         {"& .a+b*c<d", "R ..a<d"},
         {"{a}<{d}"},
         false,
         FatalKind::DataError,
         "29: Syntax error in above line",
         "a+b*c<d"},
        {"a<b*c+d",
         {"& .a<b*c+d", "R ..a<b"},
         {"{a}<{b}"},
         false,
         FatalKind::DataError,
         "29: Syntax error in above line",
         "a<b*c+d"},
        {"a<b+c*d",
         {"& .a<b+c*d"},
         {},
         false,
         FatalKind::DataError,
         "23: Syntax error in above line",
         "a<b+c*d"},
        {"(a+b)*c+d<x",
         {"& .(a+b)*c+d<x", "& ...a+b<@7", "R ....a<@7", "R ....b<@7", "R ...@7<a+b"},
         {"{a}<{@7}", "{b}<{@7}", "{@7}<{a,b}"},
         false,
         FatalKind::DataError,
         "23: Syntax error in above line",
         "(a+b)*c+d<x"},
        // An operator in the last place of a split side closes no operand: what comes before
        // it is reduced, then the run ends instead of deciding the side without it.
        {"a+b*<c",
         {"& .a+b*<c", "R ..a<c", "R ..b<c"},
         {"{a}<{c}", "{b}<{c}"},
         false,
         FatalKind::DataError,
         "82: operand missing after an operator",
         "a+b*<c"},
        {"a<(b+)",
         {"& .a<(b+)"},
         {},
         false,
         FatalKind::DataError,
         "82: operand missing after an operator",
         "a<(b+)"},
        // The reader refuses this line with 78; reduced as it stands, its layer is taken off
        // and leaves an operator in the last place.
        {"(a+b<c",
         {"& .(a+b<c", "R ..a<c"},
         {"{a}<{c}"},
         false,
         FatalKind::DataError,
         "82: operand missing after an operator",
         "(a+b<c"},
        {"a<b*c*",
         {"& .a<b*c*", "R ..a<b", "R ..a<c"},
         {"{a}<{b}", "{a}<{c}"},
         false,
         FatalKind::DataError,
         "82: operand missing after an operator",
         "a<b*c*"},
        {"+a<c", {"& .+a<c"}, {}, false, FatalKind::DesignError, "31: at outer", std::nullopt},
        {"a++b<c",
         {"& .a++b<c", "R ..a<c"},
         {"{a}<{c}"},
         false,
         FatalKind::DesignError,
         "31: at outer",
         std::nullopt},
        {"(a+b)*z<c",
         {"& .(a+b)*z<c", "& ...a+b<@7", "R ....a<@7", "R ....b<@7", "R ...@7<a+b", "R ...z<@8"},
         {"{a}<{@7}", "{b}<{@7}", "{@7}<{a,b}"},
         true,
         FatalKind::DataError,
         "46: Invalid variable reference",
         "z"},
        {"a)<b", {"& .a)<b"}, {}, false, FatalKind::DataError, "32: too many )", "a)<b"},
        {"(a)(b)*c<d",
         {"& .(a)(b)*c<d"},
         {},
         false,
         FatalKind::DataError,
         "32: too many )",
         "(a)(b)"},
        // The relation sign is checked before anything is traced.
        {"a<b<c",
         {},
         {},
         false,
         FatalKind::DataError,
         "26: double occurrrence of < sign",
         std::nullopt},
        {"a+b<",
         {},
         {},
         false,
         FatalKind::DataError,
         "25: invalid occurrence of < sign",
         std::nullopt},
        {"a*<b", {"R .a*<b"}, {}, true, FatalKind::DataError, "36: Syntax", "a*<b"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(std::string(c.premise));
        ReductionFixture fixture({"a", "b", "c", "d", "x", "y"});
        auto report = fatalReportOf([&] { reducePremise(fixture.store, c.premise); });
        expectReport(report, c.kind, c.message, c.lineAbove);
        // Without a report the reduction ran to its end, and the expectations below, which
        // describe a run that stopped midway, would not apply.
        if (!report) continue;
        EXPECT_EQ(fixture.details(), linesOf(c.trace));
        std::vector<std::string> entries = entriesOf(fixture.store);
        // The size must be checked before the resize, which would otherwise hide surplus entries
        // or fill up missing ones with empty texts. For (a+b)*z<c it is 3 + 1 = 4: z<@8 was
        // counted before the lookup of z ended the run. A mismatch here leaves the whole test, so
        // later cases are not run.
        ASSERT_EQ(entries.size(), c.entries.size() + (c.lastEntryUnfinished ? 1 : 0));
        // Drops the unfinished entry, whose sets hold no more than what was read before the fault,
        // so that just the completed ones are compared.
        entries.resize(c.entries.size());
        EXPECT_EQ(entries, c.entries);
    }
}

TEST(ReducePremise, NameOfAVariableIsItsFirstFourCharacters) {
    ReductionFixture fixture({"a", "b", "c", "abcd"});
    // The operand is cut to abcd when the premise is rewritten as @5*abcd<c, so the fifth
    // character is gone before the variables are looked up. Left in place, e would be read as a
    // name of its own, and it is not declared.
    fixture.reduce("(a+b)*abcde<c");
    EXPECT_EQ(fixture.details(), crlfLines({
                                     "& .(a+b)*abcde<c",
                                     "& ...a+b<@5",
                                     "R ....a<@5",
                                     "R ....b<@5",
                                     "R ...@5<a+b",
                                     "R ..@5*abcd<c",
                                 }));
    EXPECT_EQ(fixture.store.varCount, 5);
    EXPECT_EQ(entryOf(fixture.store, 4), "{abcd,@5}<{c}");
}

TEST(ReducePremise, CompoundOperandIsNeverTakenForAVariable) {
    // The first four characters of abcd*x spell a variable, but the operand is a meet.
    ReductionFixture fixture({"abcd", "x", "y", "z"});
    // Judging the operand by its first four characters alone would take it for the variable abcd
    // and lose x. It has to be named instead: abcd*x<@5 is recorded directly, since a meet on the
    // left is already plain, and the opposite direction splits into two entries.
    fixture.reduce("(abcd*x)*y<z");
    EXPECT_EQ(fixture.details(), crlfLines({
                                     "& .(abcd*x)*y<z",
                                     "R ...abcd*x<@5",
                                     "& ...@5<abcd*x",
                                     "R ....@5<abcd",
                                     "R ....@5<x",
                                     "R ..@5*y<z",
                                 }));
    EXPECT_EQ(fixture.store.varCount, 5);
    EXPECT_EQ(entriesOf(fixture.store), (std::vector<std::string>{
                                            "{abcd,x}<{@5}",
                                            "{@5}<{abcd}",
                                            "{@5}<{x}",
                                            "{y,@5}<{z}",
                                        }));
}

TEST(ReducePremise, CompoundOperandsOnBothSidesOfAMeet) {
    ReductionFixture fixture({"lJTR", "t", "w580", "h"});
    // The operands named on the left are not matched with the equal ones on the right: lJTR+t
    // stays a join there, although @5 stands for the same term. The plain operand t keeps its own
    // name in the middle.
    fixture.reduce("(lJTR+t)*t*(w580+h)<(w580+h)*t*(lJTR+t)");
    // The meet on the left names its compound operands; the meet on the right splits.
    EXPECT_EQ(fixture.details(), crlfLines({
                                     "& .(lJTR+t)*t*(w580+h)<(w580+h)*t*(lJTR+t)",
                                     "& ...lJTR+t<@5",
                                     "R ....lJTR<@5",
                                     "R ....t<@5",
                                     "R ...@5<lJTR+t",
                                     "& ...w580+h<@6",
                                     "R ....w580<@6",
                                     "R ....h<@6",
                                     "R ...@6<w580+h",
                                     "& ..@5*t*@6<(w580+h)*t*(lJTR+t)",
                                     "R ...@5*t*@6<w580+h",
                                     "R ...@5*t*@6<t",
                                     "R ...@5*t*@6<lJTR+t",
                                 }));
    EXPECT_EQ(fixture.store.varCount, 6);
    // The last three entries come from splitting the right side and share the left set {t,@5,@6}.
    // The one with {t} on the right holds trivially, since t is also on the left, and it is
    // recorded all the same.
    EXPECT_EQ(entriesOf(fixture.store), (std::vector<std::string>{
                                            "{lJTR}<{@5}",
                                            "{t}<{@5}",
                                            "{@5}<{lJTR,t}",
                                            "{w580}<{@6}",
                                            "{h}<{@6}",
                                            "{@6}<{w580,h}",
                                            "{t,@5,@6}<{w580,h}",
                                            "{t,@5,@6}<{t}",
                                            "{t,@5,@6}<{lJTR,t}",
                                        }));
}

TEST(ReducePremise, CompoundOperandsOfAJoinOnTheRight) {
    // The mirror image: a join on the right names its compound operands.
    ReductionFixture fixture({"lJTR", "t", "w580", "h"});
    fixture.reduce("t<(lJTR*t)+(w580*h)");
    // For each operand the premise with the operand on the left comes first, then its reverse.
    // lJTR*t<@5 is plain and recorded at once, while @5<lJTR*t splits, the opposite of what
    // happens to a join named on the left.
    EXPECT_EQ(fixture.details(), crlfLines({
                                     "& .t<(lJTR*t)+(w580*h)",
                                     "R ...lJTR*t<@5",
                                     "& ...@5<lJTR*t",
                                     "R ....@5<lJTR",
                                     "R ....@5<t",
                                     "R ...w580*h<@6",
                                     "& ...@6<w580*h",
                                     "R ....@6<w580",
                                     "R ....@6<h",
                                     "R ..t<@5+@6",
                                 }));
    EXPECT_EQ(fixture.store.varCount, 6);
}

TEST(ReducePremise, DepthIsRestoredAfterEveryCall) {
    ReductionFixture fixture({"a", "b", "c", "d"});
    // From plain to deeply nested, so that the depth is restored on the direct path as well as
    // after splits, named operands and reductions within reductions. All eight calls share one
    // store, and their auxiliary variables and premises add up.
    const char* premises[] = {"a<b", "((a+b)*c)<(d*(a+c))", "a*(b+(c*(d+a)))<b+(c*(a+d))", "(a)<b"};
    // Starting at 5 stands for a call made while another reduction is under way. It tells
    // restoring the depth apart from merely setting it to 0, which a start at 0 alone could not.
    for (std::int16_t before : {0, 5}) {
        for (const char* premise : premises) {
            fixture.store.traceDepth = before;
            // Called directly because the fixture's reduce expects a depth of 0 afterwards, which
            // would fail in the second round.
            reducePremise(fixture.store, premise);
            EXPECT_EQ(fixture.store.traceDepth, before) << premise;
        }
    }
    // The first trace line of a call stands one dot deeper than the depth it found.
    EXPECT_NE(fixture.details().find("& ......(a)<b\r\n"), std::string::npos);
}

}  // namespace
