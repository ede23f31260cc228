#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

#include "graph/Layout.h"
#include "graph/TypesUnit.h"

class QPainter;

// A drawing of one network: its nodes, numbered or named, where NetworkLayout puts them or
// where the network's file places them, its links as lines between them, and a caption above.
class NetworkView : public QWidget {
  Q_OBJECT

 public:
  explicit NetworkView(QWidget* parent = nullptr);

  // names: one per node, written beside it instead of its number inside (empty: numbers).
  // places: one per node in [0, 1] x [0, 1], y downwards, drawn with their proportions kept
  // (empty: NetworkLayout).
  void ShowNetwork(const netrel::Graph& G, const QString& caption, const QStringList& names = {},
                   const std::vector<netrel::Point>& places = {});
  // No network: the view shows message instead.
  void Clear(const QString& message);

  bool Empty() const { return positions_.empty(); }
  int Nodes() const { return static_cast<int>(positions_.size()); }
  int Links() const { return static_cast<int>(links_.size()); }
  QString Caption() const { return caption_; }
  // What the view says in place of a drawing.
  QString Message() const { return message_; }
  // The name written beside node v (from 1); empty when nodes show their numbers.
  QString NodeName(int v) const { return names_.value(v - 1); }
  // Centre of node v (from 1) and the radius of the nodes in the view as drawn now.
  QPointF NodeCentre(int v) const;
  double NodeRadius() const;

  QSize sizeHint() const override { return {520, 400}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF CaptionRect() const;
  void DrawNamedNodes(QPainter& painter, double r);
  QRectF DrawingRect() const;

  std::vector<netrel::Point> positions_;
  std::vector<std::pair<int, int>> links_;
  QStringList names_;
  bool placed_ = false;  // positions from the file: the drawing keeps their proportions
  QString caption_;
  QString message_;
};
