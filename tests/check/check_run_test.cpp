#include "check/check_run.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "base/interruptible_input.hpp"
#include "base/interruption.hpp"
#include "check/check_support.hpp"
#include "check/random_data_files.hpp"
#include "dialogue/dialogue.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Random sentences in one stream, with LF line ends; reports are among them.
std::string randomCorpus(unsigned seed, int sentences) {
    std::mt19937 rng(seed);
    std::string corpus;
    while (sentences > 0) {
        std::string file = randomDataFile(rng);
        if (file.find('\x1a') != std::string::npos) continue;  // it would end the stream
        std::erase(file, '\r');
        corpus += "text between sentences\n" + file;
        --sentences;
    }
    return corpus;
}

TEST(CheckRun, AnyNumberOfJobsGivesTheSameOutput) {
    const std::string corpus = randomCorpus(97531, 2000);
    const CommandRun one = runCommand({"check", "-j", "1", "-"}, corpus);
    for (std::string_view kind : {": holds: ", ": does not hold: ", ": error: "}) {
        EXPECT_NE(one.out.find(kind), std::string::npos) << kind;
    }
    // A sentence that lost its "\name" line is text between sentences.
    EXPECT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 1900);
    EXPECT_EQ(one.status, 2);
    // Few jobs fill the ring of batches and make the reader wait; many leave some without work.
    for (const char* jobs : {"2", "3", "4", "7", "8", "13", "16", "32"}) {
        const CommandRun many = runCommand({"check", "-j", jobs, "-"}, corpus);
        EXPECT_EQ(many.out, one.out) << jobs << " jobs";
        EXPECT_EQ(many.status, one.status);
    }
}

// Random sentences whose line ends and neighbours put what is hard for the cutting of a stream at
// every place: CR LF, LF alone and CR alone (a CR at the end of one sentence and a LF at the start
// of the next make one line end), a "\name" line right before a sentence's, one that holds
// "\variables" too, "\name" in a comment or past the 255 characters kept, lines longer than a
// block of the stream, text after "\end", sentences without "\end" and a last line without a
// line end.
std::string streamEdgesCorpus(unsigned seed, int sentences) {
    std::mt19937 rng(seed);
    auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); };
    const std::string lineEnds[] = {"\r\n", "\n", "\r"};
    std::string corpus;
    while (sentences > 0) {
        std::string file = randomDataFile(rng);
        if (file.find('\x1a') != std::string::npos) continue;
        std::erase(file, '\r');
        const std::string& end = lineEnds[below(3)];
        std::string text;
        switch (below(10)) {
            case 0:
                text = "\\name" + end;
                break;
            case 1:
                text = "{ \\name in a comment }" + end + std::string(255, ' ') + "\\name" + end;
                break;
            case 2:
                text = std::string(static_cast<std::size_t>(70000 + below(70000)), 'x') + end;
                break;
            case 3:
                file.erase(std::min(file.rfind("\\end"), file.size()));
                break;
            case 4:
                text = "\\end" + end + "\\premises" + end;
                break;
            case 5:
                file.replace(0, file.find('\n'), "\\name \\variables");
                break;
            case 6:
                file.insert(std::min(file.find("\\premises"), file.size()), "{ \\name }\n");
                break;
            default:
                break;
        }
        for (char c : file) {
            if (c == '\n') {
                text += end;
            } else {
                text += c;
            }
        }
        corpus += text;
        --sentences;
    }
    corpus.erase(corpus.find_last_not_of("\r\n") + 1);
    return corpus;
}

// Hands its text out in pieces of random length, each shown as all that is ready, as a pipe does.
struct PieceBuffer : std::streambuf {
    PieceBuffer(std::string text, unsigned seed) : text_(std::move(text)), rng_(seed) {}

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (given_ == text_.size()) return traits_type::eof();
        const std::size_t length = std::min<std::size_t>(
            text_.size() - given_, std::uniform_int_distribution<std::size_t>(1, 300)(rng_));
        char* piece = text_.data() + given_;
        setg(piece, piece, piece + length);
        given_ += length;
        return traits_type::to_int_type(*gptr());
    }

  private:
    std::string text_;
    std::mt19937 rng_;
    std::size_t given_ = 0;  // bytes handed out so far
};

