#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

// A fresh directory of its own for the running test, removed with everything in it afterwards.
struct ScratchDirectory {
    std::filesystem::path path;

    ScratchDirectory() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("lattice-horn-") + test->test_suite_name() + "-" +
                           test->name() + "-" + std::to_string(::getpid());
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(std::string_view name) const { return (path / name).string(); }
    std::string write(std::string_view name, std::string_view bytes) const {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }
    std::string read(std::string_view name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

// The directory is also the working place, so that names can be typed as plain relative names.
struct WorkingInScratch : ScratchDirectory {
    std::filesystem::path previous = std::filesystem::current_path();
    WorkingInScratch() { std::filesystem::current_path(path); }
    ~WorkingInScratch() { std::filesystem::current_path(previous); }
};

inline constexpr std::string_view kNextPageLine =
    "                          Press <enter> to see next page\r\n";

// What a whole run writes after the second help page: the part that depends on the run.
inline std::string afterHelp(const std::string& console) {
    std::size_t first = console.find(kNextPageLine);
    if (first == std::string::npos) return "<no help page>";
    std::size_t second = console.find(kNextPageLine, first + 1);
    if (second == std::string::npos) return "<one help page>";
    return console.substr(second + kNextPageLine.size());
}

// The console typed into a whole run: Enter for each help page, then the given answer lines.
inline std::string typedAfterHelp(std::string_view answers) {
    return "\n\n" + std::string(answers);
}
