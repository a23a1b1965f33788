/*
 * Declares the options of the check command to CLI11 and turns what was parsed into a run. The
 * options are bound by reference to one CheckArguments on the heap, which the returned callable
 * shares, so parsing fills it first and calling the callable reads it afterwards. The callable
 * then refuses combinations that the parser did not rule out, with a message on err and
 * kUsageError. What passes goes either to the questions about lattices or, once the output folders
 * exist, to the ordinary run.
 */
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "base/exit_status.hpp"
#include "check/check_run.hpp"
#include "check/lattice_questions.hpp"
#include "check/output_names.hpp"
#include "cli/commands.hpp"

namespace {

// What the command line of check holds before it becomes the options of a run.
struct CheckArguments {
    // Partly filled by the parser itself; the format, the details and the folders stay in the
    // fields below until runCheckCommand has checked them and copies them in.
    CheckOptions options;
    std::string format = "text";  // text, tsv or jsonl
    std::string detailsLevel;     // A, P (any case) or empty for none
    std::string detailsDir;       // with detailsLevel
    std::string evidenceDir;      // empty for none
    LatticeQuestions lattices;    // --in, --countermodels, --class
    // The folder options, to tell one given an empty name from one not given.
    CLI::Option* detailsDirOption = nullptr;
    // Both pointers belong to the CLI::App, which must still exist when the callable runs. They
    // are null until addCheckOptions sets them, and runCheckCommand follows them without a test.
    CLI::Option* evidenceOption = nullptr;
};

// The fall through to Text serves "text" alone, since the IsMember check of --format lets no other
// name reach this.
OutputFormat formatNamed(const std::string& name) {
    if (name == "tsv") return OutputFormat::Tsv;
    if (name == "jsonl") return OutputFormat::Jsonl;
    return OutputFormat::Text;
}

// hardware_concurrency may return 0 when the number is not known; one thread is used then.
int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// Compares the stream's address, because only std::cerr itself is known to write to descriptor 2;
// a string stream passed as err is no terminal even when standard error is one.
bool isTerminal(const std::ostream& err) { return &err == &std::cerr && isatty(STDERR_FILENO); }

void addCheckOptions(CLI::App* check, CheckArguments& arguments) {
    CheckOptions& options = arguments.options;
    // Set before the parse, so that it holds unless -j overwrites it.
    options.jobs = defaultJobs();
    check->add_option("FILE", options.files,
                      "Data files, or sentence files of one sentence a line; - is standard input");
    // Each -e takes exactly one value, so in "-e S FILE" the second word is left for the files;
    // TakeAll keeps every repetition, not just one.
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
    // Needed in both directions: either option without the other is a parse error, so later code
    // may test the level alone.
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
    // The comma splits a single argument: "--in 2,M3 FILE" gives the lattices 2 and M3, and FILE
    // still goes to the files.
    CLI::Option* in =
        check
            ->add_option("--in", arguments.lattices.lattices,
                         "Decide each sentence in these finite lattices instead: 2, chain:N, 2^N, "
                         "M3, M:N, N5, products such as chain:2xchain:3, or JSON files of "
                         "lattices; comma-separated or repeated")
            ->delimiter(',')
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* countermodels =
        check
            ->add_option("--countermodels", arguments.lattices.countermodelsUpTo,
                         "List every lattice of up to N elements, up to isomorphism, that "
                         "refutes each sentence")
            ->check(CLI::Range(2, kCountermodelsMaxSize));
    CLI::Option* latticeClass =
        check
            ->add_option("--class", arguments.lattices.latticeClass,
                         "Decide over distributive lattices, or search modular countermodels of "
                         "up to 12 elements")
            ->check(CLI::IsMember({"distributive", "modular"}));
    // The three pairs are all excluded, so at most one of these options gets through the parse.
    in->excludes(countermodels)->excludes(latticeClass);
    countermodels->excludes(latticeClass);
    check->add_flag("-q,--quiet", options.quiet,
                    "No output lines and no summary: the exit status only");
    check->add_flag("--timing", options.timing,
                    "Add each sentence's time in microseconds to the tsv and jsonl lines");
    check->set_version_flag("--version", versionText());
    // The empty group keeps the flag out of the help, though it is still parsed.
    check->add_flag("--progress", options.progress, "Show the progress line on any error stream")
        ->group("");
}

// Creates the folder where it is not there; empty when it is a folder then, else what failed.
std::string folderFault(const std::filesystem::path& folder) {
    // The error code overload does not throw, and status follows links, so a link to a folder
    // passes. A status that cannot be determined does not count as existing; it goes on to
    // create_directories, whose error is then reported.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::is_directory(status)) return {};
    if (std::filesystem::exists(status)) return folder.string() + " is not a folder";
    std::filesystem::create_directories(folder, error);
    // The error is tested and not the returned bool, which is also false when the folder has come
    // into being meanwhile.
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
        // With --evidence "" the count is 1 and the value empty, which is refused; without the
        // option the count is 0, and the empty evidenceDir means that no evidence is wanted.
        if (folder->count() > 0 && folder->as<std::string>().empty()) {
            err << "lattice-horn check: " << folder->get_name() << " needs the name of a folder\n"
                << "Run with --help for more information.\n";
            return kUsageError;
        }
    }
    // Must come before the branch on lattices, which tests options.format and hands options on.
    options.format = formatNamed(arguments.format);
    if (asksAboutLattices(arguments.lattices)) {
        // A --details-dir needs no test of its own here, because the parser accepts it only
        // together with --details.
        if (options.format == OutputFormat::Tsv || !arguments.detailsLevel.empty() ||
            !arguments.evidenceDir.empty()) {
            err << "lattice-horn check: --in, --countermodels and --class write text or jsonl "
                   "lines, without details or evidence files\n";
            return kUsageError;
        }
        return runLatticeQuestions(options, arguments.lattices, in, out, err);
    }
    if (!arguments.detailsLevel.empty()) {
        const char level = arguments.detailsLevel[0];
        // Brings the level to upper case: "a" and "A" give 'A', and what remains after the
        // parser's check, "p" or "P", gives 'P'.
        options.detailsLevel = level == 'a' || level == 'A' ? 'A' : 'P';
        options.detailsDir = arguments.detailsDir;
    }
    // Both folders have to be in options before overwriteConflict is called, as options is all it
    // is given.
    options.evidenceDir = arguments.evidenceDir;
    options.progressOnTerminal = isTerminal(err);
    // A refused run creates no folder.
    const std::string conflict = overwriteConflict(options);
    if (!conflict.empty()) {
        err << "lattice-horn check: " << conflict << '\n';
        return kUsageError;
    }
    // The two may be the same folder; the second turn then finds it already there and passes.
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

}  // namespace

CommandRun addCheckArguments(CLI::App& check) {
    // Shared ownership keeps the targets of the bound options alive after this function returns.
    // The caller must hold the returned callable through the parse, or the options would write
    // into freed memory.
    auto arguments = std::make_shared<CheckArguments>();
    addCheckOptions(&check, *arguments);
    return [arguments](std::istream& in, std::ostream& out, std::ostream& err) {
        return runCheckCommand(*arguments, in, out, err);
    };
}