TEST(CheckRun, AnyNumberOfJobsCutsTheStreamAsOneJob) {
    const std::vector<std::string> inputs = {
        streamEdgesCorpus(24680, 1500),
        // A Ctrl-Z with text after it, a gap and a sentence longer than the largest block: the
        // rest is cut out sentence by sentence.
        streamEdgesCorpus(13579, 200) + "\n\x1a\n" + streamEdgesCorpus(44556, 200),
        streamEdgesCorpus(11223, 200) + "\n" + std::string(1200000, 'y') + "\n" +
            streamEdgesCorpus(33445, 200),
        streamEdgesCorpus(55667, 200) + "\r\\name\r\\variables\r" + std::string(1 << 20, ' ') +
            "a\r" + streamEdgesCorpus(77889, 200),
    };
    for (const std::string& input : inputs) {
        const CommandRun one = runCommand({"check", "-j", "1", "-"}, input);
        EXPECT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 300);
        for (std::string_view kind : {": holds: ", ": does not hold: ", ": error: "}) {
            EXPECT_NE(one.out.find(kind), std::string::npos) << kind;
        }
        for (const char* jobs : {"2", "3", "5", "8", "16", "32"}) {
            const CommandRun many = runCommand({"check", "-j", jobs, "-"}, input);
            EXPECT_EQ(many.out, one.out) << jobs << " jobs";
            EXPECT_EQ(many.status, one.status);
            // The input arriving in pieces, as from a pipe: blocks end where a piece does.
            PieceBuffer pieces(input, static_cast<unsigned>(std::atoi(jobs)));
            std::istream piped(&pieces);
            const CommandRun fromPipe = runCommandOn({"check", "-j", jobs, "-"}, piped);
            EXPECT_EQ(fromPipe.out, one.out) << jobs << " jobs, in pieces";
        }
    }
    // Several files, each cut in blocks of its own.
    ScratchDirectory scratch;
    std::vector<std::string> arguments = {"check", "-j", "1"};
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const fs::path file = scratch.path / ("stream" + std::to_string(k) + ".txt");
        writeFile(file, inputs[k]);
        arguments.push_back(file.string());
    }
    const CommandRun one = runCommand(arguments);
    arguments[2] = "6";
    EXPECT_EQ(runCommand(arguments).out, one.out);
}

// The places where cutting a stream into blocks can lose count of its lines, each in a stream of
// enough sentences that the jobs cut it in blocks: a Ctrl-Z right after "\\end" with text after
// it, and a "\\name" that ends at the last of the 255 characters kept of its line (or just past).
TEST(CheckRun, LineNumbersAtTheEdgesOfBlocksAreThoseOfOneJob) {
    auto sentence = [](int n, std::string_view nameLine = "\\name") {
        return std::string(nameLine) + "\r\nN" + std::to_string(n) +
               "\r\n\\variables\r\na b\r\n\\premises\r\na<b\r\n\\conclusion\r\na<b\r\n\\end";
    };
    const std::string nameAt255 = std::string(250, 'x') + "\\name";
    const std::string namePast255 = std::string(251, 'x') + "\\name";
    struct Case {
        std::string_view nameLine;  // of the fourth sentence
        std::string after;          // what follows its "\\end", up to the fifth
        std::string lines;          // the lines of the fourth, fifth and sixth results at one job
    };
    const Case kCases[] = {
        {"\\name", "\x1a\r\ntext\r\n",
         ":36: error: a Ctrl-Z (character 26) with text after it: the dialogue would end the file "
         "here\n:38: holds: N5\n:47: holds: N6\n"},
        {"\\name", "\x1a\n\x1a\r\n",
         ":36: error: a Ctrl-Z (character 26) with text after it: the dialogue would end the file "
         "here\n:38: holds: N5\n:47: holds: N6\n"},
        {"\\name", "\x1a\rtext\r\n",
         ":36: error: a Ctrl-Z (character 26) with text after it: the dialogue would end the file "
         "here\n:38: holds: N5\n:47: holds: N6\n"},
        {nameAt255, "\r\n", ":28: holds: N4\n:37: holds: N5\n:46: holds: N6\n"},
        {namePast255, "\r\n", ":37: holds: N5\n:46: holds: N6\n"},
    };
    for (const Case& c : kCases) {
        // The same sentence as the second, read before any block, and as the fourth, in one.
        for (const int special : {2, 4}) {
            std::string stream;
            for (int n = 1; n <= 40; ++n) {
                stream += n == special ? sentence(n, c.nameLine) + c.after : sentence(n) + "\r\n";
            }
            const CommandRun one = runCommand({"check", "-j", "1", "-"}, stream);
            if (special == 4) {
                const std::string expected = "-:1: holds: N1\n-:10: holds: N2\n-:19: holds: N3\n-" +
                                             std::regex_replace(c.lines, std::regex("\n:"), "\n-:");
                EXPECT_TRUE(one.out.starts_with(expected)) << one.out;
            }
            for (const char* jobs : {"2", "3"}) {
                EXPECT_EQ(runCommand({"check", "-j", jobs, "-"}, stream).out, one.out) << jobs;
                PieceBuffer pieces(stream, 7);
                std::istream piped(&pieces);
                EXPECT_EQ(runCommandOn({"check", "-j", jobs, "-"}, piped).out, one.out) << jobs;
            }
        }
    }
}

