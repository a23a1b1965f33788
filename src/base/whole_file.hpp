#pragma once

// Output files written whole or not at all. The bytes go to a temporary file made new in the same
// folder, never through a link, and the name is given to it only once every byte is written: a
// reader sees the old file or the new one and never a piece, a symbolic link at the name is
// replaced rather than followed, and a dangling one creates nothing where it points.
//
// A file that a new one replaces is not freed at once: it is kept under a temporary name and its
// blocks are written over by the next file made in the same folder, since on some file systems
// freeing a file's blocks costs more than writing it. Only a file that nobody else can see is
// taken so: a regular file with no other link and no open descriptor, of the owner and mode that
// a new file gets there; any other is removed. What is kept is removed at the end of the process,
// or earlier by removeSpareFiles.

#include <array>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// The bytes of one output file on their way to its name.
struct WholeFileBuffer : std::streambuf {
    WholeFileBuffer();
    ~WholeFileBuffer() override;  // what was not committed is removed
    WholeFileBuffer(const WholeFileBuffer&) = delete;
    WholeFileBuffer& operator=(const WholeFileBuffer&) = delete;

    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;  // only the place, for tellp
    bool handOn();          // writes every held byte; false once a write has failed
    void closeAndRemove();  // the temporary file is closed and removed, nothing held

    std::filesystem::path path;       // the name the file gets when committed
    std::filesystem::path temporary;  // where its bytes are until then; empty when none is open
    int descriptor = -1;              // of the temporary file; -1 when none is open
    long long written = 0;            // bytes handed to the temporary file
    int failure = 0;                  // errno of the first write that failed; 0 for none
    bool recycled = false;            // the temporary file is a replaced one, written over
    std::array<char, 1 << 16> held;   // bytes not yet handed on; not cleared, only written
};

// A stream over a WholeFileBuffer; it fails as soon as a write does.
struct WholeFileStream : std::ostream {
    WholeFileStream() : std::ostream(nullptr) { rdbuf(&buffer); }
    WholeFileBuffer buffer;
};

// Makes the temporary file for path. Empty when it is open, else why not.
std::string openWholeFile(WholeFileStream& file, const std::filesystem::path& path);
// Writes what is held and gives the file its name. Empty when it is there, else why not: then
// nothing is left of it and the name is as it was.
std::string commitWholeFile(WholeFileStream& file);
// The file made whole from bytes at once; empty when it is there, else why not.
std::string writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Files that get their names together, such as the evidence of one sentence: each is written whole
// under its temporary name, and the names are given when the set is committed, to every file of
// it or to none.
struct StagedFiles {
    struct Staged {
        std::filesystem::path temporary;  // the whole file, beside its name
        std::filesystem::path path;       // the name it gets
        bool replaces = false;            // a regular file had the name when it was staged
    };
    std::vector<Staged> files;  // in the order staged

    StagedFiles() = default;
    StagedFiles(StagedFiles&& other) noexcept;
    StagedFiles& operator=(StagedFiles&& other) noexcept;
    ~StagedFiles();  // what was not committed is removed
    bool empty() const { return files.empty(); }
};

// Writes the file whole under a temporary name beside path, into the set. Empty when it is there,
// else why not: then nothing of it is left. A folder at path refuses it here, not at the commit.
std::string stageWholeFile(StagedFiles& set, const std::filesystem::path& path,
                           std::string_view bytes);
// The same for a file opened by openWholeFile: what it holds is written, and it joins the set.
std::string stageWholeFile(StagedFiles& set, WholeFileStream& file);
// The files of other join those of set, other left empty.
void joinStagedFiles(StagedFiles& set, StagedFiles& other);
// Gives every file of the set its name; the set is then empty. Empty when all have their names,
// else why one has not: then no file of the set is left, and the files that the names already
// given had replaced have them back.
std::string commitStagedFiles(StagedFiles& set);
// Commits the set, or with waiting set hands its files on to waiting (left empty then).
std::string commitOrHandOn(StagedFiles& set, StagedFiles* waiting);
// Removes the files of the set; their names are as they were.
void abandonStagedFiles(StagedFiles& set);
// Removes the replaced files kept for their blocks.
void removeSpareFiles();
