/*
 * Renders the files of a verdict's evidence by walking one table of renderers and stages their
 * bytes as a single set. The renderers share one EvidenceRendering, so the row order matters: the
 * .dot row fills in the drawing that the .svg and .tex rows use, and the .svg row settles the note
 * that the .txt row prints. A renderer returns nothing when the document has nothing for its file.
 * After the walk the set is committed or handed on to the caller, and a failure of anything but
 * the picture throws.
 */
#include "evidence/evidence_files.hpp"

#include <stdexcept>

#include "evidence/coq_certificate.hpp"
#include "evidence/evidence_exports.hpp"
#include "evidence/evidence_text.hpp"

namespace {

// The diagram's labels are the names at each element, in the order of the assignment.
std::vector<std::vector<std::string>> namesAtElements(const EvidenceCountermodel& model) {
    // An element that no variable takes keeps an empty list, so a position in the result is an
    // element's number. With three elements and x and y both at 1, the lists are {}, {x, y}, {}.
    std::vector<std::vector<std::string>> names(static_cast<std::size_t>(model.lattice.size));
    for (const auto& [name, element] : model.assignment) {
        names[static_cast<std::size_t>(element)].push_back(name);
    }
    return names;
}

std::string hasseDiagram(const EvidenceCountermodel& model) {
    std::vector<std::vector<std::string>> labels;
    for (const std::vector<std::string>& at : namesAtElements(model))
        labels.push_back(labelLines(at));
    return hasseGraph(model.lattice, labels);
}

std::optional<std::string> jsonFile(EvidenceRendering& rendering) {
    return rendering.json.dump(2) + "\n";
}

std::optional<std::string> dotFile(EvidenceRendering& rendering) {
    if (!rendering.document.countermodel) return std::nullopt;
    const EvidenceCountermodel& model = *rendering.document.countermodel;
    rendering.graph = hasseDiagram(model);
    // One drawing gives the picture and the TikZ diagram.
    rendering.drawing =
        drawHasseDiagram(model.lattice, hasseLabelTexts(model.lattice, namesAtElements(model)));
    return rendering.graph;
}

// The drawing is empty until dotFile has run on the same rendering.
std::optional<std::string> svgFile(EvidenceRendering& rendering) {
    if (!rendering.document.countermodel) return std::nullopt;
    return hasseSvg(rendering.drawing);
}

std::optional<std::string> sageFile(EvidenceRendering& rendering) {
    if (!rendering.document.countermodel) return std::nullopt;
    return sageScript(rendering.document);
}

// Whether there is a certificate is decided from the JSON form, not from the document.
std::optional<std::string> coqFile(EvidenceRendering& rendering) {
    if (!hasCoqCertificate(rendering.json)) return std::nullopt;
    return coqCertificate(rendering.document, rendering.json);
}

// A derivation needs no drawing; a failing sentence without a countermodel gets no LaTeX file.
std::optional<std::string> texFile(EvidenceRendering& rendering) {
    const EvidenceDocument& document = rendering.document;
    if (document.holds) return texDocument(document);
    if (!document.countermodel) return std::nullopt;
    return texDocument(document, &rendering.drawing);
}

std::optional<std::string> txtFile(EvidenceRendering& rendering) {
    return evidenceText(rendering.document, rendering.stem, rendering.drawingNote);
}

}  // namespace

// The order in which the files are written.
const std::vector<EvidenceFileKind> kEvidenceFileKinds = {
    {".json", jsonFile},
    {".dot", dotFile},
    {".svg", svgFile, true},
    {".sage", sageFile},
    {".v", coqFile, false, coqFileStem},
    {".tex", texFile},
    {".txt", txtFile},
};

EvidenceFiles writeEvidenceFiles(const EvidenceDocument& document, const nlohmann::json& json,
                                 const std::filesystem::path& directory, const std::string& stem,
                                 StagedFiles* staged) {
    EvidenceFiles files;
    if (document.holds) files.derivationSteps = static_cast<int>(document.derivation.size());
    if (document.countermodel) files.countermodelElements = document.countermodel->lattice.size;
    EvidenceRendering rendering{document, json, stem, {}, {}, {}};
    // The set is named as a whole once every file of it is written; a failure leaves none.
    StagedFiles set;
    for (const EvidenceFileKind& kind : kEvidenceFileKinds) {
        const std::optional<std::string> content = kind.render(rendering);
        std::filesystem::path path =
            directory / (kind.fileStem != nullptr ? kind.fileStem(stem) : stem);
        // Appending keeps a point inside the stem: "a.b" becomes "a.b.json", where replacing the
        // extension would drop the "b".
        path += kind.extension;
        if (content) {
            // An empty answer means that the file is staged; otherwise it is the reason for the
            // failure.
            const std::string why = stageWholeFile(set, path, *content);
            if (why.empty()) {
                files.written.push_back(path);
            } else if (kind.picture) {
                rendering.drawingNote =
                    "the picture " + stem + std::string(kind.extension) + " cannot be written";
            } else {
                throw std::runtime_error("cannot write " + path.string() + ": " + why);
            }
        }
        // Completes the note on the picture's own row, before the .txt row reads it. For the stem
        // s1 it then names the picture s1.svg and gives the command that draws it from s1.dot.
        if (kind.picture && !rendering.drawingNote.empty() && files.drawingNote.empty()) {
            rendering.drawingNote += ": the picture was not written; draw it with: dot -Tsvg " +
                                     stem + ".dot -o " + stem + ".svg";
            files.drawingNote = rendering.drawingNote;
        }
    }
    const std::string why = commitOrHandOn(set, staged);
    if (!why.empty()) {
        throw std::runtime_error("cannot name the evidence files " + stem + ": " + why);
    }
    return files;
}
