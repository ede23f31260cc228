#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "app/NetworkView.h"
#include "graph/NetworkFile.h"
#include "reliability/Importance.h"

class QLabel;
class QStandardItemModel;
class QTableView;

// How the answers about single links are drawn: pens for the links of a drawing and the legend
// that reads them. The window marks the drawing of the loaded network with them.
struct LinkMarking {
  std::vector<NetworkView::MarkedLink> links;
  std::vector<NetworkView::LegendEntry> legend;
};

// Each link in a pen from pale to strong by its Birnbaum importance against the largest, the
// most important drawn last and widest; the legend reads the strongest, the middle and the
// palest pens in dR/dp. No link of importance above 0: every link in the palest pen.
LinkMarking ImportanceMarking(const netrel::ImportanceReport& report);
// The added links dashed in one colour of their own, the legend naming each (a few at most).
LinkMarking AdditionMarking(const std::vector<netrel::LinkAddition>& added,
                            const netrel::NetworkDetails& details);
// The links a site design adds to the sites' own, dashed, and a legend of the two kinds.
LinkMarking NewLinkMarking(const std::vector<std::pair<int, int>>& added, int kept);

// "u - v" by the file's names of the nodes (their numbers where the file gives none).
QString LinkEnds(const netrel::NetworkDetails& details, int u, int v);

// The two tables of link answers, one above the other: the importance of every link (link,
// ends, Birnbaum importance, gain if made perfect) and the links to add (order, ends, R and
// 1 - R once added). Clicking a header sorts by the column's number, not its text.
class LinksPanel : public QWidget {
  Q_OBJECT

 public:
  explicit LinksPanel(QWidget* parent = nullptr);

  // links numbers each link by its place in the network's links sorted by their ends.
  void ShowImportance(const netrel::ImportanceReport& report, const netrel::NetworkDetails& details,
                      const QString& caption);
  void ShowAdditions(const std::vector<netrel::LinkAddition>& added,
                     const netrel::NetworkDetails& details, const QString& caption);
  // Empties both: the network they were about is gone.
  void Clear();

  QTableView* ImportanceTable() const { return importance_; }
  QTableView* AdditionsTable() const { return additions_; }
  QString ImportanceCaption() const;
  QString AdditionsCaption() const;

 private:
  QLabel *importanceCaption_, *additionsCaption_;
  QTableView *importance_, *additions_;
  QStandardItemModel *importanceModel_, *additionsModel_;
};
