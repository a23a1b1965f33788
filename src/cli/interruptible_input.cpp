/*
 * Waits on descriptor 0 and the wake descriptor together, so an interrupt ends a blocked read as
 * end of input; bytes already buffered are still handed out first.
 */
#include "cli/interruptible_input.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "base/interruption.hpp"

InterruptibleInput::int_type InterruptibleInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        if (interruptRequested()) return traits_type::eof();
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {interruptWakeDescriptor(), POLLIN, 0}};
        // With a negative wake descriptor only standard input is polled; an interrupt then shows
        // through EINTR and the test above.
        const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
        if (::poll(waits, count, -1) < 0) {
            if (errno == EINTR) continue;
            return traits_type::eof();
        }
        if (count == 2 && waits[1].revents != 0) return traits_type::eof();
        // A hangup sets revents even without POLLIN, so a closed pipe goes on to read and ends
        // there with 0.
        if (waits[0].revents == 0) continue;
        const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return traits_type::eof();
        setg(bytes.data(), bytes.data(), bytes.data() + got);
        return traits_type::to_int_type(*gptr());
    }
}

std::streamsize InterruptibleInput::showmanyc() {
    // Without an answer the reader takes the input as waiting and shows what it has decided.
    int ready = 0;
    // 0 leaves it open whether more comes; -1 would announce the end of the input.
    if (::ioctl(STDIN_FILENO, FIONREAD, &ready) != 0 || ready <= 0) return 0;
    return ready;
}
