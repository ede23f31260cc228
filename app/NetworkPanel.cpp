#include "app/NetworkPanel.h"

#include <QVBoxLayout>

#include "app/Charts.h"
#include "app/CurveWorker.h"
#include "app/NetworkView.h"

NetworkPanel::NetworkPanel(QWidget* parent) : QWidget(parent) {
  drawing_ = new NetworkView(this);
  drawing_->setObjectName(QStringLiteral("NetworkView"));
  curve_ = new CurveChart(this);
  curve_->setObjectName(QStringLiteral("CurveChart"));
  worker_ = new CurveWorker(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(drawing_, 3);
  column->addWidget(curve_, 2);
  connect(worker_, &CurveWorker::PointReady, this, &NetworkPanel::CurvePoint);
  connect(worker_, &CurveWorker::CurveDone, this, &NetworkPanel::CurveDone);
  connect(worker_, &CurveWorker::CurveFailed, this, &NetworkPanel::CurveFailed);
}

NetworkPanel::~NetworkPanel() {
  // The worker goes first: no point may arrive for a panel half taken down.
  delete worker_;
}

void NetworkPanel::ShowNetwork(const netrel::Graph& G, const QString& caption,
                               const QString& curveTitle, double rel, const QString& mark,
                               const QStringList& names, const std::vector<netrel::Point>& places,
                               double markP) {
  drawing_->ShowNetwork(G, caption, names, places);
  curve_->Begin(curveTitle, rel, mark, markP);
  complete_ = false;
  serial_ = worker_->Compute(G, kCurveSamples);
}

void NetworkPanel::Clear(const QString& message) {
  worker_->Drop();
  serial_ = 0;
  complete_ = false;
  drawing_->Clear(message);
  curve_->Clear();
}

void NetworkPanel::CurvePoint(int serial, double p, double rel) {
  if (serial == serial_) curve_->Add(p, rel);
}

void NetworkPanel::CurveDone(int serial) {
  if (serial != serial_) return;
  complete_ = true;
  emit CurveFinished();
}

void NetworkPanel::CurveFailed(int serial, const QString& message) {
  if (serial != serial_) return;
  curve_->chart()->setTitle(QStringLiteral("R(p) not computed: ") + message);
}
