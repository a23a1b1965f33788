#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

constexpr char kBell = 7;

// The text console: every line written ends in CR LF, a prompt leaves the cursor on its line, and
// an answer is one typed line of which only its first characters count.
// A console without streams writes nothing and reads nothing, as if its input had ended.
struct Console {
    std::istream* input;   // nullptr for none
    std::ostream* output;  // nullptr for none

    void writeLine(std::string_view line = {});
    void writePrompt(std::string_view prompt);
    // The next typed line cut to maxLength characters; nothing once the console input has ended.
    std::optional<std::string> readAnswer(std::size_t maxLength);
    // Reads one line and drops it; returns at once when the console input has ended.
    void waitForEnter();
    // Sends what is buffered to the terminal; a console that cannot be written ends the run.
    void flush();
};
