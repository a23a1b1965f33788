// One sentence of a growing family, built as a subterm DAG and decided once by the least order on
// its subterms:
//   subterm_growth FAMILY N [SEED]
// prints the family, N, the nodes, the premises, the verdict, the pairs examined, the sources and
// the seconds that deciding took and those that building the DAG took. bench/subterm_growth runs it
// under callgrind, which counts the instructions of decideSubtermOrder alone, and fits the exponent
// of their growth.
//
// The families:
//   chain         x0 <= x1, ..., x(N-1) <= xN => x0 <= xN                           (holds)
//   two-chains    two chains of N variables each, the first's least below the
//                 second's greatest                                                   (fails)
//   join-tower    x1 <= y, ..., xN <= y => (((x1 + x2) + x3) + ... + xN) <= y        (holds)
//   nesting       a0 = b0 = x0, ak = xk*(yk + a(k-1)), bk = (b(k-1) + yk)*xk: aN = bN (holds)
//   alternating   s <= t + s, s and t random alternating terms over x, y, z written
//                 out as trees of N nodes together                                    (holds)
//   alternating-pair  s <= t for two such terms                                       (mostly
//   fails) random-horn   N premises between random terms of up to three operators over
//                 N/2 variables, and a random conclusion                              (either)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/subterm_dag.hpp"
#include "engine/subterm_order.hpp"

namespace {

SubtermId variable(SubtermDag& dag, const std::string& name) { return internVariable(dag, name); }

SubtermId variable(SubtermDag& dag, const char* prefix, long number) {
    std::string name = prefix;
    name += std::to_string(number);
    return internVariable(dag, name);
}

SubtermId operation(SubtermDag& dag, SubtermKind kind, SubtermId a, SubtermId b) {
    const SubtermId operands[] = {a, b};
    return internOperation(dag, kind, operands);
}

void premise(SubtermDag& dag, SubtermId lhs, SubtermId rhs) {
    dag.premises.push_back({lhs, rhs, static_cast<int>(dag.premises.size())});
}

// A term of about `nodes` nodes as a tree over x, y, z: joins and meets in turn by level, the
// nodes split at random between the two operands.
SubtermId alternatingTerm(SubtermDag& dag, std::mt19937& random, long nodes, bool join) {
    struct Pending {
        long nodes;
        bool join;
        int state;  // 0: operands to make; 1: left made; 2: both made
        long leftNodes;
    };
    std::vector<Pending> pending{{nodes, join, 0, 0}};
    std::vector<SubtermId> made;
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.nodes < 3) {
            made.push_back(variable(dag, std::string(1, static_cast<char>('x' + random() % 3))));
            pending.pop_back();
            continue;
        }
        if (top.state == 0) {
            top.leftNodes =
                1 + static_cast<long>(random() % static_cast<unsigned long>(top.nodes - 2));
            top.state = 1;
            pending.push_back({top.leftNodes, !top.join, 0, 0});
        } else if (top.state == 1) {
            top.state = 2;
            pending.push_back({top.nodes - 1 - top.leftNodes, !top.join, 0, 0});
        } else {
            const SubtermId right = made.back();
            made.pop_back();
            const SubtermId left = made.back();
            made.pop_back();
            made.push_back(
                operation(dag, top.join ? SubtermKind::Join : SubtermKind::Meet, left, right));
            pending.pop_back();
        }
    }
    return made.back();
}

SubtermId randomTerm(SubtermDag& dag, std::mt19937& random, long variables, int operators) {
    SubtermId term =
        variable(dag, "v", static_cast<long>(random() % static_cast<unsigned long>(variables)));
    for (int k = 0; k < operators; ++k) {
        const SubtermId other =
            variable(dag, "v", static_cast<long>(random() % static_cast<unsigned long>(variables)));
        const SubtermKind kind = random() % 2 == 0 ? SubtermKind::Meet : SubtermKind::Join;
        term = random() % 2 == 0 ? operation(dag, kind, term, other)
                                 : operation(dag, kind, other, term);
    }
    return term;
}

