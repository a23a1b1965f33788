#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

// Bounds on what is read at all, far above any evidence that check writes (the deepest value lies
// four levels down): the parsed document takes several times the bytes of its text, and every open
// level more.
constexpr std::size_t kMaxEvidenceBytes = std::size_t{64} << 20;
constexpr int kMaxEvidenceNesting = 64;
constexpr std::size_t kMaxEvidenceContainers = std::size_t{1} << 21;  // objects and arrays
constexpr std::size_t kMaxEvidenceValues = std::size_t{1} << 23;      // of any kind

// Reads an evidence file as one JSON document, taken one way only: a key given twice in an object,
// a NUL byte or anything but spaces after the document would let two readers see two different
// documents, so each is refused, as is a document larger than kMaxEvidenceBytes, nested deeper
// than kMaxEvidenceNesting, or of more than kMaxEvidenceContainers objects and arrays or
// kMaxEvidenceValues values. Empty when the document is read, else the fault and its place.
std::string readEvidenceDocument(const std::string& text, nlohmann::json& document);
