#include "cli/command_line.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <string_view>
#include <thread>

#include "check/check_run.hpp"
#include "verify/verify.hpp"

namespace {

constexpr std::string_view kVersion = "lattice-horn 1.0";
constexpr int kUsageError = 2;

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

}  // namespace

int runCommandLine(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Decides whether lattice Horn sentences hold in all lattices. Without arguments "
        "the program asks for a data file; with the command check it decides every "
        "sentence of the files given.",
        "lattice-horn"};
    app.set_version_flag("--version", std::string(kVersion));
    app.require_subcommand(1);

    CheckOptions options;
    options.jobs = defaultJobs();
    std::string format = "text";
    std::string detailsLevel;
    std::string detailsDir;
    std::string evidenceDir;
    CLI::App* check = app.add_subcommand(
        "check",
        "Decide every sentence of the files, in order, one output line a sentence. Exit status: "
        "0 all hold, 1 some do not hold and none failed, 2 a sentence or file could not be "
        "decided or the arguments are wrong.");
    check->add_option("FILE", options.files, "Data files; - is standard input")->required();
    check->add_option("--format", format, "Output lines: text, tsv or jsonl")
        ->check(CLI::IsMember({"text", "tsv", "jsonl"}))
        ->capture_default_str();
    check->add_option("-j,--jobs", options.jobs, "Threads that decide (default: the cores)")
        ->check(CLI::Range(1, 1024));
    CLI::Option* details =
        check->add_option("--details", detailsLevel, "Write every sentence's details file: A or P")
            ->check(CLI::IsMember({"A", "P"}, CLI::ignore_case));
    CLI::Option* detailsFolder =
        check->add_option("--details-dir", detailsDir,
                          "Folder of the details files: <stem>.det, or <stem>-<n>.det for the n-th "
                          "sentence of a file that holds several");
    details->needs(detailsFolder);
    detailsFolder->needs(details);
    check->add_option("--evidence", evidenceDir,
                      "Folder of the evidence of every verdict, named as the details files");
    check->add_flag("-q,--quiet", options.quiet, "No output lines: the exit status only");
    check->set_version_flag("--version", std::string(kVersion));
    check->add_flag("--progress", options.progress, "Show the progress line on any error stream")
        ->group("");

    std::string verifiedData;
    std::string verifiedEvidence;
    CLI::App* verify = app.add_subcommand(
        "verify",
        "Check the evidence that check --evidence wrote for a sentence, without the reduction or "
        "the closures. Exit status: 0 the evidence holds, 1 it does not, 2 a file cannot be used.");
    verify->add_option("DATAFILE", verifiedData, "The data file of the sentence")->required();
    verify->add_option("EVIDENCE", verifiedEvidence, "The evidence, a .json file")->required();

    // Without this, a misspelt command would be reported as a missing one.
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (!command.empty() && command[0] != '-' && command != "check" && command != "verify") {
        err << "lattice-horn: unknown command " << argv[1]
            << " (the commands are check and verify)\n"
            << "Run with --help for more information.\n";
        return kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : kUsageError;
    }

    if (verify->parsed()) return runVerify(verifiedData, verifiedEvidence, out, err);

    options.format = formatNamed(format);
    if (!detailsLevel.empty()) {
        options.detailsLevel = detailsLevel[0] == 'a' || detailsLevel[0] == 'A' ? 'A' : 'P';
        options.detailsDir = detailsDir;
    }
    options.evidenceDir = evidenceDir;
    options.progressOnTerminal = isTerminal(err);
    for (const std::filesystem::path& folder : {options.detailsDir, options.evidenceDir}) {
        if (folder.empty()) continue;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::is_directory(folder, error)) {
            err << "lattice-horn check: " << folder.string() << " is not a folder\n";
            return kUsageError;
        }
    }
    const std::string conflict = overwriteConflict(options);
    if (!conflict.empty()) {
        err << "lattice-horn check: " << conflict << '\n';
        return kUsageError;
    }
    return runCheck(options, in, out, err);
}
