#include "cli/RunControl.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <csignal>
#include <iostream>
#include <limits>
#include <new>

#include "cli/Jobs.h"
#include "cli/Outputs.h"
#include "genetic/RunSettings.h"
#include "support/Clock.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

// A handler may only store to lock-free atomics and volatile sig_atomic_t.
static_assert(std::atomic<bool>::is_always_lock_free);

StopSignal processSignal;
volatile std::sig_atomic_t received = 0;  // the first of SIGINT, SIGTERM, SIGALRM
double limitSeconds = 0;

constexpr int kHandled[] = {SIGINT, SIGTERM, SIGALRM};
struct sigaction previous[3];

extern "C" void OnSignal(int signal) {
  // The second Ctrl-C or SIGTERM ends the process with the status of what stopped it first
  // (124 for the time limit, as StopReason gives it).
  if (received != 0 && signal != SIGALRM) _exit(received == SIGALRM ? 124 : 128 + received);
  if (received == 0) received = signal;
  processSignal.Request();
  // A blocking call entered just after this signal (opening a pipe nobody writes to) would not
  // see it: SIGALRM comes back every second while the command ends, so such a call returns too.
  alarm(1);
}

void SetTimer(double seconds) {
  itimerval timer{};
  const double whole = std::floor(seconds);
  timer.it_value.tv_sec = static_cast<time_t>(whole);
  timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
  if (seconds > 0 && timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) {
    timer.it_value.tv_usec = 1;
  }
  setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

StopSignal& ProcessStopSignal() { return processSignal; }

SignalHandlers::SignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and the command ends
  for (int i = 0; i < 3; ++i) {
    sigaction(kHandled[i], &action, &previous[i]);
    // A command started with SIGINT ignored (in the background of a script) keeps ignoring it.
    if (kHandled[i] != SIGALRM && previous[i].sa_handler == SIG_IGN) {
      sigaction(kHandled[i], &previous[i], nullptr);
    }
  }
}

SignalHandlers::~SignalHandlers() {
  SetTimer(0);
  for (int i = 0; i < 3; ++i) sigaction(kHandled[i], &previous[i], nullptr);
}

double ParseSeconds(const std::string& text, const std::string& option) {
  constexpr double kMaxSeconds = 1e8;  // about three years: beyond it, no limit is meant
  const double seconds = ReadRealNumber(text, option, 0, kMaxSeconds);
  if (!(seconds > 0))
    throw UsageError(option + ": " + text + " is not a positive number of seconds");
  return seconds;
}

std::size_t ParseMemorySize(const std::string& given, const std::string& option) {
  const auto notASize = [&] {
    return UsageError(option + ": '" + given + "' is not a size such as 512M or 2G");
  };
  const std::size_t first = given.find_first_not_of(" \t");
  const std::string text = first == std::string::npos ? "" : given.substr(first);
  std::size_t at = 0;
  while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) ||
                              text[at] == '.' || text[at] == '+')) {
    ++at;
  }
  std::string unit;
  for (char c : text.substr(at)) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      unit += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  const std::string suffixes = "KMGT";
  int power = 0;
  if (!unit.empty() && unit != "B") {
    const std::size_t k = suffixes.find(unit[0]);
    const std::string rest = unit.substr(1);
    if (k == std::string::npos || !(rest.empty() || rest == "B" || rest == "IB")) {
      throw notASize();
    }
    power = static_cast<int>(k) + 1;
  }
  if (at == 0) throw notASize();
  const double number =
      ReadRealNumber(text.substr(0, at), option, 0, std::numeric_limits<double>::max());
  const double bytes = number * std::pow(1024.0, power);
  if (bytes < 1024) throw UsageError(option + ": " + text + " is below the least size, 1K");
  if (bytes >= 0x1p63) throw UsageError(option + ": " + text + " is beyond any memory");
  return static_cast<std::size_t>(bytes);
}

void LimitTime(double seconds) {
  limitSeconds = seconds;
  processSignal.LimitTo(seconds);
  SetTimer(seconds);
}

void ApplyRunLimits(const ParsedArgs& parsed) {
  if (const auto text = parsed.Value("memory")) SetMemoryLimit(ParseMemorySize(*text, "--memory"));
  if (const auto text = parsed.Value("timeout")) LimitTime(ParseSeconds(*text, "--timeout"));
}

std::optional<StopOutcome> StopReason() {
  const int signal = received;
  if (signal == SIGINT) return StopOutcome{130, "stopped by SIGINT (Ctrl-C)"};
  if (signal == SIGTERM) return StopOutcome{143, "stopped by SIGTERM"};
  if (signal == SIGALRM || Now() > processSignal.deadline) {
    return StopOutcome{
        124, "stopped: the time limit of " + FormatReal(limitSeconds) + " s (--timeout) ran out"};
  }
  if (processSignal.requested.load()) return StopOutcome{130, "stopped"};
  return std::nullopt;
}

int RunGuarded(const std::string& name, const std::string& usage,
               const std::vector<std::string>& args, const std::function<int()>& body) {
  const std::string prefix = "netrel " + name + ": ";
  try {
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
      WriteStandardOutput(usage);
      return 0;
    }
    ResetStop();
    const SignalHandlers handlers;
    const StopScope scope(&processSignal);
    try {
      return body();
    } catch (...) {
      // Whatever ends a command that was asked to stop (a read interrupted by the signal
      // included) is the stop.
      if (const std::optional<StopOutcome> stop = StopReason()) {
        // Under mpirun, a stop may be mpirun ending the run because another rank died.
        RemoteWorkers* remote = CurrentRemoteWorkers();
        const std::string unanswered = remote ? remote->Unanswered() : "";
        std::cerr << prefix << stop->message << (unanswered.empty() ? "" : "; " + unanswered)
                  << "\n";
        return stop->status;
      }
      throw;
    }
  } catch (const UsageError& e) {
    std::cerr << prefix << e.what() << " (see netrel " << name << " --help)\n";
  } catch (const Stopped& e) {
    std::cerr << prefix << e.what() << "\n";
    return 130;
  } catch (const NetrelError& e) {
    std::cerr << prefix << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << prefix << "out of memory (--memory bounds one evaluation, now "
              << MemoryText(MemoryLimit()) << ")\n";
  } catch (const std::exception& e) {
    std::cerr << prefix << "internal error: " << e.what() << "\n";
  }
  return 2;
}

void ResetStop() {
  received = 0;
  processSignal.requested.store(false);
  processSignal.deadline = std::numeric_limits<double>::infinity();
  limitSeconds = 0;
}

}  // namespace netrel::cli
