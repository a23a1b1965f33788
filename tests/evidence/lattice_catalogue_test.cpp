/*
 * Checks that lattices can be made from names, from JSON documents and from files, and that a
 * lattice's shape leads back to its name. Tables of cases drive most tests: a string is turned
 * into a lattice, which is checked for faults and then named again by knownAs, or the attempt must
 * throw std::invalid_argument with a given text. One test starts from the enumeration instead, so
 * shapes that should stay nameless are covered too. The last sends a decision's evidence through a
 * file, the one place where state outside the process matters.
 */
#include "evidence/lattice_catalogue.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <numeric>

#include "evidence/language_decision.hpp"
#include "evidence/lattice_enumeration.hpp"

namespace {

// An empty knownAs means that the lattice is valid but knownAs() must find no name for it.
struct NameCase {
    const char* name;
    int size;
    const char* knownAs;  // the name it is recognised by
};
// Several spellings of one shape must end in one name: M:2 has two atoms and two bounds, 4
// elements, and so is the square 2^2. Factors of a product multiply and may come back in another
// order: 2xchain:3x2 has 2 * 3 * 2 = 12 elements and is named with its chains in rising length.
const NameCase kNames[] = {
    {"2", 2, "2"},
    {"chain:1", 1, "chain:1"},
    {"chain:4", 4, "chain:4"},
    {"2^3", 8, "2^3"},
    {"2^0", 1, "chain:1"},
    {"2x2", 4, "2^2"},
    {"M3", 5, "M3"},
    {"M:3", 5, "M3"},
    {"M:6", 8, "M:6"},
    {"M:2", 4, "2^2"},
    {"N5", 5, "N5"},
    {"chain:3xchain:2", 6, "chain:2xchain:3"},
    {"2xchain:3x2", 12, "chain:2xchain:2xchain:3"},
    {"2^2x2", 8, "2^3"},
    {"M3x2", 10, ""},
    {"N5xchain:3", 15, ""},
};

TEST(LatticeCatalogue, NamesGiveLatticesRecognisedByTheirNames) {
    for (const NameCase& test : kNames) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(looksLikeLatticeName(test.name));
        FiniteLattice lattice = namedLattice(test.name);
        EXPECT_EQ(lattice.size, test.size);
        EXPECT_EQ(latticeFault(lattice), "");
        // An element's number is never less than that of an element below it, so 0 is the least
        // and size - 1 the greatest. The ASSERT ends the whole test at the first pair that breaks
        // this, not just the current case.
        for (int i = 0; i < lattice.size; ++i) {
            for (int j = 0; j < lattice.size; ++j) {
                if (lattice.below(i, j)) {
                    ASSERT_LE(i, j) << "numbered along a linear extension";
                }
            }
        }
        EXPECT_EQ(knownAs(lattice), test.knownAs);
        // Going through dump and parse compares what survives as text. Equal tables ask for more
        // than isomorphism: the numbering must come back unchanged as well.
        const FiniteLattice readBack =
            latticeOfJson(nlohmann::json::parse(latticeAsJson(lattice).dump()));
        EXPECT_EQ(readBack.joinTable, lattice.joinTable);
        EXPECT_EQ(readBack.meetTable, lattice.meetTable);
        // A nameless lattice has nothing to be rebuilt from, and the comparison is kept to sizes
        // within kCanonicalFormMaxSize.
        if (*test.knownAs != '\0' && lattice.size <= kCanonicalFormMaxSize) {
            EXPECT_TRUE(isomorphic(namedLattice(test.knownAs), lattice));
        }
    }
    // The pentagon as the header draws it.
    FiniteLattice pentagon = pentagonLattice();
    // The two negated checks are enough to set 3 beside both 1 and 2: 2 ≤ 3 would give 1 ≤ 3, and
    // 3 ≤ 1 would give 3 ≤ 2, by transitivity through 1 ≤ 2.
    EXPECT_TRUE(pentagon.below(1, 2) && pentagon.below(2, 4) && !pentagon.below(1, 3) &&
                !pentagon.below(3, 2));
    // Read as bit masks, 001 joined with 110 is 111.
    EXPECT_EQ(subsetLattice(3).join(1, 6), 7);
    // The second factor runs fastest, so (a,b) has the number a * 3 + b: 1 is (0,1), 3 is (1,0),
    // and their join (1,1) is 4.
    EXPECT_EQ(productLattice(chainLattice(2), chainLattice(3)).join(1, 3), 4) << "(0,1)+(1,0)";
}