// A stream that cannot be read twice is held until its kind is told, past 8 MiB in a temporary
// file: what is read back is the stream as it came. A line of a sentence file longer than any
// sentence needs ends the file instead of being held.
TEST(CheckRun, AStreamHeldToTellItsKindIsReadBackWhole) {
    const std::string joinBound =
        linesOf({"\\name", "Join bound", "\\variables", "a b c", "\\premises", "a<c", "b<c",
                 "\\conclusion", "a+b<c", "\\end"});
    const std::string notes(9 << 20, 'n');
    const std::string sentences = "# " + notes + "\nx*y <= x\ny <= x*y\n";
    const std::string dataFile = notes + "\n" + joinBound + joinBound;
    for (const char* jobs : {"1", "3"}) {
        PieceBuffer sentencePieces(sentences, 5);
        std::istream sentenceInput(&sentencePieces);
        EXPECT_EQ(runCommandOn({"check", "-j", jobs, "-"}, sentenceInput).out,
                  "-:2: holds: x*y <= x\n-:3: does not hold: y <= x*y\n")
            << jobs;
        PieceBuffer dataPieces(dataFile, 6);
        std::istream dataInput(&dataPieces);
        EXPECT_EQ(runCommandOn({"check", "-j", jobs, "-"}, dataInput).out,
                  "-:2: holds: Join bound\n-:12: holds: Join bound\n")
            << jobs;
    }
    const std::string longLine = "a <= a\n" + std::string(17 << 20, ' ') + "\nb <= b\n";
    const std::string refused =
        "-:1: holds: a <= a\n-: error: cannot read the file: line 2 is longer than 16 MiB\n";
    EXPECT_EQ(runCommand({"check", "-"}, longLine).out, refused);
    PieceBuffer pieces(longLine, 7);
    std::istream piped(&pieces);
    EXPECT_EQ(runCommandOn({"check", "-"}, piped).out, refused);
}

// The bytes the dialogue writes into the details file at the given level for one data file.
std::string dialogueDetails(const fs::path& folder, const std::string& dataFile, char level) {
    const fs::path data = folder / "dialogue.txt";
    const fs::path details = folder / "dialogue.det";
    writeFile(data, dataFile);
    fs::remove(details);
    std::istringstream typed("\n\n" + data.string() + "\n" + level + "\n" + details.string() +
                             "\n\n");
    std::ostringstream console;
    runProgram(typed, console);
    const std::string bytes = fileBytes(details);
    EXPECT_FALSE(bytes.empty()) << console.str();
    return bytes;
}

TEST(CheckRun, DetailsFilesAreTheDialoguesBytes) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    const std::vector<std::string> sentences = {
        linesOf({"\\name", "Join bound", "\\variables", "a b c", "\\premises", "a<c", "b<c",
                 "\\conclusion", "a+b<c", "\\end"},
                "\r\n"),
        linesOf({"\\name", "Apart", "\\variables", "a b", "\\premises", "\\conclusion", "a*b<a+b",
                 "\\end"},
                "\r\n"),
        linesOf({"\\name", "Broken", "\\variables", "a b", "\\premises", "a<b", "a<z",
                 "\\conclusion", "a<b", "\\end"},
                "\r\n"),
    };
    std::string corpus;
    for (const std::string& sentence : sentences) corpus += sentence;
    const fs::path several = folder / "several.txt";
    const fs::path single = folder / "single.txt";
    writeFile(several, corpus);
    writeFile(single, sentences[0]);
    // The level in either case.
    for (char given : {'A', 'P', 'a'}) {
        const char level = static_cast<char>(std::toupper(given));
        const fs::path details = folder / (std::string("details-") + given);
        const CommandRun run =
            runCommand({"check", "-j", "2", "--details", std::string(1, given), "--details-dir",
                        details.string(), several.string(), single.string()});
        EXPECT_EQ(run.status, 2) << run.err;
        for (std::size_t n = 0; n < sentences.size(); ++n) {
            const fs::path written = details / ("several@" + std::to_string(n + 1) + ".det");
            EXPECT_EQ(fileBytes(written), dialogueDetails(folder, sentences[n], level))
                << written << " at level " << level;
        }
        EXPECT_EQ(fileBytes(details / "single.det"), dialogueDetails(folder, sentences[0], level));
    }
    // A data file without any "\\name" line: the dialogue has created its details file, empty,
    // before it reads the file. A sentence file of comments only is no data file and gets none.
    const fs::path none = folder / "none.txt";
    writeFile(none, "\\variables\r\na\r\n");
    const fs::path comments = folder / "comments.txt";
    writeFile(comments, "% no sentence\r\n");
    const fs::path details = folder / "details-none";
    const CommandRun run = runCommand({"check", "--details", "A", "--details-dir", details.string(),
                                       none.string(), comments.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, none.string() + ":2: error: 9: \"\\name\" is missing form file\n" +
                           comments.string() +
                           ": error: no sentence: the file holds only blank lines and comments\n");
    EXPECT_TRUE(fs::exists(details / "none.det"));
    EXPECT_EQ(fileBytes(details / "none.det"), "");
    EXPECT_FALSE(fs::exists(details / "comments.det"));
}

