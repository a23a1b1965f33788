// A whole run in-process, from the start-up screens to the final wait.
//
// Input: the first line is typed as the answer to the level question, the second as the answer to
// the overwrite question, the third at the final wait; the rest of the input is the data file.
// The data file and the details file live in a private folder that is made once and reused.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.hpp"
#include "fuzz_checks.hpp"

namespace {

std::string folder;
std::string dataPath;
std::string detailsPath;

std::string_view takeLine(std::string_view& input) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(file));
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

char levelOf(std::string_view answer) {
    if (answer.empty() || answer.back() == '\r') answer.remove_suffix(answer.empty() ? 0 : 1);
    if (answer.empty()) return 0;
    char c = answer[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::vector<std::string> crlfSplit(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    pattern += "/lattice-horn-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    dataPath = folder + "/data.txt";
    detailsPath = folder + "/details.txt";
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(bytes), size);
    std::string_view levelAnswer = takeLine(input);
    std::string_view overwriteAnswer = takeLine(input);
    std::string_view finalAnswer = takeLine(input);
    writeFile(dataPath, input);
    // The details file exists at every start, so level A and P always meet the overwrite question.
    writeFile(detailsPath, "");

    // Every question is answered, so the run reaches the data file whatever the answers are.
    char level = levelOf(levelAnswer.substr(0, 1));
    std::string typed = "\n\n" + dataPath + "\n";
    typed += levelAnswer;
    typed += "\n";
    if (level != 'A' && level != 'P' && level != 'N') typed += "n\n";
    bool detailsOn = level == 'A' || level == 'P';
    if (detailsOn) {
        typed += detailsPath + "\n";
        typed += overwriteAnswer;
        typed += "\n";
        std::string_view firstThree = overwriteAnswer.substr(0, 3);
        if (firstThree != "yes" && firstThree != "YES") typed += detailsPath + "\nyes\n";
    }
    typed += finalAnswer;
    typed += "\n";

    std::istringstream consoleInput(typed);
    std::ostringstream consoleOutput;
    int status = runProgram(consoleInput, consoleOutput);
    check(status == 0);

    std::vector<std::string> lines = crlfSplit(consoleOutput.str());
    check(lines.size() >= 4);
    const std::string& last = lines.back();
    if (last == "   Press <enter> to quit") {
        const std::string& verdict = lines[lines.size() - 2];
        check(verdict == "The Horn sentence holds in all lattices" ||
              verdict == "The Horn sentence does not hold in all lattices");
        check(lines[lines.size() - 3].empty());
        if (detailsOn) check(readFile(detailsPath).ends_with("\r\n\r\n" + verdict + "\r\n"));
        return 0;
    }
    check(last == "  Press <enter> to quit");
    const std::string& message = lines[lines.size() - 2];
    const std::string& heading = lines[lines.size() - 3];
    check(heading == "Error in data:");
    check(isDataFileMessage(message));
    // The bell line may follow a prompt, which has no line end of its own.
    check(lines[lines.size() - 4].ends_with("\a"));
    // Every question had an answer, the console and the details file can be written, the file can
    // be read, and no premise of 255 characters nests deep enough for the recursion's bound.
    for (std::string_view never : {"72:", "74:", "75:", "76:", "77:"}) {
        check(message.compare(0, never.size(), never) != 0);
    }
    return 0;
}
