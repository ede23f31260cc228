#include "cli/Outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/Options.h"
#include "support/Errors.h"

namespace netrel::cli {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void CannotWrite(const std::string& path, const std::string& what,
                              const std::string& reason) {
  throw IoError(path + ": cannot write the " + what + ": " + reason);
}

// Writes all of text to fd; the errno of the failure, or 0.
int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

// The file a path names, for telling two paths of one file apart: absolute, with its links
// and "." and ".." resolved as far as it exists.
fs::path Identity(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return fs::path(path).lexically_normal();
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (Identity(a) == Identity(b)) return true;
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;  // hard links of one file
}

void CheckFolder(const OutputFile& output) {
  const std::string& path = *output.path;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) CannotWrite(path, output.what, "it is a folder");
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    if (::access(path.c_str(), W_OK) != 0) CannotWrite(path, output.what, Reason(errno));
    return;
  }
  fs::path folder = Identity(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, error)) {
    CannotWrite(path, output.what, "the folder " + folder.string() + " does not exist");
  }
  if (::access(folder.c_str(), W_OK) != 0) CannotWrite(path, output.what, Reason(errno));
  // The text will go to a new file beside the target: make sure one can be made there before
  // the run (a file of /proc, a read-only mount), not after it.
  std::string probe = (folder / ".netrel-probe.XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    CannotWrite(path, output.what,
                "no new file can be made in " + folder.string() + " (" + Reason(errno) + ")");
  }
  ::close(fd);
  ::unlink(probe.c_str());
}

// A device or pipe takes the text as it comes.
void WriteDirectly(const std::string& path, const std::string& text, const std::string& what) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) CannotWrite(path, what, Reason(errno));
  const int error = WriteAll(fd, text);
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (error != 0 || closed != 0) CannotWrite(path, what, Reason(error != 0 ? error : closed));
}

mode_t NewFileMode(const fs::file_status& status) {
  if (fs::exists(status)) return static_cast<mode_t>(status.permissions()) & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void CheckOutputFiles(const std::vector<OutputFile>& outputs,
                      const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const OutputFile& output = outputs[i];
    if (!output.path) continue;
    if (output.path->empty()) throw UsageError(output.option + " needs a file name, not ''");
    for (const std::string& input : inputs) {
      if (SameFile(input, *output.path)) {
        throw UsageError(output.option + " names " + *output.path +
                         ", an input of the command: an output never replaces an input");
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[j].path && SameFile(*outputs[j].path, *output.path)) {
        throw UsageError(outputs[j].option + " and " + output.option + " name one file, " +
                         *output.path + ": each output needs its own");
      }
    }
    CheckFolder(output);
  }
}

void PendingOutputs::Add(const std::string& path, const std::string& text,
                         const std::string& what) {
  Pending pending{path, what, path, "", text};
  std::error_code error;
  if (fs::is_symlink(pending.target, error)) {  // write the file the link names, keep the link
    const fs::path real = fs::canonical(pending.target, error);
    if (!error) pending.target = real.string();
  }
  const fs::file_status status = fs::status(pending.target, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {  // written when committed
    pending_.push_back(std::move(pending));
    return;
  }
  pending.text.clear();
  fs::path folder = fs::path(pending.target).parent_path();
  if (folder.empty()) folder = ".";
  pending.temporary =
      (folder / ("." + fs::path(pending.target).filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pending.temporary.data());
  if (fd < 0) {
    // The text goes to a new file beside the target first; say where that failed, not only
    // why (a file of /proc is there, but no file can be made beside it).
    CannotWrite(path, what,
                "no new file can be made in " + folder.string() + " (" + Reason(errno) + ")");
  }
  pending_.push_back(pending);  // removed again by the destructor when anything fails
  int failure = ::fchmod(fd, NewFileMode(status)) == 0 ? 0 : errno;
  if (failure == 0) failure = WriteAll(fd, text);
  if (failure == 0 && ::fsync(fd) != 0 && errno != EINVAL) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) CannotWrite(path, what, Reason(failure));
}

void PendingOutputs::Commit() {
  // Devices and pipes first: they may fail (/dev/full), a rename in one folder hardly.
  for (const Pending& pending : pending_) {
    if (pending.temporary.empty()) WriteDirectly(pending.path, pending.text, pending.what);
  }
  for (Pending& pending : pending_) {
    if (pending.temporary.empty()) continue;
    if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
      CannotWrite(pending.path, pending.what, Reason(errno));
    }
    pending.temporary.clear();
  }
  pending_.clear();
}

PendingOutputs::~PendingOutputs() {
  for (const Pending& pending : pending_) {
    if (!pending.temporary.empty()) ::unlink(pending.temporary.c_str());
  }
}

void WriteOutputFile(const std::string& path, const std::string& text, const std::string& what) {
  PendingOutputs outputs;
  outputs.Add(path, text, what);
  outputs.Commit();
}

void WriteStandardOutput(const std::string& text) {
  const int error = WriteAll(STDOUT_FILENO, text);
  if (error != 0) throw IoError("standard output: cannot write the report: " + Reason(error));
}

bool StandardStreamsUsable() {
  const auto closed = [](int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; };
  const bool stdinClosed = closed(STDIN_FILENO), stdoutClosed = closed(STDOUT_FILENO),
             stderrClosed = closed(STDERR_FILENO);
  // Lowest free descriptors first: each open takes the one that is missing.
  if (stdinClosed) ::open("/dev/null", O_RDONLY);
  if (stdoutClosed) ::open("/dev/null", O_RDONLY);  // taken, but every write fails
  if (stderrClosed) ::open("/dev/null", O_WRONLY);
  return !stdoutClosed;
}

}  // namespace netrel::cli
