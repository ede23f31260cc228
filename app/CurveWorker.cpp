#include "app/CurveWorker.h"

#include <algorithm>
#include <exception>

#include "reliability/ReliabilityCurve.h"

CurveWorker::CurveWorker(QObject* parent) : QObject(parent) {}

CurveWorker::~CurveWorker() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    StopCurrent();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

int CurveWorker::Compute(const netrel::Graph& G, int samples, netrel::RelMethod method) {
  const int serial = latest_ + 1;
  {
    std::lock_guard lock(mutex_);
    StopCurrent();
    latest_ = serial;
    current_ = std::make_shared<netrel::StopSignal>();
    pending_ = Request{serial, G, samples, method, current_};
  }
  // The thread starts with the first curve: a window that never draws one never needs it.
  if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  wake_.notify_one();
  return serial;
}

void CurveWorker::Drop() {
  std::lock_guard lock(mutex_);
  ++latest_;
  StopCurrent();
}

void CurveWorker::StopCurrent() {
  if (current_) current_->Request();
}

void CurveWorker::Work() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || pending_; });
      if (quit_) return;
      request = std::move(*pending_);
      pending_.reset();
    }
    Draw(request);
  }
}

void CurveWorker::Draw(const Request& request) {
  const netrel::StopScope scope(request.stop.get());
  try {
    const int samples = std::max(request.samples, 1);
    for (int i = 0; i <= samples && !Dropped(request.serial); ++i) {
      // The same values of p as ReliabilityCurve, so p = 0.5 is met exactly for even counts.
      const double p = static_cast<double>(i) / samples;
      const long double rel = netrel::ReliabilityAt(request.network, p, request.method);
      if (!Dropped(request.serial)) emit PointReady(request.serial, p, static_cast<double>(rel));
    }
    if (!Dropped(request.serial)) emit CurveDone(request.serial);
  } catch (const netrel::Stopped&) {
    // Dropped for a newer curve or for the worker's end: nobody waits for this one.
  } catch (const std::exception& e) {
    emit CurveFailed(request.serial, QString::fromStdString(e.what()));
  }
}
