#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

#include "graph/Layout.h"
#include "graph/TypesUnit.h"
#include "reliability/ReliabilityMethod.h"

class CurveChart;
class CurveWorker;
class NetworkView;
class QCheckBox;
class QLabel;
class QPushButton;

// One individual seen whole: its drawing above and its reliability curve R(p) below. The
// curve is computed on a thread of its own and drawn point by point as it comes.
class NetworkPanel : public QWidget {
  Q_OBJECT

 public:
  // Points of the curve besides p = 0: p steps by 1 / kCurveSamples.
  static constexpr int kCurveSamples = 50;

  explicit NetworkPanel(QWidget* parent = nullptr);
  ~NetworkPanel() override;

  // Draws G with the caption and starts its curve; rel is its reliability at p = markP,
  // marked at once with the legend text mark (no mark when markP is NaN). names label the
  // nodes and places puts them (see NetworkView::ShowNetwork). The curve's points are
  // evaluated by method; with polynomial, they come from the reliability polynomial's counts,
  // computed once, where those are within reach (the legend and the line under the curve
  // say so).
  void ShowNetwork(const netrel::Graph& G, const QString& caption, const QString& curveTitle,
                   double rel, const QString& mark, const QStringList& names = {},
                   const std::vector<netrel::Point>& places = {}, double markP = 0.5,
                   netrel::RelMethod method = netrel::RelMethod::Auto, bool polynomial = false);
  // Only the drawing, with curveState said in place of the curve (a network whose
  // reliability is not known yet).
  void ShowDrawing(const netrel::Graph& G, const QString& caption, const QString& curveState,
                   const QStringList& names = {}, const std::vector<netrel::Point>& places = {});
  // Says text where the curve's progress shows (no curve in work).
  void SetCurveNote(const QString& text) { ShowCurveState(text, false); }
  // Nothing selected: the drawing says message.
  void Clear(const QString& message);
  bool CurveComplete() const { return complete_; }
  // The curve shown comes from the reliability polynomial.
  bool FromPolynomial() const { return fromPolynomial_; }
  // What the line under the curve says.
  QString CurveNote() const;
  // Stops the curve in work; the points drawn stay.
  void StopCurve();

  NetworkView* Drawing() const { return drawing_; }
  CurveChart* Curve() const { return curve_; }
  QCheckBox* NinesCheck() const { return nines_; }

 signals:
  // The curve of the network shown is complete.
  void CurveFinished();

 private:
  void CurvePoint(int serial, double p, double rel, double unrel);
  void CurveSource(int serial, bool fromPolynomial, const QString& why);
  void CurveDone(int serial);
  void CurveFailed(int serial, const QString& message);
  void ShowCurveState(const QString& text, bool working);

  NetworkView* drawing_;
  CurveChart* curve_;
  CurveWorker* worker_;
  QLabel* curveState_;
  QPushButton* stopCurve_;
  QCheckBox* nines_;
  int serial_ = 0;
  int points_ = 0;
  bool complete_ = false;
  bool fromPolynomial_ = false;
};
