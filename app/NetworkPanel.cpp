/*
 * Shows a network's drawing beside its R(p) curve and keeps the two in step while a worker
 * computes the curve. ShowNetwork hands the graph to the view and the worker and keeps the serial
 * that Compute returns; the worker's signals bring a serial back, and their handlers ignore one
 * that is not current. ShowDrawing, Clear and StopCurve drop the work and set the serial to 0,
 * which stands for no curve in work.
 */
#include "app/NetworkPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/Charts.h"
#include "app/CurveWorker.h"
#include "app/NetworkView.h"

NetworkPanel::NetworkPanel(QWidget* parent) : QWidget(parent) {
  // The drawing and the curve side by side: the views are wider than they are tall.
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("NetworkSplitter"));
  // Dragging the handle stops at a side's minimum size instead of folding it away.
  split->setChildrenCollapsible(false);
  drawing_ = new NetworkView(split);
  drawing_->setObjectName(QStringLiteral("NetworkView"));
  drawing_->setMinimumSize(160, 120);
  auto* curveSide = new QWidget(split);
  curve_ = new CurveChart(curveSide);
  curve_->setObjectName(QStringLiteral("CurveChart"));
  // Tall and wide enough for the axis numbers, which a squeezed chart elides ("...").
  curve_->setMinimumSize(200, 190);
  curveState_ = new QLabel(curveSide);
  curveState_->setObjectName(QStringLiteral("CurveState"));
  stopCurve_ = new QPushButton(QStringLiteral("Stop curve"), curveSide);
  stopCurve_->setObjectName(QStringLiteral("StopCurve"));
  stopCurve_->setToolTip(QStringLiteral("Stops computing the R(p) curve; the points drawn stay"));
  stopCurve_->setEnabled(false);
  nines_ = new QCheckBox(QStringLiteral("&1 - R, log"), curveSide);
  nines_->setObjectName(QStringLiteral("NinesCheck"));
  nines_->setToolTip(
      QStringLiteral("Shows the unreliability 1 - R on a logarithmic axis (the \"nines\"), "
                     "which tells reliable networks apart near p = 1"));
  connect(nines_, &QCheckBox::toggled, this, [this](bool on) { curve_->SetNines(on); });
  auto* curveLine = new QHBoxLayout;
  curveLine->addWidget(nines_);
  curveLine->addWidget(curveState_, 1);
  curveLine->addWidget(stopCurve_);
  auto* curveColumn = new QVBoxLayout(curveSide);
  curveColumn->setContentsMargins(0, 0, 0, 0);
  curveColumn->addWidget(curve_, 1);
  curveColumn->addLayout(curveLine);
  // Both are children of the splitter already; adding them in this order fixes which comes first.
  split->addWidget(drawing_);
  split->addWidget(curveSide);
  // Only the ratio counts: the splitter scales the sizes to its real width, so 900 pixels give
  // about 450 to each side.
  split->setSizes({1000, 1000});  // halves
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(split);

  worker_ = new CurveWorker(this);
  connect(worker_, &CurveWorker::PointReady, this, &NetworkPanel::CurvePoint);
  connect(worker_, &CurveWorker::CurveSource, this, &NetworkPanel::CurveSource);
  connect(worker_, &CurveWorker::CurveDone, this, &NetworkPanel::CurveDone);
  connect(worker_, &CurveWorker::CurveFailed, this, &NetworkPanel::CurveFailed);
  connect(stopCurve_, &QPushButton::clicked, this, &NetworkPanel::StopCurve);
}

// Deleting the worker here also takes it off the panel's child list, so QWidget's destructor does
// not delete it again.
NetworkPanel::~NetworkPanel() {
  // The worker goes first: no point may arrive for a panel half taken down.
  delete worker_;
}

