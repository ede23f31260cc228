#include "app/NetworkView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "graph/Representation.h"

namespace {

constexpr double kMargin = 8;
constexpr double kLargestRadius = 13;
constexpr double kSmallestRadius = 6;
constexpr int kMaxNamedNodes = 80;

}  // namespace

NetworkView::NetworkView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 160);
  setAutoFillBackground(false);
}

void NetworkView::ShowNetwork(const netrel::Graph& G, const QString& caption,
                              const QStringList& names, const std::vector<netrel::Point>& places) {
  placed_ = places.size() == static_cast<std::size_t>(netrel::NodeCount(G));
  positions_ = placed_ ? places : netrel::NetworkLayout(G);
  names_ = names.size() == netrel::NodeCount(G) ? names : QStringList();
  links_ = netrel::SortedLinks(G);
  caption_ = caption;
  message_.clear();
  update();
}

void NetworkView::Clear(const QString& message) {
  positions_.clear();
  links_.clear();
  names_.clear();
  placed_ = false;
  caption_.clear();
  message_ = message;
  update();
}

QRectF NetworkView::CaptionRect() const {
  const QRectF room(kMargin, kMargin, width() - 2 * kMargin, height());
  const QRect needed =
      fontMetrics().boundingRect(room.toRect(), Qt::TextWordWrap | Qt::AlignLeft, caption_);
  return {room.left(), room.top(), room.width(), double(needed.height())};
}

// The room under the caption. A circle stays a circle in the largest square; a
// force-directed layout spreads over all the room, which keeps its nodes further apart.
QRectF NetworkView::DrawingRect() const {
  const double top = CaptionRect().bottom() + kMargin;
  const QRectF room(kMargin, top, std::max(1.0, width() - 2 * kMargin),
                    std::max(1.0, height() - top - kMargin));
  if (Nodes() > netrel::kCircleLayoutMaxNodes && !placed_) return room;
  const double side = std::min(room.width(), room.height());
  return {room.center().x() - side / 2, room.center().y() - side / 2, side, side};
}

// Nodes as large as their numbers need, smaller only where two nodes come close.
double NetworkView::NodeRadius() const {
  double closest = 2 * kLargestRadius;
  for (int v = 1; v <= Nodes(); ++v) {
    for (int w = v + 1; w <= Nodes(); ++w) {
      const QPointF d = NodeCentre(v) - NodeCentre(w);
      closest = std::min(closest, std::hypot(d.x(), d.y()));
    }
  }
  return std::clamp(0.45 * closest, kSmallestRadius, kLargestRadius);
}

QPointF NetworkView::NodeCentre(int v) const {
  const QRectF area =
      DrawingRect().adjusted(kLargestRadius, kLargestRadius, -kLargestRadius, -kLargestRadius);
  const netrel::Point& p = positions_.at(v - 1);
  return {area.left() + p.x * area.width(), area.top() + p.y * area.height()};
}

void NetworkView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  if (Empty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                     message_);
    return;
  }
  painter.setPen(Qt::black);
  painter.drawText(CaptionRect(), Qt::TextWordWrap | Qt::AlignLeft, caption_);

  painter.setPen(QPen(QColor(0x60, 0x6a, 0x78), 1.4));
  for (const auto& [v, w] : links_) painter.drawLine(NodeCentre(v), NodeCentre(w));

  const double r = NodeRadius();
  if (!names_.isEmpty()) {
    DrawNamedNodes(painter, r);
    return;
  }
  QFont numbers = font();
  numbers.setPixelSize(std::max(7, static_cast<int>(r * (Nodes() >= 100 ? 0.8 : 1.0))));
  painter.setFont(numbers);
  for (int v = 1; v <= Nodes(); ++v) {
    const QPointF c = NodeCentre(v);
    painter.setPen(QPen(QColor(0x0d, 0x47, 0xa1), 1.2));
    painter.setBrush(QColor(0xbb, 0xde, 0xfb));
    painter.drawEllipse(c, r, r);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(c.x() - 2 * r, c.y() - r, 4 * r, 2 * r), Qt::AlignCenter,
                     QString::number(v));
  }
}

// Named nodes are dots with their names beside them; names that would crowd a large network
// are left out.
void NetworkView::DrawNamedNodes(QPainter& painter, double r) {
  const double dot = std::min(r, 6.0);
  QFont small = font();
  small.setPixelSize(11);
  painter.setFont(small);
  const bool labelled = Nodes() <= kMaxNamedNodes;
  for (int v = 1; v <= Nodes(); ++v) {
    const QPointF c = NodeCentre(v);
    painter.setPen(QPen(QColor(0x0d, 0x47, 0xa1), 1.2));
    painter.setBrush(QColor(0xbb, 0xde, 0xfb));
    painter.drawEllipse(c, dot, dot);
    if (!labelled) continue;
    painter.setPen(Qt::black);
    painter.drawText(QPointF(c.x() + dot + 2, c.y() - dot + 1), names_[v - 1]);
  }
}
