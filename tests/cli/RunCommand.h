#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace netrel::testing {

// What the built netrel binary printed and returned.
struct CommandOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A command's output, line by line.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A path in the temporary folder that no other test process uses.
inline std::filesystem::path TempPath(const std::string& name) {
  static int count = 0;
  return std::filesystem::temp_directory_path() /
         ("netrel_" + std::to_string(::getpid()) + "_" + std::to_string(++count) + "_" + name);
}

// Runs the binary with the given arguments, stdout and stderr into files (not a terminal).
inline CommandOutcome RunCommand(const std::string& binary, const std::vector<std::string>& args) {
  const std::filesystem::path out = TempPath("out"), err = TempPath("err");
  std::string command = ShellQuoted(binary);
  for (const auto& arg : args) command += " " + ShellQuoted(arg);
  command += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  CommandOutcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadText(out);
  outcome.err = ReadText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return outcome;
}

// The binary running as a child process, for the tests that signal it or give it unusual
// standard streams. stdout and stderr go to files of their own unless named; an empty stdout
// path starts the child with its standard output closed.
class Child {
 public:
  Child(const std::string& binary, const std::vector<std::string>& args,
        std::optional<std::string> stdoutPath = std::nullopt,
        const std::string& stdinPath = "/dev/null")
      : out_(TempPath("out")), err_(TempPath("err")) {
    const std::string outPath = stdoutPath ? *stdoutPath : out_.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string errPath = err_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      Redirect(stdinPath, O_RDONLY, STDIN_FILENO);
      if (outPath.empty()) {
        ::close(STDOUT_FILENO);
      } else {
        Redirect(outPath, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
      }
      Redirect(errPath, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Signal(int signal) const { ::kill(pid_, signal); }

  // Waits at most seconds for stderr to contain text; false when it does not.
  bool AwaitError(const std::string& text, double seconds) const {
    return Await(seconds, [&] { return ReadText(err_).find(text) != std::string::npos; });
  }

  // Waits at most seconds until the child catches signal (its handler is installed, as
  // /proc/PID/status shows); false when it does not.
  bool AwaitCaught(int signal, double seconds) const {
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    return Await(seconds, [&] {
      std::istringstream lines(ReadText(status));
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
          const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
          return ((caught >> (signal - 1)) & 1) != 0;
        }
      }
      return false;
    });
  }

  // Waits at most seconds until no signal of this number waits for the child any more: it
  // has been delivered, and a caught one has entered its handler. false when it is still
  // pending.
  bool AwaitDelivered(int signal, double seconds) const {
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    return Await(seconds, [&] {
      std::istringstream lines(ReadText(status));
      bool pending = false;
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
          const unsigned long long set = std::stoull(line.substr(7), nullptr, 16);
          pending = pending || ((set >> (signal - 1)) & 1) != 0;
        }
      }
      return !pending;
    });
  }

  // The exit status (128 + the signal when a signal ended it), or nullopt when the child is
  // still running after seconds; then it is killed.
  std::optional<int> Wait(double seconds) {
    int raw = 0;
    const bool ended = Await(seconds, [&] { return ::waitpid(pid_, &raw, WNOHANG) == pid_; });
    if (!ended) return std::nullopt;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

  pid_t Pid() const { return pid_; }
  std::string Out() const { return ReadText(out_); }
  std::string Err() const { return ReadText(err_); }

 private:
  static void Redirect(const std::string& path, int flags, int fd) {
    const int opened = ::open(path.c_str(), flags, 0644);
    if (opened < 0) ::_exit(126);
    ::dup2(opened, fd);
    ::close(opened);
  }
  template <typename Condition>
  static bool Await(double seconds, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A folder of its own, removed with everything in it at the end.
struct Folder {
  std::filesystem::path path = TempPath("folder");
  Folder() { std::filesystem::create_directory(path); }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

}  // namespace netrel::testing
