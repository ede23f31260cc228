#pragma once

#include <QAbstractTableModel>
#include <array>
#include <optional>

#include "graph/Gtypes.h"

// The population grid: column i is individual i; rows 0 and 1 hold the reliability and the
// hop diameter of the initial population, rows 2 and 3 those of the final population. The
// model keeps its own copies, so a run may go on changing its populations. The best
// individual of each population is marked.
class PopulationModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The grid always offers at least this many columns; a larger population gets more.
  static constexpr int kMinColumns = 100;
  enum Row { kInitialRel, kInitialDiam, kFinalRel, kFinalDiam, kRows };

  explicit PopulationModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetPopulation(const netrel::PopPrDiam& population, bool final);
  void ClearPopulation(bool final);
  void Clear();

  // The population shown in the initial or the final rows, or nullptr.
  const netrel::PopPrDiam* Population(bool final) const;
  // Column of the best individual of that population, or -1.
  int Best(bool final) const;
  // The text shown in column col, row row ("" outside the populations).
  QString Cell(int col, int row) const;

 private:
  int Populated() const;

  std::array<std::optional<netrel::PopPrDiam>, 2> populations_;  // initial, final
  std::array<int, 2> best_ = {-1, -1};
};
