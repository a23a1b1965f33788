#pragma once

// Every file of a verdict's evidence, each rendered from the one evidence document, and the one
// list of their extensions, which the overwrite guard of a run reads as well.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/whole_file.hpp"
#include "evidence/evidence_document.hpp"
#include "evidence/hasse_drawing.hpp"
#include "evidence/hasse_picture.hpp"

// What the renderers of one set of files share, in the order of the table: a file later in it
// may read what an earlier one left (the .txt says whether the .svg was written).
struct EvidenceRendering {
    const EvidenceDocument& document;
    const nlohmann::json& json;  // the document as the checker reads it
    std::string stem;            // the files' names without extension
    std::string graph;           // the Hasse diagram for Graphviz; empty without a countermodel
    HasseDrawing drawing;        // its one drawing, which the picture and the TikZ diagram share
    std::string drawingNote;     // empty when the picture was written; else why not, how to draw it
};

// One file of the set. A renderer that has nothing to write for a document (no picture of a
// derivation) returns nothing; a picture that cannot be written leaves a note instead of
// ending the set. A new kind of file joins the set by a row in kEvidenceFileKinds, with its
// renderer over the document (or its JSON form): the run's overwrite guard then covers it too.
struct EvidenceFileKind {
    std::string_view extension;                                // ".json"
    std::optional<std::string> (*render)(EvidenceRendering&);  // the file's bytes
    bool picture = false;  // the picture: a failure to write it is noted, not fatal
    // The file's own stem, for a tool that accepts only some names; nullptr: the set's stem.
    std::string (*fileStem)(std::string_view stem) = nullptr;
};

extern const std::vector<EvidenceFileKind> kEvidenceFileKinds;

struct EvidenceFiles {
    std::vector<std::filesystem::path> written;  // every file written, in the order written
    int countermodelElements = 0;                // 0 for a holding sentence
    int derivationSteps = 0;                     // 0 for a failing sentence
    std::string drawingNote;  // empty when the picture was drawn; else why not and how to draw it
};

// Writes every file of the document as a set, all or none, as directory/stem with each
// extension: they get their names at once, or with staged they wait there for them (a run names
// them once it has written the sentence's line). Throws std::runtime_error naming a file that
// cannot be written (the picture excepted: the text then says that it is absent), and then no
// file of the set is left.
EvidenceFiles writeEvidenceFiles(const EvidenceDocument& document, const nlohmann::json& json,
                                 const std::filesystem::path& directory, const std::string& stem,
                                 StagedFiles* staged = nullptr);
