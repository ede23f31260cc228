#pragma once

#include <QTableWidget>

// A grid of text cells addressed (column, row), as the workbench's result grids are. A grid
// may have one fixed (caption) column and one fixed row: their cells are shown as the grid's
// headers, which stay in view while the other cells scroll. No cell can be edited.
class StringGrid : public QTableWidget {
  Q_OBJECT

 public:
  StringGrid(int cols, int rows, int colWidth, bool fixedCol, bool fixedRow,
             QWidget* parent = nullptr);

  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  // Sets the number of columns; a fixed column is always kept.
  void SetColCount(int cols);
  // Grows the grid, never shrinks it, so that column col exists.
  void EnsureColumn(int col);
  // Empties row from column fromCol to the last.
  void ClearRow(int row, int fromCol);

 private:
  void AddHeaderItems(int fromCol);

  bool fixedCol_;
  bool fixedRow_;
};
