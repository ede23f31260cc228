#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <system_error>

#include "cli/Jobs.h"
#include "cli/JsonText.h"
#include "cli/NetworkFileOptions.h"
#include "cli/Options.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "graph/NetworkFile.h"
#include "reliability/Evaluate.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/Text.h"
#include "support/WorkerPool.h"

namespace netrel::cli {

namespace {

std::string BatchUsage() {
  return "usage: netrel rel FILE FILE... | FOLDER | --csv FILE [options]\n"
         "\n"
         "Several networks: one row each, in the order given; a folder's network files (those\n"
         "with an extension of a format below) in the order of their names. The rows are\n"
         "written once every network is evaluated: a network that fails ends the batch with one\n"
         "line naming it, status 2 and no rows. Under mpirun the networks are spread over the\n"
         "processes (each process reads its networks itself), otherwise over threads; a process\n"
         "that dies ends the batch with one line naming its rank and no rows (mpirun's status,\n"
         "137 after kill -9; mpirun -q keeps its own report off stderr).\n"
         "Row: file, nodes, links, R, 1 - R (21 significant digits), the method, seconds.\n"
         "\n"
         "options (netrel rel --help describes the network file options):\n"
         "  --format, --p, --q, --p-attr, --q-attr, --directed-as\n"
         "  --method M     the exact method (default auto)\n"
         "  --csv          rows as CSV with a header line (the default for several networks)\n"
         "  --json         rows as JSON lines, one object a network\n"
         "  --output FILE  the rows into FILE, written in full or not at all\n"
         "  --threads N    threads evaluating networks, 0 for one per core (the default)\n"
         "  --timeout S, --memory SIZE\n"
         "                 as for one network\n";
}

const std::set<std::string>& BatchValued() {
  static const std::set<std::string> names = [] {
    std::set<std::string> valued = {"method", "output", "threads", "timeout", "memory"};
    valued.insert(NetworkFileValueOptions().begin(), NetworkFileValueOptions().end());
    return valued;
  }();
  return names;
}

const std::set<std::string> kBatchSwitches = {"csv", "json"};

// What every network of a batch is read and evaluated with: the same on every process.
struct BatchOptions {
  NetworkFileOptions network;
  RelMethod method = RelMethod::Auto;
};

BatchOptions ReadBatchOptions(const ParsedArgs& parsed) {
  BatchOptions options;
  options.network = ReadNetworkFileOptions(parsed);
  if (const auto text = parsed.Value("method")) options.method = ParseRelMethod(*text);
  if (options.method == RelMethod::Estimate) {
    throw UsageError("a batch gives exact values: --method estimate is for one network");
  }
  return options;
}

struct Row {
  int nodes = 0, links = 0;
  long double R = 0, unreliability = 1;
  RelMethod method = RelMethod::Auto;
  double seconds = 0;
  std::vector<std::string> warnings;
};

std::string StartsWithPath(const std::string& path, const std::string& message) {
  return message.rfind(path, 0) == 0 ? message : path + ": " + message;
}

// The row of one network; an error names the file.
Row EvaluateRow(const BatchOptions& options, const std::string& path) {
  try {
    const LoadedNetwork network =
        ReadNetwork(path, options.network.format, options.network.reliability);
    const Evaluation e = Evaluate(network.G, {.Method = options.method});
    return Row{NodeCount(network.G),
               LinkCount(network.G),
               e.reliability,
               e.unreliability,
               e.method,
               e.seconds,
               network.details.warnings};
  } catch (const Stopped&) {
    throw;
  } catch (const MemoryLimitError& e) {
    throw MemoryLimitError(StartsWithPath(path, e.what()));
  } catch (const RangeError& e) {
    throw RangeError(StartsWithPath(path, e.what()));
  } catch (const ConversionError& e) {
    throw ConversionError(StartsWithPath(path, e.what()));
  } catch (const IoError& e) {
    throw IoError(StartsWithPath(path, e.what()));
  } catch (const NetrelError& e) {
    throw NetrelError(StartsWithPath(path, e.what()));
  }
}

std::string RowBytes(const Row& row) {
  ByteWriter out;
  out.Put<std::int32_t>(row.nodes).Put<std::int32_t>(row.links).Put(row.R).Put(row.unreliability);
  out.Put(static_cast<std::int32_t>(row.method)).Put(row.seconds);
  out.Put<std::uint64_t>(row.warnings.size());
  for (const std::string& w : row.warnings) out.PutText(w);
  return out.Take();
}

Row RowOf(std::string_view bytes) {
  ByteReader in(bytes);
  Row row;
  row.nodes = in.Get<std::int32_t>();
  row.links = in.Get<std::int32_t>();
  row.R = in.Get<long double>();
  row.unreliability = in.Get<long double>();
  row.method = static_cast<RelMethod>(in.Get<std::int32_t>());
  row.seconds = in.Get<double>();
  const auto warnings = in.Get<std::uint64_t>();
  for (std::uint64_t i = 0; i < warnings; ++i) row.warnings.push_back(in.GetText());
  return row;
}

// A job for another process: the command's arguments (it reads the options from them as this
// process did) and the network's path.
std::string RowJob(const std::vector<std::string>& args, const std::string& path) {
  ByteWriter out;
  out.Put(static_cast<char>(JobKind::NetworkRow));
  out.Put<std::uint64_t>(args.size());
  for (const std::string& arg : args) out.PutText(arg);
  out.PutText(path);
  return out.Take();
}

bool IsNetworkFileName(const std::filesystem::path& path) {
  const std::string extension = Lower(path.extension().string());
  for (const NetworkFormatInfo& info : NetworkFormats()) {
    for (const char* known : info.extensions) {
      if (extension == known) return true;
    }
  }
  return false;
}

// The networks of the arguments: files as given, a folder's network files by name.
std::vector<std::string> BatchFiles(const std::vector<std::string>& positional) {
  std::vector<std::string> files;
  for (const std::string& arg : positional) {
    std::error_code error;
    if (!std::filesystem::is_directory(arg, error)) {
      files.push_back(arg);
      continue;
    }
    std::vector<std::string> inFolder;
    std::filesystem::directory_iterator entries(arg, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
      const std::filesystem::directory_entry& entry = *entries;
      if (!IsNetworkFileName(entry.path())) continue;
      // A network's name on a link to nothing (or a loop of links) is named, not taken for a
      // fault of the folder.
      std::error_code entryError;
      const bool regular = entry.is_regular_file(entryError);
      if (entryError) {
        throw IoError(EscapedText(entry.path().string()) + ": cannot be read (" +
                      entryError.message() + ")");
      }
      if (regular) inFolder.push_back(entry.path().string());
    }
    if (error) throw IoError(arg + ": the folder cannot be read (" + error.message() + ")");
    if (inFolder.empty()) throw IoError(arg + ": the folder holds no network file");
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }
  return files;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string RowText(const std::string& file, const Row& row, bool json) {
  std::ostringstream out;
  if (json) {
    out << "{\"file\": " << JsonString(file) << ", \"nodes\": " << row.nodes
        << ", \"links\": " << row.links << ", \"reliability\": " << JsonReliability(row.R)
        << ", \"unreliability\": " << JsonReliability(row.unreliability) << ", \"method\": \""
        << RelMethodName(row.method) << "\", \"seconds\": " << JsonReal(row.seconds) << "}\n";
  } else {
    out << CsvField(file) << "," << row.nodes << "," << row.links << "," << JsonReliability(row.R)
        << "," << JsonReliability(row.unreliability) << "," << RelMethodName(row.method) << ","
        << JsonReal(row.seconds) << "\n";
  }
  return out.str();
}

}  // namespace

bool IsRelBatch(const std::vector<std::string>& args) {
  try {
    // Every option of rel is known here, so that one a batch does not take is refused by the
    // batch, naming it.
    std::set<std::string> valued = BatchValued(), switches = kBatchSwitches;
    valued.insert(RelValueOptions().begin(), RelValueOptions().end());
    switches.insert(RelSwitches().begin(), RelSwitches().end());
    const ParsedArgs parsed = ParseArgs(args, valued, switches);
    std::error_code error;
    return parsed.Has("csv") || parsed.positional.size() > 1 ||
           (parsed.positional.size() == 1 &&
            std::filesystem::is_directory(parsed.positional[0], error));
  } catch (const NetrelError&) {
    return false;  // options of one network: rel itself says what is wrong
  }
}

int RelBatch(const std::vector<std::string>& args) {
  return RunGuarded("rel", BatchUsage(), args, [&args] {
    RefuseRepeatedOptions(args);
    ParsedArgs parsed;
    try {
      parsed = ParseArgs(args, BatchValued(), kBatchSwitches);
    } catch (const UsageError& e) {
      throw UsageError(std::string(e.what()) + " for several networks");
    }
    if (parsed.Has("csv") && parsed.Has("json")) {
      throw UsageError("--csv and --json both choose the rows' form: give one");
    }
    const BatchOptions options = ReadBatchOptions(parsed);
    const bool json = parsed.Has("json");
    const auto output = parsed.Value("output");
    const int threads = parsed.Value("threads")
                            ? static_cast<int>(ReadWholeNumber(*parsed.Value("threads"),
                                                               "--threads", 0, kMaxThreads))
                            : 0;
    ApplyRunLimits(parsed);
    if (parsed.positional.empty()) throw UsageError("no graph file given");
    const std::vector<std::string> files = BatchFiles(parsed.positional);
    if (output) CheckOutputFiles({{"--output", output, "rows"}}, files);

    RemoteWorkers* remote = CurrentRemoteWorkers();
    if (remote) remote->Open(threads, MemoryLimit());
    const int local = std::min<int>(ResolveThreads(threads), static_cast<int>(files.size()));
    JobPlaces places(local, remote);
    WorkerPool pool(std::min(places.Total(), kMaxThreads));
    std::vector<Row> rows(files.size());
    std::string text = json ? "" : "file,nodes,links,R,1-R,method,seconds\n";
    pool.Run(
        files.size(),
        [&](std::size_t i) {
          rows[i] = RowOf(places.Run([&] { return RowJob(args, files[i]); },
                                     [&] { return RowBytes(EvaluateRow(options, files[i])); }));
        },
        [&](std::size_t i) { text += RowText(files[i], rows[i], json); });
    for (std::size_t i = 0; i < files.size(); ++i) {
      for (const std::string& warning : rows[i].warnings) {
        std::cerr << "netrel rel: warning: " << files[i] << ": " << warning << "\n";
      }
    }
    if (output) {
      WriteOutputFile(*output, text, "rows");
    } else {
      WriteStandardOutput(text);
    }
    return 0;
  });
}

std::string AnswerNetworkRow(std::string_view job) {
  ByteReader in(job);
  if (in.Get<char>() != static_cast<char>(JobKind::NetworkRow)) {
    throw IoError("a job that is no network row came to the batch");
  }
  std::vector<std::string> args(static_cast<std::size_t>(in.Get<std::uint64_t>()));
  for (std::string& arg : args) arg = in.GetText();
  const std::string path = in.GetText();
  const BatchOptions options = ReadBatchOptions(ParseArgs(args, BatchValued(), kBatchSwitches));
  return RowBytes(EvaluateRow(options, path));
}

}  // namespace netrel::cli