bool buildFamily(SubtermDag& dag, const std::string& family, long n, unsigned seed) {
    std::mt19937 random(seed);
    if (family == "chain" || family == "two-chains") {
        const int chains = family == "chain" ? 1 : 2;
        for (int c = 0; c < chains; ++c) {
            const char* prefix = c == 0 ? "x" : "y";
            for (long k = 0; k < n; ++k) {
                premise(dag, variable(dag, prefix, k), variable(dag, prefix, k + 1));
            }
        }
        const SubtermId last = variable(dag, chains == 1 ? "x" : "y", n);
        dag.goals.push_back({variable(dag, "x0"), last, -1});
    } else if (family == "join-tower") {
        const SubtermId upper = variable(dag, "y");
        SubtermId tower = variable(dag, "x1");
        premise(dag, tower, upper);
        for (long k = 2; k <= n; ++k) {
            const SubtermId x = variable(dag, "x", k);
            premise(dag, x, upper);
            tower = operation(dag, SubtermKind::Join, tower, x);
        }
        dag.goals.push_back({tower, upper, -1});
    } else if (family == "nesting") {
        SubtermId a = variable(dag, "x0");
        SubtermId b = a;
        for (long k = 1; k <= n; ++k) {
            const SubtermId x = variable(dag, "x", k);
            const SubtermId y = variable(dag, "y", k);
            a = operation(dag, SubtermKind::Meet, x, operation(dag, SubtermKind::Join, y, a));
            b = operation(dag, SubtermKind::Meet, operation(dag, SubtermKind::Join, b, y), x);
        }
        dag.goals.push_back({a, b, -1});
        dag.goals.push_back({b, a, -1});
    } else if (family == "alternating" || family == "alternating-pair") {
        const SubtermId s = alternatingTerm(dag, random, n / 2, false);
        const SubtermId t = alternatingTerm(dag, random, n / 2, true);
        const SubtermId rhs = family == "alternating" ? operation(dag, SubtermKind::Join, t, s) : t;
        dag.goals.push_back({s, rhs, -1});
    } else if (family == "random-horn") {
        const long variables = std::max(2L, n / 2);
        for (long k = 0; k < n; ++k) {
            const SubtermId lhs =
                randomTerm(dag, random, variables, static_cast<int>(random() % 4));
            premise(dag, lhs, randomTerm(dag, random, variables, static_cast<int>(random() % 4)));
        }
        dag.goals.push_back(
            {randomTerm(dag, random, variables, 3), randomTerm(dag, random, variables, 3), -1});
    } else {
        return false;
    }
    return true;
}

// Kept apart so that callgrind can count this call alone (--toggle-collect).
__attribute__((noinline)) SubtermDecision decideGrowthSentence(const SubtermDag& dag,
                                                               SubtermRelation& order) {
    return decideSubtermOrder(dag, order);
}

int decideSentenceFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const auto start = std::chrono::steady_clock::now();
    const LanguageParse parse = parseLanguageSentence(text.str());
    if (!parse.ok) {
        std::fprintf(stderr, "subterm_growth: %s: %s\n", path, parse.error.message.c_str());
        return 2;
    }
    const SubtermDag dag = subtermDagOf(parse.sentence);
    const auto built = std::chrono::steady_clock::now();
    SubtermRelation order;
    const SubtermDecision decision = decideGrowthSentence(dag, order);
    const auto decided = std::chrono::steady_clock::now();
    std::printf(
        "sentence bytes=%zu nodes=%zu premises=%zu %s pairs=%zu seconds=%.4f "
        "building=%.4f\n",
        text.str().size(), dag.nodes.size(), dag.premises.size(),
        decision.holds ? "holds" : "fails", decision.pairsExamined,
        std::chrono::duration<double>(decided - built).count(),
        std::chrono::duration<double>(built - start).count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: subterm_growth FAMILY N [SEED]\n");
        return 2;
    }
    const std::string family = argv[1];
    if (family == "sentence") return decideSentenceFile(argv[2]);
    const long n = std::atol(argv[2]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1;
    SubtermDag dag;
    const auto building = std::chrono::steady_clock::now();
    if (n < 1 || !buildFamily(dag, family, n, seed)) {
        std::fprintf(stderr, "subterm_growth: no family %s of size %s\n", argv[1], argv[2]);
        return 2;
    }
    const std::chrono::duration<double> built = std::chrono::steady_clock::now() - building;
    SubtermRelation order;
    const auto start = std::chrono::steady_clock::now();
    const SubtermDecision decision = decideGrowthSentence(dag, order);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf(
        "%s n=%ld nodes=%zu premises=%zu %s pairs=%zu sources=%zu seconds=%.4f building=%.4f\n",
        family.c_str(), n, dag.nodes.size(), dag.premises.size(),
        decision.holds ? "holds" : "fails", decision.pairsExamined, decision.sources, took.count(),
        built.count());
    return 0;
}
