#include "check/output_names.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "evidence/evidence_files.hpp"

namespace {

// Between a file's stem and the number of one of its sentences: rarer in file names than "-".
constexpr char kSentenceNumberMark = '@';

// True when the name is stem@n for a sentence number n: the name of the n-th sentence of a file
// of that stem that holds several.
bool isNumberedStem(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem)) return false;
    const std::string_view rest = name.substr(stem.size());
    return rest.size() >= 2 && rest[0] == kSentenceNumberMark && rest[1] >= '1' && rest[1] <= '9' &&
           std::all_of(rest.begin() + 2, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when the name is a possible name of an output file of a data file of the run.
bool isOutputName(const std::string& name, const std::vector<std::string>& stems,
                  std::string_view extension) {
    if (!name.ends_with(extension)) return false;
    const std::string_view base(name.data(), name.size() - extension.size());
    return std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
        return base == stem || isNumberedStem(base, stem);
    });
}

std::string conflictIn(const std::filesystem::path& folder, const CheckOptions& options,
                       const std::vector<std::string>& stems,
                       const std::vector<std::string_view>& extensions) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        bool possible = false;
        for (std::string_view extension : extensions) {
            possible = possible || isOutputName(name, stems, extension);
        }
        if (!possible) continue;
        for (const std::string& file : options.files) {
            // Standard input may be a file too, redirected from the folder.
            const std::string path = file == "-" ? "/dev/stdin" : file;
            std::error_code same;
            if (std::filesystem::equivalent(entry.path(), path, same)) {
                return "the output file " + entry.path().string() +
                       " would overwrite the data file " + file;
            }
        }
    }
    return {};
}

// Why the evidence of the -e sentences and that of a data file of the run could have the same
// names; empty when they cannot. A sentence of the language has no details file.
std::string commandLineConflict(const CheckOptions& options) {
    const std::size_t given = options.sentences.size();
    if (given == 0) return {};
    for (const std::string& file : options.files) {
        const std::string stem = stemOf(file);
        // One -e sentence writes only the stem; several write stem@1 to stem@N.
        bool numbered = false;
        if (given > 1 && isNumberedStem(stem, kCommandLineStem)) {
            const std::string_view number =
                std::string_view(stem).substr(kCommandLineStem.size() + 1);
            numbered = number.size() <= 9 && std::stoul(std::string(number)) <= given;
        }
        if (stem == kCommandLineStem || numbered) {
            return "the sentences given with -e and the data file " + file +
                   " have output files of the same name: they would overwrite each other";
        }
    }
    return {};
}

}  // namespace

std::string stemOf(const std::string& file) {
    if (file == "-") return "stdin";
    return std::filesystem::path(file).stem().string();
}

std::string sentenceStem(const std::string& file, int sentenceNumber, bool severalInFile) {
    std::string stem = stemOf(file);
    if (severalInFile) {
        stem += kSentenceNumberMark;
        stem += std::to_string(sentenceNumber);
    }
    return stem;
}

std::string stemOfTask(const CheckOptions& options, const CheckTask& task) {
    if (task.fileIndex == kCommandLineIndex) {
        return sentenceStem(std::string(kCommandLineStem), task.sentenceNumber, task.severalInFile);
    }
    return sentenceStem(options.files[task.fileIndex], task.sentenceNumber, task.severalInFile);
}

std::filesystem::path detailsPathOf(const CheckOptions& options, const CheckTask& task) {
    return options.detailsDir / (stemOfTask(options, task) + std::string(kDetailsExtension));
}

std::string overwriteConflict(const CheckOptions& options) {
    std::vector<std::string> stems;
    for (const std::string& file : options.files) stems.push_back(stemOf(file));
    if (!options.sentences.empty()) stems.emplace_back(kCommandLineStem);
    if (!options.evidenceDir.empty()) {
        if (std::string why = commandLineConflict(options); !why.empty()) return why;
    }
    if (options.detailsLevel != 'N' || !options.evidenceDir.empty()) {
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            for (std::size_t j = i + 1; j < options.files.size(); ++j) {
                if (stems[i] == stems[j]) {
                    return "the data files " + options.files[i] + " and " + options.files[j] +
                           " have the same stem: their output files would overwrite each other";
                }
                // Every output name is a stem, or a stem and a sentence number after "@", and
                // the same extensions follow either.
                for (auto [one, other] : {std::pair{i, j}, std::pair{j, i}}) {
                    if (isNumberedStem(stems[other], stems[one])) {
                        return "the data files " + options.files[one] + " and " +
                               options.files[other] + ": the output files of sentence " +
                               stems[other].substr(stems[one].size() + 1) + " of " +
                               options.files[one] + " would overwrite those of " +
                               options.files[other];
                    }
                }
            }
        }
    }
    std::string conflict;
    if (options.detailsLevel != 'N') {
        conflict = conflictIn(options.detailsDir, options, stems, {kDetailsExtension});
    }
    if (conflict.empty() && !options.evidenceDir.empty()) {
        std::vector<std::string_view> extensions;
        for (const EvidenceFileKind& kind : kEvidenceFileKinds)
            extensions.push_back(kind.extension);
        conflict = conflictIn(options.evidenceDir, options, stems, extensions);
    }
    return conflict;
}
