// Times whole processes for bench/run:
//   run_timer REPEATS IN OUT [--remove PATH] [--status N] -- PROGRAM ARGS...
// runs PROGRAM REPEATS times with standard input from IN and standard output into OUT (emptied
// first), removes PATH before every run (outside the timed part), and prints the median wall time
// in nanoseconds and the largest peak resident set in kilobytes. A run that ends with another exit
// status than N (default 0) is a failure.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: run_timer REPEATS IN OUT [--remove PATH] [--status N] -- PROGRAM "
                     "ARGS...\n");
        return 2;
    }
    int repeats = std::atoi(argv[1]);
    const char* inPath = argv[2];
    const char* outPath = argv[3];
    int next = 4;
    const char* removePath = nullptr;
    int expectedStatus = 0;
    while (next + 1 < argc && std::strcmp(argv[next], "--") != 0) {
        if (std::strcmp(argv[next], "--remove") == 0) {
            removePath = argv[next + 1];
        } else if (std::strcmp(argv[next], "--status") == 0) {
            expectedStatus = std::atoi(argv[next + 1]);
        } else {
            break;
        }
        next += 2;
    }
    if (next >= argc || std::strcmp(argv[next], "--") != 0 || next + 1 >= argc) {
        std::fprintf(stderr, "run_timer: expected -- PROGRAM\n");
        return 2;
    }
    char** program = argv + next + 1;

    std::vector<long long> times;
    long maxRssKb = 0;
    for (int run = 0; run < repeats; ++run) {
        if (removePath != nullptr) unlink(removePath);
        int in = open(inPath, O_RDONLY);
        int out = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) {
            std::perror("run_timer: open");
            return 2;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out, 1);
        auto start = std::chrono::steady_clock::now();
        pid_t child;
        if (posix_spawnp(&child, program[0], &actions, nullptr, program, environ) != 0) {
            std::perror("run_timer: spawn");
            return 2;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        auto stop = std::chrono::steady_clock::now();
        posix_spawn_file_actions_destroy(&actions);
        close(in);
        close(out);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedStatus) {
            std::fprintf(stderr, "run_timer: %s ended with status %d\n", program[0], status);
            return 1;
        }
        times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count());
        maxRssKb = std::max(maxRssKb, usage.ru_maxrss);
    }
    std::sort(times.begin(), times.end());
    std::printf("%lld %ld\n", times[times.size() / 2], maxRssKb);
    return 0;
}
