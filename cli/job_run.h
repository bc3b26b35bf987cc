// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace ryvorn {
class TOxSbcDevice;
}

namespace ryvorn::cli {

struct CliContext;
class SignalledSession;

// Runs one transfer job through the worker thread, as the application does: `start` calls
// a job starter on this (the main) thread while the worker is parked, so it may first ask
// the controller what the job needs (an Info) and fail the command itself; the worker runs the job's steps,
// and this thread waits for the job to be back at state 0, showing its progress on stderr when that is a
// terminal. A job that failed or timed out fails the command with the name of the state it failed in and the
// failing operation's report, and so does Ctrl-C. The worker keeps running afterwards, so that jobs can
// follow one another.
bool RunJob(CliContext& ctx, SignalledSession& run, const std::string& command,
            const std::function<bool(TOxSbcDevice&)>& start);

}  // namespace ryvorn::cli
