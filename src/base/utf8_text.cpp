/*
 * Checks UTF-8 by decoding one sequence at a time, which utf8Text uses to copy valid sequences and
 * replace other bytes, while utf8Prefix only looks for continuation bytes.
 */
#include "base/utf8_text.hpp"

#include <cstdint>

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string_view utf8Prefix(std::string_view text, std::size_t length) {
    // Past this check text[cut] exists: it is the first byte left out. For 61 C3 A9 and length 2
    // that is A9, so the cut moves back to 1.
    if (text.size() <= length) return text;
    std::size_t cut = length;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    // The caller must keep at below text.size().
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for length 2, 3 or 4.
    std::uint32_t code = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
    bool shortest = length == 2 || (length == 3 && code >= 0x800) ||
                    (length == 4 && code >= 0x10000 && code <= 0x10FFFF);
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return shortest && !surrogate ? length : 0;
}

std::string utf8Text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = utf8SequenceAt(bytes, at);
        text += length == 0 ? kReplacementCharacter : bytes.substr(at, length);
        // Stepping one byte after a failure lets the next byte start a sequence: E2 82 41 gives
        // two U+FFFD, then "A".
        at += length == 0 ? 1 : length;
    }
    return text;
}
