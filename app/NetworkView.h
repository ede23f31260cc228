#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "graph/Layout.h"
#include "graph/TypesUnit.h"

// A drawing of one network: its nodes, numbered, where NetworkLayout puts them, its links
// as lines between them, and a caption above.
class NetworkView : public QWidget {
  Q_OBJECT

 public:
  explicit NetworkView(QWidget* parent = nullptr);

  void ShowNetwork(const netrel::Graph& G, const QString& caption);
  // No network: the view shows message instead.
  void Clear(const QString& message);

  bool Empty() const { return positions_.empty(); }
  int Nodes() const { return static_cast<int>(positions_.size()); }
  int Links() const { return static_cast<int>(links_.size()); }
  QString Caption() const { return caption_; }
  // Centre of node v (from 1) and the radius of the nodes in the view as drawn now.
  QPointF NodeCentre(int v) const;
  double NodeRadius() const;

  QSize sizeHint() const override { return {520, 400}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF CaptionRect() const;
  QRectF DrawingRect() const;

  std::vector<netrel::Point> positions_;
  std::vector<std::pair<int, int>> links_;
  QString caption_;
  QString message_;
};
