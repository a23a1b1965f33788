// Runs the program as a process on the console bytes of one case and compares what it leaves
// behind (console output, exit status, files) with the case's golden files, byte for byte.
//
//   e2e_driver case <program> <start-up screens golden> <case folder>
//   e2e_driver examples <program> <examples folder>
//
// A case folder holds:
//   stdin      what is typed on the console, fed to the program as its standard input
//   stdout     the expected console output after the start-up screens, which every run shows
//              first and which are compared from the shared start-up golden file
//   status     the expected exit status (0 when the file is missing)
//   files/     copied into the fresh working folder before the run (data files, old details files)
//   setup      further preparation of the working folder, one instruction a line:
//                mkdir <name>               a folder
//                symlink <target> <name>    a symbolic link, which may dangle
//                hardlink <existing> <name> a second name for an existing file
//   expected/  the files that the working folder must hold after the run
// Every other regular file of the working folder must be unchanged by the run, and no file may
// appear that expected/ does not name: a level N run creates nothing, and a data file that is
// refused as details file is not emptied.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A program that still runs after this long is taken as hanging (for instance on ended input).
constexpr unsigned kRunSeconds = 30;

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<std::string> readIfPresent(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    return readBytes(path);
}

// Control characters made visible, so that a missing CR or bell shows in the hint.
std::string visible(std::string_view bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c < 32 || c >= 127) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            shown += code;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// The line (up to and including its LF) that holds the byte at offset.
std::string_view lineAt(std::string_view bytes, std::size_t offset) {
    if (offset >= bytes.size()) return "<end>";
    std::size_t start = offset == 0 ? std::string_view::npos : bytes.rfind('\n', offset - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t end = bytes.find('\n', offset);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    return bytes.substr(start, end - start);
}

// Empty when equal; otherwise where the bytes first differ, with both lines shown.
std::string differenceHint(std::string_view expected, std::string_view actual) {
    if (expected == actual) return {};
    std::size_t offset = 0;
    while (offset < expected.size() && offset < actual.size() &&
           expected[offset] == actual[offset]) {
        ++offset;
    }
    std::size_t line =
        1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + offset, '\n'));
    std::ostringstream hint;
    hint << "first difference at byte " << offset << " (line " << line << "); expected "
         << expected.size() << " bytes, got " << actual.size() << "\n"
         << "  expected line: " << visible(lineAt(expected, offset)) << "\n"
         << "  actual line:   " << visible(lineAt(actual, offset)) << "\n";
    return hint.str();
}

struct RunResult {
    bool exited = false;
    int status = 0;  // exit status, or the signal that ended the process
    std::string output;
};

// Runs program in folder with standard input from inputFile; standard output goes to outputFile.
RunResult runProgramIn(const fs::path& program, const fs::path& folder, const fs::path& inputFile,
                       const fs::path& outputFile) {
    RunResult result;
    pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return result;
    }
    if (child == 0) {
        int input = open(inputFile.c_str(), O_RDONLY);
        int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || chdir(folder.c_str()) != 0 || dup2(input, 0) < 0 ||
            dup2(output, 1) < 0) {
            std::perror("e2e_driver: preparing the program");
            _exit(127);
        }
        alarm(kRunSeconds);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        std::perror("e2e_driver: exec");
        _exit(127);
    }
    int waitStatus = 0;
    while (waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return result;
        }
    }
    if (WIFEXITED(waitStatus)) {
        result.exited = true;
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.status = WTERMSIG(waitStatus);
    }
    result.output = readBytes(outputFile);
    return result;
}

// A fresh folder below the system's temporary folder, removed again unless a check failed.
struct ScratchFolder {
    fs::path root;
    bool keep = false;

    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "lattice-horn-e2e-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        root = name.data();
    }
    ~ScratchFolder() {
        std::error_code error;
        if (keep) {
            std::cerr << "the working folder is kept: " << root.string() << "\n";
        } else {
            fs::remove_all(root, error);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> result;
    for (std::string word; words >> word;) result.push_back(word);
    return result;
}

bool applySetup(const fs::path& setupFile, const fs::path& work) {
    std::ifstream setup(setupFile, std::ios::binary);
    std::string line;
    while (std::getline(setup, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words = splitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        std::error_code error;
        if (words[0] == "mkdir" && words.size() == 2) {
            fs::create_directories(work / words[1], error);
        } else if (words[0] == "symlink" && words.size() == 3) {
            fs::create_symlink(words[1], work / words[2], error);
        } else if (words[0] == "hardlink" && words.size() == 3) {
            fs::create_hard_link(work / words[1], work / words[2], error);
        } else {
            std::cerr << "setup: cannot understand the line: " << line << "\n";
            return false;
        }
        if (error) {
            std::cerr << "setup: " << line << ": " << error.message() << "\n";
            return false;
        }
    }
    return true;
}

// Every regular file below folder (links are not followed), by its path relative to folder.
std::map<std::string, std::string> regularFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink() || !it->is_regular_file()) continue;
        files[fs::relative(it->path(), folder).generic_string()] = readBytes(it->path());
    }
    return files;
}

