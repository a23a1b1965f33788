#include "cli/command_line.hpp"

#include <CLI/CLI.hpp>
#include <string_view>
#include <vector>

#include "base/exit_status.hpp"
#include "cli/commands.hpp"
#include "details/fixed_texts.hpp"

namespace {

// A command of the program: its name, what --help says of it, and the function of its file that
// adds its arguments.
struct Command {
    std::string_view name;
    std::string_view description;
    CommandRun (*addArguments)(CLI::App& command);
    bool stopsAtInterrupt;  // it stops between sentences at an interrupt and says what it decided
};

// Every command, in the order that --help lists them.
const Command kCommands[] = {
    {"check",
     "Decide every sentence of the files, in order, one output line a sentence. Exit status: "
     "0 all hold, 1 some do not hold and none failed, 2 a sentence or file could not be "
     "decided or the arguments are wrong.",
     addCheckArguments, true},
    {"verify",
     "Check the evidence that check --evidence wrote for a sentence, without the reduction or "
     "the closures. Exit status: 0 the evidence holds, 1 it does not, 2 a file cannot be used.",
     addVerifyArguments, false},
    {"convert",
     "Print the data file that a sentence of the language becomes (two for an equation as the "
     "conclusion, its two parts, named apart: the equation holds when both do), the names in "
     "comments above \\name, for the dialogue and its details file; with --to tptp, a "
     "first-order problem for a prover. Exit status: 0 converted, 2 a sentence has an error.",
     addConvertArguments, false},
};

const Command* commandNamed(std::string_view word) {
    for (const Command& command : kCommands) {
        if (word == command.name) return &command;
    }
    return nullptr;
}

// "check, verify and convert".
std::string commandList() {
    std::string list;
    const std::size_t count = std::size(kCommands);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) list += i + 1 == count ? " and " : ", ";
        list += kCommands[i].name;
    }
    return list;
}

// The command's status; the name of the command run, empty for none, goes to commandName.
int runCommandOf(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
                 std::string& commandName) {
    CLI::App app{
        "Decides whether lattice Horn sentences hold in all lattices. Without arguments "
        "the program asks for a data file; with the command check it decides every "
        "sentence of the files given.",
        "lattice-horn"};
    app.set_version_flag("--version", versionText());
    app.require_subcommand(1);

    std::vector<CLI::App*> subcommands;
    std::vector<CommandRun> runs;
    for (const Command& command : kCommands) {
        subcommands.push_back(
            app.add_subcommand(std::string(command.name), std::string(command.description)));
        runs.push_back(command.addArguments(*subcommands.back()));
    }

    // Without this, a misspelt command would be reported as a missing one.
    const std::string_view word = argc > 1 ? argv[1] : "";
    if (!word.empty() && word[0] != '-' && commandNamed(word) == nullptr) {
        err << "lattice-horn: unknown command " << argv[1] << " (the commands are " << commandList()
            << ")\n"
            << "Run with --help for more information.\n";
        return kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? kHelpShown : kUsageError;
    }
    for (std::size_t i = 0; i < subcommands.size(); ++i) {
        if (!subcommands[i]->parsed()) continue;
        commandName = kCommands[i].name;
        return runs[i](in, out, err);
    }
    return kUsageError;
}

}  // namespace

// The version that the dialogue's help shows.
std::string versionText() { return "lattice-horn " + std::string(kProgramVersion); }

bool stopsAtInterrupt(std::string_view word) {
    const Command* command = commandNamed(word);
    return command != nullptr && command->stopsAtInterrupt;
}

int runCommandLine(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string commandName;
    const int status = runCommandOf(argc, argv, in, out, err, commandName);
    // Every command ends here: an answer that did not reach its reader, the help and the version
    // included, is a failed run, whatever the command made of it.
    if (out.flush()) return status;
    err << "lattice-horn" << (commandName.empty() ? "" : " " + commandName)
        << ": the output cannot be written\n";
    return kNotDecided;
}