// Among all lattices of up to 8 elements, exactly these have names; each renumbered at random is
// still named so.
TEST(LatticeCatalogue, RecognisesEachNamedShapeAndNoOther) {
    // Each list must stand in byte order, digits before capitals before small letters, because it
    // is compared with sorted names.
    const std::map<int, std::vector<std::string>> kNamed = {
        {1, {"chain:1"}},
        {2, {"2"}},
        {3, {"chain:3"}},
        {4, {"2^2", "chain:4"}},
        {5, {"M3", "N5", "chain:5"}},
        {6, {"M:4", "chain:2xchain:3", "chain:6"}},
        {7, {"M:5", "chain:7"}},
        {8, {"2^3", "M:6", "chain:2xchain:4", "chain:8"}},
    };
    // Indexed by size, so the loop starts at 1 and slot 0 is left alone.
    std::vector<std::vector<FiniteLattice>> bySize = latticesBySize(8);
    for (int n = 1; n <= 8; ++n) {
        std::vector<std::string> named;
        for (const FiniteLattice& lattice : bySize[static_cast<std::size_t>(n)]) {
            std::string name = knownAs(lattice);
            if (name.empty()) continue;
            // Kept as a list, not a set: a name given to two different shapes would appear twice
            // and break the comparison.
            named.push_back(name);
            EXPECT_TRUE(isomorphic(namedLattice(name), lattice)) << name;
        }
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, kNamed.at(n)) << n;
    }
    // 2^3 and N5 numbered backwards along their extensions: the order is what is recognised.
    for (const char* name : {"2^3", "N5", "chain:2xchain:4"}) {
        FiniteLattice lattice = namedLattice(name);
        const int n = lattice.size;
        FiniteLattice reversed = emptyLattice(n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // Element i becomes n - 1 - i both as an index and as a stored value; changing
                // only one would describe another order. With n = 5 the least element 0 becomes 4,
                // so cell 0, holding 0, turns into cell 4 * 5 + 4 = 24, holding 4. Joins stay
                // joins, so the lattice is renumbered, not turned upside down.
                reversed.joinTable[static_cast<std::size_t>((n - 1 - i) * n + (n - 1 - j))] =
                    static_cast<std::uint16_t>(n - 1 - lattice.join(i, j));
                reversed.meetTable[static_cast<std::size_t>((n - 1 - i) * n + (n - 1 - j))] =
                    static_cast<std::uint16_t>(n - 1 - lattice.meet(i, j));
            }
        }
        EXPECT_EQ(knownAs(reversed), name);
    }
}

struct RefusedName {
    const char* name;
    const char* fault;  // a part of the message
};
// The limit applies to the product as well as to each factor: 2^5 and 2^6 fit alone, but 32 * 64 =
// 2048 does not. A trailing x leaves an empty last factor, which is refused by its empty name, and
// in M3xN6 the message names the factor at fault, not the whole string.
const RefusedName kRefusedNames[] = {
    {"chain:0", "a chain has at least one element"},
    {"chain:", "\"chain:\" needs a number"},
    {"chain:-3", "needs a number"},
    {"M:y", "needs a number"},
    {"chain:5x", "unknown lattice \"\""},
    {"2^11", "more than 1024 elements"},
    {"chain:2000", "more than 1024 elements"},
    {"2^5x2^6", "more than 1024 elements"},
    {"M3xN6", "unknown lattice \"N6\""},
    {"no-such-lattice.json", "neither a known lattice nor a file"},
};

