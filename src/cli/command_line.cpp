#include "cli/command_line.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <string_view>
#include <thread>

#include "base/exit_status.hpp"
#include "check/check_run.hpp"
#include "check/language_check.hpp"
#include "check/output_names.hpp"
#include "cli/convert_command.hpp"
#include "details/fixed_texts.hpp"
#include "verify/verify.hpp"

namespace {

// The version that the dialogue's help shows.
std::string versionText() { return "lattice-horn " + std::string(kProgramVersion); }

// What the command line of check holds before it becomes the options of a run.
struct CheckArguments {
    CheckOptions options;
    std::string format = "text";  // text, tsv or jsonl
    std::string detailsLevel;     // A, P (any case) or empty for none
    std::string detailsDir;       // with detailsLevel
    std::string evidenceDir;      // empty for none
    // The folder options, to tell one given an empty name from one not given.
    CLI::Option* detailsDirOption = nullptr;
    CLI::Option* evidenceOption = nullptr;
};

struct VerifyArguments {
    std::string dataFile;
    std::string evidenceFile;
    std::string sentence;  // given with -e in place of the data file; empty for none
};

OutputFormat formatNamed(const std::string& name) {
    if (name == "tsv") return OutputFormat::Tsv;
    if (name == "jsonl") return OutputFormat::Jsonl;
    return OutputFormat::Text;
}

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

bool isTerminal(const std::ostream& err) { return &err == &std::cerr && isatty(STDERR_FILENO); }

CLI::App* addCheckCommand(CLI::App& app, CheckArguments& arguments) {
    CheckOptions& options = arguments.options;
    options.jobs = defaultJobs();
    CLI::App* check = app.add_subcommand(
        "check",
        "Decide every sentence of the files, in order, one output line a sentence. Exit status: "
        "0 all hold, 1 some do not hold and none failed, 2 a sentence or file could not be "
        "decided or the arguments are wrong.");
    check->add_option("FILE", options.files,
                      "Data files, or sentence files of one sentence a line; - is standard input");
    check
        ->add_option("-e,--sentence", options.sentences,
                     "A sentence of the language, such as \"x <= z => (x+y)*z <= x+y*z\"; "
                     "repeatable; decided before the files and named <command line>:N")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    check->add_option("--format", arguments.format, "Output lines: text, tsv or jsonl")
        ->check(CLI::IsMember({"text", "tsv", "jsonl"}))
        ->capture_default_str();
    check->add_option("-j,--jobs", options.jobs, "Threads that decide (default: the cores)")
        ->check(CLI::Range(1, 1024));
    CLI::Option* details = check
                               ->add_option("--details", arguments.detailsLevel,
                                            "Write every sentence's details file: A or P")
                               ->check(CLI::IsMember({"A", "P"}, CLI::ignore_case));
    CLI::Option* detailsFolder =
        check->add_option("--details-dir", arguments.detailsDir,
                          "Folder of the details files: <stem>.det, or <stem>@<n>.det for the n-th "
                          "sentence of a file that holds several");
    details->needs(detailsFolder);
    detailsFolder->needs(details);
    arguments.detailsDirOption = detailsFolder;
    arguments.evidenceOption =
        check->add_option("--evidence", arguments.evidenceDir,
                          "Folder of the evidence of every verdict, named as the details files");
    check
        ->add_option("--search-limit", options.searchLimit,
                     "Conflicts the SAT solver may spend on the smallest countermodel of a "
                     "sentence; 0 leaves it to the construction from the closures")
        ->check(CLI::Range(0L, 1000000000L))
        ->capture_default_str();
    check->add_flag("-q,--quiet", options.quiet,
                    "No output lines and no summary: the exit status only");
    check->add_flag("--timing", options.timing,
                    "Add each sentence's time in microseconds to the tsv and jsonl lines");
    check->set_version_flag("--version", versionText());
    check->add_flag("--progress", options.progress, "Show the progress line on any error stream")
        ->group("");
    return check;
}

// Creates the folder where it is not there; empty when it is a folder then, else what failed.
std::string folderFault(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::is_directory(status)) return {};
    if (std::filesystem::exists(status)) return folder.string() + " is not a folder";
    std::filesystem::create_directories(folder, error);
    if (error) return "the folder " + folder.string() + " cannot be created: " + error.message();
    return {};
}

int runCheckCommand(CheckArguments& arguments, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    CheckOptions& options = arguments.options;
    if (options.files.empty() && options.sentences.empty()) {
        err << "lattice-horn check: give a FILE or a sentence with -e\n"
            << "Run with --help for more information.\n";
        return kUsageError;
    }
    // An empty name would put the files nowhere, or in the working folder.
    for (const CLI::Option* folder : {arguments.detailsDirOption, arguments.evidenceOption}) {
        if (folder->count() > 0 && folder->as<std::string>().empty()) {
            err << "lattice-horn check: " << folder->get_name() << " needs the name of a folder\n"
                << "Run with --help for more information.\n";
            return kUsageError;
        }
    }
    options.format = formatNamed(arguments.format);
    if (!arguments.detailsLevel.empty()) {
        const char level = arguments.detailsLevel[0];
        options.detailsLevel = level == 'a' || level == 'A' ? 'A' : 'P';
        options.detailsDir = arguments.detailsDir;
    }
    options.evidenceDir = arguments.evidenceDir;
    options.progressOnTerminal = isTerminal(err);
    // A refused run creates no folder.
    const std::string conflict = overwriteConflict(options);
    if (!conflict.empty()) {
        err << "lattice-horn check: " << conflict << '\n';
        return kUsageError;
    }
    for (const std::filesystem::path& folder : {options.detailsDir, options.evidenceDir}) {
        if (folder.empty()) continue;
        const std::string why = folderFault(folder);
        if (!why.empty()) {
            err << "lattice-horn check: " << why << '\n';
            return kUsageError;
        }
    }
    return runCheck(options, in, out, err);
}

