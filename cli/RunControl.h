#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "support/Stop.h"

namespace netrel::cli {

// The stop signal of the whole process: SIGINT and SIGTERM request it, --timeout sets its
// deadline. A command runs under a StopScope of it, so the core answers it within a second.
StopSignal& ProcessStopSignal();

// While alive: SIGINT and SIGTERM request the process's stop signal (a second one ends the
// process at once with the status of the first), and the timer of LimitTime does the same
// for SIGALRM. The handlers do not restart interrupted system calls, so a read that waits
// for a pipe ends too. The previous handlers come back at the end.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
};

// --timeout: seconds, a positive number; the UsageError names the option.
double ParseSeconds(const std::string& text, const std::string& option);
// --memory: bytes, with an optional unit K, M, G or T (powers of 1024, "512M", "2G",
// "1.5GiB"); at least 1 KiB.
std::size_t ParseMemorySize(const std::string& text, const std::string& option);

// Sets the process's deadline to seconds from now, and a timer that interrupts a wait for
// input when it passes.
void LimitTime(double seconds);

// Reads --timeout and --memory from parsed, when given, and applies them.
void ApplyRunLimits(const ParsedArgs& parsed);

// What stopped the command, after the stop signal was requested or its deadline passed: the
// exit status (130 SIGINT, 143 SIGTERM, 124 the time limit) and one line for people.
struct StopOutcome {
  int status = 0;
  std::string message;
};
// nullopt when nothing asked the command to stop.
std::optional<StopOutcome> StopReason();

// Runs one command: prints usage for --help, otherwise body's exit status, with SIGINT and
// SIGTERM handled and the process's stop signal as the signal of the calling thread. A stop
// ends in one line "netrel NAME: stopped ..." and the status of StopReason; a UsageError, any
// other error of the system or a lack of memory in one line "netrel NAME: message" on stderr
// and status 2.
int RunGuarded(const std::string& name, const std::string& usage,
               const std::vector<std::string>& args, const std::function<int()>& body);

// Forgets a previous stop request, signal and deadline (a new command in the same process).
void ResetStop();

}  // namespace netrel::cli
