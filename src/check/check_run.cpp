/*
 * Decides all sentences through one ResultWriter, in this thread for at most one job and with
 * several threads otherwise, then lets finishRun derive the exit status.
 */
#include "check/check_run.hpp"

#include "check/batch_ring.hpp"
#include "check/result_writer.hpp"

int runCheck(const CheckOptions& options, std::istream& standardInput, std::ostream& out,
             std::ostream& err) {
    ResultWriter writer{options, out, err, {}, {}};
    const std::string failure = options.jobs <= 1
                                    ? decideInOneThread(options, standardInput, writer)
                                    : decideWithJobs(options, standardInput, writer);
    return finishRun(writer, failure);
}