TEST(LatticeCatalogue, RefusesNamesOfNoLattice) {
    for (const RefusedName& test : kRefusedNames) {
        SCOPED_TRACE(test.name);
        try {
            // givenLattice takes names and file paths alike, so the last case fails only after
            // both readings.
            givenLattice(test.name);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& fault) {
            EXPECT_NE(std::string(fault.what()).find(test.fault), std::string::npos)
                << fault.what();
        }
    }
}

// Each row fills either fault or knownAs, and an empty fault marks a document that must be
// accepted.
struct JsonCase {
    const char* json;
    const char* fault;    // a part of the message; empty for a lattice
    const char* knownAs;  // the lattice's name when it is one
};
// The square 0 < 1, 2 < 3 in its forms, and faults each named.
const JsonCase kJson[] = {
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,3,3],[2,3,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,1],[0,0,2,2],[0,1,2,3]]})",
     "", "2^2"},
    {R"({"elements": 4, "covers": [[0,1],[0,2],[1,3],[2,3]]})", "", "2^2"},
    // Pairs that are no covers still generate the order.
    {R"({"elements": 4, "covers": [[0,1],[1,2],[0,2],[2,3],[0,3]]})", "", "chain:4"},
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,3,3],[2,3,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,1],[0,0,2,2],[0,1,2,3]],
         "covers": [[0,1],[0,2],[1,3],[2,3]]})",
     "", "2^2"},
    {R"({"verdict": "does not hold", "countermodel": {"elements": 2, "covers": [[0,1]]}})", "",
     "2"},
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,3,3],[2,3,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,1],[0,0,2,2],[0,1,2,3]],
         "covers": [[0,1],[0,2],[1,3],[2,3],[0,3]]})",
     "\"covers\" lists 0<3, which is not a covering pair of the tables", ""},
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,3,3],[2,3,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,1],[0,0,2,2],[0,1,2,3]], "covers": [[0,1],[0,2],[1,3]]})",
     "2<3 is a covering pair of the tables, not listed", ""},
    {R"({"elements": 4, "join": [[0,1,2,3],[1,2,3,3],[2,3,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,1],[0,0,2,2],[0,1,2,3]]})",
     "join[1][1] is 2, not 1", ""},
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,3,3],[2,2,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,1],[0,0,2,2],[0,1,2,3]]})",
     "join[2][1] is 2 but join[1][2] is 3", ""},
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,3,3],[2,3,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,0],[0,0,2,2],[0,0,2,3]]})",
     "join[1][3] is 3 but meet[1][3] is 0: the tables disagree on whether 1 lies below 3", ""},
    // 1 ≤ 2 ≤ 3 by the join, but not 1 ≤ 3.
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,2,2],[2,2,2,3],[3,2,3,3]],
         "meet": [[0,0,0,0],[0,1,1,0],[0,1,2,2],[0,0,2,3]]})",
     "the join's order is not transitive: 1 + 2 is 2 and 2 + 3 is 3, but 1 + 3 is 2", ""},
    {R"({"elements": 4, "join": [[0,1,2,3],[1,1,3,3],[2,3,2,3],[3,3,3,3]],
         "meet": [[0,0,0,0],[0,1,0,1],[0,0,2,2],[0,1,2,7]]})",
     "meet[3][3] is 7, not an element 0..3", ""},
    // 0 < 1, 2 < 3, 4 < 5: 1 and 2 have the upper bounds 3, 4 and 5 and no least one.
    {R"({"elements": 6, "covers": [[0,1],[0,2],[1,3],[2,3],[1,4],[2,4],[3,5],[4,5]]})",
     "the covers give 1 and 2 no join: their upper bounds have no least one", ""},
    {R"({"elements": 3, "covers": [[0,1],[0,2]]})",
     "the covers give 1 and 2 no join: they have no upper bound", ""},
    {R"({"elements": 3, "covers": [[0,2],[1,2]]})",
     "the covers give 0 and 1 no meet: they have no lower bound", ""},
    // The same order with 3 written as the join of 1 and 2, which 4 is not above.
    {R"({"elements": 6,
         "join": [[0,1,2,3,4,5],[1,1,3,3,4,5],[2,3,2,3,4,5],[3,3,3,3,5,5],[4,4,4,5,4,5],
                  [5,5,5,5,5,5]],
         "meet": [[0,0,0,0,0,0],[0,1,0,1,1,1],[0,0,2,2,2,2],[0,1,2,3,1,3],[0,1,2,1,4,4],
                  [0,1,2,3,4,5]]})",
     "join[2][1] is 3, but 4 is an upper bound of 2 and 1 that 3 is not below", ""},
    {R"({"elements": 3, "covers": [[0,1],[1,2],[2,1]]})",
     "the covers make a cycle: 1 lies below 2 and 2 below 1", ""},
    {R"({"elements": 3, "covers": [[0,1],[1,1]]})", "covers[1] puts 1 below itself", ""},
    {R"({"elements": 3, "covers": [[0,1,2]]})", "covers[0] is not a pair", ""},
    {R"({"elements": 0, "covers": []})", "\"elements\" is 0, not a count 1..1024", ""},
    {R"({"elements": 2})", "neither \"join\" and \"meet\" tables nor \"covers\"", ""},
    {R"({"elements": 2, "join": [[0,1],[1,1]]})", "no \"meet\" field", ""},
    {R"({"elements": 3, "join": [[0,1],[1,1]], "meet": [[0,0],[0,1]]})",
     "\"join\" is not a list of 3 rows", ""},
    {R"({"verdict": "holds", "derivation": []})", "the evidence holds no countermodel", ""},
};

