#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "graph/TypesUnit.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Stop.h"

// Computes reliability curves R(p) away from the window thread, one point after another, so
// the window stays responsive however many links a network has. Only the newest request
// counts: a curve still in work is stopped, inside the evaluation of its point, when another
// is asked for or the worker goes away.
// The signals come from the worker thread; connected to a window object they arrive queued.
class CurveWorker : public QObject {
  Q_OBJECT

 public:
  explicit CurveWorker(QObject* parent = nullptr);
  // Drops the curve in work and waits for the point being computed.
  ~CurveWorker() override;

  // R(p) of G at samples + 1 values of p evenly spread over [0, 1], each evaluated by method.
  // With polynomial, the reliability polynomial's counts are computed once instead, where
  // they are within reach, and every point follows from them (CurveSource says which way it
  // went). Returns the serial that names this curve in the signals.
  int Compute(const netrel::Graph& G, int samples,
              netrel::RelMethod method = netrel::RelMethod::Auto, bool polynomial = false);
  // Drops the curve in work, if any.
  void Drop();

 signals:
  // R and 1 - R at p, each with its full relative precision.
  void PointReady(int serial, double p, double rel, double unrel);
  // Before the first point: whether the points come from the polynomial, and why not when
  // it was asked for and is not within reach (empty otherwise).
  void CurveSource(int serial, bool fromPolynomial, const QString& why);
  void CurveDone(int serial);
  void CurveFailed(int serial, const QString& message);

 private:
  struct Request {
    int serial = 0;
    netrel::Graph network;
    int samples = 0;
    netrel::RelMethod method = netrel::RelMethod::Auto;
    bool polynomial = false;
    std::shared_ptr<netrel::StopSignal> stop;
  };

  void Work();
  void Draw(const Request& request);
  // The curve from the polynomial's counts; false when they are not within reach.
  bool DrawFromPolynomial(const Request& request);
  bool Dropped(int serial) const { return quit_ || latest_ != serial; }
  // Stops the curve in work (under mutex_).
  void StopCurrent();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_;
  std::atomic<bool> quit_{false};
  std::atomic<int> latest_{0};
  std::shared_ptr<netrel::StopSignal> current_;  // of the curve in work or waiting
  std::thread thread_;
};
