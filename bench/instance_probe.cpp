// Decides one data file in-process at level A, with the details file counted instead of written:
//   instance_probe FILE
// prints the variables, the reduced premises, the passes of the closure computation, the size of
// the level-A details file and the verdict. The search for slow sentences reads these numbers.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench_support.hpp"
#include "engine/engine.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: instance_probe FILE\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();

    CountingSink detailsSink;
    std::ostream details(&detailsSink);
    Workspace workspace;
    prepareWorkspace(workspace);
    Keep keep;
    keep.details = &details;
    keep.allDetails = true;
    const Decision decision = decide(workspace, SentenceRecord{bytes.str(), 1, 0}, keep);
    if (decision.verdict == Verdict::Error) {
        std::printf("fatal report: %s\n", decision.error.c_str());
        return 1;
    }
    // The passes as the closure computation counted them; 0 when propagation completed them.
    const ProblemStore& store = workspace.parts.front()->store;
    std::printf("variables=%d premises=%d passes=%d details_bytes=%lld verdict=%s\n",
                decision.variables + decision.auxiliaryVariables, decision.reducedPremises,
                store.stepCount, detailsSink.bytes,
                decision.verdict == Verdict::Holds ? "holds" : "fails");
    return 0;
}
