#include "app/NetworkView.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numeric>
#include <thread>

#include "graph/Representation.h"

namespace {

constexpr double kMargin = 8;
constexpr double kLargestRadius = 13;
constexpr double kSmallestRadius = 3;
constexpr double kLargestDot = 6;
// How much a layout of the network's own may stretch along one side to fill the room.
constexpr double kLargestStretch = 1.6;

}  // namespace

namespace {
QPen MarkPen(const QColor& colour, double width, bool dashed) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  if (dashed) pen.setDashPattern({3.0, 2.0});
  return pen;
}
// Layouts on threads of their own that have not ended, dropped ones included.
std::atomic<int> layoutsInFlight{0};
}  // namespace

int NetworkView::LayoutsInFlight() { return layoutsInFlight.load(); }

struct NetworkView::LayoutTask {
  std::mutex mutex;
  bool done = false;
  std::vector<netrel::Point> result;
};

NetworkView::NetworkView(QWidget* parent) : QWidget(parent), poll_(new QTimer(this)) {
  setMinimumSize(200, 160);
  setAutoFillBackground(false);
  poll_->setInterval(30);
  connect(poll_, &QTimer::timeout, this, [this] {
    if (!pending_) {
      poll_->stop();
      return;
    }
    std::vector<netrel::Point> positions;
    {
      std::lock_guard lock(pending_->mutex);
      if (!pending_->done) return;
      positions = std::move(pending_->result);
    }
    pending_.reset();
    poll_->stop();
    LaidOutAs(std::move(positions));
  });
}

// A layout still in work holds its own copy of the network and its task: it ends on its own.
NetworkView::~NetworkView() = default;

void NetworkView::ShowNetwork(const netrel::Graph& G, const QString& caption,
                              const QStringList& names, const std::vector<netrel::Point>& places) {
  nodeCount_ = std::max(netrel::NodeCount(G), 0);
  placed_ = places.size() == static_cast<std::size_t>(nodeCount_);
  names_ = names.size() == nodeCount_ ? names : QStringList();
  links_ = netrel::SortedLinks(G);
  degree_.assign(nodeCount_, 0);
  for (const auto& [v, w] : links_) ++degree_[v - 1], ++degree_[w - 1];
  caption_ = caption;
  message_.clear();
  marks_.clear();
  legend_.clear();
  positions_.clear();
  pending_.reset();
  if (placed_) {
    LaidOutAs(places);
  } else if (nodeCount_ <= kLayoutOnThreadNodes) {
    LaidOutAs(netrel::NetworkLayout(G));
  } else {
    message_ = QStringLiteral("Laying out %1 nodes...").arg(nodeCount_);
    pending_ = std::make_shared<LayoutTask>();
    ++layoutsInFlight;
    std::thread([task = pending_, network = G] {
      std::vector<netrel::Point> positions = netrel::NetworkLayout(network);
      {
        std::lock_guard lock(task->mutex);
        task->result = std::move(positions);
        task->done = true;
      }
      --layoutsInFlight;
    }).detach();
    poll_->start();
    arranged_ = false;
    update();
  }
}

void NetworkView::LaidOutAs(std::vector<netrel::Point> positions) {
  positions_ = std::move(positions);
  message_.clear();
  arranged_ = false;
  update();
  emit LayoutReady();
}

void NetworkView::SetCaption(const QString& caption) {
  caption_ = caption;
  arranged_ = false;
  update();
}

void NetworkView::Clear(const QString& message) {
  pending_.reset();
  nodeCount_ = 0;
  positions_.clear();
  links_.clear();
  degree_.clear();
  names_.clear();
  placed_ = false;
  caption_.clear();
  message_ = message;
  marks_.clear();
  legend_.clear();
  arranged_ = false;
  update();
}

void NetworkView::MarkLinks(std::vector<MarkedLink> links, std::vector<LegendEntry> legend) {
  // Only links between nodes the view has: a mark for another network is left out.
  links.erase(std::remove_if(links.begin(), links.end(),
                             [this](const MarkedLink& l) {
                               return l.u < 1 || l.v < 1 || l.u > nodeCount_ || l.v > nodeCount_ ||
                                      l.u == l.v;
                             }),
              links.end());
  marks_ = std::move(links);
  legend_ = std::move(legend);
  arranged_ = false;  // the legend takes its strip from the drawing
  update();
}

