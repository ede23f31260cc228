#include "distributed/MpiCluster.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <list>
#include <utility>

#include "support/Clock.h"
#include "support/Errors.h"
#include "support/WorkerPool.h"

namespace netrel::distributed {

namespace {

enum Tag : int { kOpen = 1, kSlots, kJob, kAnswer, kBeat, kEnd, kLeaving, kBye };

constexpr auto kTick = std::chrono::milliseconds(1);
constexpr double kBeatSeconds = 0.2;
constexpr double kLeaveSeconds = 3;  // how long the end of a run waits for the other ranks
// How long a stopped run waits for each rank to say it is leaving. mpirun gives a process 1 s
// between its SIGTERM and its SIGKILL, and rank 0 must have named a silent rank by then.
constexpr double kNoticeSeconds = 0.5;

bool LaunchedByMpi() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

std::string ErrorText(int code) {
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  MPI_Error_string(code, text, &length);
  return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

// Raises IoError naming the rank a call failed with.
void Check(int code, int rank, const char* what) {
  if (code == MPI_SUCCESS) return;
  throw IoError("rank " + std::to_string(rank) + " of the MPI run: " + what + " failed (" +
                ErrorText(code) + ")");
}

// A message waiting from source (or any rank), with its sender and tag; false when none.
bool Receive(int source, int& from, int& tag, std::string& bytes) {
  int flag = 0;
  MPI_Status status;
  Check(MPI_Iprobe(source, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &status),
        source == MPI_ANY_SOURCE ? 0 : source, "waiting for a message");
  if (flag == 0) return false;
  int count = 0;
  MPI_Get_count(&status, MPI_BYTE, &count);
  bytes.assign(static_cast<std::size_t>(count), '\0');
  from = status.MPI_SOURCE;
  tag = status.MPI_TAG;
  Check(MPI_Recv(bytes.data(), count, MPI_BYTE, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE), from,
        "receiving a message");
  return true;
}

void SendNow(int rank, int tag, const std::string& bytes) {
  Check(MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, rank, tag, MPI_COMM_WORLD),
        rank, "sending a message");
}

}  // namespace

// A message sent without waiting; its bytes stay here until MPI is done with them.
struct MpiCluster::Outgoing {
  std::string bytes;
  int rank = 0;
  MPI_Request request = MPI_REQUEST_NULL;
};

namespace {

using Sending = std::list<MpiCluster::Outgoing>;

// Sends bytes to rank without waiting: they stay in sending until MPI is done with them.
void Post(Sending& sending, int rank, int tag, std::string bytes, const char* what) {
  MpiCluster::Outgoing& out = sending.emplace_back();
  out.bytes = std::move(bytes);
  out.rank = rank;
  Check(MPI_Isend(out.bytes.data(), static_cast<int>(out.bytes.size()), MPI_BYTE, rank, tag,
                  MPI_COMM_WORLD, &out.request),
        rank, what);
}

// Forgets the sends that MPI is done with.
void Settle(Sending& sending, const char* what) {
  for (auto it = sending.begin(); it != sending.end();) {
    int done = 0;
    Check(MPI_Test(&it->request, &done, MPI_STATUS_IGNORE), it->rank, what);
    it = done != 0 ? sending.erase(it) : std::next(it);
  }
}

}  // namespace

std::unique_ptr<MpiCluster> MpiCluster::Join(int& argc, char**& argv) {
  if (!LaunchedByMpi()) return nullptr;
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided) != MPI_SUCCESS) {
    throw IoError("MPI did not start");
  }
  // Failures come back as codes, so that a rank that fails is named instead of the run
  // aborting without a word.
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  std::unique_ptr<MpiCluster> cluster(new MpiCluster(rank, size));
  if (provided < MPI_THREAD_SERIALIZED) {
    cluster->Finish(0);
    throw IoError("MPI cannot be used from more than one thread here");
  }
  return cluster;
}