TEST(CheckRun, AnOutputFileThatWouldOverwriteADataFileIsRefused) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    const std::string sentence =
        linesOf({"\\name", "N", "\\variables", "a", "\\premises", "\\conclusion", "a<a", "\\end"});
    // A data file named as its own details file, and one whose details file is a second name of
    // another data file.
    writeFile(folder / "x.det", sentence);
    writeFile(folder / "data.txt", sentence);
    fs::create_hard_link(folder / "data.txt", folder / "y.det");
    writeFile(folder / "y.txt", sentence);
    const std::vector<std::vector<std::string>> refused = {
        {"check", "--details", "P", "--details-dir", folder.string(), (folder / "x.det").string()},
        {"check", "--details", "A", "--details-dir", folder.string(), (folder / "y.txt").string(),
         (folder / "data.txt").string()},
        {"check", "--details", "A", "--details-dir", folder.string(), (folder / "x.det").string(),
         (folder / "sub" / "x.txt").string()},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const CommandRun run = runCommand(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
    EXPECT_EQ(fileBytes(folder / "x.det"), sentence);
    EXPECT_EQ(fileBytes(folder / "data.txt"), sentence);
    // The same files with the details elsewhere are fine.
    const CommandRun elsewhere =
        runCommand({"check", "--details", "P", "--details-dir", (folder / "details").string(),
                    (folder / "x.det").string(), (folder / "data.txt").string()});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_TRUE(fs::exists(folder / "details" / "x.det"));
    EXPECT_TRUE(fs::exists(folder / "details" / "data.det"));
}

// The n-th sentence of a.txt is a@n, which no other data file's outputs can be unless its stem
// is a@n itself; then the run is refused, naming both, before anything is written. Its Coq
// certificate is a_n.v, which a-n.txt would overwrite: that run is refused too.
TEST(CheckRun, OutputNamesOfDifferentDataFilesNeverCollide) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    const std::string sentence =
        linesOf({"\\name", "N", "\\variables", "a", "\\premises", "\\conclusion", "a<a", "\\end"});
    const std::string two = folder / "a.txt";
    const std::string dashed = folder / "a-2.txt";
    const std::string numbered = folder / "a@2.txt";
    const std::string unnumbered = folder / "a@02.txt";
    writeFile(two, sentence + sentence);
    for (const std::string& file : {dashed, numbered, unnumbered}) writeFile(file, sentence);
    const fs::path evidence = folder / "evidence";
    const CommandRun run = runCommand({"check", "--evidence", evidence.string(), "--details", "P",
                                       "--details-dir", evidence.string(), two, unnumbered});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::pair<std::string, std::string> written[] = {
        {"a@1", two}, {"a@2", two}, {"a@02", unnumbered}};
    for (const auto& [stem, file] : written) {
        const std::string json = fileBytes(evidence / (stem + ".json"));
        EXPECT_NE(json.find("\"file\": \"" + file + "\""), std::string::npos) << stem << json;
        EXPECT_TRUE(fs::exists(evidence / (stem + ".det"))) << stem;
    }
    const CommandRun certificates =
        runCommand({"check", "--evidence", (folder / "out").string(), two, dashed});
    EXPECT_EQ(certificates.status, 2);
    EXPECT_EQ(certificates.err, "lattice-horn check: the data files " + two + " and " + dashed +
                                    ": their .v files would overwrite each other\n");
    EXPECT_FALSE(fs::exists(folder / "out"));
    for (const auto& files : {std::vector{two, numbered}, std::vector{numbered, dashed, two}}) {
        for (const std::string option : {"--evidence", "--details-dir"}) {
            std::vector<std::string> arguments = {"check", option, (folder / "out").string()};
            if (option == "--details-dir") arguments.insert(arguments.end(), {"--details", "A"});
            arguments.insert(arguments.end(), files.begin(), files.end());
            const CommandRun refused = runCommand(arguments);
            EXPECT_EQ(refused.status, 2) << option;
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.err, "lattice-horn check: the data files " + two + " and " +
                                       numbered + ": the output files of sentence 2 of " + two +
                                       " would overwrite those of " + numbered + "\n");
            EXPECT_FALSE(fs::exists(folder / "out")) << option;
        }
    }
}