// In the drawing's lower left corner, a stroke and a line of text per entry on white.
QRectF NetworkView::LegendRect() const {
  if (legend_.empty()) return {};
  const QFontMetricsF metrics(LabelFont());
  double textWidth = 0;
  for (const LegendEntry& e : legend_)
    textWidth = std::max(textWidth, metrics.horizontalAdvance(e.text));
  const double w = std::min(26 + textWidth + 8, width() - 2 * kMargin);
  const double h = legend_.size() * (metrics.height() + 2) + 6;
  return {kMargin, height() - kMargin - h, w, h};
}

void NetworkView::resizeEvent(QResizeEvent*) { arranged_ = false; }

// The caption takes two lines at most, so a narrow view keeps its room for the drawing; a
// longer one is cut short with "...", and the view's tooltip gives it whole.
QString NetworkView::ShownCaption() const {
  const int room = std::max(1, width() - 2 * static_cast<int>(kMargin));
  const QFontMetrics metrics = fontMetrics();
  const QRect whole =
      metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap | Qt::AlignLeft, caption_);
  if (whole.height() <= 2 * metrics.lineSpacing()) return caption_;
  // Two lines' worth of text, less a word's width for the wrapping's ragged ends.
  return metrics.elidedText(caption_, Qt::ElideRight, 2 * room - metrics.averageCharWidth() * 12);
}

QRectF NetworkView::CaptionRect() const {
  const QRectF room(kMargin, kMargin, width() - 2 * kMargin, height());
  const QRect needed =
      fontMetrics().boundingRect(room.toRect(), Qt::TextWordWrap | Qt::AlignLeft, ShownCaption());
  return {room.left(), room.top(), room.width(),
          std::min<double>(needed.height(), 2 * fontMetrics().lineSpacing())};
}

// The room under the caption, less the legend's strip at the foot when there is one: the
// legend never covers the drawing.
QRectF NetworkView::DrawingRect() const {
  const double top = CaptionRect().bottom() + kMargin;
  const double legend = legend_.empty() ? 0 : LegendRect().height() + 2;
  return {kMargin, top, std::max(1.0, width() - 2 * kMargin),
          std::max(1.0, height() - top - kMargin - legend)};
}

QFont NetworkView::LabelFont() const {
  QFont small = font();
  small.setPixelSize(11);
  return small;
}

double NetworkView::DotRadius() const { return std::min(radius_, kLargestDot); }

// The positions scaled into the room under the caption: the drawing's bounding box fills
// the room along one side and, for a layout of the network's own, stretches up to
// kLargestStretch along the other; a layout taller than wide in a wide room is turned.
void NetworkView::Arrange() const {
  // A hidden view is resized without a resize event: the size is compared instead.
  if (arranged_ && arrangedSize_ == size()) return;
  arranged_ = true;
  arrangedSize_ = size();
  centres_.clear();
  labels_.clear();
  if (positions_.empty()) return;
  const double inset = names_.isEmpty() ? kLargestRadius : kLargestDot + 1;
  const QRectF area = DrawingRect().adjusted(inset, inset, -inset, -inset);
  std::vector<netrel::Point> p = positions_;
  auto [minX, maxX] = std::minmax_element(p.begin(), p.end(),
                                          [](const auto& a, const auto& b) { return a.x < b.x; });
  auto [minY, maxY] = std::minmax_element(p.begin(), p.end(),
                                          [](const auto& a, const auto& b) { return a.y < b.y; });
  double x0 = minX->x, y0 = minY->y, w = maxX->x - x0, h = maxY->y - y0;
  const bool own = !placed_ && nodeCount_ > netrel::kCircleLayoutMaxNodes;
  if (own && (area.height() > area.width()) != (h > w)) {
    for (auto& point : p) std::swap(point.x, point.y);
    std::swap(x0, y0);
    std::swap(w, h);
  }
  w = std::max(w, 1e-9), h = std::max(h, 1e-9);
  const double fit = std::min(area.width() / w, area.height() / h);
  const double stretch = own ? kLargestStretch : 1.0;
  const double sx = std::min(area.width() / w, stretch * fit);
  const double sy = std::min(area.height() / h, stretch * fit);
  const double left = area.center().x() - sx * w / 2, top = area.center().y() - sy * h / 2;
  centres_.reserve(p.size());
  for (const auto& point : p)
    centres_.emplace_back(left + sx * (point.x - x0), top + sy * (point.y - y0));

  // Nodes as large as their numbers need, smaller only where two nodes come close.
  double closest = 2 * kLargestRadius;
  for (std::size_t v = 0; v < centres_.size(); ++v) {
    for (std::size_t u = v + 1; u < centres_.size(); ++u) {
      const QPointF d = centres_[v] - centres_[u];
      closest = std::min(closest, std::hypot(d.x(), d.y()));
    }
  }
  radius_ = std::clamp(0.45 * closest, kSmallestRadius, kLargestRadius);
  if (!names_.isEmpty()) PlaceLabels();
}

