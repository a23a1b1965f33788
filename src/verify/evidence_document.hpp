#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Reads an evidence file as one JSON document, taken one way only: a key given twice in an object,
// a NUL byte or anything but spaces after the document would let two readers see two different
// documents, so each is refused. Empty when the document is read, else the fault and its place.
std::string readEvidenceDocument(const std::string& text, nlohmann::json& document);