// The evidence of the -e sentences is command-line, or command-line@n for several: a data file of
// either stem is refused as any other pair of stems is, before anything is written.
TEST(CheckRun, TheSentencesGivenWithEShareTheRuleOfStems) {
    ScratchDirectory scratch;
    const std::string sentence =
        linesOf({"\\name", "N", "\\variables", "a", "\\premises", "\\conclusion", "a<a", "\\end"});
    const std::string plain = scratch.write("command-line.txt", sentence);
    const std::string second = scratch.write("command-line@2.txt", sentence);
    const std::string first = scratch.write("command-line@1.txt", sentence);
    const std::string third = scratch.write("command-line@3.txt", sentence);
    const fs::path evidence = scratch.path / "evidence";
    struct Case {
        std::vector<std::string> sentences;
        std::string file;
        bool refused;
    };
    const Case cases[] = {
        {{"x <= x"}, plain, true},
        {{"x <= x", "y <= y"}, plain, true},
        {{"x <= x", "y <= y"}, second, true},
        // One -e sentence is command-line alone; two are command-line@1 and @2.
        {{"x <= x"}, first, false},
        {{"x <= x"}, second, false},
        {{"x <= x", "y <= y"}, third, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"check", "--evidence", evidence.string()};
        for (const std::string& given : c.sentences)
            arguments.insert(arguments.end(), {"-e", given});
        arguments.push_back(c.file);
        const CommandRun run = runCommand(arguments);
        SCOPED_TRACE(c.file + " after " + std::to_string(c.sentences.size()) + " -e");
        if (!c.refused) {
            EXPECT_EQ(run.status, 0) << run.err;
            fs::remove_all(evidence);
            continue;
        }
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lattice-horn check: the sentences given with -e and the data file " +
                               c.file +
                               " have output files of the same name: they would overwrite each "
                               "other\n");
        EXPECT_FALSE(fs::exists(evidence));
    }
    // Details files alone cannot meet: the -e sentences have none.
    EXPECT_EQ(runCommand({"check", "-e", "x <= x", "--details", "A", "--details-dir",
                          (scratch.path / "details").string(), plain})
                  .status,
              0);
    // The certificates are command_line.v, or command_line_n.v for several.
    const std::string underscored = scratch.write("command_line_2.txt", sentence);
    for (const auto& [given, refused] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"x <= x"}, false}, {{"x <= x", "y <= y"}, true}}) {
        std::vector<std::string> arguments = {"check", "--evidence", evidence.string()};
        for (const std::string& sentence : given)
            arguments.insert(arguments.end(), {"-e", sentence});
        arguments.push_back(underscored);
        const CommandRun run = runCommand(arguments);
        EXPECT_EQ(run.status, refused ? 2 : 0) << run.err;
        if (refused) {
            EXPECT_EQ(run.err,
                      "lattice-horn check: the sentences given with -e and the data file " +
                          underscored + ": their .v files would overwrite each other\n");
        }
        fs::remove_all(evidence);
    }
}

// Details files are the data files' alone: a run that asks for them says which sentences have
// none.
TEST(CheckRun, DetailsAskedForSentencesOfTheLanguageAreNoted) {
    ScratchDirectory scratch;
    const std::string data = scratch.write(
        "data.txt",
        linesOf({"\\name", "N", "\\variables", "a", "\\premises", "\\conclusion", "a<a", "\\end"}));
    const std::string sentences = scratch.write("sentences.txt", "x <= x\ny <= x\n");
    const std::string details = scratch.file("details");
    const std::string one =
        "lattice-horn check: note: the sentence of the language has no details file: only a data "
        "file has one\n";
    const std::string three =
        "lattice-horn check: note: the 3 sentences of the language have no details file: only data "
        "files have one\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-e", "x <= x"}, one},
        {{"-e", "x <= x", data}, one},
        {{"-e", "x <= x", sentences, data}, three},
        {{data}, ""},
    };
    for (const auto& [given, note] : cases) {
        for (const char* jobs : {"1", "3"}) {
            std::vector<std::string> arguments = {"check",         "-j",   jobs, "--details", "A",
                                                  "--details-dir", details};
            arguments.insert(arguments.end(), given.begin(), given.end());
            const CommandRun run = runCommand(arguments);
            EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), note)
                << given.back() << ", " << jobs << " jobs";
            if (note.empty()) {
                EXPECT_EQ(run.err, "");
            }
        }
    }
    // Without --details, or with --quiet, nothing is said.
    EXPECT_EQ(runCommand({"check", "-e", "x <= x"}).err, "");
    EXPECT_EQ(
        runCommand({"check", "-q", "--details", "A", "--details-dir", details, "-e", "x <= x"}).err,
        "");
}

// Output files are made new and given their name whole: a link at the name is replaced, never
// written through, and a dangling one creates nothing where it points.
TEST(CheckRun, OutputFilesReplaceLinksAndNeverFollowThem) {
    ScratchDirectory scratch;
    const fs::path& folder = scratch.path;
    const std::string data = folder / "x.txt";
    writeFile(data, linesOf({"\\name", "N", "\\variables", "a b", "\\premises", "\\conclusion",
                             "a<b", "\\end"}));
    writeFile(folder / "victim", "kept");
    const fs::path out = folder / "out";
    fs::create_directory(out);
    fs::create_symlink("../victim", out / "x.txt");
    fs::create_symlink("../victim", out / "x.det");
    fs::create_symlink("../nowhere", out / "x.json");
    fs::create_directory(out / "x.svg");
    const CommandRun run = runCommand({"check", "--evidence", out.string(), "--details", "A",
                                       "--details-dir", out.string(), data});
    EXPECT_EQ(fileBytes(folder / "victim"), "kept");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    for (const char* name : {"x.txt", "x.det", "x.json"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name))) << name;
        EXPECT_FALSE(fileBytes(out / name).empty()) << name;
    }
    // A folder at a name is no file to replace; nothing of the sentence is lost in silence.
    EXPECT_TRUE(fs::is_directory(out / "x.svg"));
    EXPECT_NE(run.out.find("x.txt: "), std::string::npos) << run.out;
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
    }
}

