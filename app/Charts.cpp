#include "app/Charts.h"

#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// Beyond this many generations the markers of the points would only blur the lines.
constexpr int kMaxMarkedGenerations = 60;

// A round step (1, 2 or 5 times a power of ten) of at least span / parts.
double RoundStep(double span, int parts) {
  const double raw = std::max(span / parts, 1e-12);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10 * power;
}

QValueAxis* AddAxis(QChart* chart, const QString& title, Qt::Alignment side) {
  auto* axis = new QValueAxis(chart);
  axis->setTitleText(title);
  chart->addAxis(axis, side);
  return axis;
}

QLineSeries* AddLine(QChart* chart, const QString& name, const QColor& colour) {
  auto* series = new QLineSeries(chart);
  series->setName(name);
  QPen pen(colour);
  pen.setWidthF(2);
  series->setPen(pen);
  chart->addSeries(series);
  return series;
}

void Attach(QAbstractSeries* series, QValueAxis* x, QValueAxis* y) {
  series->attachAxis(x);
  series->attachAxis(y);
}

void StyleChart(QChart* chart, const QFont& font) {
  // Beside the plot: the views are wider than tall, and the axis needs the height.
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->legend()->setFont(font);
  QFont title = font;
  title.setBold(true);
  chart->setTitleFont(title);
  chart->setMargins(QMargins(4, 4, 4, 4));
}

// Axis numbers a point smaller than the text: a chart squeezed by its panel elides a number
// that does not fit its place ("...") rather than shrink it.
void StyleAxis(QAbstractAxis* axis, const QFont& font) {
  QFont small = font;
  small.setPointSizeF(std::max(6.0, font.pointSizeF() - 1));
  axis->setLabelsFont(small);
  axis->setTitleFont(font);
}

}  // namespace

// ---------------------------------------------------------------- convergence

// The view owns the chart it is built with; one set later would leave the first one behind.
ConvergenceChart::ConvergenceChart(QWidget* parent) : QChartView(new QChart, parent) {
  QChart* chart = this->chart();
  StyleChart(chart, font());
  chart->setTitle(QStringLiteral("Convergence"));
  generationAxis_ = AddAxis(chart, QStringLiteral("Generation"), Qt::AlignBottom);
  generationAxis_->setLabelFormat(QStringLiteral("%d"));
  reliabilityAxis_ = AddAxis(chart, QStringLiteral("Reliability"), Qt::AlignLeft);
  StyleAxis(generationAxis_, font());
  StyleAxis(reliabilityAxis_, font());
  best_ = AddLine(chart, QStringLiteral("Best"), QColor(0x2e, 0x7d, 0x32));
  mean_ = AddLine(chart, QStringLiteral("Mean"), QColor(0x15, 0x65, 0xc0));
  worst_ = AddLine(chart, QStringLiteral("Worst"), QColor(0xc6, 0x28, 0x28));
  for (QLineSeries* s : {best_, mean_, worst_}) Attach(s, generationAxis_, reliabilityAxis_);
  setRenderHint(QPainter::Antialiasing);
  Clear(1);
}

void ConvergenceChart::Clear(int generations) {
  generations_ = std::max(generations, 1);
  for (QLineSeries* s : {best_, mean_, worst_}) {
    s->clear();
    s->setPointsVisible(generations_ <= kMaxMarkedGenerations);
  }
  FitAxes();
}

void ConvergenceChart::Add(const netrel::GenerationStats& stats) {
  best_->append(stats.Generation, stats.Best);
  mean_->append(stats.Generation, stats.Mean);
  worst_->append(stats.Generation, stats.Worst);
  if (stats.Generation > generations_) generations_ = stats.Generation;
  FitAxes();
}

bool ConvergenceChart::Empty() const { return best_->count() == 0; }

// Generations over the whole run; reliabilities from a round value below the worst to one
// above the best, so the lines fill the height however close to 1 they are.
void ConvergenceChart::FitAxes() {
  const double xStep = RoundStep(generations_, 10);
  generationAxis_->setRange(0, generations_);
  generationAxis_->setTickType(QValueAxis::TicksDynamic);
  generationAxis_->setTickAnchor(0);
  generationAxis_->setTickInterval(std::max(1.0, xStep));

  double low = 0, high = 1;
  if (!Empty()) {
    low = 1, high = 0;
    for (const QPointF& p : worst_->points()) low = std::min(low, p.y());
    for (const QPointF& p : best_->points()) high = std::max(high, p.y());
  }
  const double step = RoundStep(std::max(high - low, 1e-3), 4);
  low = std::max(0.0, std::floor(low / step) * step);
  high = std::min(1.0, std::ceil(high / step) * step);
  if (high - low < step) {  // every individual equally reliable: one step around them
    high = std::min(1.0, low + step);
    low = high - step;
  }
  reliabilityAxis_->setRange(low, high);
  reliabilityAxis_->setTickCount(static_cast<int>(std::lround((high - low) / step)) + 1);
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 1, 6);
  reliabilityAxis_->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) +
                                   QStringLiteral("f"));
}

// ---------------------------------------------------------------- R(p)

