#pragma once

#include <string>
#include <string_view>

// A data file's bytes as a UTF-8 text, which JSON and the terminal need and the bytes need not
// be: every byte that starts no complete, shortest-form sequence of a code point outside the
// surrogates becomes U+FFFD, and valid sequences stay as they are. The evidence, its checker and
// the check mode's lines all show a name through this one rule, so that they agree byte for byte.
std::string utf8Text(std::string_view bytes);

// The length of the UTF-8 sequence that starts at text[at]; 0 when no valid one does.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);

// The text cut to at most length bytes, never inside a UTF-8 character: a cut that would fall on
// a continuation byte (10xxxxxx) moves back to the start of its character.
std::string_view utf8Prefix(std::string_view text, std::size_t length);