void NetworkPanel::ShowNetwork(const netrel::Graph& G, const QString& caption,
                               const QString& curveTitle, double rel, const QString& mark,
                               const QStringList& names, const std::vector<netrel::Point>& places,
                               double markP, netrel::RelMethod method, bool polynomial) {
  drawing_->ShowNetwork(G, caption, names, places);
  curve_->Begin(curveTitle, rel, mark, markP);
  complete_ = false;
  fromPolynomial_ = false;
  curve_->setToolTip(QString());
  points_ = 0;
  // From here on, signals that carry the previous network's serial fail the handlers' test. The
  // count is reset before this, so it starts at 0 for the new curve.
  serial_ = worker_->Compute(G, kCurveSamples, method, polynomial);
  // 50 steps have 51 ends, p = 0, 0.02, ... 1, hence the + 1.
  ShowCurveState(QStringLiteral("R(p): computing, 0 of %1 points").arg(kCurveSamples + 1), true);
}

void NetworkPanel::ShowDrawing(const netrel::Graph& G, const QString& caption,
                               const QString& curveState, const QStringList& names,
                               const std::vector<netrel::Point>& places) {
  worker_->Drop();
  serial_ = 0;
  complete_ = false;
  fromPolynomial_ = false;
  drawing_->ShowNetwork(G, caption, names, places);
  curve_->Clear();
  ShowCurveState(curveState, false);
}

void NetworkPanel::Clear(const QString& message) {
  worker_->Drop();
  serial_ = 0;
  complete_ = false;
  fromPolynomial_ = false;
  drawing_->Clear(message);
  curve_->Clear();
  ShowCurveState(QString(), false);
}

// Without a curve in work it returns early, so a note or a finished curve's text is not
// overwritten. Stopped after 20 points, the line reads "stopped at 20 of 51 points", and
// CurveComplete() stays false.
void NetworkPanel::StopCurve() {
  if (serial_ == 0 || complete_) return;
  worker_->Drop();
  serial_ = 0;
  ShowCurveState(
      QStringLiteral("R(p): stopped at %1 of %2 points").arg(points_).arg(kCurveSamples + 1),
      false);
}

// The unreliability comes as a value of its own because 1 - rel loses it near 1: with unrel =
// 1e-20, rel as a double is exactly 1.
void NetworkPanel::CurvePoint(int serial, double p, double rel, double unrel) {
  if (serial != serial_) return;
  curve_->Add(p, rel, unrel);
  ++points_;
  ShowCurveState(
      QStringLiteral("R(p): computing, %1 of %2 points").arg(points_).arg(kCurveSamples + 1), true);
}

// Has to arrive before CurveDone, which picks its closing text by the flag set here.
void NetworkPanel::CurveSource(int serial, bool fromPolynomial, const QString& why) {
  if (serial != serial_) return;
  fromPolynomial_ = fromPolynomial;
  if (fromPolynomial) {
    curve_->SetCurveName(QStringLiteral("R(p), polynomial"));
  } else {
    curve_->setToolTip(QStringLiteral("R(p) point by point: the reliability polynomial is not "
                                      "within reach, ") +
                       why);
  }
}

QString NetworkPanel::CurveNote() const { return curveState_->text(); }

void NetworkPanel::CurveDone(int serial) {
  if (serial != serial_) return;
  // Set before the signal below, so a slot that asks CurveComplete() gets true; it also turns a
  // later StopCurve into a no-op.
  complete_ = true;
  // One computation of the counts gave every point.
  ShowCurveState(fromPolynomial_ ? QStringLiteral("From the reliability polynomial") : QString(),
                 false);
  curveState_->setToolTip(fromPolynomial_
                              ? QStringLiteral("The counts N_k of the reliability polynomial, "
                                               "computed once, give R and 1 - R at every p")
                              : QString());
  emit CurveFinished();
}

// The reason takes the chart's title; complete_ stays false and CurveFinished is not emitted.
void NetworkPanel::CurveFailed(int serial, const QString& message) {
  if (serial != serial_) return;
  curve_->chart()->setTitle(QStringLiteral("R(p) not computed: ") + message);
  ShowCurveState(QString(), false);
}

// The one place that sets the progress line and the button, so the button shows only while a curve
// is reported as in work.
void NetworkPanel::ShowCurveState(const QString& text, bool working) {
  curveState_->setText(text);
  stopCurve_->setEnabled(working);
  stopCurve_->setVisible(working);
}