MpiCluster::MpiCluster(int rank, int size)
    : rank_(rank),
      size_(size),
      freeSlots_(static_cast<std::size_t>(size), 0),
      lastHeard_(static_cast<std::size_t>(size), 0.0),
      leaving_(static_cast<std::size_t>(size), 0),
      ended_(static_cast<std::size_t>(size), 0) {}

MpiCluster::~MpiCluster() {
  if (rank_ == 0 && !finished_) Finish(0);
}

// --- Rank 0 ----------------------------------------------------------------------------------

void MpiCluster::Open(int threadsPerProcess, std::size_t memoryLimit) {
  {
    std::lock_guard lock(mutex_);
    if (opened_ || size_ < 2) return;
  }
  ByteWriter open;
  open.Put<std::int32_t>(threadsPerProcess).Put<std::uint64_t>(memoryLimit);
  const std::string bytes = open.Take();
  for (int r = 1; r < size_; ++r) SendNow(r, kOpen, bytes);
  int slots = 0;
  const double start = Now();
  for (int r = 1; r < size_; ++r) {
    int flag = 0;
    MPI_Status status;
    while (flag == 0) {
      Check(MPI_Iprobe(r, kSlots, MPI_COMM_WORLD, &flag, &status), r, "waiting for its threads");
      if (flag != 0) break;
      PollStop();
      if (Now() - start > kSilenceSeconds) {
        failed_ = true;
        throw IoError("rank " + std::to_string(r) + " of the MPI run did not answer");
      }
      std::this_thread::sleep_for(kTick);
    }
    std::int32_t threads = 0;
    Check(
        MPI_Recv(&threads, sizeof threads, MPI_BYTE, r, kSlots, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
        r, "receiving its threads");
    freeSlots_[static_cast<std::size_t>(r)] = threads;
    lastHeard_[static_cast<std::size_t>(r)] = Now();
    slots += threads;
  }
  std::lock_guard lock(mutex_);
  slots_ = slots;
  opened_ = true;
  office_ = std::thread([this] { OfficeLoop(); });
}

int MpiCluster::Slots() const {
  std::lock_guard lock(mutex_);
  return slots_;
}

std::string MpiCluster::Call(const std::string& job) {
  std::unique_lock lock(mutex_);
  if (!opened_) throw NetrelError("the MPI run's other ranks were not opened");
  if (failed_) throw NetrelError(failure_);
  const std::uint64_t id = nextId_++;
  auto pending = std::make_shared<Pending>();
  waiting_[id] = pending;
  queue_.emplace_back(id, job);
  changed_.notify_all();
  while (!pending->done) {
    changed_.wait_for(lock, std::chrono::milliseconds(20));
    if (pending->done) break;
    lock.unlock();
    try {
      PollStop();
    } catch (...) {
      lock.lock();
      // Not yet sent: it goes; sent: its answer is dropped when it comes.
      const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                       [id](const auto& item) { return item.first == id; });
      if (queued != queue_.end()) {
        queue_.erase(queued);
        waiting_.erase(id);
      } else {
        pending->abandoned = true;
      }
      throw;
    }
    lock.lock();
  }
  std::string answer = std::move(pending->answer);
  waiting_.erase(id);
  if (answer.empty()) throw NetrelError(failure_);
  lock.unlock();
  return OpenAnswer(answer);
}

void MpiCluster::Fail(const std::string& message) {
  std::lock_guard lock(mutex_);
  if (!failed_) {
    failed_ = true;
    failure_ = message;
  }
  for (auto& [id, pending] : waiting_) pending->done = true;
  changed_.notify_all();
}

void MpiCluster::NoteLeaving(std::size_t rank, int tag) {
  if (tag == kLeaving || tag == kBye) leaving_[rank] = 1;
  if (tag == kBye) ended_[rank] = 1;
}

void MpiCluster::ReceiveAll() {
  int from = 0, tag = 0;
  std::string bytes;
  while (Receive(MPI_ANY_SOURCE, from, tag, bytes)) {
    const auto r = static_cast<std::size_t>(from);
    std::lock_guard lock(mutex_);
    lastHeard_[r] = Now();
    NoteLeaving(r, tag);
    if (tag != kAnswer) continue;
    ByteReader in(bytes);
    const auto id = in.Get<std::uint64_t>();
    ++freeSlots_[r];
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) continue;
    if (it->second->abandoned) {
      waiting_.erase(it);
      continue;
    }
    it->second->answer = bytes.substr(sizeof id);
    it->second->done = true;
    changed_.notify_all();
  }
}

