// The compiled half of the netrel Python package: it hands networks and run settings to the
// engine on a worker thread, keeps the interpreter answering Ctrl-C meanwhile, and turns the
// engine's answers and errors into Python values and exceptions. netrel/__init__.py turns
// networkx graphs and edge lists into the links this module takes.

#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/Options.h"
#include "cli/RunControl.h"
#include "design/DesignSearch.h"
#include "genetic/Evolution.h"
#include "genetic/OperationLog.h"
#include "genetic/RunSettings.h"
#include "graph/LinkValues.h"
#include "graph/NetworkBuild.h"
#include "graph/NetworkFile.h"
#include "graph/Representation.h"
#include "reliability/Evaluate.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/Text.h"

namespace py = pybind11;

namespace netrel::python {

namespace {

// ---------------------------------------------------------------------------------------------
// Errors: the engine's kinds as Python's, with the engine's messages.

// Where the network came from decides what a malformed input is: a file's fault is an OSError,
// a Python object's a ValueError.
enum class Source { File, Object };

// The limits of one call: the time limit as the stop signal's deadline, the memory limit for
// as long as the call lasts.
struct CallLimits {
  std::optional<double> timeout;
  std::optional<std::size_t> memory;
};

[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// The error of a call as the Python exception of its kind.
[[noreturn]] void Translate(const std::exception_ptr& error, Source source,
                            const CallLimits& limits) {
  try {
    std::rethrow_exception(error);
  } catch (const py::error_already_set&) {
    throw;
  } catch (const Stopped& e) {
    if (limits.timeout) {
      Raise(PyExc_TimeoutError,
            "the time limit of " + FormatReal(*limits.timeout) + " s (timeout=) ran out");
    }
    Raise(PyExc_KeyboardInterrupt, e.what());
  } catch (const MemoryLimitError& e) {
    // The memory limit is a bound the evaluation would pass; Python calls that a MemoryError.
    Raise(PyExc_MemoryError, e.what());
  } catch (const RangeError& e) {
    Raise(PyExc_ValueError, e.what());
  } catch (const IoError& e) {
    Raise(source == Source::File ? PyExc_OSError : PyExc_ValueError, e.what());
  } catch (const NetrelError& e) {
    Raise(PyExc_ValueError, e.what());
  } catch (const std::bad_alloc&) {
    Raise(PyExc_MemoryError,
          "out of memory (memory= bounds one evaluation, now " + MemoryText(MemoryLimit()) + ")");
  }
}

CallLimits ReadLimits(const py::object& timeout, const py::object& memory) {
  CallLimits limits;
  if (!timeout.is_none()) limits.timeout = cli::ParseSeconds(py::str(timeout), "timeout");
  if (!memory.is_none()) limits.memory = cli::ParseMemorySize(py::str(memory), "memory");
  return limits;
}

// Sets the memory limit while alive, the previous one coming back at the end.
class MemoryLimitScope {
 public:
  explicit MemoryLimitScope(std::optional<std::size_t> bytes) : previous_(MemoryLimit()) {
    if (bytes) SetMemoryLimit(*bytes);
  }
  ~MemoryLimitScope() { SetMemoryLimit(previous_); }
  MemoryLimitScope(const MemoryLimitScope&) = delete;
  MemoryLimitScope& operator=(const MemoryLimitScope&) = delete;

 private:
  std::size_t previous_;
};

// Runs work on a worker thread under a stop signal of its own, the interpreter's lock
// released. Every tenth of a second the calling thread takes the lock back to look for Ctrl-C
// (a KeyboardInterrupt requests the stop, which the engine answers within a second) and to
// run poll, which hands to Python what the work reported so far; poll runs once more after
// the work. Whatever work or poll raised is raised here once the worker has ended.
void RunOnWorker(const CallLimits& limits, const std::function<void()>& work,
                 const std::function<void()>& poll) {
  StopSignal signal;
  if (limits.timeout) signal.LimitTo(*limits.timeout);
  const MemoryLimitScope memory(limits.memory);
  std::exception_ptr workError;
  bool done = false;
  std::mutex mutex;
  std::condition_variable finished;
  std::thread thread([&] {
    const StopScope scope(&signal);
    try {
      work();
    } catch (...) {
      workError = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
  });
  std::exception_ptr pollError;
  bool interrupted = false;
  for (bool ended = false; !ended;) {
    {
      const py::gil_scoped_release release;
      std::unique_lock lock(mutex);
      ended = finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; });
    }
    if (interrupted || pollError) continue;
    if (PyErr_CheckSignals() != 0) {
      interrupted = true;
      signal.Request();
      continue;
    }
    try {
      poll();
    } catch (...) {
      pollError = std::current_exception();
      signal.Request();
    }
  }
  {
    const py::gil_scoped_release release;
    thread.join();
  }
  // The KeyboardInterrupt of PyErr_CheckSignals is still pending.
  if (interrupted) throw py::error_already_set();
  if (pollError) std::rethrow_exception(pollError);
  if (workError) std::rethrow_exception(workError);
}

// ---------------------------------------------------------------------------------------------
// Reliability.

// What netrel.reliability answers: the evaluation, and what reading the network found.
struct ReliabilityResult {
  double reliability = 0;
  double unreliability = 1;
  double log10 = 0;
  bool reached = false;
  double required = 0;
  std::string method;
  double seconds = 0;
  int nodes = 0, links = 0;
  int components = 0, blocks = 0, bridges = 0;
  int largestBlockNodes = 0, largestBlockLinks = 0;
  int mergedLinks = 0, selfLoops = 0;
  std::map<std::string, int> methodBlocks;
};

// log10 R, also where R is below the range of long double though no block is 0 (then from
// the blocks' own reliabilities); -inf for R = 0.
double Log10Reliability(const Evaluation& e) {
  if (e.reliability > 0) return static_cast<double>(std::log10(e.reliability));
  if (e.components != 1 || e.blocks.empty()) return -INFINITY;
  long double sum = 0;
  for (const BlockReport& block : e.blocks) {
    if (!(block.reliability > 0)) return -INFINITY;
    sum += std::log10(block.reliability);
  }
  return static_cast<double>(sum);
}

ReliabilityResult Report(const LoadedNetwork& network, const Evaluation& e, double required) {
  ReliabilityResult r;
  r.reliability = static_cast<double>(e.reliability);
  r.unreliability = static_cast<double>(e.unreliability);
  r.log10 = Log10Reliability(e);
  r.reached = e.reached;
  r.required = required;
  r.method = RelMethodName(e.method);
  r.seconds = e.seconds;
  r.nodes = NodeCount(network.G);
  r.links = LinkCount(network.G);
  r.components = e.components;
  r.blocks = e.BlockCount();
  r.bridges = e.bridges;
  r.largestBlockNodes = e.largestBlockNodes;
  r.largestBlockLinks = e.largestBlockLinks;
  r.mergedLinks = network.details.mergedLinks;
  r.selfLoops = network.details.selfLoops;
  for (const MethodInfo& info : RelMethods()) {
    if (info.Check != nullptr) r.methodBlocks[info.Name] = e.BlocksBy(info.Id);
  }
  return r;
}

// Where the links' reliabilities come from: the fixed p and q as texts (the number rule reads
// each with its complement from the digits written), an attribute, whether its values are
// failure probabilities.
LinkReliabilityChoice ReadChoice(const std::optional<std::string>& p,
                                 const std::optional<std::string>& q, const std::string& attribute,
                                 bool failures) {
  LinkValueTexts texts{p, q, std::nullopt, std::nullopt};
  if (!attribute.empty()) (failures ? texts.qAttribute : texts.pAttribute) = attribute;
  return ReadLinkValues(texts, {"p", "q", "p_attr", "q_attr"});
}

struct EvaluationOptions {
  std::string method;
  double required = 0;
};

ReliabilityResult EvaluateLoaded(const std::function<LoadedNetwork()>& load,
                                 const EvaluationOptions& options, const CallLimits& limits) {
  const RelMethod method = ParseRelMethod(options.method);
  if (!MethodInfoOf(method).Exact) {
    // A value here reads as exact: an estimate, with its interval, is the command line's.
    throw RangeError("method: " + options.method +
                     " is not exact, and reliability() gives exact values only (netrel rel "
                     "--method estimate gives the estimate with its interval)");
  }
  if (!(options.required >= 0 && options.required <= 1)) {
    throw RangeError("required: " + FormatShortest(options.required) + " is outside 0..1");
  }
  ReliabilityResult result;
  RunOnWorker(
      limits,
      [&] {
        const LoadedNetwork network = load();
        const Evaluation e = Evaluate(network.G, {method, options.required});
        result = Report(network, e, options.required);
      },
      [] {});
  return result;
}

// One link as netrel/__init__.py hands it over: the two ends' indices from 0 and the value the
// input gives it (a text, or None).
using PyLink = std::tuple<int, int, std::optional<std::string>>;

ReliabilityResult ReliabilityOfLinks(const std::string& name,
                                     const std::vector<std::string>& nodeNames,
                                     const std::vector<PyLink>& links, bool directed,
                                     bool ownValues, const std::vector<std::string>& attributes,
                                     const std::optional<std::string>& p,
                                     const std::optional<std::string>& q,
                                     const std::string& attribute, bool failures,
                                     const std::string& method, double required,
                                     const py::object& timeout, const py::object& memory) {
  CallLimits limits;
  try {
    limits = ReadLimits(timeout, memory);
    const LinkReliabilityChoice choice = ReadChoice(p, q, attribute, failures);
    detail::RawNetwork raw;
    raw.nodes = static_cast<int>(nodeNames.size());
    raw.names = nodeNames;
    raw.directed = directed;
    raw.ownValues = ownValues;
    raw.columns = ownValues;
    raw.linkAttributes = attributes;
    for (const std::string& a : attributes) raw.attributeFound |= a == attribute;
    for (const auto& [u, v, value] : links) {
      detail::RawLink link;
      link.u = u;
      link.v = v;
      if (value) link.text = *value;
      raw.links.push_back(std::move(link));
    }
    return EvaluateLoaded(
        [&] { return detail::BuildNetwork(raw, NetworkFormat::EdgeList, choice, name); },
        {method, required}, limits);
  } catch (...) {
    Translate(std::current_exception(), Source::Object, limits);
  }
}

ReliabilityResult ReliabilityOfFile(const std::string& path, const std::optional<std::string>& p,
                                    const std::optional<std::string>& q,
                                    const std::string& attribute, bool failures,
                                    const std::string& format, const std::string& method,
                                    double required, const py::object& timeout,
                                    const py::object& memory) {
  CallLimits limits;
  try {
    limits = ReadLimits(timeout, memory);
    LinkReliabilityChoice choice = ReadChoice(p, q, attribute, failures);
    // As on the command line: with q, an edge list's third column is a failure probability.
    if (q && attribute.empty()) choice.failures = true;
    return EvaluateLoaded([&] { return ReadNetwork(path, format, choice); }, {method, required},
                          limits);
  } catch (...) {
    Translate(std::current_exception(), Source::File, limits);
  }
}

// ---------------------------------------------------------------------------------------------
// The design run.

// Reports made on the worker thread, handed to the Python thread as they come.
template <class Report>
class Pending {
 public:
  void Add(const Report& report) {
    const std::lock_guard lock(mutex_);
    pending_.push_back(report);
  }
  std::deque<Report> Take() {
    const std::lock_guard lock(mutex_);
    std::deque<Report> taken;
    taken.swap(pending_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::deque<Report> pending_;
};

// Reports of a run for the Python thread: generations as they end, and the operation log.
class Collector : public EvolutionObserver {
 public:
  void OnGeneration(const GenerationStats& stats) override { generations_.Add(stats); }
  void OnOperation(const OperationRecord& operation) override { log_.push_back(operation); }
  void OnNotice(const std::string& text) override { notices_.push_back(text); }

  std::deque<GenerationStats> Take() { return generations_.Take(); }
  // Read once the run has ended.
  const std::vector<OperationRecord>& Log() const { return log_; }
  const std::vector<std::string>& Notices() const { return notices_; }

 private:
  Pending<GenerationStats> generations_;
  std::vector<OperationRecord> log_;
  std::vector<std::string> notices_;
};

const std::map<std::string, RunField>& FieldsByKeyword() {
  static const std::map<std::string, RunField> fields = {{"nodes", RunField::VertexCount},
                                                         {"links", RunField::EdgeCount},
                                                         {"population", RunField::PopSize},
                                                         {"mutation", RunField::MutProb},
                                                         {"cost", RunField::Cost},
                                                         {"diameter", RunField::MaxDiam},
                                                         {"tournament", RunField::TourSize},
                                                         {"iterations", RunField::IterCount},
                                                         {"seed", RunField::Seed},
                                                         {"threads", RunField::Threads},
                                                         {"compare", RunField::Compare},
                                                         {"method", RunField::Method},
                                                         {"p", RunField::LinkP}};
  return fields;
}

// The keyword arguments' texts as run settings, read and checked by the window's rules;
// base gives the fields not given.
CheckedRunSettings ReadSettings(const std::map<std::string, std::string>& texts,
                                const std::string& function, const RunSettings& base = {}) {
  std::map<RunField, std::string> fields;
  for (const auto& [keyword, text] : texts) {
    const auto field = FieldsByKeyword().find(keyword);
    if (field == FieldsByKeyword().end())
      throw ConversionError(function + ": no setting " + keyword);
    fields[field->second] = text;
  }
  const RunSettings s = ReadRunSettings(fields, base);
  if (s.Cost < 0) {
    const auto given = texts.find("cost");
    throw RangeError(function +
                     ": cost=" + (given != texts.end() ? given->second : FormatReal(s.Cost)) +
                     " is below 0: the budget adds a share (0..100 %) of the free node pairs");
  }
  return CheckRunSettings(s);
}

// The links of g as (v, w, reliability), v < w, in order.
py::list LinkList(const Graph& g) {
  py::list links;
  for (const auto& [v, w] : SortedLinks(g)) {
    double p = 0;
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      if (g.Adj[k] == w) p = g.Pr[k];
    }
    links.append(py::make_tuple(v, w, p));
  }
  return links;
}

py::dict Individual(const PopPrDiam& population, std::size_t i) {
  const Graph& g = population.Pop[i].Gr;
  py::dict d;
  d["nodes"] = NodeCount(g);
  d["links"] = LinkList(g);
  d["reliability"] = population.Pr[i];
  d["diameter"] = population.Diam[i];
  return d;
}

py::dict Evolve(const std::map<std::string, std::string>& texts, const py::object& callback,
                const py::object& timeout, const py::object& memory) {
  CallLimits limits;
  try {
    limits = ReadLimits(timeout, memory);
    const CheckedRunSettings run = ReadSettings(texts, "evolve");
    const std::string& warning = run.BudgetWarning();
    RunState state;
    Collector collector;
    const auto report = [&] {
      for (const GenerationStats& stats : collector.Take()) {
        if (!callback.is_none()) callback(stats.Generation, stats.Best, stats.Mean, stats.Worst);
      }
    };
    RunOnWorker(
        limits, [&] { RunEvolution(run, state, &collector); }, report);
    report();

    py::list population;
    for (std::size_t i = 0; i < state.CurPop.Pop.size(); ++i) {
      population.append(Individual(state.CurPop, i));
    }
    py::list log;
    for (const OperationRecord& r : collector.Log()) {
      log.append(
          py::make_tuple(r.Column, r.Header, r.Verdict, r.Edges, r.Rel, r.TimeOrig, r.TimeCumul));
    }
    py::dict tallies;
    tallies["constraint_cuts"] = state.DCutCount;
    tallies["reliability_cuts"] = state.RCutCount;
    tallies["approved"] = state.ApprovedCount;
    tallies["evaluations"] = state.Evaluations;
    tallies["remembered"] = state.Remembered;
    tallies["constructed"] = state.Constructed;
    py::dict result;
    result["population"] = population;
    result["best"] = BestIndividual(state.CurPop);
    result["log"] = log;
    result["log_csv"] = OperationLogCsv(collector.Log());
    result["tallies"] = tallies;
    result["seconds"] = state.RunTime;
    result["link_budget"] = run.LinkBudget();
    py::list notices;
    if (!warning.empty()) notices.append(warning);
    for (const std::string& notice : collector.Notices()) notices.append(notice);
    result["notices"] = notices;
    return result;
  } catch (...) {
    Translate(std::current_exception(), Source::Object, limits);
  }
}

// ---------------------------------------------------------------------------------------------
// The design search.

// Progress of a search for the Python thread. A stop comes from the worker's stop signal.
class DesignCollector : public DesignObserver {
 public:
  void OnProgress(const DesignProgress& progress) override { progress_.Add(progress); }
  std::deque<DesignProgress> Take() { return progress_.Take(); }

