#include "app/CurveWorker.h"

#include <algorithm>
#include <exception>

#include "graph/Connectivity.h"
#include "reliability/Evaluate.h"
#include "reliability/Polynomial.h"
#include "support/Errors.h"

namespace {

// R and 1 - R of G with every link at p = i / samples, by the evaluation the design run makes.
// Each link's failure probability is (samples - i) / samples, exact where 1 - p is not.
std::pair<double, double> PointAt(const netrel::Graph& G, int i, int samples,
                                  netrel::RelMethod method) {
  // At the ends every link is certain to fail or to work.
  if (i <= 0) return netrel::NodeCount(G) <= 1 ? std::pair{1.0, 0.0} : std::pair{0.0, 1.0};
  if (i >= samples) return netrel::IsConnected(G) ? std::pair{1.0, 0.0} : std::pair{0.0, 1.0};
  netrel::Graph same = G;
  std::fill(same.Pr.begin(), same.Pr.end(), static_cast<double>(i) / samples);
  same.Q.assign(same.Pr.size(), static_cast<double>(samples - i) / samples);
  const netrel::Evaluation e = netrel::Evaluate(same, netrel::DesignCheck(method, 0));
  return {static_cast<double>(e.reliability), static_cast<double>(e.unreliability)};
}

}  // namespace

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

int CurveWorker::Compute(const netrel::Graph& G, int samples, netrel::RelMethod method,
                         bool polynomial) {
  const int serial = latest_ + 1;
  {
    std::lock_guard lock(mutex_);
    StopCurrent();
    latest_ = serial;
    current_ = std::make_shared<netrel::StopSignal>();
    pending_ = Request{serial, G, samples, method, polynomial, current_};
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
    if (request.polynomial && DrawFromPolynomial(request)) return;
    const int samples = std::max(request.samples, 1);
    for (int i = 0; i <= samples && !Dropped(request.serial); ++i) {
      // The same values of p as ReliabilityCurve, so p = 0.5 is met exactly for even counts.
      const double p = static_cast<double>(i) / samples;
      const auto [rel, unrel] = PointAt(request.network, i, samples, request.method);
      if (!Dropped(request.serial)) emit PointReady(request.serial, p, rel, unrel);
    }
    if (!Dropped(request.serial)) emit CurveDone(request.serial);
  } catch (const netrel::Stopped&) {
    // Dropped for a newer curve or for the worker's end: nobody waits for this one.
  } catch (const std::exception& e) {
    emit CurveFailed(request.serial, QString::fromStdString(e.what()));
  }
}

bool CurveWorker::DrawFromPolynomial(const Request& request) {
  std::string why = netrel::PolynomialOutOfReach(request.network);
  if (why.empty()) {
    try {
      const netrel::ReliabilityPolynomial polynomial = netrel::SpanningPolynomial(request.network);
      if (Dropped(request.serial)) return true;
      emit CurveSource(request.serial, true, QString());
      const int samples = std::max(request.samples, 1);
      for (int i = 0; i <= samples; ++i) {
        // p and its complement each exact from the sample's index, as PointAt has them.
        const double p = static_cast<double>(i) / samples;
        const netrel::PolynomialValue v =
            netrel::EvaluatePolynomial(polynomial, p, static_cast<double>(samples - i) / samples);
        emit PointReady(request.serial, p, static_cast<double>(v.reliability),
                        static_cast<double>(v.unreliability));
      }
      emit CurveDone(request.serial);
      return true;
    } catch (const netrel::RangeError& e) {
      // More states than the memory limit allows: the points one by one, as without it.
      why = e.what();
    }
  }
  if (!Dropped(request.serial)) {
    emit CurveSource(request.serial, false, QString::fromStdString(why));
  }
  return false;
}
