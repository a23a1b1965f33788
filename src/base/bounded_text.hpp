#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A text of at most Capacity single-byte characters, held in place. Storing or appending more keeps
// the first Capacity characters, as every text of the program does; nothing here allocates.
template <std::size_t Capacity>
struct BoundedText {
    static constexpr std::size_t kCapacity = Capacity;
    static constexpr std::size_t kShortCapacity = 8;  // characters, copied without a call

    BoundedText() = default;
    BoundedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely

    void assign(std::string_view text) {
        length = 0;
        append(text);
    }
    void append(std::string_view text) {
        // The length is kept in a local: a store through a char could otherwise change it.
        const std::size_t used = length;
        const std::size_t taken = std::min(text.size(), Capacity - used);
        if constexpr (Capacity <= kShortCapacity) {
            // A name is copied in place: a call that copies a few characters costs more.
            for (std::size_t i = 0; i < taken; ++i) chars[used + i] = text[i];
        } else {
            std::copy_n(text.data(), taken, chars.data() + used);
        }
        length = static_cast<std::uint16_t>(used + taken);
    }
    void append(char c) {
        if (length < Capacity) chars[length++] = c;
    }
    void clear() { length = 0; }
    void eraseFront(std::size_t count) {
        if (count >= length) {
            length = 0;
            return;
        }
        for (std::size_t i = count; i < length; ++i) chars[i - count] = chars[i];
        length = static_cast<std::uint16_t>(length - count);
    }
    void eraseBack(std::size_t count) {
        length = count >= length ? 0 : static_cast<std::uint16_t>(length - count);
    }

    std::string_view view() const { return {chars.data(), length}; }
    operator std::string_view() const { return view(); }  // NOLINT
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
    bool contains(std::string_view needle) const {
        return view().find(needle) != std::string_view::npos;
    }
    bool operator==(std::string_view other) const { return view() == other; }

    // Only the first length characters are ever read: the rest is left as it is, so that making
    // a text costs what it holds, not its capacity.
    std::array<char, Capacity> chars;
    std::uint16_t length = 0;
};

constexpr std::size_t kMaxTextLength = 255;
constexpr std::size_t kMaxFileNameLength = 127;
constexpr std::size_t kMaxNameLength = 4;

using Text = BoundedText<kMaxTextLength>;
using FileName = BoundedText<kMaxFileNameLength>;
using VarName = BoundedText<kMaxNameLength>;
