#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "graph/Layout.h"
#include "graph/TypesUnit.h"

class QPainter;
class QTimer;

// A drawing of one network: its nodes, numbered or named, where NetworkLayout puts them or
// where the network's file places them, its links as lines between them, and a caption above.
// The drawing fills the room under the caption: a layout of the network's own stretches a
// little to fill it (a file's places keep their proportions). Names are placed beside their
// nodes where they overlap no other name nor node; a name without such a place is left out
// of the drawing, and every node says its name in its tooltip.
//
// Networks of more than kLayoutOnThreadNodes nodes are laid out off the window thread; the
// view says so meanwhile and signals LayoutReady when the drawing is there.
class NetworkView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLayoutOnThreadNodes = 150;

  // A link drawn in a pen of its own over the plain links: u < v its ends (node numbers). A
  // marked link that the network does not have is drawn too, between its ends.
  struct MarkedLink {
    int u = 0, v = 0;
    QColor colour;
    double width = 2;
    bool dashed = false;
  };
  // A line of the legend in the drawing's corner: a short stroke in the pen, and its text.
  struct LegendEntry {
    QColor colour;
    double width = 2;
    bool dashed = false;
    QString text;
  };

  explicit NetworkView(QWidget* parent = nullptr);
  ~NetworkView() override;

  // names: one per node, written beside it instead of its number inside (empty: numbers).
  // places: one per node in [0, 1] x [0, 1], y downwards, drawn with their proportions kept
  // (empty: NetworkLayout).
  void ShowNetwork(const netrel::Graph& G, const QString& caption, const QStringList& names = {},
                   const std::vector<netrel::Point>& places = {});
  // The caption of the network shown.
  void SetCaption(const QString& caption);
  // Draws links in pens of their own, in the order given (the last on top), with a legend; a
  // new network, or Clear, drops them.
  void MarkLinks(std::vector<MarkedLink> links, std::vector<LegendEntry> legend);
  const std::vector<MarkedLink>& Marks() const { return marks_; }
  const std::vector<LegendEntry>& Legend() const { return legend_; }
  // Where the legend is drawn now; empty without one.
  QRectF LegendRect() const;
  // No network: the view shows message instead.
  void Clear(const QString& message);

  bool Empty() const { return nodeCount_ == 0; }
  // The nodes have their places (false while a large network is laid out).
  bool LaidOut() const { return !positions_.empty() || nodeCount_ == 0; }
  // Layouts still running on their threads in this process, those dropped for a newer network
  // included.
  static int LayoutsInFlight();
  int Nodes() const { return nodeCount_; }
  int Links() const { return static_cast<int>(links_.size()); }
  QString Caption() const { return caption_; }
  // What the view says in place of a drawing.
  QString Message() const { return message_; }
  // The name written beside node v (from 1); empty when nodes show their numbers.
  QString NodeName(int v) const { return names_.value(v - 1); }
  // Centre of node v (from 1) and the radius of the nodes in the view as drawn now.
  QPointF NodeCentre(int v) const;
  double NodeRadius() const;
  // Where node v's name is written; an empty rectangle when it is left out.
  QRectF LabelRect(int v) const;
  // The node under point (from 1), 0 when none; and what its tooltip says.
  int NodeAt(const QPointF& point) const;
  QString NodeToolTip(int v) const;

  QSize sizeHint() const override { return {520, 400}; }

 signals:
  void LayoutReady();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LaidOutAs(std::vector<netrel::Point> positions);
  QRectF CaptionRect() const;
  QString ShownCaption() const;
  QRectF DrawingRect() const;
  // The centres, the radius and the labels, worked out again when the size or network changed.
  void Arrange() const;
  void PlaceLabels() const;
  double DotRadius() const;
  void DrawNamedNodes(QPainter& painter) const;
  void DrawMarks(QPainter& painter) const;
  void DrawLegend(QPainter& painter) const;
  QFont LabelFont() const;

  int nodeCount_ = 0;
  std::vector<netrel::Point> positions_;
  std::vector<std::pair<int, int>> links_;
  std::vector<int> degree_;
  QStringList names_;
  bool placed_ = false;  // positions from the file: the drawing keeps their proportions
  QString caption_;
  QString message_;
  std::vector<MarkedLink> marks_;
  std::vector<LegendEntry> legend_;
  // The layout in work on a thread of its own: the view looks for its result on a timer, so
  // the thread never calls the view, and a layout dropped for another network just ends.
  struct LayoutTask;
  std::shared_ptr<LayoutTask> pending_;
  QTimer* poll_;

  mutable bool arranged_ = false;
  mutable QSize arrangedSize_;
  mutable std::vector<QPointF> centres_;
  mutable double radius_ = 0;
  mutable std::vector<QRectF> labels_;
};
