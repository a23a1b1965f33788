/*
 * Runs the program from start to exit status: console checks and help, reading the sentence,
 * computing the closures, announcing the verdict. The phases share one ProblemStore and depend on
 * their order. A FatalReport thrown in any of them skips the rest and ends in endWithReport.
 */
#include "dialogue/dialogue.hpp"

#include <string>

#include "base/exit_status.hpp"
#include "base/fatal_report.hpp"
#include "closure/closure_computation.hpp"
#include "details/details_file.hpp"
#include "dialogue/file_dialogue.hpp"
#include "dialogue/startup_screens.hpp"
#include "input/data_file_reader.hpp"

namespace {

// The whole input phase: tables, file dialogue, then the data file from top to bottom.
void readSentenceFile(ProblemStore& store) {
    store.premiseCount = 0;
    allocateTables(store);
    askFiles(store);
    readSentenceSections(store);
}

std::string_view headingOf(FatalKind kind) {
    return kind == FatalKind::DesignError ? "Error in program designing:" : "Error in data:";
}

int endWithReport(Console& console, const FatalReport& report) {
    std::ostream& output = *console.output;
    // An earlier failure of the console would silence the report, so its state is cleared first;
    // the test after the flush then speaks for the report alone. If that fails, nobody can see the
    // prompt, so there is no wait for Enter.
    output.clear();
    if (report.hasLineAbove) console.writeLine(report.lineAbove);
    console.writeLine(std::string(1, kBell));
    console.writeLine(headingOf(report.kind));
    console.writeLine(report.message);
    console.writeLine("  Press <enter> to quit");
    output.flush();
    if (!output) return kConsoleLost;
    console.waitForEnter();
    return kRunEnded;
}

}  // namespace

void announceVerdict(ProblemStore& store) {
    Console& console = store.console;
    console.writeLine();
    bool holds = conclusionHolds(store);
    std::string line = "The Horn sentence ";
    line += holds ? "holds" : "does not hold";
    line += " in all lattices";
    console.writeLine(line);
    if (store.detailsOn) writeVerdictCopy(store, holds);
    console.writeLine("   Press <enter> to quit");
    console.waitForEnter();
}

int runProgram(std::istream& consoleInput, std::ostream& consoleOutput) {
    // The store lives outside the try block because the handler still needs its console and
    // details file.
    ProblemStore store(consoleInput, consoleOutput);
    try {
        checkArithmetic(store.console);
        showHelp(store.console);
        resetStore(store);
        readSentenceFile(store);
        computeClosures(store);
        announceVerdict(store);
        store.console.flush();
    } catch (const FatalReport& report) {
        // What the details file holds so far is kept; its own failure is what may be reported.
        if (store.detailsFile) store.detailsFile->flush();
        return endWithReport(store.console, report);
    }
    return kRunEnded;
}
