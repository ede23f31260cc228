/*
 * Presents up to two stored populations, initial and final, as a read-only table for a Qt view.
 * The bool final doubles as the array index throughout: false is slot 0, true is slot 1. Setters
 * copy a population in and work out its best column once, inside a model reset; data then answers
 * each role from those stored values, taking its full-precision text from Cell.
 */
#include "app/PopulationModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

#include "app/Format.h"
#include "genetic/OperationLog.h"

PopulationModel::PopulationModel(QObject* parent) : QAbstractTableModel(parent) {}

int PopulationModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells of a flat table have no children, hence 0.
  return parent.isValid() ? 0 : kRows;
}

int PopulationModel::columnCount(const QModelIndex& parent) const {
  // With 40 individuals the grid still has 100 columns; with 130 it has 130.
  return parent.isValid() ? 0 : std::max(kMinColumns, Populated());
}

int PopulationModel::Populated() const {
  int most = 0;
  for (const auto& p : populations_) {
    if (p) most = std::max(most, static_cast<int>(p->Pop.size()));
  }
  return most;
}

QString PopulationModel::Cell(int col, int row) const {
  if (row < 0 || row >= kRows || col < 0) return {};
  // Row 3 gives final = true and, being odd, the diameter of the final population.
  const bool final = row >= kFinalRel;
  const netrel::PopPrDiam* p = Population(final);
  if (!p || col >= static_cast<int>(p->Pr.size())) return {};
  if (row % 2 == 0) return RelText(p->Pr[col]);
  // Diam may be shorter than Pr; the missing entries read as empty text.
  return col < static_cast<int>(p->Diam.size()) ? QString::number(p->Diam[col]) : QString();
}

QVariant PopulationModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool final = index.row() >= kFinalRel;
  // best_ is -1 without a best individual, which no valid index's column equals, so nothing is
  // marked then.
  const bool best = index.column() == best_[final];
  switch (role) {
    case Qt::DisplayRole: {
      // About 6 significant digits to read at a glance; the tooltip, Cell and the exports
      // keep all 17.
      const netrel::PopPrDiam* p = Population(final);
      // Diameters and cells past the population fall through to Cell, which returns an empty
      // string for the latter.
      if (index.row() % 2 == 0 && p && index.column() < static_cast<int>(p->Pr.size())) {
        return NumberText(p->Pr[index.column()]);
      }
      return Cell(index.column(), index.row());
    }
    case Qt::TextAlignmentRole:
      return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
      if (best) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::BackgroundRole:
      if (best) return QBrush(QColor(255, 236, 160));
      return {};
    case Qt::ToolTipRole:
      // Padding columns beyond the population hold no value and so get no tooltip.
      if (Cell(index.column(), index.row()).isEmpty()) return {};
      return QStringLiteral("%1 population, individual %2%3: %4")
          .arg(final ? QStringLiteral("Final") : QStringLiteral("Initial"))
          .arg(index.column() + 1)
          .arg(best ? QStringLiteral(", the most reliable") : QString(),
               index.row() % 2 == 0
                   ? QStringLiteral("R = ") + Cell(index.column(), index.row())
                   : QStringLiteral("hop diameter ") + Cell(index.column(), index.row()));
    default:
      return {};
  }
}

QVariant PopulationModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section + 1;
  // The order must follow enum Row, whose values index this array.
  static const char* const kCaptions[kRows] = {"Rels", "Diams", "Final rels", "Final diams"};
  return section >= 0 && section < kRows ? QLatin1String(kCaptions[section]) : QString();
}

void PopulationModel::SetPopulation(const netrel::PopPrDiam& population, bool final) {
  // A full reset, because the new size can change the column count as well as the values.
  beginResetModel();
  populations_[final] = population;
  // BestIndividual is asked only when there is at least one reliability to compare.
  best_[final] = population.Pr.empty() ? -1 : static_cast<int>(netrel::BestIndividual(population));
  endResetModel();
}

void PopulationModel::ClearPopulation(bool final) {
  beginResetModel();
  populations_[final].reset();
  best_[final] = -1;
  endResetModel();
}

void PopulationModel::Clear() {
  beginResetModel();
  populations_ = {};
  best_ = {-1, -1};
  endResetModel();
}

const netrel::PopPrDiam* PopulationModel::Population(bool final) const {
  // Points into the model's own copy: clearing that population leaves the pointer dangling, and
  // SetPopulation changes what it shows.
  return populations_[final] ? &*populations_[final] : nullptr;
}

int PopulationModel::Best(bool final) const { return best_[final]; }