// Greedy placement: the best linked nodes first, each name tried at eight places around its
// node and written at the first that overlaps no name already written, no node and nothing
// outside the view; a name with no such place is left out.
void NetworkView::PlaceLabels() const {
  const QFontMetricsF metrics(LabelFont());
  const double dot = DotRadius(), gap = 2;
  labels_.assign(centres_.size(), QRectF());
  std::vector<QRectF> dots;
  for (const QPointF& c : centres_) dots.emplace_back(c.x() - dot, c.y() - dot, 2 * dot, 2 * dot);
  std::vector<int> order(centres_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [this](int a, int b) { return degree_[a] > degree_[b]; });
  QRectF inside = QRectF(rect()).adjusted(1, CaptionRect().bottom() + 2, -1, -1);
  if (!legend_.empty()) inside.setBottom(LegendRect().top() - 1);
  std::vector<QRectF> written;
  for (const int v : order) {
    const QSizeF size(metrics.horizontalAdvance(names_[v]) + 2, metrics.height());
    const QPointF c = centres_[v];
    const double right = c.x() + dot + gap, leftEdge = c.x() - dot - gap - size.width();
    const double above = c.y() - dot - gap - size.height(), below = c.y() + dot + gap;
    const double middleY = c.y() - size.height() / 2, middleX = c.x() - size.width() / 2;
    const QPointF corners[] = {{right, middleY},  {leftEdge, middleY}, {middleX, above},
                               {middleX, below},  {right, above},      {right, below},
                               {leftEdge, above}, {leftEdge, below}};
    for (const QPointF& corner : corners) {
      const QRectF box(corner, size);
      if (!inside.contains(box)) continue;
      const auto hits = [&box](const QRectF& other) { return box.intersects(other); };
      if (std::any_of(written.begin(), written.end(), hits)) continue;
      if (std::any_of(dots.begin(), dots.end(), hits)) continue;
      labels_[v] = box;
      written.push_back(box);
      break;
    }
  }
}

QPointF NetworkView::NodeCentre(int v) const {
  Arrange();
  return centres_.at(v - 1);
}

double NetworkView::NodeRadius() const {
  Arrange();
  return radius_;
}

QRectF NetworkView::LabelRect(int v) const {
  Arrange();
  return labels_.empty() ? QRectF() : labels_.at(v - 1);
}

int NetworkView::NodeAt(const QPointF& point) const {
  Arrange();
  const double reach = (names_.isEmpty() ? radius_ : DotRadius()) + 3;
  int nearest = 0;
  double best = reach;
  for (std::size_t v = 0; v < centres_.size(); ++v) {
    const QPointF d = centres_[v] - point;
    const double distance = std::hypot(d.x(), d.y());
    if (distance <= best) best = distance, nearest = static_cast<int>(v) + 1;
  }
  return nearest;
}

QString NetworkView::NodeToolTip(int v) const {
  if (v < 1 || v > nodeCount_) return {};
  const QString name = names_.isEmpty() ? QStringLiteral("Node %1").arg(v)
                                        : QStringLiteral("%1 (node %2)").arg(names_[v - 1]).arg(v);
  const int links = degree_[v - 1];
  return name + QStringLiteral(": %1 %2").arg(links).arg(links == 1 ? "link" : "links");
}

