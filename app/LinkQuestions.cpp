/*
 * Turns the answers about single links into pens and legends for a drawing and into rows of two
 * sortable tables. The three marking functions depend only on their arguments and return links and
 * legend together, so that the pens in both agree. LinksPanel keeps a model, a view and a caption
 * for each table; showing a new answer replaces the rows of its own table and leaves the other
 * alone. Each cell carries a number beside its text, and the models sort by that number.
 */
#include "app/LinkQuestions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Format.h"

namespace {

// The importance pens run from pale orange to dark red (a sequential scale that reads on
// white and in grey).
const QColor kPale(0xfd, 0xcc, 0x8a);
const QColor kStrong(0xb3, 0x00, 0x00);
const QColor kAdded(0x1b, 0x7d, 0x2f);
constexpr double kThinnest = 1.5, kWidest = 5;
constexpr int kLegendAdditions = 4;

// Mixes each colour channel linearly: t = 0 gives a, t = 1 gives b. Halfway from kPale (253, 204,
// 138) to kStrong (179, 0, 0) is (216, 102, 69). t has to stay within 0..1, or a channel could
// leave the range of a colour.
QColor Between(const QColor& a, const QColor& b, double t) {
  const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return {mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())};
}

// sortBy goes under Qt::UserRole, the sort role of both models, so row 10 comes after row 9 and
// not after row 1 as its text would. Without a tip of its own the cell shows its text as the
// tooltip, which helps where a narrow column cuts it off.
QStandardItem* Cell(const QString& text, double sortBy, const QString& tip = {}) {
  auto* item = new QStandardItem(text);
  item->setData(sortBy, Qt::UserRole);
  item->setToolTip(tip.isEmpty() ? text : tip);
  item->setEditable(false);
  return item;
}

QTableView* Table(const char* name, QStandardItemModel* model, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(QLatin1String(name));
  view->setModel(model);
  // Makes a click on a header, and a change of the sort indicator from code, sort the model's
  // rows.
  view->setSortingEnabled(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setVisible(false);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  // Columns as wide as their headers and numbers; the last takes what is left.
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setWordWrap(false);
  return view;
}

}  // namespace

QString LinkEnds(const netrel::NetworkDetails& details, int u, int v) {
  return QString::fromStdString(netrel::LinkName(details.names, u, v));
}

// Pens scale with a link's share of the largest importance. With importances 0.2 and 0.05 the
// shares are 1 and 0.25, so the widths are 5 and 1.5 + 3.5 * 0.25 = 2.375. An empty report gives
// neither links nor legend.
LinkMarking ImportanceMarking(const netrel::ImportanceReport& report) {
  LinkMarking m;
  // The -1 in least means that no link has been seen yet, so this relies on importances not being
  // negative. Starting at 0 instead would keep least at 0 whatever the links are.
  long double most = 0, least = -1;
  for (const netrel::LinkImportance& l : report.links) {
    most = std::max(most, l.birnbaum);
    least = least < 0 ? l.birnbaum : std::min(least, l.birnbaum);
  }
  // With most at 0 there is nothing to divide by, and every link gets share 0, the palest pen.
  const auto share = [most](long double b) {
    return most > 0 ? static_cast<double>(std::clamp(b / most, 0.0L, 1.0L)) : 0.0;
  };
  // The least important first: the strong pens are drawn over the pale ones where they cross.
  std::vector<netrel::LinkImportance> order = report.links;
  // Sorts a copy, as the report is the caller's; links of equal importance keep the report's
  // order.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.birnbaum < b.birnbaum; });
  for (const netrel::LinkImportance& l : order) {
    const double t = share(l.birnbaum);
    m.links.push_back(
        {l.u, l.v, Between(kPale, kStrong, t), kThinnest + (kWidest - kThinnest) * t});
  }
  if (report.links.empty()) return m;
  // Uses the same colour and width formula as the links above; change both together or the legend
  // no longer reads the drawing.
  const auto entry = [](double t, const QString& text) {
    return NetworkView::LegendEntry{Between(kPale, kStrong, t),
                                    kThinnest + (kWidest - kThinnest) * t, false, text};
  };
  m.legend.push_back(
      entry(1, QStringLiteral("most important: dR/dp %1").arg(NumberText(double(most)))));
  // The middle entry stands for half of the largest importance, not for the median link, and has
  // no meaning when that importance is 0.
  if (most > 0) {
    m.legend.push_back(entry(0.5, QStringLiteral("dR/dp %1").arg(NumberText(double(most / 2)))));
  }
  m.legend.push_back(entry(
      share(least),
      QStringLiteral("least important: dR/dp %1").arg(NumberText(double(std::max(least, 0.0L))))));
  return m;
}

// Every added link is marked, but only the first kLegendAdditions get a legend line, numbered as
// in the Order column of ShowAdditions. Six links give four lines and then "2 more in the Links
// tab".
LinkMarking AdditionMarking(const std::vector<netrel::LinkAddition>& added,
                            const netrel::NetworkDetails& details) {
  LinkMarking m;
  for (std::size_t i = 0; i < added.size(); ++i) {
    m.links.push_back({added[i].u, added[i].v, kAdded, 3, true});
    if (static_cast<int>(i) < kLegendAdditions) {
      m.legend.push_back({kAdded, 3, true,
                          QStringLiteral("%1. %2: R %3")
                              .arg(i + 1)
                              .arg(LinkEnds(details, added[i].u, added[i].v),
                                   NumberText(static_cast<double>(added[i].reliability)))});
    }
  }
  if (static_cast<int>(added.size()) > kLegendAdditions) {
    m.legend.push_back(
        {kAdded, 3, true,
         QStringLiteral("%1 more in the Links tab").arg(added.size() - kLegendAdditions)});
  }
  return m;
}

