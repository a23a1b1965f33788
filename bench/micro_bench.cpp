// Microbenchmarks of the three stages whose cost grows with the sentence: the reader, the premise
// reduction and the closure computation, on the generated instances (see make_instances.py).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "closure/closure_computation.hpp"
#include "input/data_file_reader.hpp"
#include "reduction/premise_reduction.hpp"

namespace {

const char* const kClosureInstances[] = {"largest", "passes_127x127", "chain_255", "random_200"};
const char* const kReaderInstances[] = {"largest", "long_line", "long_preamble"};

// The reader over an in-memory data file at level N, tables obtained once.
void readerOn(benchmark::State& state, const char* instance) {
    const std::string bytes = instanceBytes(instance);
    LoadedStore loaded(bytes);
    ProblemStore& store = loaded.store;
    for (auto _ : state) {
        state.PauseTiming();
        readyForNextSentence(store);
        useDataFile(store, std::make_unique<std::istringstream>(bytes));
        state.ResumeTiming();
        readSentenceSections(store);
        benchmark::DoNotOptimize(store.premiseCount);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

// Every premise line of the largest sentence, squeezed, reduced into a store that holds only
// the user variables.
void reduceLargest(benchmark::State& state) {
    const std::string bytes = instanceBytes("largest");
    LoadedStore loaded(bytes);
    ProblemStore& store = loaded.store;
    std::istringstream lines(bytes);
    std::string line;
    std::vector<std::string> premises;
    bool inPremises = false;
    int userVariables = 0;
    while (std::getline(lines, line, '\r')) {
        if (!line.empty() && line[0] == '\n') line.erase(0, 1);
        if (line == "\\premises") {
            inPremises = true;
            userVariables = store.varCount;
            continue;
        }
        if (line == "\\conclusion") break;
        if (!inPremises) continue;
        std::string squeezed;
        for (char c : line) {
            if (c != ' ') squeezed += c;
        }
        premises.push_back(squeezed);
    }
    // The user variables are the names before the first auxiliary one.
    userVariables = 0;
    while (userVariables < store.varCount && store.nameOf(userVariables + 1).view()[0] != '@') {
        ++userVariables;
    }
    for (auto _ : state) {
        store.varCount = static_cast<std::int16_t>(userVariables);
        store.premiseCount = 0;
        store.traceDepth = 0;
        for (const std::string& premise : premises) reducePremise(store, premise);
        benchmark::DoNotOptimize(store.premiseCount);
    }
    state.counters["premises"] = store.premiseCount;
}

void closuresOn(benchmark::State& state, const char* instance) {
    LoadedStore loaded(instanceBytes(instance));
    ProblemStore& store = loaded.store;
    for (auto _ : state) {
        computeClosures(store);
        benchmark::DoNotOptimize(store.closureOf(1));
    }
    state.counters["passes"] = store.stepCount;
}

// The level-N computation with the reasons of every closure member recorded, as the evidence of a
// verdict needs them: against computeClosures/N, what recording costs.
void closuresWithReasonsOn(benchmark::State& state, const char* instance) {
    LoadedStore loaded(instanceBytes(instance));
    ProblemStore& store = loaded.store;
    auto reasons = std::make_unique<ClosureReasons>();
    store.closureReasons = reasons.get();
    for (auto _ : state) {
        computeClosures(store);
        benchmark::DoNotOptimize(store.closureOf(1));
    }
    state.counters["passes"] = store.stepCount;
}

// The two ways of the closure computation at levels P and N on their own, to choose between.
void byPassesOn(benchmark::State& state, const char* instance) {
    LoadedStore loaded(instanceBytes(instance));
    ProblemStore& store = loaded.store;
    for (auto _ : state) {
        computeClosuresByPasses(store);
        benchmark::DoNotOptimize(store.closureOf(1));
    }
    state.counters["passes"] = store.stepCount;
}

void byPropagationOn(benchmark::State& state, const char* instance) {
    LoadedStore loaded(instanceBytes(instance));
    ProblemStore& store = loaded.store;
    for (auto _ : state) {
        computeClosuresByPropagation(store);
        benchmark::DoNotOptimize(store.closureOf(1));
    }
}

// The level-A computation: every pass is written, here into a sink that counts the bytes.
void closuresWrittenOn(benchmark::State& state, const char* instance) {
    LoadedStore loaded(instanceBytes(instance));
    ProblemStore& store = loaded.store;
    CountingSink sink;
    store.detailsFile = std::make_unique<std::ostream>(&sink);
    store.detailsOn = true;
    store.allDetails = true;
    for (auto _ : state) {
        computeClosures(store);
        benchmark::DoNotOptimize(store.closureOf(1));
    }
    state.counters["passes"] = store.stepCount;
    state.counters["bytes_per_run"] =
        static_cast<double>(sink.bytes) / static_cast<double>(state.iterations());
}

const bool kRegistered = [] {
    for (const char* instance : kReaderInstances) {
        benchmark::RegisterBenchmark((std::string("readSentenceSections/") + instance).c_str(),
                                     readerOn, instance)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("reducePremise/largest", reduceLargest)
        ->Unit(benchmark::kMicrosecond);
    for (const char* instance : kClosureInstances) {
        benchmark::RegisterBenchmark((std::string("computeClosures/N/") + instance).c_str(),
                                     closuresOn, instance)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("withReasons/N/") + instance).c_str(),
                                     closuresWithReasonsOn, instance)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("byPasses/") + instance).c_str(), byPassesOn,
                                     instance)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("byPropagation/") + instance).c_str(),
                                     byPropagationOn, instance)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("computeClosures/A/") + instance).c_str(),
                                     closuresWrittenOn, instance)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
