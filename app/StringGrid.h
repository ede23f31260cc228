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
  // A grid that always shows all its cells: exactly their size, no scroll bars.
  void FitToCells();
  // Widens the columns whose text does not fit; a grid fitted to its cells is fitted again.
  void WidenToContents();
  // A grid that scrolls sideways only: tall enough for every row and the scroll bar.
  void FitHeight();

 private:
  void AddHeaderItems(int fromCol);

  bool fixedCol_;
  bool fixedRow_;
  bool fitted_ = false;
};
