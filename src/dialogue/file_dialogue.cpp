/*
 * Asks on the console for what a run needs and leaves the answers and the opened streams in the
 * store. The data file comes first, because the details file's name is later compared with it; the
 * level then settles whether a details file is asked for at all. The name and level questions
 * repeat until an answer can be used, and console input that ends first is reported as a data
 * error.
 */
#include "dialogue/file_dialogue.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/fatal_report.hpp"

namespace {

constexpr std::string_view kNotValid = "Not a valid file name!";
constexpr std::size_t kLevelAnswerLength = 1;
constexpr std::size_t kOverwriteAnswerLength = 3;

std::string askUntilAnswered(Console& console, std::string_view prompt, std::size_t maxLength) {
    console.writePrompt(prompt);
    std::optional<std::string> answer = console.readAnswer(maxLength);
    // The dereference below relies on this report not returning.
    if (!answer) reportDataError("76: console input ended before an answer");
    return *answer;
}

void writeNotValid(Console& console) {
    std::string line(kNotValid);
    line += kBell;
    console.writeLine(line);
}

bool isDirectory(const std::string& name) {
    // The error_code overload does not throw: a name that cannot be examined counts as no
    // directory, and the open that follows settles the matter.
    std::error_code error;
    return std::filesystem::is_directory(name, error);
}

// Anything that stands under the name counts, even a file that cannot be read or a broken link.
bool exists(const std::string& name) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
}

// Compares the files the paths lead to, not their spelling, so data.txt and ./data.txt match. A
// failure, such as a details file that does not exist yet, gives false.
bool sameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    return std::filesystem::equivalent(first, second, error);
}

void openDataFile(ProblemStore& store) {
    for (;;) {
        std::string name =
            askUntilAnswered(store.console, "Name of data file? ", kMaxFileNameLength);
        store.dataFileName.assign(name);
        if (name.empty()) continue;
        // Tested first because on some platforms a directory can be opened as a stream for
        // reading.
        if (!isDirectory(name)) {
            auto file = std::make_unique<std::ifstream>(name, std::ios::binary);
            if (file->is_open()) {
                useDataFile(store, std::move(file));
                return;
            }
        }
        writeNotValid(store.console);
    }
}

void askLevel(ProblemStore& store) {
    const std::string_view question =
        "Save all/partial/no computation details into a file (A/P/N)? ";
    for (;;) {
        std::string answer = askUntilAnswered(store.console, question, kLevelAnswerLength);
        if (answer.empty()) continue;
        char level = answer[0];
        if (level >= 'a' && level <= 'z') level = static_cast<char>(level - 'a' + 'A');
        if (level != 'A' && level != 'P' && level != 'N') continue;
        // A sets both flags, P only detailsOn, N neither.
        store.detailsOn = level != 'N';
        store.allDetails = level == 'A';
        return;
    }
}

void createDetailsFile(ProblemStore& store) {
    Console& console = store.console;
    for (;;) {
        std::string name =
            askUntilAnswered(console, "Name of file for savings? ", kMaxFileNameLength);
        store.detailsFileName.assign(name);
        if (name.empty()) continue;
        // Writing into the open data file would empty it before the sentence is read.
        if (sameFile(name, std::string(store.dataFileName.view()))) {
            writeNotValid(console);
            continue;
        }
        // A directory skips the question and is left to the open below.
        if (!isDirectory(name) && exists(name)) {
            console.writeLine(name +
                              " already exists. Type \"yes\" to overWrite or \"no\" to modify");
            std::string answer = askUntilAnswered(console, "", kOverwriteAnswerLength);
            // Anything else, "Yes" included, leaves the file alone and asks for a name again.
            if (answer != "yes" && answer != "YES") continue;
        }
        auto file = std::make_unique<std::ofstream>();
        // trunc empties an existing file at this moment, so the checks above must come first.
        file->open(name, std::ios::binary | std::ios::trunc);
        if (!file->is_open()) {
            writeNotValid(console);
            continue;
        }
        store.detailsFile = std::move(file);
        return;
    }
}

}  // namespace

void askFiles(ProblemStore& store) {
    openDataFile(store);
    askLevel(store);
    if (store.detailsOn) createDetailsFile(store);
}