 private:
  Pending<DesignProgress> progress_;
};

DesignOptions ReadDesignOptions(const py::object& time, const py::object& patience) {
  constexpr std::uint64_t kMostPatience = 1000000;  // as netrel design --patience
  DesignOptions options;
  if (!time.is_none()) options.TimeLimit = cli::ParseSeconds(py::str(time), "time");
  if (!patience.is_none()) {
    options.Patience = static_cast<int>(
        ReadWholeNumber(std::string(py::str(patience)), "patience", 1, kMostPatience));
  }
  return options;
}

py::dict Design(const std::map<std::string, std::string>& texts, const py::object& time,
                const py::object& patience, const py::object& callback, const py::object& timeout,
                const py::object& memory) {
  CallLimits limits;
  try {
    limits = ReadLimits(timeout, memory);
    // The search evaluates with the method that suits each design unless told otherwise.
    RunSettings base;
    base.Method = RelMethod::Auto;
    const CheckedRunSettings run = ReadSettings(texts, "design", base);
    const DesignOptions options = ReadDesignOptions(time, patience);
    DesignCollector collector;
    const auto report = [&] {
      for (const DesignProgress& p : collector.Take()) {
        if (!callback.is_none()) {
          callback(p.Round, static_cast<double>(p.Unreliability), static_cast<double>(p.Bound));
        }
      }
    };
    DesignResult found;
    RunOnWorker(
        limits, [&] { found = SearchDesign(run, options, &collector); }, report);
    report();

    py::dict result;
    result["nodes"] = NodeCount(found.Best.Gr);
    result["links"] = LinkList(found.Best.Gr);
    result["reliability"] = static_cast<double>(found.Reliability);
    result["unreliability"] = static_cast<double>(found.Unreliability);
    result["unreliability_low"] = static_cast<double>(found.UnreliabilityLow);
    result["gap"] = static_cast<double>(found.Gap());
    result["diameter"] = found.Diameter;
    result["rounds"] = found.Rounds;
    result["evaluations"] = found.Evaluations;
    result["seconds"] = found.Seconds;
    result["end"] = DesignEndText(found.End, options);
    result["link_budget"] = run.LinkBudget();
    py::list notices;
    if (!run.BudgetWarning().empty()) notices.append(run.BudgetWarning());
    result["notices"] = notices;
    return result;
  } catch (...) {
    Translate(std::current_exception(), Source::Object, limits);
  }
}

}  // namespace

}  // namespace netrel::python

PYBIND11_MODULE(_core, m) {
  using netrel::python::ReliabilityResult;
  m.doc() = "The netrel engine; use the netrel package, which wraps it.";

  py::class_<ReliabilityResult>(m, "Reliability")
      .def_readonly("reliability", &ReliabilityResult::reliability, "R")
      .def_readonly("unreliability", &ReliabilityResult::unreliability, "1 - R, kept apart")
      .def_readonly("log10", &ReliabilityResult::log10, "log10 R, also below the range of R")
      .def_readonly("reached", &ReliabilityResult::reached, "R reaches the required value")
      .def_readonly("required", &ReliabilityResult::required)
      .def_readonly("method", &ReliabilityResult::method)
      .def_readonly("seconds", &ReliabilityResult::seconds)
      .def_readonly("nodes", &ReliabilityResult::nodes)
      .def_readonly("links", &ReliabilityResult::links)
      .def_readonly("components", &ReliabilityResult::components)
      .def_readonly("blocks", &ReliabilityResult::blocks)
      .def_readonly("bridges", &ReliabilityResult::bridges)
      .def_readonly("largest_block_nodes", &ReliabilityResult::largestBlockNodes)
      .def_readonly("largest_block_links", &ReliabilityResult::largestBlockLinks)
      .def_readonly("merged_links", &ReliabilityResult::mergedLinks)
      .def_readonly("self_loops", &ReliabilityResult::selfLoops)
      .def_readonly("method_blocks", &ReliabilityResult::methodBlocks)
      .def_property_readonly("largest_block",
                             [](const ReliabilityResult& r) {
                               return py::make_tuple(r.largestBlockNodes, r.largestBlockLinks);
                             })
      .def("__repr__", [](const ReliabilityResult& r) {
        return "Reliability(R=" + netrel::FormatShortest(r.reliability) +
               ", 1 - R=" + netrel::FormatShortest(r.unreliability) + ", method=" + r.method +
               ", nodes=" + std::to_string(r.nodes) + ", links=" + std::to_string(r.links) +
               ", blocks=" + std::to_string(r.blocks) + ", bridges=" + std::to_string(r.bridges) +
               ", reached=" + (r.reached ? "True" : "False") + ")";
      });

  m.def("reliability_of_links", &netrel::python::ReliabilityOfLinks, py::arg("name"),
        py::arg("nodes"), py::arg("links"), py::arg("directed"), py::arg("own_values"),
        py::arg("attributes"), py::arg("p"), py::arg("q"), py::arg("attribute"),
        py::arg("failures"), py::arg("method"), py::arg("required"), py::arg("timeout"),
        py::arg("memory"));
  m.def("reliability_of_file", &netrel::python::ReliabilityOfFile, py::arg("path"), py::arg("p"),
        py::arg("q"), py::arg("attribute"), py::arg("failures"), py::arg("format"),
        py::arg("method"), py::arg("required"), py::arg("timeout"), py::arg("memory"));
  m.def("evolve", &netrel::python::Evolve, py::arg("settings"), py::arg("callback"),
        py::arg("timeout"), py::arg("memory"));
  m.def("design", &netrel::python::Design, py::arg("settings"), py::arg("time"),
        py::arg("patience"), py::arg("callback"), py::arg("timeout"), py::arg("memory"));
  m.def("method_names", [] { return netrel::RelMethodNames(", "); });
}
