#include "base/interruptible_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ios>
#include <system_error>

#include "base/interruption.hpp"

namespace {

[[noreturn]] void throwReadFailure(int error) {
    throw std::ios_base::failure("cannot read", std::error_code(error, std::system_category()));
}

}  // namespace

InterruptibleInput::~InterruptibleInput() {
    if (owned && descriptor >= 0) ::close(descriptor);
}

InterruptibleInput::int_type InterruptibleInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Looked at before every read, so that a source that never waits ends too.
    for (;;) {
        if (interruptRequested() || descriptor < 0) return traits_type::eof();
        pollfd waits[2] = {{descriptor, POLLIN, 0}, {interruptWakeDescriptor(), POLLIN, 0}};
        const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
        if (::poll(waits, count, -1) < 0) {
            if (errno == EINTR) continue;
            throwReadFailure(errno);
        }
        if (count == 2 && waits[1].revents != 0) return traits_type::eof();
        if (waits[0].revents == 0) continue;
        const ssize_t got = ::read(descriptor, bytes.data(), bytes.size());
        if (got < 0) {
            // A FIFO is read without blocking: the poll waits instead.
            if (errno == EINTR || errno == EAGAIN) continue;
            throwReadFailure(errno);
        }
        if (got == 0) return traits_type::eof();
        setg(bytes.data(), bytes.data(), bytes.data() + got);
        return traits_type::to_int_type(*gptr());
    }
}

std::streamsize InterruptibleInput::showmanyc() {
    // Without an answer the reader takes the input as waiting and shows what it has decided.
    int ready = 0;
    if (::ioctl(descriptor, FIONREAD, &ready) != 0 || ready < 0) return 0;
    if (ready > 0) return ready;
    // A regular file at its end has ended; a pipe or a terminal waits.
    struct stat status = {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? -1 : 0;
}

InterruptibleInput::pos_type InterruptibleInput::seekoff(off_type offset,
                                                         std::ios_base::seekdir direction,
                                                         std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
    int whence = SEEK_SET;
    if (direction == std::ios_base::cur) {
        whence = SEEK_CUR;
        // The descriptor stands after the bytes held but not yet read.
        offset -= egptr() - gptr();
    } else if (direction == std::ios_base::end) {
        whence = SEEK_END;
    }
    const off_t at = ::lseek(descriptor, offset, whence);
    if (at < 0) return pos_type(off_type(-1));
    setg(bytes.data(), bytes.data(), bytes.data());
    return pos_type(off_type(at));
}

InterruptibleInput::pos_type InterruptibleInput::seekpos(pos_type position,
                                                         std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

int InterruptibleInput::openFile(const std::filesystem::path& file) {
    const int opened = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened < 0) return errno;
    if (owned && descriptor >= 0) ::close(descriptor);
    descriptor = opened;
    owned = true;
    setg(bytes.data(), bytes.data(), bytes.data());
    return 0;
}
