/*
 * Carries the outcome of a job between processes as bytes, and decides where each job runs.
 * AnswerJob puts one status byte before the handler's answer or the error's message; OpenAnswer
 * reads that byte and returns the answer or throws the kind of error it names. JobPlaces counts
 * free local places under a mutex and turns to the remote side when none is left.
 */
#include "support/RemoteWork.h"

#include <new>

#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel {

namespace {

// The first byte of an answer: the handler's answer follows, or the message of an error of
// this kind.
enum class AnswerStatus : char {
  Done = 'D',
  Error = 'E',
  Range = 'R',
  Conversion = 'C',
  Io = 'I',
  Stopped = 'S',
  NoMemory = 'M',
  MemoryLimit = 'L',
};

std::string Framed(AnswerStatus status, std::string_view body) {
  std::string framed(1, static_cast<char>(status));
  framed += body;
  return framed;
}

}  // namespace

std::string AnswerJob(const JobHandler& handler, std::string_view job) {
  // Derived types are caught before their bases: MemoryLimitError is a RangeError and would lose
  // its own status if RangeError came first.
  try {
    return Framed(AnswerStatus::Done, handler(job));
  } catch (const Stopped& e) {
    return Framed(AnswerStatus::Stopped, e.what());
  } catch (const MemoryLimitError& e) {
    return Framed(AnswerStatus::MemoryLimit, e.what());
  } catch (const RangeError& e) {
    return Framed(AnswerStatus::Range, e.what());
  } catch (const ConversionError& e) {
    return Framed(AnswerStatus::Conversion, e.what());
  } catch (const IoError& e) {
    return Framed(AnswerStatus::Io, e.what());
  } catch (const std::bad_alloc&) {
    return Framed(AnswerStatus::NoMemory, "");
  } catch (const std::exception& e) {
    return Framed(AnswerStatus::Error, e.what());
  } catch (...) {
    return Framed(AnswerStatus::Error, "an evaluation failed for an unknown reason");
  }
}

std::string OpenAnswer(std::string_view answer) {
  if (answer.empty()) throw IoError("an empty answer came back from another process");
  const std::string body(answer.substr(1));
  switch (static_cast<AnswerStatus>(answer[0])) {
    case AnswerStatus::Done:
      return body;
    case AnswerStatus::Range:
      throw RangeError(body);
    case AnswerStatus::MemoryLimit:
      throw MemoryLimitError(body);
    case AnswerStatus::Conversion:
      throw ConversionError(body);
    case AnswerStatus::Io:
      throw IoError(body);
    case AnswerStatus::Stopped:
      throw Stopped(body);
    case AnswerStatus::NoMemory:
      throw std::bad_alloc();
    case AnswerStatus::Error:
      throw NetrelError(body);
  }
  // The switch has no default, so a byte that matches no status ends up here.
  throw IoError("an answer of an unknown kind came back from another process");
}

JobPlaces::JobPlaces(int local, RemoteWorkers* remote)
    : freeLocal_(local < 1 ? 1 : local), remote_(remote) {}

int JobPlaces::Total() const {
  // Counts places free at this moment: a reading taken while jobs run here is lower by their
  // number.
  std::lock_guard lock(mutex_);
  return freeLocal_ + (remote_ ? remote_->Slots() : 0);
}

std::string JobPlaces::Run(const std::function<std::string()>& job,
                           const std::function<std::string()>& runHere) {
  {
    std::unique_lock lock(mutex_);
    if (freeLocal_ == 0 && remote_) {
      // Unlocked before the remote call, which may wait long; other threads can take and return
      // local places meanwhile.
      lock.unlock();
      return remote_->Call(job());
    }
    // With no remote side the job runs here even at 0 free places; the count then dips below zero
    // until Release restores it.
    --freeLocal_;
  }
  // A destructor gives the place back, so it also returns when runHere throws.
  struct Release {
    JobPlaces& places;
    ~Release() {
      std::lock_guard lock(places.mutex_);
      ++places.freeLocal_;
    }
  } release{*this};
  return runHere();
}

ByteWriter& ByteWriter::PutText(std::string_view text) {
  Put<std::uint64_t>(text.size());
  bytes_.append(text);
  return *this;
}

std::string ByteReader::GetText() {
  const auto count = Get<std::uint64_t>();
  // Compared before the count is narrowed or used: with 5 bytes left and a count of 9, Take(6)
  // throws.
  if (count > bytes_.size()) Take(bytes_.size() + 1);  // raises
  const char* start = Take(static_cast<std::size_t>(count));
  return std::string(start, static_cast<std::size_t>(count));
}

// The pointer leads into the bytes the reader was given, which it does not own, so they must
// outlive its use.
const char* ByteReader::Take(std::size_t count) {
  if (count > bytes_.size()) throw IoError("a message between processes ended too soon");
  const char* start = bytes_.data();
  bytes_.remove_prefix(count);
  return start;
}

}  // namespace netrel
