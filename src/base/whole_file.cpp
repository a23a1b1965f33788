#include "base/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Temporary names are new for each file of the run: no two threads or runs take the same one.
std::atomic<unsigned long> temporaryCount{0};

std::filesystem::path temporaryNameFor(const std::filesystem::path& path) {
    const std::string name = ".lattice-horn-" + std::to_string(::getpid()) + "-" +
                             std::to_string(temporaryCount.fetch_add(1)) + ".tmp";
    return path.parent_path() / name;
}

std::string reasonOf(int error) { return std::strerror(error); }

}  // namespace

WholeFileBuffer::WholeFileBuffer() { setp(held.data(), held.data() + held.size()); }

WholeFileBuffer::~WholeFileBuffer() { closeAndRemove(); }

bool WholeFileBuffer::handOn() {
    const char* from = pbase();
    const char* end = pptr();
    while (failure == 0 && from < end) {
        const ssize_t count = ::write(descriptor, from, static_cast<std::size_t>(end - from));
        if (count < 0) {
            if (errno != EINTR) failure = errno;
        } else {
            from += count;
            written += count;
        }
    }
    setp(held.data(), held.data() + held.size());
    return failure == 0;
}

void WholeFileBuffer::closeAndRemove() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
    setp(held.data(), held.data() + held.size());
}

WholeFileBuffer::int_type WholeFileBuffer::overflow(int_type c) {
    if (descriptor < 0 || !handOn()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize WholeFileBuffer::xsputn(const char* bytes, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        if (pptr() == epptr() && (descriptor < 0 || !handOn())) break;
        const std::streamsize room = epptr() - pptr();
        const std::streamsize taken = std::min(room, count - done);
        std::memcpy(pptr(), bytes + done, static_cast<std::size_t>(taken));
        pbump(static_cast<int>(taken));
        done += taken;
    }
    return done;
}

int WholeFileBuffer::sync() { return descriptor >= 0 && handOn() ? 0 : -1; }

WholeFileBuffer::pos_type WholeFileBuffer::seekoff(off_type offset,
                                                   std::ios_base::seekdir direction,
                                                   std::ios_base::openmode which) {
    if (offset != 0 || direction != std::ios_base::cur || (which & std::ios_base::out) == 0) {
        return pos_type(off_type(-1));
    }
    return pos_type(written + (pptr() - pbase()));
}

std::string openWholeFile(WholeFileStream& file, const std::filesystem::path& path) {
    WholeFileBuffer& buffer = file.buffer;
    buffer.closeAndRemove();
    file.clear();
    buffer.path = path;
    buffer.written = 0;
    buffer.failure = 0;
    for (;;) {
        std::filesystem::path temporary = temporaryNameFor(path);
        // Made new: a name that is taken, a link among them, is never opened.
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            buffer.descriptor = descriptor;
            buffer.temporary = std::move(temporary);
            return {};
        }
        if (errno == EEXIST) continue;
        const int error = errno;
        file.setstate(std::ios::badbit);
        return reasonOf(error);
    }
}

std::string commitWholeFile(WholeFileStream& file) {
    StagedFiles set;
    const std::string why = stageWholeFile(set, file);
    if (!why.empty()) return why;
    return commitStagedFiles(set);
}

void abandonWholeFile(WholeFileStream& file) { file.buffer.closeAndRemove(); }

std::string writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    StagedFiles set;
    const std::string why = stageWholeFile(set, path, bytes);
    if (!why.empty()) return why;
    return commitStagedFiles(set);
}

StagedFiles::StagedFiles(StagedFiles&& other) noexcept : files(std::move(other.files)) {
    other.files.clear();
}

StagedFiles& StagedFiles::operator=(StagedFiles&& other) noexcept {
    if (this != &other) {
        abandonStagedFiles(*this);
        files = std::move(other.files);
        other.files.clear();
    }
    return *this;
}

StagedFiles::~StagedFiles() { abandonStagedFiles(*this); }

std::string stageWholeFile(StagedFiles& set, WholeFileStream& file) {
    WholeFileBuffer& buffer = file.buffer;
    if (buffer.descriptor < 0) return "it was not opened";
    int error = buffer.handOn() ? 0 : buffer.failure;
    if (::close(buffer.descriptor) != 0 && error == 0) error = errno;
    buffer.descriptor = -1;
    // The name would be refused at the commit, after the other files of the set have theirs.
    std::error_code ignored;
    if (error == 0 &&
        std::filesystem::is_directory(std::filesystem::symlink_status(buffer.path, ignored))) {
        error = EISDIR;
    }
    if (error != 0) {
        buffer.closeAndRemove();
        file.setstate(std::ios::badbit);
        return reasonOf(error);
    }
    set.files.push_back({std::move(buffer.temporary), buffer.path});
    buffer.temporary.clear();
    return {};
}

std::string stageWholeFile(StagedFiles& set, const std::filesystem::path& path,
                           std::string_view bytes) {
    WholeFileStream file;
    std::string why = openWholeFile(file, path);
    if (!why.empty()) return why;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return stageWholeFile(set, file);
}

void joinStagedFiles(StagedFiles& set, StagedFiles& other) {
    for (StagedFiles::Staged& staged : other.files) set.files.push_back(std::move(staged));
    other.files.clear();
}

std::string commitStagedFiles(StagedFiles& set) {
    for (std::size_t k = 0; k < set.files.size(); ++k) {
        // The name is given to the file itself: a link there is replaced, never followed.
        if (::rename(set.files[k].temporary.c_str(), set.files[k].path.c_str()) == 0) continue;
        const int error = errno;
        for (std::size_t named = 0; named < k; ++named) ::unlink(set.files[named].path.c_str());
        set.files.erase(set.files.begin(), set.files.begin() + static_cast<std::ptrdiff_t>(k));
        abandonStagedFiles(set);
        return reasonOf(error);
    }
    set.files.clear();
    return {};
}

std::string commitOrHandOn(StagedFiles& set, StagedFiles* waiting) {
    if (waiting == nullptr) return commitStagedFiles(set);
    joinStagedFiles(*waiting, set);
    return {};
}

void abandonStagedFiles(StagedFiles& set) {
    for (const StagedFiles::Staged& staged : set.files) ::unlink(staged.temporary.c_str());
    set.files.clear();
}