int runCase(const fs::path& program, const fs::path& startupGolden, const fs::path& caseFolder) {
    ScratchFolder scratch;
    const fs::path work = scratch.root / "work";
    fs::create_directory(work);
    std::error_code error;
    if (fs::is_directory(caseFolder / "files")) {
        fs::copy(caseFolder / "files", work, fs::copy_options::recursive, error);
        if (error) {
            std::cerr << "cannot copy the case's files: " << error.message() << "\n";
            return 2;
        }
    }
    if (fs::exists(caseFolder / "setup") && !applySetup(caseFolder / "setup", work)) return 2;
    const std::map<std::string, std::string> before = regularFiles(work);

    std::optional<std::string> expectedConsole = readIfPresent(caseFolder / "stdout");
    if (!fs::exists(caseFolder / "stdin") || !expectedConsole) {
        std::cerr << "a case needs the files stdin and stdout\n";
        return 2;
    }
    int expectedStatus = 0;
    if (std::optional<std::string> status = readIfPresent(caseFolder / "status")) {
        expectedStatus = std::atoi(status->c_str());
    }

    RunResult run = runProgramIn(program, work, caseFolder / "stdin", scratch.root / "stdout");
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::cerr << "FAILED: " << what;
        ++failures;
    };

    if (!run.exited) {
        fail("the program did not exit; it ended through signal " + std::to_string(run.status) +
             (run.status == SIGALRM ? " (it ran too long)" : "") + "\n");
    } else if (run.status != expectedStatus) {
        fail("exit status " + std::to_string(run.status) + ", expected " +
             std::to_string(expectedStatus) + "\n");
    }
    std::string hint = differenceHint(readBytes(startupGolden) + *expectedConsole, run.output);
    if (!hint.empty()) fail("console output: " + hint);

    const fs::path expectedFolder = caseFolder / "expected";
    const std::map<std::string, std::string> expectedFiles = regularFiles(expectedFolder);
    const std::map<std::string, std::string> after = regularFiles(work);
    for (const auto& [name, bytes] : expectedFiles) {
        auto found = after.find(name);
        if (found == after.end()) {
            fail("the file " + name + " is missing after the run\n");
            continue;
        }
        hint = differenceHint(bytes, found->second);
        if (!hint.empty()) fail("file " + name + ": " + hint);
    }
    for (const auto& [name, bytes] : after) {
        if (expectedFiles.count(name) != 0) continue;
        auto old = before.find(name);
        if (old == before.end()) {
            fail("the run made the file " + name + ", which the case does not expect\n");
        } else if (old->second != bytes) {
            fail("the run changed the file " + name + ": " + differenceHint(old->second, bytes));
        }
    }
    for (const auto& [name, bytes] : before) {
        if (after.count(name) == 0) fail("the run removed the file " + name + "\n");
    }
    scratch.keep = failures > 0;
    return failures == 0 ? 0 : 1;
}

// The verdict noted in an example's preamble, in a line "Expected verdict: holds" above \name.
std::optional<std::string> notedVerdict(const std::string& bytes) {
    const std::string key = "Expected verdict: ";
    std::size_t name = bytes.find("\\name");
    std::size_t at = bytes.find(key);
    if (at == std::string::npos || name == std::string::npos || at > name) return std::nullopt;
    std::size_t end = bytes.find('\r', at);
    return bytes.substr(at + key.size(), end - at - key.size());
}

int runExamples(const fs::path& program, const fs::path& folder) {
    std::vector<fs::path> examples;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            examples.push_back(entry.path());
        }
    }
    std::sort(examples.begin(), examples.end());
    if (examples.empty()) {
        std::cerr << "FAILED: no example data files in " << folder.string() << "\n";
        return 1;
    }
    int failures = 0;
    for (const fs::path& example : examples) {
        const std::string name = example.filename().string();
        const std::string bytes = readBytes(example);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
                std::cerr << "FAILED: " << name << " has a line feed without carriage return\n";
                ++failures;
                break;
            }
        }
        std::optional<std::string> verdict = notedVerdict(bytes);
        if (!verdict || (*verdict != "holds" && *verdict != "does not hold")) {
            std::cerr << "FAILED: " << name << " notes no verdict above \\name\n";
            ++failures;
            continue;
        }
        ScratchFolder scratch;
        const fs::path work = scratch.root / "work";
        fs::create_directory(work);
        fs::copy_file(example, work / name);
        {
            std::ofstream typed(scratch.root / "stdin", std::ios::binary);
            typed << "\n\n" << name << "\nn\n\n";
        }
        RunResult run =
            runProgramIn(program, work, scratch.root / "stdin", scratch.root / "stdout");
        const std::string ending = "\r\n\r\nThe Horn sentence " + *verdict +
                                   " in all lattices\r\n   Press <enter> to quit\r\n";
        bool endsWell =
            run.output.size() >= ending.size() &&
            run.output.compare(run.output.size() - ending.size(), ending.size(), ending) == 0;
        if (!run.exited || run.status != 0 || !endsWell) {
            std::size_t tail = run.output.size() > 200 ? run.output.size() - 200 : 0;
            std::cerr << "FAILED: " << name << ": expected the verdict \"" << *verdict
                      << "\"; the console ended with: " << visible(run.output.substr(tail)) << "\n";
            scratch.keep = true;
            ++failures;
        } else {
            std::cout << name << ": " << *verdict << "\n";
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "case") {
        return runCase(fs::absolute(args[1]), args[2], args[3]);
    }
    if (args.size() == 3 && args[0] == "examples") {
        return runExamples(fs::absolute(args[1]), args[2]);
    }
    std::cerr << "usage: e2e_driver case <program> <start-up screens golden> <case folder>\n"
                 "       e2e_driver examples <program> <examples folder>\n";
    return 2;
}