void MpiCluster::OfficeLoop() {
  Sending sending;
  try {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (closing_ || failed_) break;
        // Every queued job that a rank has a slot for goes out now.
        while (!queue_.empty()) {
          const auto most = std::max_element(freeSlots_.begin() + 1, freeSlots_.end());
          if (*most <= 0) break;
          const int r = static_cast<int>(most - freeSlots_.begin());
          auto [id, job] = std::move(queue_.front());
          queue_.pop_front();
          --*most;
          ByteWriter message;
          message.Put(id);
          Post(sending, r, kJob, message.Take() + job, "sending a job");
        }
      }
      Settle(sending, "sending a job");
      ReceiveAll();
      std::unique_lock lock(mutex_);
      for (int r = 1; r < size_; ++r) {
        const double silent = Now() - lastHeard_[static_cast<std::size_t>(r)];
        if (silent > kSilenceSeconds) {
          lock.unlock();
          Fail("rank " + std::to_string(r) +
               " of the MPI run stopped answering (nothing from it for " +
               std::to_string(static_cast<int>(kSilenceSeconds)) + " s)");
          return;
        }
      }
      if (queue_.empty() && !closing_) changed_.wait_for(lock, kTick);
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// Tells every other rank once that the run is over, and takes what they still send until
// each has said goodbye or kLeaveSeconds have passed; or until noticeSeconds have passed while
// a rank has not yet said that it is leaving.
void MpiCluster::EndRanks(double noticeSeconds) {
  const auto all = [this](const std::vector<char>& ranks) {
    return std::count(ranks.begin() + 1, ranks.end(), 1) == size_ - 1;
  };
  try {
    if (!endSent_) {
      endSent_ = true;
      for (int r = 1; r < size_; ++r) SendNow(r, kEnd, "");
    }
    int from = 0, tag = 0;
    std::string bytes;
    const double start = Now();
    while (!all(ended_) && Now() - start < kLeaveSeconds) {
      if (Now() - start > noticeSeconds && !all(leaving_)) break;
      if (!Receive(MPI_ANY_SOURCE, from, tag, bytes)) {
        std::this_thread::sleep_for(kTick);
        continue;
      }
      NoteLeaving(static_cast<std::size_t>(from), tag);
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void MpiCluster::CloseOffice() {
  if (!office_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  office_.join();
}

std::string MpiCluster::Unanswered() {
  if (rank_ != 0 || finished_ || size_ < 2) return "";
  CloseOffice();
  if (failed_) return "";
  EndRanks(kNoticeSeconds);
  std::string silent;
  int count = 0;
  for (int r = 1; r < size_; ++r) {
    if (leaving_[static_cast<std::size_t>(r)] != 0) continue;
    silent += (count++ == 0 ? "" : ", ") + std::to_string(r);
  }
  if (count == 0) return "";
  // A silent rank cannot take part in leaving MPI: Finish leaves without it.
  silentAfterStop_ = true;
  return (count == 1 ? "rank " : "ranks ") + silent +
         " of the MPI run had stopped answering (mpirun ends the run when a rank dies)";
}

int MpiCluster::Finish(int status) {
  if (finished_) return status;
  finished_ = true;
  if (rank_ == 0) {
    CloseOffice();
    if (!failed_ && !silentAfterStop_) EndRanks(kLeaveSeconds);
    if (silentAfterStop_) {
      // mpirun is ending the run already (the stop is its SIGTERM) or ends it when this
      // process leaves without MPI: an abort would only add its own report to the line.
      std::cout.flush();
      std::cerr.flush();
      std::_Exit(status);
    }
    if (failed_) {
      // A rank that failed cannot take part in leaving MPI: end them all.
      std::cerr.flush();
      MPI_Abort(MPI_COMM_WORLD, 2);
    }
  }
  MPI_Finalize();
  return status;
}

// --- The other ranks -------------------------------------------------------------------------

namespace {

// The jobs of one rank on its threads.
class Workers {
 public:
  Workers(int threads, const JobHandler& handler) : handler_(handler) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
  }
  ~Workers() {
    Quit();
    for (std::thread& t : threads_) t.join();
  }

  // Stops the jobs running and takes no more, without waiting.
  void Quit() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    stop_.Request();
    changed_.notify_all();
  }

  void Add(std::string job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
  }
  std::vector<std::string> TakeAnswers() {
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
  }
  // Waits a moment for an answer.
  void Wait() {
    std::unique_lock lock(mutex_);
    if (answers_.empty()) changed_.wait_for(lock, kTick);
  }

 private:
  void Loop() {
    const StopScope scope(&stop_);
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
      if (quit_) return;
      std::string message = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      // The job's id, then the job: the answer goes back under the same id.
      const std::string id = message.substr(0, sizeof(std::uint64_t));
      std::string answer =
          id + AnswerJob(handler_, std::string_view(message).substr(sizeof(std::uint64_t)));
      lock.lock();
      answers_.push_back(std::move(answer));
      changed_.notify_all();
    }
  }

  const JobHandler& handler_;
  StopSignal stop_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> jobs_;
  std::vector<std::string> answers_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

int MpiCluster::Serve(const JobHandler& handler, StopSignal& stop) {
  // For the tests of a rank that dies in the middle of a run: the rank this names kills
  // itself when its first job arrives, as kill -9 or the out-of-memory killer would.
  const char* doomed = std::getenv("NETREL_TEST_KILL_RANK_AT_FIRST_JOB");
  const bool diesAtFirstJob = doomed != nullptr && std::to_string(rank_) == doomed;
  int status = 0;
  Sending sending;
  try {
    std::unique_ptr<Workers> workers;
    double lastBeat = 0;
    int from = 0, tag = 0;
    std::string bytes;
    bool ended = false;
    while (!ended && !stop.requested.load()) {
      while (!ended && Receive(0, from, tag, bytes)) {
        if (tag == kEnd) {
          ended = true;
        } else if (tag == kOpen && !workers) {
          ByteReader in(bytes);
          const int threads = ResolveThreads(in.Get<std::int32_t>());
          SetMemoryLimit(static_cast<std::size_t>(in.Get<std::uint64_t>()));
          workers = std::make_unique<Workers>(threads, handler);
          SendNow(0, kSlots, std::string(reinterpret_cast<const char*>(&threads), sizeof threads));
        } else if (tag == kJob && workers) {
          if (diesAtFirstJob) ::raise(SIGKILL);
          workers->Add(std::move(bytes));
        }
      }
      if (!workers) {
        std::this_thread::sleep_for(kTick);
        continue;
      }
      for (std::string& answer : workers->TakeAnswers()) {
        Post(sending, 0, kAnswer, std::move(answer), "sending an answer");
      }
      if (Now() - lastBeat > kBeatSeconds) {
        lastBeat = Now();
        Post(sending, 0, kBeat, "", "sending its heartbeat");
      }
      Settle(sending, "sending an answer");
      workers->Wait();
    }
    if (workers) workers->Quit();
    // Rank 0 hears at once that this rank is alive and leaving, while the jobs still running
    // stop: a stopped run names the ranks that do not say so. What is still on its way goes
    // before goodbye.
    Post(sending, 0, kLeaving, "", "saying it leaves");
    const double start = Now();
    while (!sending.empty() && Now() - start < kLeaveSeconds) {
      Settle(sending, "sending an answer");
      std::this_thread::sleep_for(kTick);
    }
    workers.reset();
    SendNow(0, kBye, "");
  } catch (const std::exception& e) {
    std::cerr << "netrel: rank " << rank_ << " of the MPI run: " << e.what() << "\n";
    status = 2;
  }
  finished_ = true;
  MPI_Finalize();
  return status;
}

}  // namespace netrel::distributed
