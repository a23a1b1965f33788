#include "check/output_names.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "evidence/evidence_files.hpp"

namespace {

// Between a file's stem and the number of one of its sentences: rarer in file names than "-".
constexpr char kSentenceNumberMark = '@';

// A kind of output file: its extension, and for one that names its files itself, how.
struct OutputKind {
    std::string_view extension;
    std::string (*fileStem)(std::string_view stem) = nullptr;  // nullptr: the stem as it is
};

// True when the text is a sentence number: 1, 2, ..., no leading zero.
bool isSentenceNumber(std::string_view text) {
    return !text.empty() && text[0] >= '1' && text[0] <= '9' &&
           std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when the name is stem@n for a sentence number n: the name of the n-th sentence of a file
// of that stem that holds several.
bool isNumberedStem(std::string_view name, std::string_view stem) {
    return name.size() > stem.size() && name.starts_with(stem) &&
           name[stem.size()] == kSentenceNumberMark &&
           isSentenceNumber(name.substr(stem.size() + 1));
}

// True when the name is a possible name of an output file of a data file of the run. A kind of
// file that names its files itself names that of stem@n as fileStem(stem@n): the name of
// fileStem(stem@1) with any number for the 1.
bool isOutputName(const std::string& name, const std::vector<std::string>& stems,
                  std::string_view extension, std::string (*fileStem)(std::string_view)) {
    if (!name.ends_with(extension)) return false;
    const std::string_view base(name.data(), name.size() - extension.size());
    return std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
        if (fileStem == nullptr) return base == stem || isNumberedStem(base, stem);
        const std::string first = fileStem(stem + kSentenceNumberMark + "1");
        const std::string_view numbered(first.data(), first.size() - 1);
        return base == fileStem(stem) ||
               (base.starts_with(numbered) && isSentenceNumber(base.substr(numbered.size())));
    });
}

std::string conflictIn(const std::filesystem::path& folder, const CheckOptions& options,
                       const std::vector<std::string>& stems,
                       const std::vector<OutputKind>& kinds) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        bool possible = false;
        for (const OutputKind& kind : kinds) {
            possible = possible || isOutputName(name, stems, kind.extension, kind.fileStem);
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

// Why two outputs of the run could get one name from a kind of evidence file that names its
// files itself (a-b and a_b, or a@2 and a-2, are both a_b.v and a_2.v); empty when none can. A
// data file may hold any number of sentences; the -e sentences are as many as were given.
std::string ownNameConflict(const CheckOptions& options) {
    const std::size_t files = options.files.size();
    std::vector<std::string> stems;
    for (const std::string& file : options.files) stems.push_back(stemOf(file));
    for (const EvidenceFileKind& kind : kEvidenceFileKinds) {
        if (kind.fileStem == nullptr) continue;
        auto meets = [&](const std::string& name, const std::string& stem) {
            return isOutputName(name + std::string(kind.extension), {stem}, kind.extension,
                                kind.fileStem);
        };
        const std::string clash = std::string(kind.extension) + " files would overwrite each other";
        for (std::size_t i = 0; i < files; ++i) {
            for (std::size_t j = 0; j < files; ++j) {
                if (i != j && meets(kind.fileStem(stems[j]), stems[i])) {
                    return "the data files " + options.files[i] + " and " + options.files[j] +
                           ": their " + clash;
                }
            }
            const std::size_t given = options.sentences.size();
            for (std::size_t k = 1; k <= given; ++k) {
                const std::string stem = given == 1 ? std::string(kCommandLineStem)
                                                    : std::string(kCommandLineStem) +
                                                          kSentenceNumberMark + std::to_string(k);
                if (meets(kind.fileStem(stem), stems[i])) {
                    return "the sentences given with -e and the data file " + options.files[i] +
                           ": their " + clash;
                }
            }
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
    if (!options.evidenceDir.empty()) {
        if (std::string why = ownNameConflict(options); !why.empty()) return why;
    }
    std::string conflict;
    if (options.detailsLevel != 'N') {
        conflict = conflictIn(options.detailsDir, options, stems, {{kDetailsExtension}});
    }
    if (conflict.empty() && !options.evidenceDir.empty()) {
        std::vector<OutputKind> kinds;
        for (const EvidenceFileKind& kind : kEvidenceFileKinds) {
            kinds.push_back({kind.extension, kind.fileStem});
        }
        conflict = conflictIn(options.evidenceDir, options, stems, kinds);
    }
    return conflict;
}
