#include "base/whole_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file itself: its number, and where the file system gives one, the generation that tells a
// file from a later one under the same number.
std::pair<ino_t, long> fileIdentity(const fs::path& path) {
    struct stat found {};
    if (::stat(path.c_str(), &found) != 0) return {0, 0};
    long generation = 0;
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETVERSION, &generation) != 0) generation = 0;
    if (descriptor >= 0) ::close(descriptor);
    return {found.st_ino, generation};
}

// The bytes read from a descriptor, from its start.
std::string bytesAt(int descriptor) {
    std::string bytes(64, '\0');
    const ssize_t count = ::pread(descriptor, bytes.data(), bytes.size(), 0);
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return bytes;
}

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

// A set that replaces files and fails at its last name gives the replaced files their names back.
TEST(WholeFile, AFailedSetGivesTheReplacedFilesBack) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    ASSERT_EQ(writeWholeFile(folder / "a.json", "old a"), "");
    ASSERT_EQ(writeWholeFile(folder / "b.txt", "old b"), "");
    StagedFiles set;
    ASSERT_EQ(stageWholeFile(set, folder / "a.json", "new a"), "");
    ASSERT_EQ(stageWholeFile(set, folder / "b.txt", "new b"), "");
    ASSERT_EQ(stageWholeFile(set, folder / "c.tex", "new c"), "");
    fs::create_directory(folder / "c.tex");
    fs::create_directory(folder / "c.tex" / "inside");
    EXPECT_NE(commitStagedFiles(set), "");
    removeSpareFiles();
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.json", "b.txt", "c.tex"}));
    EXPECT_EQ(bytesOf(folder / "a.json"), "old a");
    EXPECT_EQ(bytesOf(folder / "b.txt"), "old b");
}

// A replaced file lends its blocks to the next file of the folder, but only one that nobody else
// can reach: a file still open elsewhere, or linked under another name, keeps its bytes.
TEST(WholeFile, AReplacedFileIsWrittenOverOnlyWhenNobodyHoldsIt) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    ASSERT_EQ(writeWholeFile(folder / "x.txt", "first x"), "");
    const auto replaced = fileIdentity(folder / "x.txt");
    ASSERT_EQ(writeWholeFile(folder / "x.txt", "second x"), "");
    ASSERT_EQ(writeWholeFile(folder / "y.txt", "y, longer than the file it takes"), "");
    EXPECT_EQ(fileIdentity(folder / "y.txt"), replaced) << "the replaced file was not taken";
    EXPECT_EQ(bytesOf(folder / "y.txt"), "y, longer than the file it takes");

    ASSERT_EQ(writeWholeFile(folder / "y.txt", "y"), "");
    ASSERT_EQ(writeWholeFile(folder / "z.txt", "z"), "");
    EXPECT_EQ(bytesOf(folder / "z.txt"), "z") << "a longer file written over is cut";

    const int reader = ::open((folder / "x.txt").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    fs::create_hard_link(folder / "z.txt", folder / "kept.txt");
    ASSERT_EQ(writeWholeFile(folder / "x.txt", "third x"), "");
    ASSERT_EQ(writeWholeFile(folder / "z.txt", "second z"), "");
    ASSERT_EQ(writeWholeFile(folder / "w.txt", "w, a new file"), "");
    ASSERT_EQ(writeWholeFile(folder / "v.txt", "v, a new file"), "");
    EXPECT_EQ(bytesAt(reader), "second x");
    ::close(reader);
    EXPECT_EQ(bytesOf(folder / "kept.txt"), "z");

    removeSpareFiles();
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{"kept.txt", "v.txt", "w.txt", "x.txt", "y.txt", "z.txt"}));
    EXPECT_EQ(bytesOf(folder / "x.txt"), "third x");
    EXPECT_EQ(bytesOf(folder / "z.txt"), "second z");
    EXPECT_EQ(bytesOf(folder / "w.txt"), "w, a new file");
}

}  // namespace
