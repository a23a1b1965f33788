#include "base/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

namespace {

// Temporary names are new for each file of the run: no two threads or runs take the same one.
std::atomic<unsigned long> temporaryCount{0};

// The same folder as the target, since a rename cannot cross file systems.
std::filesystem::path temporaryNameFor(const std::filesystem::path& path) {
    const std::string name = ".lattice-horn-" + std::to_string(::getpid()) + "-" +
                             std::to_string(temporaryCount.fetch_add(1)) + ".tmp";
    return path.parent_path() / name;
}

std::string reasonOf(int error) { return std::strerror(error); }

// Replaced files of one folder, kept under their temporary names until a new file takes one.
struct SpareFolder {
    std::filesystem::path folder;               // as the names of its files give it
    bool kindKnown = false;                     // a file has been made new here
    struct stat newFile {};                     // that file's owner and mode
    std::vector<std::filesystem::path> spares;  // taken from the back
};

// Enough for the files of every set in flight; a replaced file beyond them is removed at once.
constexpr std::size_t kMaxSparesInFolder = 1024;

struct SpareFiles {
    std::mutex lock;                   // the workers take spares while the writer adds them
    std::vector<SpareFolder> folders;  // the few folders written into
    ~SpareFiles() {
        for (const SpareFolder& folder : folders) {
            for (const std::filesystem::path& spare : folder.spares) ::unlink(spare.c_str());
        }
    }
};

SpareFiles& spareFiles() {
    static SpareFiles spares;
    return spares;
}

SpareFolder& folderOf(SpareFiles& spares, const std::filesystem::path& folder) {
    for (SpareFolder& known : spares.folders) {
        if (known.folder == folder) return known;
    }
    spares.folders.push_back({folder, false, {}, {}});
    return spares.folders.back();
}

// True when the file open at descriptor may be written over: nobody else can reach its bytes,
// and it has what a file made new here would have.
bool mayWriteOver(int descriptor, const struct stat& newFile) {
    struct stat found {};
    if (::fstat(descriptor, &found) != 0 || !S_ISREG(found.st_mode) || found.st_nlink != 1 ||
        found.st_uid != newFile.st_uid || found.st_gid != newFile.st_gid ||
        (found.st_mode & 07777) != (newFile.st_mode & 07777)) {
        return false;
    }
    // Attributes of the old file, its access list among them, would pass to the new one.
    if (::flistxattr(descriptor, nullptr, 0) != 0) return false;
    // A write lease is granted only while no other descriptor, in any process, has the file
    // open. It is given back at once; a break of it in between would only raise SIGURG, which
    // is ignored.
    if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0) return false;
    if (::fcntl(descriptor, F_SETLEASE, F_WRLCK) != 0) return false;
    ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
    return true;
}

// A spare file of path's folder opened for writing over, or -1 when there is none to take.
int takeSpareFile(const std::filesystem::path& path, std::filesystem::path& temporary) {
    SpareFiles& spares = spareFiles();
    for (;;) {
        struct stat newFile {};
        {
            std::lock_guard<std::mutex> guard(spares.lock);
            SpareFolder& folder = folderOf(spares, path.parent_path());
            if (!folder.kindKnown || folder.spares.empty()) return -1;
            temporary = std::move(folder.spares.back());
            folder.spares.pop_back();
            newFile = folder.newFile;
        }
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0 && mayWriteOver(descriptor, newFile)) return descriptor;
        if (descriptor >= 0) ::close(descriptor);
        ::unlink(temporary.c_str());
    }
}

// What a new file of this folder gets, learnt from the first one made in it.
void noteNewFile(const std::filesystem::path& path, int descriptor) {
    SpareFiles& spares = spareFiles();
    std::lock_guard<std::mutex> guard(spares.lock);
    SpareFolder& folder = folderOf(spares, path.parent_path());
    if (folder.kindKnown) return;
    folder.kindKnown = ::fstat(descriptor, &folder.newFile) == 0;
}

void keepSpareFile(std::filesystem::path& spare, const std::filesystem::path& folderName) {
    SpareFiles& spares = spareFiles();
    std::lock_guard<std::mutex> guard(spares.lock);
    SpareFolder& folder = folderOf(spares, folderName);
    if (folder.spares.size() < kMaxSparesInFolder) {
        folder.spares.push_back(std::move(spare));
    } else {
        ::unlink(spare.c_str());
    }
}

// Opens a temporary file for path, a spare one where there is one. -1 with errno when none.
int openTemporaryFor(const std::filesystem::path& path, std::filesystem::path& temporary,
                     bool& recycled) {
    recycled = false;
    if (const int descriptor = takeSpareFile(path, temporary); descriptor >= 0) {
        recycled = true;
        return descriptor;
    }
    for (;;) {
        temporary = temporaryNameFor(path);
        // Made new: a name that is taken, a link among them, is never opened.
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            noteNewFile(path, descriptor);
            return descriptor;
        }
        if (errno != EEXIST) return -1;
    }
}

// Writes every byte; 0, or the errno of the write that failed.
int writeAll(int descriptor, const char* from, const char* end, long long& written) {
    while (from < end) {
        const ssize_t count = ::write(descriptor, from, static_cast<std::size_t>(end - from));
        if (count < 0) {
            if (errno != EINTR) return errno;
        } else {
            from += count;
            written += count;
        }
    }
    return 0;
}

