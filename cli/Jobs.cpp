#include "cli/Jobs.h"

#include <atomic>

#include "genetic/CandidateEvaluation.h"
#include "support/Errors.h"

namespace netrel::cli {

namespace {

std::atomic<RemoteWorkers*> remoteWorkers{nullptr};

}  // namespace

void SetRemoteWorkers(RemoteWorkers* remote) { remoteWorkers.store(remote); }

RemoteWorkers* CurrentRemoteWorkers() { return remoteWorkers.load(); }

std::string ServeJob(std::string_view job) {
  if (job.empty()) throw IoError("an empty job came from rank 0");
  switch (static_cast<JobKind>(job[0])) {
    case JobKind::CandidateCheck:
      return AnswerCandidateCheck(job);
    case JobKind::NetworkRow:
      return AnswerNetworkRow(job);
  }
  throw IoError("a job of an unknown kind came from rank 0");
}

}  // namespace netrel::cli
