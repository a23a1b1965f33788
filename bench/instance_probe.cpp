// Decides one data file in-process at level A, with the details file counted instead of written:
//   instance_probe FILE
// prints the variables, the reduced premises, the passes of the closure computation, the size of
// the level-A details file and the verdict. The search for slow sentences reads these numbers.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "base/fatal_report.hpp"
#include "bench_support.hpp"
#include "closure/closure_computation.hpp"
#include "details/details_file.hpp"
#include "input/data_file_reader.hpp"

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

    CountingSink console;
    std::ostream consoleOutput(&console);
    std::istringstream consoleInput;
    ProblemStore store(consoleInput, consoleOutput);
    auto details = std::make_unique<CountingSink>();
    CountingSink& detailsSink = *details;
    try {
        resetStore(store);
        allocateTables(store);
        store.detailsOn = true;
        store.allDetails = true;
        store.detailsFile = std::make_unique<std::ostream>(&detailsSink);
        useDataFile(store, std::make_unique<std::istringstream>(bytes.str()));
        readSentenceSections(store);
        computeClosures(store);
        bool holds = conclusionHolds(store);
        writeVerdictCopy(store, holds);
        std::printf("variables=%d premises=%d passes=%d details_bytes=%lld verdict=%s\n",
                    store.varCount, store.premiseCount, store.stepCount, detailsSink.bytes,
                    holds ? "holds" : "fails");
    } catch (const FatalReport& report) {
        std::printf("fatal report: %.*s\n", static_cast<int>(report.message.size()),
                    report.message.view().data());
        return 1;
    }
    return 0;
}
