#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "store/problem_store.hpp"

// An output that drops every byte and counts them: the details file of a benchmark.
struct CountingSink : std::streambuf {
    long long bytes = 0;

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) ++bytes;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override {
        bytes += count;
        return count;
    }
};

// The bytes of a benchmark instance, from the folder the build generated them into.
std::string instanceBytes(std::string_view name);
std::string instancePath(std::string_view name);

// A store without a console, with its tables, that has read the given data file at level N.
struct LoadedStore {
    ProblemStore store;

    explicit LoadedStore(const std::string& dataFileBytes);
};