// A stream that asks for an interrupt once the reader has taken the given number of bytes.
struct InterruptingInput : std::streambuf {
    InterruptingInput(std::string text, std::size_t at) : bytes(std::move(text)), interruptAt(at) {}
    int_type underflow() override {
        if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (given >= bytes.size()) return traits_type::eof();
        if (given >= interruptAt) requestInterrupt();
        const std::size_t count = std::min<std::size_t>(512, bytes.size() - given);
        char* from = bytes.data() + given;
        given += count;
        setg(from, from, from + count);
        return traits_type::to_int_type(*from);
    }
    std::string bytes;
    std::size_t interruptAt;  // bytes read before the interrupt
    std::size_t given = 0;
};

// An interrupt stops the run between sentences: the lines printed are the whole run's first ones,
// every sentence printed has its files, and the status is 130.
TEST(CheckRun, AnInterruptEndsTheRunWithTheLinesDecided) {
    const std::string corpus = randomCorpus(777, 400);
    const CommandRun whole = runCommand({"check", "-j", "1", "-"}, corpus);
    // Without details files the jobs cut the stream in blocks.
    for (auto [jobs, level] : {std::pair{"1", 'P'}, std::pair{"4", 'P'}, std::pair{"4", 'N'}}) {
        ScratchDirectory scratch;
        InterruptingInput input(corpus, corpus.size() / 2);
        std::istream in(&input);
        std::ostringstream out;
        std::ostringstream err;
        const fs::path details = scratch.path / "details";
        fs::create_directory(details);
        CheckOptions options;
        options.files = {"-"};
        options.jobs = std::atoi(jobs);
        options.detailsLevel = level;
        options.detailsDir = details;
        const int status = runCheck(options, in, out, err);
        clearInterrupt();
        EXPECT_EQ(status, 130) << jobs << " jobs";
        EXPECT_TRUE(err.str().ends_with("lattice-horn check: interrupted\n")) << err.str();
        const std::string printed = out.str();
        EXPECT_TRUE(whole.out.starts_with(printed)) << jobs << " jobs";
        const auto lines = std::count(printed.begin(), printed.end(), '\n');
        EXPECT_LT(lines, std::count(whole.out.begin(), whole.out.end(), '\n'));
        if (jobs == std::string("1")) {
            EXPECT_GT(lines, 0);
        }
        for (long n = 1; level == 'P' && n <= lines; ++n) {
            EXPECT_TRUE(fs::exists(details / ("stdin@" + std::to_string(n) + ".det"))) << n;
        }
    }
    // An interrupt before the run: nothing is decided.
    requestInterrupt();
    const CommandRun none = runCommand({"check", "-"}, corpus);
    clearInterrupt();
    EXPECT_EQ(none.status, 130);
    EXPECT_EQ(none.out, "");
}

// Hands out its text, then fails as a disk does: the stream buffer says that more is ready, as a
// regular file's does, and throws when it is asked for it.
struct FailingInput : std::streambuf {
    explicit FailingInput(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        throw std::ios_base::failure("read", std::error_code(EIO, std::system_category()));
    }
    std::streamsize showmanyc() override { return 1; }

  private:
    std::string text_;
};

