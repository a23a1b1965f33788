/*
 * Writes two screens to the console: a small multiplication check and the help text. The help is
 * paged and pauses for the user; the check runs straight through and adds a last line only when
 * its result is wrong.
 */
#include "dialogue/startup_screens.hpp"

#include <cstdint>

#include "details/fixed_texts.hpp"

namespace {

constexpr int kHelpPageLength = 18;
constexpr int kEmptyLinesBeforeHelp = 25;
constexpr std::string_view kNextPageLine =
    "                          Press <enter> to see next page";

}  // namespace

void checkArithmetic(Console& console) {
    console.writeLine();
    console.writeLine("Now I am checking your computer. If the program immediately");
    console.writeLine("halts with a runtime error, then you can use an AT 386 computer");
    console.writeLine("or higher, or you can recompile the source file on the");
    console.writeLine("present computer");
    // volatile keeps the multiplication at run time, where the machine's arithmetic is checked.
    volatile std::int32_t x = 0;
    volatile std::int32_t y = -1;
    std::int32_t product = 0;
    // The builtin reports overflow instead of leaving it undefined. Here 0 * -1 gives 0 without
    // overflow, so the message below is not written.
    bool overflow = __builtin_mul_overflow(static_cast<std::int32_t>(x),
                                           static_cast<std::int32_t>(y), &product);
    x = product;
    if (overflow || x != 0) console.writeLine("Sorry, runtime error");
}

void showHelp(Console& console) {
    for (int i = 0; i < kEmptyLinesBeforeHelp; ++i) console.writeLine();
    for (int line = 1; line <= kHelpLineCount; ++line) {
        console.writeLine(fixedText(line + kFirstHelpLine - 1));
        if (line % kHelpPageLength == 0) {
            console.writeLine();
            console.writeLine(kNextPageLine);
            console.waitForEnter();
        }
    }
}
