#include "base/interruptible_input.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <istream>
#include <iterator>
#include <string>

#include "base/interruption.hpp"
#include "support/scratch_directory.hpp"

namespace {

std::string rest(std::istream& in) { return {std::istreambuf_iterator<char>(in), {}}; }

// A file is read whole, and again from any place it is sought to, as a file stream reads it.
TEST(InterruptibleInput, ReadsAFileAndSeeksInIt) {
    ScratchDirectory scratch;
    std::string bytes;
    for (int k = 0; bytes.size() < 200000; ++k) bytes += std::to_string(k) + "\n";
    const std::string name = scratch.write("file.txt", bytes);
    InterruptibleInput input;
    ASSERT_EQ(input.openFile(name), 0);
    std::istream in(&input);
    EXPECT_EQ(rest(in), bytes);
    in.clear();
    ASSERT_TRUE(in.seekg(0));
    EXPECT_EQ(rest(in), bytes);
    in.clear();
    // Past the bytes held from the last read: the place is the reader's, not the descriptor's.
    ASSERT_TRUE(in.seekg(70000));
    char byte = 0;
    in.get(byte);
    EXPECT_EQ(in.tellg(), 70001);
    EXPECT_EQ(rest(in), bytes.substr(70001));
    EXPECT_EQ(input.openFile(scratch.file("missing.txt")), ENOENT);
}

// A source that never ends ends at an interrupt; one that fails says why.
TEST(InterruptibleInput, EndsAtAnInterruptAndThrowsAtAFailedRead) {
    InterruptibleInput zeros;
    ASSERT_EQ(zeros.openFile("/dev/zero"), 0);
    std::istream in(&zeros);
    std::string taken(1 << 20, 'x');
    EXPECT_TRUE(in.read(taken.data(), static_cast<std::streamsize>(taken.size())));
    EXPECT_EQ(taken, std::string(1 << 20, '\0'));
    requestInterrupt();
    EXPECT_EQ(in.rdbuf()->sgetc(), std::char_traits<char>::eof());
    clearInterrupt();

    ScratchDirectory scratch;
    InterruptibleInput folder;
    ASSERT_EQ(folder.openFile(scratch.path), 0);
    try {
        folder.sgetc();
        ADD_FAILURE() << "a folder was read";
    } catch (const std::ios_base::failure& failure) {
        EXPECT_EQ(failure.code(), std::error_code(EISDIR, std::system_category()));
    }
}

}  // namespace