// The expected texts carry element numbers, so they also fix which fault is reported first. In the
// six-element covers case 1 and 2 lack a join and 3 and 4 lack a meet, yet the join must be the
// one named; reordering the reader's checks can fail such a row although the document is still
// refused.
TEST(LatticeCatalogue, JsonLatticesAreCheckedAndTheirFaultsNamed) {
    for (const JsonCase& test : kJson) {
        SCOPED_TRACE(test.json);
        // Parsed outside the try, so a row must be well-formed JSON; broken text is tried in the
        // file test below.
        nlohmann::json value = nlohmann::json::parse(test.json);
        if (*test.fault == '\0') {
            FiniteLattice lattice = latticeOfJson(value);
            EXPECT_EQ(latticeFault(lattice), "");
            EXPECT_EQ(knownAs(lattice), test.knownAs);
            continue;
        }
        try {
            latticeOfJson(value);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& fault) {
            EXPECT_NE(std::string(fault.what()).find(test.fault), std::string::npos)
                << fault.what();
        }
    }
}

// A countermodel's evidence, as check writes it, is a lattice to decide in; a file's fault
// names the file.
TEST(LatticeCatalogue, ReadsTheCountermodelOfTheEvidence) {
    const LanguageDecision decision = decideLanguageText("x*(y+z) <= x*y + x*z");
    // Without this verdict there is no countermodel to read back, so the test stops here.
    ASSERT_EQ(decision.verdict, LanguageVerdict::DoesNotHold);
    const std::string path = ::testing::TempDir() + "lattice_catalogue_evidence.json";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before givenLattice opens it. A named stream still open here could leave the reader a
    // partial file. Each later write truncates the same path.
    std::ofstream(path) << decision.evidence.dump();
    FiniteLattice lattice = givenLattice(path);
    EXPECT_EQ(knownAs(lattice), "M3");
    // The size lies one level down, under "countermodel", while givenLattice gets the whole
    // evidence document.
    EXPECT_EQ(lattice.size, decision.evidence["countermodel"]["elements"].get<int>());

    std::ofstream(path) << R"({"elements": 3, "covers": [[0,1],[0,2]]})";
    try {
        givenLattice(path);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& fault) {
        // The whole message is compared, not a part, so the path must come first, followed by the
        // same text that the JSON case gives for these covers.
        EXPECT_EQ(std::string(fault.what()),
                  path + ": the covers give 1 and 2 no join: they have no upper bound");
    }
    // Text cut off after the colon. The JSON library's own parse error does not derive from
    // std::invalid_argument, so the caller must see it reported as one.
    std::ofstream(path) << "{\"elements\": ";
    EXPECT_THROW(givenLattice(path), std::invalid_argument);
}

}  // namespace
