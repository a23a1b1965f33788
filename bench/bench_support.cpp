/*
 * Turns a benchmark instance's name into a path, the path into raw bytes, and such bytes into a
 * filled store that the benchmarks run on.
 */
#include "bench_support.hpp"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "input/data_file_reader.hpp"

std::string instancePath(std::string_view name) {
    return std::string(LATTICE_HORN_BENCH_INSTANCES) + "/" + std::string(name) + ".dat";
}

std::string instanceBytes(std::string_view name) {
    // Binary mode leaves every CR in place on any platform; reduceLargest splits its lines there.
    std::ifstream file(instancePath(name), std::ios::binary);
    if (!file) throw std::runtime_error("missing benchmark instance " + instancePath(name));
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

LoadedStore::LoadedStore(const std::string& dataFileBytes) {
    resetStore(store);
    allocateTables(store);
    readSentenceOf(store, dataFileBytes);
}