// A file that cannot be read, or not to its end, is one error line among the results: the
// sentences read whole before the failure and the files after it are decided.
TEST(CheckRun, AFileThatCannotBeReadIsOneErrorAndTheRestIsDecided) {
    const std::string joinBound =
        linesOf({"\\name", "Join bound", "\\variables", "a b c", "\\premises", "a<c", "b<c",
                 "\\conclusion", "a+b<c", "\\end"});
    ScratchDirectory scratch;
    const fs::path data = scratch.path / "join.txt";
    writeFile(data, joinBound);
    for (const char* jobs : {"1", "3"}) {
        const CommandRun run = runCommand({"check", "-j", jobs, "-e", "x<=x", "/proc/self/mem",
                                           scratch.path.string(), data.string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out,
                  "<command line>:1: holds: x <= x\n"
                  "/proc/self/mem: error: cannot read the file: Input/output error\n" +
                      scratch.path.string() + ": error: cannot read the file: it is a folder\n" +
                      data.string() + ": holds: Join bound\n")
            << jobs << " jobs";
        EXPECT_EQ(run.err, "4 sentences: 2 hold, 0 do not hold, 2 errors\n");
        // Standard input fails after three sentences and part of a fourth.
        FailingInput failing(joinBound + joinBound + joinBound + joinBound.substr(0, 30));
        std::istream in(&failing);
        const CommandRun cut = runCommandOn({"check", "-j", jobs, "-", data.string()}, in);
        EXPECT_EQ(cut.out,
                  "-:1: holds: Join bound\n-:11: holds: Join bound\n"
                  "-:21: holds: Join bound\n"
                  "-: error: cannot read the file: Input/output error\n" +
                      data.string() + ": holds: Join bound\n")
            << jobs << " jobs";
        EXPECT_EQ(cut.err, "5 sentences: 4 hold, 0 do not hold, 1 error\n");
        // A failure while the second sentence is read: the first is decided.
        FailingInput second(joinBound + joinBound.substr(0, 30));
        std::istream secondIn(&second);
        EXPECT_EQ(runCommandOn({"check", "-j", jobs, "-"}, secondIn).out,
                  "-:1: holds: Join bound\n-: error: cannot read the file: Input/output error\n")
            << jobs << " jobs";
    }
}

// Records what is written; it asks for an interrupt at the first write when told to, and wakes a
// thread that waits for lines at every write.
struct WatchedOutput : std::streambuf {
    explicit WatchedOutput(bool interruptAtFirstWrite = false)
        : interrupts(interruptAtFirstWrite) {}
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        if (interrupts) requestInterrupt();
        std::lock_guard lock(mutex);
        taken.append(bytes, static_cast<std::size_t>(count));
        written.notify_all();
        return count;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
        return c;
    }
    // What was written once it holds the lines, or after a time that only a fault takes.
    std::string waitForLines(long lines) {
        std::unique_lock lock(mutex);
        written.wait_for(lock, std::chrono::seconds(20),
                         [&] { return std::count(taken.begin(), taken.end(), '\n') >= lines; });
        return taken;
    }

    bool interrupts;
    std::mutex mutex;
    std::condition_variable written;
    std::string taken;
};

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// An interrupt while the workers are in the middle of their batches: the lines printed are the
// first of the whole run, none after a gap, and the sentences that have evidence are exactly those
// printed (a line stands for its files, and files for their line).
TEST(CheckRun, AfterAnInterruptNothingIsWrittenOrNamedPastTheLastLineInOrder) {
    const std::string corpus = randomCorpus(4242, 600);
    ScratchDirectory scratch;
    const fs::path evidence = scratch.path / "evidence";
    CheckOptions options;
    options.files = {"-"};
    options.jobs = 4;
    options.evidenceDir = scratch.path / "whole";
    fs::create_directories(options.evidenceDir);
    std::istringstream wholeInput(corpus);
    std::ostringstream whole;
    std::ostringstream wholeErr;
    runCheck(options, wholeInput, whole, wholeErr);
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::remove_all(evidence);
        fs::create_directories(evidence);
        options.evidenceDir = evidence;
        std::istringstream in(corpus);
        WatchedOutput watched(true);
        std::ostream out(&watched);
        std::ostringstream err;
        const int status = runCheck(options, in, out, err);
        clearInterrupt();
        EXPECT_EQ(status, 130);
        const std::string& printed = watched.taken;
        EXPECT_TRUE(whole.str().starts_with(printed)) << printed;
        const long lines = lineCount(printed);
        EXPECT_LT(lines, lineCount(whole.str()));
        std::istringstream lineStream(printed);
        long n = 0;
        for (std::string line; std::getline(lineStream, line);) {
            ++n;
            const bool decided = line.find(": error: ") == std::string::npos;
            EXPECT_EQ(fs::exists(evidence / ("stdin@" + std::to_string(n) + ".json")), decided)
                << line;
        }
        for (const auto& entry : fs::directory_iterator(evidence)) {
            // The certificate's name is one that Coq accepts: stdin_N.v.
            const std::string name = entry.path().filename().string();
            ASSERT_TRUE(name.starts_with("stdin@") || name.starts_with("stdin_")) << name;
            EXPECT_LE(std::stol(name.substr(6)), lines) << name << " of a line not printed";
        }
    }
}

