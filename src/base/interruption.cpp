#include "base/interruption.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> interrupted{false};
// The pipe written by the handler: its reading end becomes readable at an interrupt.
int wakePipe[2] = {-1, -1};

static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int) {
    interrupted.store(true);
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    }
}

}  // namespace

bool interruptRequested() { return interrupted.load(std::memory_order_relaxed); }

void requestInterrupt() { onInterrupt(0); }

void clearInterrupt() {
    interrupted.store(false);
    if (wakePipe[0] < 0) return;
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool installInterruptHandlers() {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The first interrupt asks the run to stop; the handler is then the default again.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    // A hang-up (the terminal closed) ends the run as SIGTERM does, with no file cut short.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal that the caller ignores, as a shell does for a job in the background, stays
        // ignored.
        struct sigaction before = {};
        if (::sigaction(signal, nullptr, &before) != 0) return false;
        if (before.sa_handler == SIG_IGN) continue;
        if (::sigaction(signal, &action, nullptr) != 0) return false;
    }
    return true;
}

int interruptWakeDescriptor() { return wakePipe[0]; }
