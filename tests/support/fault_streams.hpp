#pragma once

// Streams that fail on purpose or produce their bytes on the fly.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <streambuf>
#include <string>
#include <string_view>

// Takes the first `room` bytes, then refuses `refusals` write calls (all of them unless said
// otherwise) and takes everything after those; its flush fails when failFlush is set.
class FailingSink : public std::streambuf {
  public:
    static constexpr int kAlways = std::numeric_limits<int>::max();

    explicit FailingSink(std::size_t room, bool failFlush = false, int refusals = kAlways)
        : room_(room), failFlush_(failFlush), refusalsLeft_(refusals) {}

    const std::string& taken() const { return taken_; }
    // Write calls that arrived after the first refused one.
    int callsAfterFailure() const { return callsAfterFailure_; }

  protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        if (failed_) ++callsAfterFailure_;
        std::size_t accepted = static_cast<std::size_t>(count);
        if (taken_.size() + accepted > room_ && refusalsLeft_ > 0) {
            accepted = room_ - std::min(room_, taken_.size());
            --refusalsLeft_;
            failed_ = true;
        }
        taken_.append(bytes, accepted);
        return static_cast<std::streamsize>(accepted);
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override { return failFlush_ ? -1 : 0; }

  private:
    std::size_t room_;
    bool failFlush_;
    int refusalsLeft_;
    bool failed_ = false;
    int callsAfterFailure_ = 0;
    std::string taken_;
};

// An output stream over a FailingSink.
struct FailingStream : std::ostream {
    explicit FailingStream(std::size_t room, bool failFlush = false,
                           int refusals = FailingSink::kAlways)
        : std::ostream(nullptr), sink(room, failFlush, refusals) {
        rdbuf(&sink);
    }
    FailingSink sink;
};

// head, then `repeatedBytes` bytes of pattern over and over, then tail; nothing big is stored.
class GeneratedSource : public std::streambuf {
  public:
    GeneratedSource(std::string head, std::string pattern, std::size_t repeatedBytes,
                    std::string tail)
        : head_(std::move(head)),
          pattern_(std::move(pattern)),
          repeatedBytes_(repeatedBytes),
          tail_(std::move(tail)) {}

    // Bytes handed to the reader so far, the unread rest of the last chunk not counted.
    std::size_t consumed() const { return produced_ - static_cast<std::size_t>(egptr() - gptr()); }
    std::size_t total() const { return head_.size() + repeatedBytes_ + tail_.size(); }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        std::size_t count = 0;
        while (count < chunk_.size() && produced_ + count < total()) {
            chunk_[count] = byteAt(produced_ + count);
            ++count;
        }
        if (count == 0) return traits_type::eof();
        produced_ += count;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + count);
        return traits_type::to_int_type(*gptr());
    }

  private:
    char byteAt(std::size_t position) const {
        if (position < head_.size()) return head_[position];
        position -= head_.size();
        if (position < repeatedBytes_) return pattern_[position % pattern_.size()];
        return tail_[position - repeatedBytes_];
    }

    std::string head_;
    std::string pattern_;
    std::size_t repeatedBytes_;
    std::string tail_;
    std::size_t produced_ = 0;
    std::string chunk_ = std::string(1 << 16, '\0');
};

struct GeneratedStream : std::istream {
    GeneratedStream(std::string head, std::string pattern, std::size_t repeatedBytes,
                    std::string tail)
        : std::istream(nullptr),
          source(std::move(head), std::move(pattern), repeatedBytes, std::move(tail)) {
        rdbuf(&source);
    }
    GeneratedSource source;
};