// Only the new links are marked. kept is just a count for the legend, which has both lines even
// when one of the counts is 0.
LinkMarking NewLinkMarking(const std::vector<std::pair<int, int>>& added, int kept) {
  LinkMarking m;
  for (const auto& [u, v] : added) m.links.push_back({u, v, kAdded, 3, true});
  m.legend.push_back({QColor(0x60, 0x6a, 0x78), 1.4, false,
                      CountText(kept, "link of the sites", "links of the sites")});
  m.legend.push_back(
      {kAdded, 3, true, CountText(static_cast<long long>(added.size()), "new link", "new links")});
  return m;
}

LinksPanel::LinksPanel(QWidget* parent) : QWidget(parent) {
  importanceCaption_ = new QLabel(this);
  importanceCaption_->setObjectName(QStringLiteral("ImportanceCaption"));
  importanceCaption_->setWordWrap(true);
  additionsCaption_ = new QLabel(this);
  additionsCaption_->setObjectName(QStringLiteral("AdditionsCaption"));
  additionsCaption_->setWordWrap(true);
  for (QLabel* caption : {importanceCaption_, additionsCaption_}) {
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  importanceModel_ = new QStandardItemModel(0, 4, this);
  importanceModel_->setHorizontalHeaderLabels({QStringLiteral("Link"), QStringLiteral("Ends"),
                                               QStringLiteral("Birnbaum importance"),
                                               QStringLiteral("Gain if perfect")});
  // Has to be the role under which Cell stores its number; with the default role the columns would
  // sort as text.
  importanceModel_->setSortRole(Qt::UserRole);
  additionsModel_ = new QStandardItemModel(0, 4, this);
  additionsModel_->setHorizontalHeaderLabels({QStringLiteral("Order"), QStringLiteral("Ends"),
                                              QStringLiteral("R once added"),
                                              QStringLiteral("1 - R once added")});
  additionsModel_->setSortRole(Qt::UserRole);
  importance_ = Table("ImportanceTable", importanceModel_, this);
  additions_ = Table("AdditionsTable", additionsModel_, this);
  // Side by side: the views are wider than tall, and each table needs its rows.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout;
  left->addWidget(importanceCaption_);
  left->addWidget(importance_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(additionsCaption_);
  right->addWidget(additions_, 1);
  row->addLayout(left, 1);
  row->addLayout(right, 1);
  // Sets the first captions, so it has to come after the labels and models are made.
  Clear();
}

void LinksPanel::Clear() {
  // Removes the rows only: the model's own clear() would take the header labels set in the
  // constructor with them.
  importanceModel_->removeRows(0, importanceModel_->rowCount());
  additionsModel_->removeRows(0, additionsModel_->rowCount());
  importanceCaption_->setText(
      QStringLiteral("Link importance: none yet (Network > Link importance on a loaded network)"));
  additionsCaption_->setText(
      QStringLiteral("Links to add: none yet (Network > Best links to add on a loaded network)"));
}

void LinksPanel::ShowImportance(const netrel::ImportanceReport& report,
                                const netrel::NetworkDetails& details, const QString& caption) {
  importanceModel_->removeRows(0, importanceModel_->rowCount());
  // The report comes in its own order, so a link's number is found by its place among the sorted
  // ends. For links (2,3), (1,4) and (1,2) the sorted order is (1,2), (1,4), (2,3), and link (2,3)
  // gets number 3. Links with equal ends share the number of the first of them. The Ends column
  // sorts by this number too, not by the names.
  std::vector<std::pair<int, int>> ends;
  for (const netrel::LinkImportance& l : report.links) ends.emplace_back(l.u, l.v);
  std::sort(ends.begin(), ends.end());
  for (const netrel::LinkImportance& l : report.links) {
    const auto number =
        std::lower_bound(ends.begin(), ends.end(), std::pair{l.u, l.v}) - ends.begin() + 1;
    const double birnbaum = static_cast<double>(l.birnbaum), gain = static_cast<double>(l.gain);
    importanceModel_->appendRow({Cell(QString::number(number), static_cast<double>(number)),
                                 Cell(LinkEnds(details, l.u, l.v), static_cast<double>(number),
                                      QStringLiteral("Nodes %1 and %2, link reliability %3")
                                          .arg(l.u)
                                          .arg(l.v)
                                          .arg(RealText(l.p))),
                                 Cell(NumberText(birnbaum), birnbaum, RelText(birnbaum)),
                                 Cell(NumberText(gain), gain, RelText(gain))});
  }
  // As computed: the most important first.
  importance_->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
  importanceCaption_->setText(caption);
}

// Expects added in the order of adding, since a link's place in the vector becomes its Order
// number. The cells show 6 digits and their tooltips 17.
void LinksPanel::ShowAdditions(const std::vector<netrel::LinkAddition>& added,
                               const netrel::NetworkDetails& details, const QString& caption) {
  additionsModel_->removeRows(0, additionsModel_->rowCount());
  for (std::size_t i = 0; i < added.size(); ++i) {
    const double r = static_cast<double>(added[i].reliability);
    const double u = static_cast<double>(added[i].unreliability);
    additionsModel_->appendRow({Cell(QString::number(i + 1), static_cast<double>(i + 1)),
                                Cell(LinkEnds(details, added[i].u, added[i].v), double(i + 1)),
                                Cell(NumberText(r), r, RelText(r)),
                                Cell(NumberText(u), u, RelText(u))});
  }
  // Returns to the order of adding if another column was sorted before.
  additions_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  additionsCaption_->setText(caption);
}

QString LinksPanel::ImportanceCaption() const { return importanceCaption_->text(); }
QString LinksPanel::AdditionsCaption() const { return additionsCaption_->text(); }
