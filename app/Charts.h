#pragma once

#include <QChartView>
#include <cmath>
#include <vector>

#include "genetic/Evolution.h"

class QLineSeries;
class QScatterSeries;
class QLogValueAxis;
class QValueAxis;

// How a run converges: the best, mean and worst reliability of the population after each
// generation (0: the initial population), drawn as the reports arrive.
class ConvergenceChart : public QChartView {
  Q_OBJECT

 public:
  explicit ConvergenceChart(QWidget* parent = nullptr);

  // Empties the chart for a run of the given number of generations.
  void Clear(int generations);
  void Add(const netrel::GenerationStats& stats);
  bool Empty() const;

 private:
  void FitAxes();

  QLineSeries* best_;
  QLineSeries* mean_;
  QLineSeries* worst_;
  QValueAxis* generationAxis_;
  QValueAxis* reliabilityAxis_;
  int generations_ = 1;
};

// R(p) of one network with every link at reliability p, p from 0 to 1, with the point
// p = 0.5 marked: the reliability the population grid shows for it.
class CurveChart : public QChartView {
  Q_OBJECT

 public:
  explicit CurveChart(QWidget* parent = nullptr);

  // Nothing to draw.
  void Clear();
  // A new curve: title names the network, relAtHalf is its reliability at p = 0.5 and mark
  // the legend text of that point.
  void Begin(const QString& title, double relAtHalf, const QString& mark);
  // The same with the mark at p = markP instead of 0.5; no mark when markP is NaN.
  void Begin(const QString& title, double rel, const QString& mark, double markP);
  // A point of the curve: R and 1 - R at p.
  void Add(double p, double rel, double unrel);
  bool Empty() const;
  // How the curve's points were computed, in its legend entry ("R(p)" until said, and again
  // after Begin).
  void SetCurveName(const QString& name);
  QString CurveName() const;
  // Shows 1 - R on a logarithmic axis ("nines") instead of R, which tells apart the networks
  // near p = 1; false goes back to R.
  void SetNines(bool nines);
  bool Nines() const { return nines_; }
  // The curve's points as drawn now: (p, R) or, with nines, (p, 1 - R).
  QList<QPointF> Drawn() const;
  QAbstractAxis* ValueAxis() const;

 private:
  void Redraw();

  QLineSeries* curve_;
  QScatterSeries* half_;
  QValueAxis *pAxis_, *relAxis_;
  QLogValueAxis* ninesAxis_;
  struct Point {
    double p, rel, unrel;
  };
  std::vector<Point> points_;
  double markP_ = NAN, markRel_ = 0, markUnrel_ = NAN;
  bool nines_ = false;
  bool begun_ = false;  // a network's curve is shown
};
