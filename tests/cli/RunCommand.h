#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace netrel::testing
