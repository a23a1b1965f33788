#include "store/console.hpp"

#include "base/fatal_report.hpp"

namespace {

// Only this much of a typed line is held; the rest is read and dropped.
constexpr std::size_t kKeptLineLength = 4096;

}  // namespace

void Console::writeLine(std::string_view line) {
    if (output == nullptr) return;
    output->write(line.data(), static_cast<std::streamsize>(line.size()));
    output->write("\r\n", 2);
}

void Console::writePrompt(std::string_view prompt) {
    if (output == nullptr) return;
    output->write(prompt.data(), static_cast<std::streamsize>(prompt.size()));
    flush();
}

void Console::flush() {
    if (output == nullptr) return;
    output->flush();
    if (!*output) reportDataError("77: the console cannot be written");
}

std::optional<std::string> Console::readAnswer(std::size_t maxLength) {
    flush();
    std::streambuf* source = input != nullptr ? input->rdbuf() : nullptr;
    if (source == nullptr) return std::nullopt;
    std::string line;
    bool endOfLine = false;
    bool anything = false;
    for (;;) {
        int c = source->sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        anything = true;
        if (c == '\n') {
            endOfLine = true;
            break;
        }
        if (line.size() < kKeptLineLength) line.push_back(static_cast<char>(c));
    }
    if (!anything) return std::nullopt;
    // A line typed on a terminal that sends CR LF must not carry the CR into a file name.
    if (endOfLine && !line.empty() && line.back() == '\r' && line.size() < kKeptLineLength) {
        line.pop_back();
    }
    if (line.size() > maxLength) line.resize(maxLength);
    return line;
}

void Console::waitForEnter() {
    flush();
    std::streambuf* source = input != nullptr ? input->rdbuf() : nullptr;
    if (source == nullptr) return;
    for (;;) {
        int c = source->sbumpc();
        if (c == std::char_traits<char>::eof() || c == '\n') return;
    }
}
