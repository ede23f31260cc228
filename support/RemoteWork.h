#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace netrel {

// Work done for this process by others (the ranks of an MPI run). A job is a string of bytes
// whose first byte says what it is (JobKind); the serving side hands it to its handler and
// sends back the handler's answer, or the error it raised. The core knows nothing of how the
// bytes travel.

enum class JobKind : char {
  CandidateCheck = 'C',  // a design run's reliability check of one candidate
  NetworkRow = 'R',      // one network file of a batch of rel
};

class RemoteWorkers {
 public:
  virtual ~RemoteWorkers() = default;

  // Before the first Call: how many threads each other process evaluates on (0: one per core)
  // and the memory one evaluation may take there (this process's limit, so that a network
  // refused here is refused there). Only the first call counts.
  virtual void Open(int threadsPerProcess, std::size_t memoryLimit) = 0;
  // Jobs the other processes run at once (0 before Open).
  virtual int Slots() const = 0;
  // Runs job on a free worker elsewhere and returns its answer. Waits under the calling
  // thread's stop signal (PollStop); an error the handler raised is raised here, of the same
  // kind with the same message; a process that stops answering raises a NetrelError naming it.
  // Safe to call from several threads at once.
  virtual std::string Call(const std::string& job) = 0;
  // After this process was stopped: ends the other processes' part in the run and names those
  // that no longer answer, in a few words for the line that reports the stop; empty when every
  // one answers.
  virtual std::string Unanswered() { return ""; }
};

// A handler of the serving side: the answer to a job, or an error.
using JobHandler = std::function<std::string(std::string_view job)>;

// What the serving side sends back for job: its status and the handler's answer, or the kind
// and message of the error it raised (a lack of memory included). Never raises.
std::string AnswerJob(const JobHandler& handler, std::string_view job);
// The handler's answer from what AnswerJob sent; the error, of its kind, when it raised one.
std::string OpenAnswer(std::string_view answer);

// Where the jobs of a run go: on this process while fewer than `local` run here, to the other
// processes otherwise. A run sizes its threads to Total(), so that every thread finds a
// place.
class JobPlaces {
 public:
  JobPlaces(int local, RemoteWorkers* remote);

  int Total() const;
  RemoteWorkers* Remote() const { return remote_; }

  // runHere() when a local place is free (it is held while runHere runs), else the remote
  // answer to job() (job is built only then).
  std::string Run(const std::function<std::string()>& job,
                  const std::function<std::string()>& runHere);

 private:
  mutable std::mutex mutex_;
  int freeLocal_;
  RemoteWorkers* remote_;
};

// Bytes of a job or an answer: numbers in the machine's own representation (the processes of
// a run are one program on one kind of machine), so a double or long double arrives with the
// same bits.
class ByteWriter {
 public:
  template <class T>
  ByteWriter& Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof(T));
    return *this;
  }
  ByteWriter& PutText(std::string_view text);
  template <class T>
  ByteWriter& PutVector(const std::vector<T>& values) {
    Put<std::uint64_t>(values.size());
    for (const T& v : values) Put(v);
    return *this;
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads what a ByteWriter wrote, in the same order; IoError when the bytes run out.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  template <class T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, Take(sizeof(T)), sizeof(T));
    return value;
  }
  std::string GetText();
  template <class T>
  std::vector<T> GetVector() {
    const auto count = Get<std::uint64_t>();
    if (count > bytes_.size() / sizeof(T)) Take(bytes_.size() + 1);  // raises
    std::vector<T> values(static_cast<std::size_t>(count));
    for (T& v : values) v = Get<T>();
    return values;
  }
  bool AtEnd() const { return bytes_.empty(); }

 private:
  const char* Take(std::size_t count);
  std::string_view bytes_;
};

}  // namespace netrel