// Input that comes with pauses, as from a pipe: every sentence whose bytes came is decided and
// written while the writer of the pipe waits, with any number of jobs.
TEST(CheckRun, WhatAPipeGaveIsWrittenBeforeItsWriterGoesOn) {
    auto sentence = [](const std::string& name, const std::string& conclusion) {
        return linesOf({"\\name", name, "\\variables", "a b", "\\premises", "a<b", "\\conclusion",
                        conclusion, "\\end"});
    };
    const std::string first = sentence("First", "a*b<b");
    const std::string second = sentence("Second", "b<a");
    const std::string third = sentence("Third", "a<a+b");
    const std::string all = first + second + "between\n" + third + "\n";
    std::istringstream wholeInput(all);
    const CommandRun whole = runCommandOn({"check", "-"}, wholeInput);
    ASSERT_EQ(lineCount(whole.out), 3);
    struct Pause {
        std::size_t sent;  // bytes sent before the pause
        long lines;        // the lines due before the rest is sent
    };
    // A file's first sentence waits for its second, which tells whether the lines show their line.
    const Pause pauses[] = {
        {first.size(), 0},
        {first.size() + second.size(), 2},
        {first.size() + second.size() + 8, 2},
        {first.size() + second.size() + 8 + 20, 2},
        {all.size() - 1, 3},
    };
    for (const char* jobs : {"1", "2", "4"}) {
        for (const Pause& pause : pauses) {
            SCOPED_TRACE(std::string(jobs) + " jobs, a pause after " + std::to_string(pause.sent) +
                         " bytes");
            int pipeEnds[2];
            ASSERT_EQ(::pipe(pipeEnds), 0);
            InterruptibleInput input(pipeEnds[0]);
            std::istream in(&input);
            WatchedOutput watched;
            std::ostream out(&watched);
            std::string duringPause;
            std::thread writer([&] {
                auto send = [&](std::size_t from, std::size_t to) {
                    while (from < to) {
                        const ssize_t count = ::write(pipeEnds[1], all.data() + from, to - from);
                        if (count <= 0) break;
                        from += static_cast<std::size_t>(count);
                    }
                };
                send(0, pause.sent);
                duringPause = watched.waitForLines(pause.lines);
                send(pause.sent, all.size());
                ::close(pipeEnds[1]);
            });
            std::ostringstream err;
            CheckOptions options;
            options.files = {"-"};
            options.jobs = std::atoi(jobs);
            runCheck(options, in, out, err);
            writer.join();
            ::close(pipeEnds[0]);
            std::string expected;
            std::istringstream wholeLines(whole.out);
            for (long k = 0; k < pause.lines; ++k) {
                std::string line;
                std::getline(wholeLines, line);
                expected += line + "\n";
            }
            EXPECT_EQ(duringPause, expected);
            EXPECT_EQ(watched.taken, whole.out);
        }
    }
}

TEST(CheckRun, EveryExampleGetsTheVerdictInItsPreamble) {
    const fs::path examples =
        fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    std::vector<std::string> arguments = {"check"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const CommandRun run = runCommand(arguments);
    std::istringstream lines(run.out);
    bool someDoNotHold = false;
    for (const std::string& file : files) {
        const std::string text = fileBytes(file);
        const std::string mark = "Expected verdict: ";
        const std::size_t at = text.find(mark);
        ASSERT_NE(at, std::string::npos) << file;
        const std::string expected =
            text.substr(at + mark.size(), text.find_first_of("\r\n", at) - at - mark.size());
        someDoNotHold = someDoNotHold || expected == "does not hold";
        std::string line;
        std::getline(lines, line);
        EXPECT_TRUE(line.starts_with(file + ": " + expected + ": ")) << line;
    }
    EXPECT_EQ(run.status, someDoNotHold ? 1 : 0);
}

TEST(CheckRun, ProgressLineWhenForced) {
    const std::string corpus = randomCorpus(5, 100);
    const CommandRun plain = runCommand({"check", "-"}, corpus);
    long long counts[3] = {0, 0, 0};
    std::istringstream lines(plain.out);
    for (std::string line; std::getline(lines, line);) {
        const bool error = line.find(": error: ") != std::string::npos;
        ++counts[error ? 2 : line.find(": does not hold: ") != std::string::npos ? 1 : 0];
    }
    auto counted = [](long long count, std::string one, std::string several) {
        return std::to_string(count) + " " + (count == 1 ? one : several);
    };
    const std::string summary = counted(counts[0] + counts[1] + counts[2], "", "sentences") + ": " +
                                counted(counts[0], "holds", "hold") + ", " +
                                counted(counts[1], "does not hold", "do not hold") + ", " +
                                counted(counts[2], "error", "errors") + "\n";
    EXPECT_EQ(plain.err, summary) << "no progress line unless forced or on a terminal";
    const CommandRun run = runCommand({"check", "--progress", "-q", "-"}, corpus);
    EXPECT_EQ(run.out, "");
    const std::size_t last = run.err.rfind('\r');
    ASSERT_NE(last, std::string::npos) << run.err;
    const std::string expected = "\rdone " + std::to_string(counts[0] + counts[1] + counts[2]) +
                                 ", holds " + std::to_string(counts[0]) + ", does not hold " +
                                 std::to_string(counts[1]) + ", errors " +
                                 std::to_string(counts[2]) + ", ";
    EXPECT_TRUE(run.err.substr(last).starts_with(expected)) << run.err;
    EXPECT_TRUE(run.err.ends_with(" sentences/s\n")) << run.err;
}

}  // namespace
