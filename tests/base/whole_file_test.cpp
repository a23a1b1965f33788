#include "base/whole_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary file stands beside its name, so that the rename stays in one file system: made in
// the working folder it would fail for every folder on another device.
TEST(WholeFile, TheTemporaryFileStandsBesideItsName) {
    ScratchDirectory scratch;
    const fs::path folder = scratch.path / "out";
    const fs::path working = scratch.path / "working";
    fs::create_directories(folder);
    fs::create_directories(working);
    const fs::path before = fs::current_path();
    fs::current_path(working);
    WholeFileStream file;
    const std::string opened = openWholeFile(file, folder / "x.txt");
    const std::vector<std::string> whileOpen = namesIn(folder);
    const bool workingEmpty = fs::is_empty(working);
    file << "bytes";
    const std::string committed = commitWholeFile(file);
    fs::current_path(before);
    EXPECT_EQ(opened, "");
    ASSERT_EQ(whileOpen.size(), 1u);
    EXPECT_TRUE(whileOpen[0].starts_with(".lattice-horn-") && whileOpen[0].ends_with(".tmp"))
        << whileOpen[0];
    EXPECT_TRUE(workingEmpty);
    EXPECT_EQ(committed, "");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"x.txt"});
}

// A set gets its names together: a file that cannot be written, or a name that cannot be given,
// leaves no file of the set and no temporary file.
TEST(WholeFile, AStagedSetIsNamedWholeOrNotAtAll) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    {
        StagedFiles set;
        ASSERT_EQ(stageWholeFile(set, folder / "a.json", "a"), "");
        fs::create_directory(folder / "b.txt");
        EXPECT_EQ(stageWholeFile(set, folder / "b.txt", "b"), "Is a directory");
        EXPECT_EQ(namesIn(folder).size(), 2u) << "a's temporary file and the folder b.txt";
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"b.txt"}) << "a set never committed";

    StagedFiles set;
    ASSERT_EQ(stageWholeFile(set, folder / "a.json", "a"), "");
    ASSERT_EQ(stageWholeFile(set, folder / "c.tex", "c"), "");
    // The name is taken between the writing and the naming.
    fs::create_directory(folder / "c.tex");
    fs::create_directory(folder / "c.tex" / "inside");
    EXPECT_NE(commitStagedFiles(set), "");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"b.txt", "c.tex"}));
    EXPECT_TRUE(set.empty());

    fs::remove_all(folder / "c.tex");
    ASSERT_EQ(stageWholeFile(set, folder / "a.json", "a"), "");
    ASSERT_EQ(stageWholeFile(set, folder / "c.tex", "c"), "");
    StagedFiles moved = std::move(set);
    EXPECT_EQ(commitStagedFiles(moved), "");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.json", "b.txt", "c.tex"}));
}

}  // namespace