CLI::App* addVerifyCommand(CLI::App& app, VerifyArguments& arguments) {
    CLI::App* verify = app.add_subcommand(
        "verify",
        "Check the evidence that check --evidence wrote for a sentence, without the reduction or "
        "the closures. Exit status: 0 the evidence holds, 1 it does not, 2 a file cannot be used.");
    verify->add_option("DATAFILE", arguments.dataFile,
                       "The data file or sentence file of the sentence; - is standard input");
    verify->add_option("EVIDENCE", arguments.evidenceFile,
                       "The evidence, a .json file; - is standard input (not with DATAFILE -)");
    verify->add_option("-e,--sentence", arguments.sentence,
                       "The sentence of the language itself, in place of DATAFILE");
    return verify;
}

int runVerifyCommand(VerifyArguments& arguments, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    if (!arguments.sentence.empty()) {
        // With -e the one file given is the evidence.
        if (arguments.evidenceFile.empty()) std::swap(arguments.dataFile, arguments.evidenceFile);
        if (!arguments.dataFile.empty() || arguments.evidenceFile.empty()) {
            err << "lattice-horn verify: with -e SENTENCE give the evidence alone\n";
            return kUsageError;
        }
        return runVerifySentence(arguments.sentence, arguments.evidenceFile, in, out, err);
    }
    if (arguments.dataFile.empty() || arguments.evidenceFile.empty()) {
        err << "lattice-horn verify: give DATAFILE and EVIDENCE, or -e SENTENCE and EVIDENCE\n"
            << "Run with --help for more information.\n";
        return kUsageError;
    }
    return runVerify(arguments.dataFile, arguments.evidenceFile, in, out, err);
}

struct ConvertArguments {
    std::string sentenceOrFile;
    std::string format = "data";
    std::string outputDir;                   // for --to tptp; empty: standard output
    CLI::Option* outputDirOption = nullptr;  // to tell one given an empty name from none
};

CLI::App* addConvertCommand(CLI::App& app, ConvertArguments& arguments) {
    CLI::App* convert = app.add_subcommand(
        "convert",
        "Print the data file that a sentence of the language becomes (two for an equation as the "
        "conclusion, its two parts, named apart: the equation holds when both do), the names in "
        "comments above \\name, for the dialogue and its details file; with --to tptp, a "
        "first-order problem for a prover. Exit status: 0 converted, 2 a sentence has an error.");
    convert
        ->add_option("SENTENCE-OR-FILE", arguments.sentenceOrFile,
                     "A sentence, or a sentence file whose every sentence is converted")
        ->required();
    convert
        ->add_option("--to", arguments.format,
                     "data: the data files; tptp: each sentence as a first-order problem with "
                     "the lattice axioms, for a general prover (also from a data file)")
        ->check(CLI::IsMember({"data", "tptp"}))
        ->capture_default_str();
    arguments.outputDirOption =
        convert->add_option("--output-dir", arguments.outputDir,
                            "With --to tptp: a file for each sentence in this folder, stem.p or "
                            "stem@N.p (needed for several sentences)");
    return convert;
}

constexpr std::string_view kCommands[] = {"check", "verify", "convert"};

bool isCommand(std::string_view word) {
    for (std::string_view command : kCommands) {
        if (word == command) return true;
    }
    return false;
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

    CheckArguments checkArguments;
    CLI::App* check = addCheckCommand(app, checkArguments);
    VerifyArguments verifyArguments;
    CLI::App* verify = addVerifyCommand(app, verifyArguments);
    ConvertArguments convertArguments;
    CLI::App* convert = addConvertCommand(app, convertArguments);

    // Without this, a misspelt command would be reported as a missing one.
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (!command.empty() && command[0] != '-' && !isCommand(command)) {
        err << "lattice-horn: unknown command " << argv[1]
            << " (the commands are check, verify and convert)\n"
            << "Run with --help for more information.\n";
        return kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? kHelpShown : kUsageError;
    }

    if (verify->parsed()) {
        commandName = "verify";
        return runVerifyCommand(verifyArguments, in, out, err);
    }
    if (convert->parsed()) {
        commandName = "convert";
        if (convertArguments.outputDirOption->count() > 0 && convertArguments.outputDir.empty()) {
            err << "lattice-horn convert: --output-dir needs the name of a folder\n";
            return kUsageError;
        }
        if (convertArguments.format == "tptp") {
            return runConvertToTptp(convertArguments.sentenceOrFile, convertArguments.outputDir,
                                    out, err);
        }
        if (!convertArguments.outputDir.empty()) {
            err << "lattice-horn convert: --output-dir goes with --to tptp\n";
            return kUsageError;
        }
        return runConvert(convertArguments.sentenceOrFile, out, err);
    }
    if (check->parsed()) {
        commandName = "check";
        return runCheckCommand(checkArguments, in, out, err);
    }
    return kUsageError;
}

}  // namespace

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
