#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "store/problem_store.hpp"

// The writers of the details file. Each writes unconditionally; the caller checks the level.
void writeReportHeader(ProblemStore& store, std::string_view sentenceName);
void writeOriginalPremise(ProblemStore& store, std::string_view premiseLine);
void writeTraceLine(ProblemStore& store, char marker, std::string_view premiseText);
void writeConclusionBlock(ProblemStore& store, std::string_view conclusionLine);
void writeFurtherDetails(ProblemStore& store);
void writeAssignment(ProblemStore& store);
void writeClosures(ProblemStore& store, bool lastStep);

// A closure line at its longest: the name in 8 columns, "  [", every variable's name with a
// space, "]" and the line end.
constexpr std::size_t kClosureLineSlot = 8 + 3 + kMaxVariables * (kMaxNameLength + 1) + 1 + 2;
constexpr std::size_t kClosureBlockBuffer = std::size_t{1} << 18;

// The closure lines of the block last written, kept for the length of one closure computation:
// a block after a pass builds again only the lines of the closures that grew since. The blocks
// go to the details file through one buffer, in writes of its full size that start on a page
// boundary of the file; what is left goes after the block written with lastStep. Its storage is
// obtained once, before the first block.
struct ClosureLines {
    ClosureLines();

    std::unique_ptr<char[]> lineText;  // one slot of kClosureLineSlot characters per variable
    std::array<std::uint16_t, kMaxVariables + 1> lineLength{};
    std::array<VarSet, kMaxVariables + 1> shownClosure{};  // the closure each line shows
    std::array<bool, kMaxVariables + 1> lineBuilt{};
    std::unique_ptr<char[]> blockText;  // the bytes not yet written
    std::size_t blockLength = 0;
    std::size_t writeAt = 0;  // the length at which blockText is written; 0 before the first block
};
// As writeClosures above, with the same bytes, reusing the lines of closures that did not grow.
// The variable names must not change between the blocks written through one ClosureLines, and
// the last block written through it has lastStep set.
void writeClosures(ProblemStore& store, bool lastStep, ClosureLines& lines);
// Writes the verdict and closes the details file, so that it is complete before the final wait.
void writeVerdictCopy(ProblemStore& store, bool holds);