bool NetworkView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int v = NodeAt(help->pos());
    if (v > 0) {
      QToolTip::showText(help->globalPos(), NodeToolTip(v), this);
    } else if (!caption_.isEmpty() && ShownCaption() != caption_ &&
               CaptionRect().contains(help->pos())) {
      QToolTip::showText(help->globalPos(), caption_, this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void NetworkView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!message_.isEmpty() || positions_.empty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    if (!caption_.isEmpty())
      painter.drawText(CaptionRect(), Qt::TextWordWrap | Qt::AlignLeft, ShownCaption());
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                     message_);
    return;
  }
  Arrange();
  painter.setPen(Qt::black);
  painter.drawText(CaptionRect(), Qt::TextWordWrap | Qt::AlignLeft, ShownCaption());

  // With marks the plain links step back, so the marked ones stand out.
  painter.setPen(QPen(marks_.empty() ? QColor(0x60, 0x6a, 0x78) : QColor(0xb0, 0xb6, 0xbe),
                      nodeCount_ > 300 ? 0.8 : 1.4));
  for (const auto& [v, w] : links_) painter.drawLine(centres_[v - 1], centres_[w - 1]);
  DrawMarks(painter);

  if (!names_.isEmpty()) {
    DrawNamedNodes(painter);
    DrawLegend(painter);
    return;
  }
  const double r = radius_;
  QFont numbers = font();
  numbers.setPixelSize(std::max(7, static_cast<int>(r * (nodeCount_ >= 100 ? 0.8 : 1.0))));
  painter.setFont(numbers);
  // Numbers only where they fit inside their nodes; the tooltips name every node.
  const bool numbered = r >= 6;
  for (int v = 1; v <= nodeCount_; ++v) {
    const QPointF c = centres_[v - 1];
    painter.setPen(QPen(QColor(0x0d, 0x47, 0xa1), r >= 6 ? 1.2 : 0.8));
    painter.setBrush(QColor(0xbb, 0xde, 0xfb));
    painter.drawEllipse(c, r, r);
    if (!numbered) continue;
    painter.setPen(Qt::black);
    painter.drawText(QRectF(c.x() - 2 * r, c.y() - r, 4 * r, 2 * r), Qt::AlignCenter,
                     QString::number(v));
  }
  DrawLegend(painter);
}

void NetworkView::DrawMarks(QPainter& painter) const {
  for (const MarkedLink& l : marks_) {
    painter.setPen(MarkPen(l.colour, l.width, l.dashed));
    painter.drawLine(centres_[l.u - 1], centres_[l.v - 1]);
  }
}

void NetworkView::DrawLegend(QPainter& painter) const {
  if (legend_.empty()) return;
  const QRectF box = LegendRect();
  painter.setPen(QPen(QColor(0xcf, 0xd8, 0xdc), 1));
  painter.setBrush(QColor(255, 255, 255, 230));
  painter.drawRect(box);
  painter.setFont(LabelFont());
  const QFontMetricsF metrics(LabelFont());
  double y = box.top() + 3;
  for (const LegendEntry& e : legend_) {
    const double middle = y + metrics.height() / 2;
    painter.setPen(MarkPen(e.colour, e.width, e.dashed));
    painter.drawLine(QPointF(box.left() + 5, middle), QPointF(box.left() + 23, middle));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(box.left() + 28, y, box.width() - 30, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(e.text, Qt::ElideRight, box.width() - 30));
    y += metrics.height() + 2;
  }
}

// Named nodes are dots with their names beside them where PlaceLabels found room.
void NetworkView::DrawNamedNodes(QPainter& painter) const {
  const double dot = DotRadius();
  painter.setFont(LabelFont());
  for (int v = 1; v <= nodeCount_; ++v) {
    const QPointF c = centres_[v - 1];
    painter.setPen(QPen(QColor(0x0d, 0x47, 0xa1), 1.2));
    painter.setBrush(QColor(0xbb, 0xde, 0xfb));
    painter.drawEllipse(c, dot, dot);
  }
  painter.setPen(Qt::black);
  for (int v = 1; v <= nodeCount_; ++v) {
    const QRectF& box = labels_[v - 1];
    if (!box.isEmpty()) painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, names_[v - 1]);
  }
}