CurveChart::CurveChart(QWidget* parent) : QChartView(new QChart, parent) {
  QChart* chart = this->chart();
  StyleChart(chart, font());
  // Under the plot: the curve shares its view with the drawing and has little width.
  chart->legend()->setAlignment(Qt::AlignBottom);
  // Short axis titles: the chart's title names the curve, and the room goes to the numbers.
  auto* p = AddAxis(chart, QStringLiteral("p"), Qt::AlignBottom);
  auto* rel = AddAxis(chart, QStringLiteral("R"), Qt::AlignLeft);
  pAxis_ = p;
  relAxis_ = rel;
  // 1 - R on a logarithmic axis ("nines"), shown in place of R on request.
  ninesAxis_ = new QLogValueAxis(chart);
  ninesAxis_->setTitleText(QStringLiteral("1 - R"));
  ninesAxis_->setBase(10);
  ninesAxis_->setLabelFormat(QStringLiteral("%.0e"));
  ninesAxis_->setMinorTickCount(0);
  StyleAxis(ninesAxis_, font());
  chart->addAxis(ninesAxis_, Qt::AlignLeft);
  ninesAxis_->setVisible(false);
  for (QValueAxis* axis : {p, rel}) {
    StyleAxis(axis, font());
    axis->setRange(0, 1);
    axis->setTickCount(3);
    axis->setMinorTickCount(1);
    axis->setLabelFormat(QStringLiteral("%.1f"));
  }
  curve_ = AddLine(chart, QStringLiteral("R(p)"), QColor(0x15, 0x65, 0xc0));
  half_ = new QScatterSeries(chart);
  half_->setMarkerSize(9);
  half_->setColor(QColor(0xc6, 0x28, 0x28));
  half_->setBorderColor(QColor(0x7f, 0x00, 0x00));
  chart->addSeries(half_);
  Attach(curve_, p, rel);
  Attach(half_, p, rel);
  setRenderHint(QPainter::Antialiasing);
  Clear();
}

void CurveChart::Clear() {
  curve_->clear();
  half_->clear();
  points_.clear();
  markP_ = NAN;
  // No network, no marked point: the legend names nothing it does not show.
  half_->setName(QString());
  for (QLegendMarker* marker : chart()->legend()->markers(half_)) marker->setVisible(false);
  // How the last curve was computed is no longer anything's.
  curve_->setName(QStringLiteral("R(p)"));
  chart()->setTitle(QStringLiteral("R(p): no network selected"));
  begun_ = false;
}

void CurveChart::Begin(const QString& title, double relAtHalf, const QString& mark) {
  Begin(title, relAtHalf, mark, 0.5);
}

void CurveChart::Begin(const QString& title, double rel, const QString& mark, double markP) {
  points_.clear();
  markP_ = markP;
  markRel_ = rel;
  markUnrel_ = NAN;
  Redraw();
  half_->setName(mark);
  for (QLegendMarker* marker : chart()->legend()->markers(half_)) {
    marker->setVisible(!std::isnan(markP));
  }
  chart()->setTitle(title);
  curve_->setName(QStringLiteral("R(p)"));
  begun_ = true;
}

void CurveChart::SetCurveName(const QString& name) { curve_->setName(name); }
QString CurveChart::CurveName() const { return curve_->name(); }

void CurveChart::Add(double p, double rel, double unrel) {
  points_.push_back({p, rel, unrel});
  if (p == markP_) markUnrel_ = unrel;
  if (nines_) {
    Redraw();  // the axis reaches down to the smallest 1 - R
  } else {
    curve_->append(p, rel);
  }
}

void CurveChart::SetNines(bool nines) {
  if (nines == nines_) return;
  nines_ = nines;
  QAbstractAxis* from = nines ? static_cast<QAbstractAxis*>(relAxis_) : ninesAxis_;
  QAbstractAxis* to = nines ? static_cast<QAbstractAxis*>(ninesAxis_) : relAxis_;
  // Emptied before the log axis takes them: R is 0 at p = 0, which it has no place for.
  curve_->clear();
  half_->clear();
  for (QAbstractSeries* series :
       {static_cast<QAbstractSeries*>(curve_), static_cast<QAbstractSeries*>(half_)}) {
    series->detachAxis(from);
    series->attachAxis(to);
  }
  from->setVisible(false);
  to->setVisible(true);
  Redraw();
}

// The series again from the points kept: R, or 1 - R where it is above 0 (a log axis has no
// place for 0, which only the end p = 1 of a connected network reaches).
void CurveChart::Redraw() {
  QList<QPointF> line;
  double lowest = 1;
  for (const auto& [p, rel, unrel] : points_) {
    if (!nines_) {
      line.append({p, rel});
    } else if (unrel > 0) {
      line.append({p, unrel});
      lowest = std::min(lowest, unrel);
    }
  }
  curve_->replace(line);
  half_->clear();
  if (!std::isnan(markP_)) {
    if (!nines_) {
      half_->append(markP_, markRel_);
    } else if (markUnrel_ > 0) {
      half_->append(markP_, markUnrel_);
    }
  }
  if (nines_) {
    // Whole decades from below the smallest 1 - R up to 1.
    const double low = std::pow(10.0, std::floor(std::log10(std::max(lowest, 1e-300))));
    ninesAxis_->setRange(std::min(low, 0.1), 1);
  }
}

bool CurveChart::Empty() const { return !begun_; }

QList<QPointF> CurveChart::Drawn() const { return curve_->points(); }

QAbstractAxis* CurveChart::ValueAxis() const {
  return nines_ ? static_cast<QAbstractAxis*>(ninesAxis_) : relAxis_;
}
