#pragma once

#include <optional>
#include <string>
#include <vector>

namespace netrel::cli {

// A file a command writes: the option that names it, the path given (nullopt: not asked
// for), and what it holds, for messages ("operation log").
struct OutputFile {
  std::string option;
  std::optional<std::string> path;
  std::string what;
};

// Refuses before a run, with the input/output error or a UsageError: an empty path, two
// outputs naming one file, a path that is a folder, a folder that does not exist or does not
// take new files, an output that is one of the command's inputs (the same file however
// spelled, links included). Nothing is created.
void CheckOutputFiles(const std::vector<OutputFile>& outputs,
                      const std::vector<std::string>& inputs = {});

// Files written in full or not at all. Add writes each into a new file in the folder of its
// path; Commit renames them over their paths once all are complete, so a failure of any
// (a full disk) leaves every path as it was. A path that is not a regular file (/dev/null,
// a pipe) is written directly by Commit. Temporary files not committed are removed. The
// input/output error names the path, what it holds and the system's reason.
class PendingOutputs {
 public:
  PendingOutputs() = default;
  ~PendingOutputs();
  PendingOutputs(const PendingOutputs&) = delete;
  PendingOutputs& operator=(const PendingOutputs&) = delete;

  void Add(const std::string& path, const std::string& text, const std::string& what);
  void Commit();

 private:
  struct Pending {
    std::string path, what;
    std::string target;     // path with a symbolic link resolved
    std::string temporary;  // empty: written directly
    std::string text;       // for a direct write
  };
  std::vector<Pending> pending_;
};

// One file written in full or not at all: into a new file in the same folder, renamed
// over path once complete, so path keeps its old content (or stays absent) when the write
// fails. A path that is not a regular file (/dev/null, a pipe) is written directly. The
// input/output error names path, what and the system's reason.
void WriteOutputFile(const std::string& path, const std::string& text, const std::string& what);

// Writes text to standard output; the input/output error when it cannot (a full disk).
void WriteStandardOutput(const std::string& text);

// A command must not start when its standard output is closed: a file it opens would take
// that descriptor and receive the report. True when stdout is open; stdin and stderr are
// pointed at /dev/null when closed.
bool StandardStreamsUsable();

}  // namespace netrel::cli