// Closes the written temporary file and puts it into the set; 0, or why it cannot be named.
// A file written over is cut to what was written now.
int finishStaged(StagedFiles& set, const std::filesystem::path& path,
                 std::filesystem::path& temporary, int descriptor, bool recycled, long long written,
                 int failure) {
    int error = failure;
    if (error == 0 && recycled && ::ftruncate(descriptor, static_cast<off_t>(written)) != 0) {
        error = errno;
    }
    if (::close(descriptor) != 0 && error == 0) error = errno;
    // The name would be refused at the commit, after the other files of the set have theirs.
    std::error_code ignored;
    const std::filesystem::file_status atName = std::filesystem::symlink_status(path, ignored);
    if (error == 0 && std::filesystem::is_directory(atName)) error = EISDIR;
    if (error != 0) {
        ::unlink(temporary.c_str());
        temporary.clear();
        return error;
    }
    set.files.push_back({std::move(temporary), path, std::filesystem::is_regular_file(atName)});
    temporary.clear();
    return 0;
}

// Gives staged its name. With a regular file at the name the two trade names, so that the
// replaced file is left at the temporary name; exchanged says whether they did.
bool nameStaged(const StagedFiles::Staged& staged, bool& exchanged) {
    exchanged = staged.replaces && ::renameat2(AT_FDCWD, staged.temporary.c_str(), AT_FDCWD,
                                               staged.path.c_str(), RENAME_EXCHANGE) == 0;
    // The name is given to the file itself: a link there is replaced, never followed.
    return exchanged || ::rename(staged.temporary.c_str(), staged.path.c_str()) == 0;
}

}  // namespace

WholeFileBuffer::WholeFileBuffer() { setp(held.data(), held.data() + held.size()); }

WholeFileBuffer::~WholeFileBuffer() { closeAndRemove(); }

bool WholeFileBuffer::handOn() {
    if (failure == 0) failure = writeAll(descriptor, pbase(), pptr(), written);
    setp(held.data(), held.data() + held.size());
    return failure == 0;
}

// May be called repeatedly: both members are reset, so nothing is closed or unlinked twice.
void WholeFileBuffer::closeAndRemove() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
    setp(held.data(), held.data() + held.size());
}

// An eof argument only asks for room; otherwise c goes into the block just emptied.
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
        // A full block is handed on only when more bytes follow: 100000 bytes into an empty block
        // write 65536 and leave 34464 held.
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
    const int descriptor = openTemporaryFor(path, buffer.temporary, buffer.recycled);
    if (descriptor < 0) {
        const int error = errno;
        buffer.temporary.clear();
        file.setstate(std::ios::badbit);
        return reasonOf(error);
    }
    buffer.descriptor = descriptor;
    return {};
}

std::string commitWholeFile(WholeFileStream& file) {
    StagedFiles set;
    const std::string why = stageWholeFile(set, file);
    if (!why.empty()) return why;
    return commitStagedFiles(set);
}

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
    const int failure = buffer.handOn() ? 0 : buffer.failure;
    const int descriptor = buffer.descriptor;
    buffer.descriptor = -1;
    const int error = finishStaged(set, buffer.path, buffer.temporary, descriptor, buffer.recycled,
                                   buffer.written, failure);
    if (error == 0) return {};
    file.setstate(std::ios::badbit);
    return reasonOf(error);
}

std::string stageWholeFile(StagedFiles& set, const std::filesystem::path& path,
                           std::string_view bytes) {
    std::filesystem::path temporary;
    bool recycled = false;
    const int descriptor = openTemporaryFor(path, temporary, recycled);
    if (descriptor < 0) return reasonOf(errno);
    long long written = 0;
    const int failure = writeAll(descriptor, bytes.data(), bytes.data() + bytes.size(), written);
    const int error = finishStaged(set, path, temporary, descriptor, recycled, written, failure);
    return error == 0 ? std::string() : reasonOf(error);
}

void joinStagedFiles(StagedFiles& set, StagedFiles& other) {
    for (StagedFiles::Staged& staged : other.files) set.files.push_back(std::move(staged));
    other.files.clear();
}

std::string commitStagedFiles(StagedFiles& set) {
    std::vector<bool> exchanged(set.files.size(), false);
    for (std::size_t k = 0; k < set.files.size(); ++k) {
        bool traded = false;
        if (nameStaged(set.files[k], traded)) {
            exchanged[k] = traded;
            continue;
        }
        const int error = errno;
        // The names already given go back: a replaced file trades again, a new one is removed.
        for (std::size_t named = 0; named < k; ++named) {
            const StagedFiles::Staged& staged = set.files[named];
            if (!exchanged[named] || ::renameat2(AT_FDCWD, staged.temporary.c_str(), AT_FDCWD,
                                                 staged.path.c_str(), RENAME_EXCHANGE) != 0) {
                ::unlink(staged.path.c_str());
            }
            if (!exchanged[named]) set.files[named].temporary.clear();
        }
        abandonStagedFiles(set);
        return reasonOf(error);
    }
    // What the set replaced is kept for the blocks of the files to come.
    for (std::size_t k = 0; k < set.files.size(); ++k) {
        if (exchanged[k]) keepSpareFile(set.files[k].temporary, set.files[k].path.parent_path());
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
    for (const StagedFiles::Staged& staged : set.files) {
        if (!staged.temporary.empty()) ::unlink(staged.temporary.c_str());
    }
    set.files.clear();
}

void removeSpareFiles() {
    SpareFiles& spares = spareFiles();
    std::lock_guard<std::mutex> guard(spares.lock);
    for (SpareFolder& folder : spares.folders) {
        for (const std::filesystem::path& spare : folder.spares) ::unlink(spare.c_str());
        folder.spares.clear();
    }
}
