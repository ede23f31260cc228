#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "genetic/Evolution.h"

// The operation log of a run: one column per logged operation, headed by its name ("cr1",
// "mut2"), with the times of its exact and its cumulative evaluation, its link count and its
// exact reliability in the rows "TimeOrig", "TimeCumul", "Edges" and "Rel".
class LogModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Row { kTimeOrig, kTimeCumul, kEdges, kRel, kRows };

  explicit LogModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Append(const std::vector<netrel::OperationRecord>& operations);
  void Clear();
  const std::vector<netrel::OperationRecord>& Records() const { return records_; }

  // The log as a grid with a caption column and a header row: column 0 holds the row
  // captions, row 0 the operation names, cell (k, r) row r of the k-th operation.
  QString Cell(int col, int row) const;

 private:
  std::vector<netrel::OperationRecord> records_;
};
