/*
 * Keeps a table of text cells addressed column first and copies the cells of a fixed row or column
 * into the headers, which stand in for the hidden originals. Writes go through SetCell, which adds
 * missing columns and updates the header text. That relies on each row and column having a header
 * item, which the constructor and AddHeaderItems supply.
 */
#include "app/StringGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace {

constexpr int kRowHeight = 24;

}  // namespace

StringGrid::StringGrid(int cols, int rows, int colWidth, bool fixedCol, bool fixedRow,
                       QWidget* parent)
    : QTableWidget(rows, 0, parent), fixedCol_(fixedCol), fixedRow_(fixedRow) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // Lowered so that narrow widths passed as colWidth are not raised to the style's minimum.
  horizontalHeader()->setMinimumSectionSize(8);
  horizontalHeader()->setDefaultSectionSize(colWidth);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setMinimumSectionSize(8);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  // Rows must stay at kRowHeight, since both fitting methods compute the height from it.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setHighlightSections(false);
  horizontalHeader()->setVisible(fixedRow);
  verticalHeader()->setVisible(fixedCol);
  // The fixed cells live in hidden row 0 / column 0 and are mirrored by the headers, so
  // that cell (c, r) is always model column c, row r.
  if (fixedRow) hideRow(0);
  // SetCell dereferences these items without a check when it mirrors the fixed column.
  for (int r = 0; r < rows; ++r) setVerticalHeaderItem(r, new QTableWidgetItem());
  SetColCount(cols);
}

QString StringGrid::Cell(int col, int row) const {
  // QTableWidget takes row first, the reverse of this class; a cell never written has no item and
  // reads as empty.
  const QTableWidgetItem* cell = item(row, col);
  return cell ? cell->text() : QString();
}

void StringGrid::SetCell(int col, int row, const QString& text) {
  EnsureColumn(col);
  if (QTableWidgetItem* cell = item(row, col)) {
    cell->setText(text);
  } else {
    setItem(row, col, new QTableWidgetItem(text));
  }
  // With both a fixed row and a fixed column, cell (0, 0) is the corner and goes to neither
  // header.
  if (fixedCol_ && col == 0 && !(fixedRow_ && row == 0)) verticalHeaderItem(row)->setText(text);
  if (fixedRow_ && row == 0 && !(fixedCol_ && col == 0)) horizontalHeaderItem(col)->setText(text);
}

void StringGrid::SetColCount(int cols) {
  const int old = columnCount();
  setColumnCount(std::max(cols, fixedCol_ ? 1 : 0));
  if (fixedCol_) hideColumn(0);
  // Columns below old already have their items; after shrinking, the loop has nothing to do.
  AddHeaderItems(old);
}

void StringGrid::EnsureColumn(int col) {
  // Writing to column 5 of a 3-column grid makes 6 columns.
  if (col >= columnCount()) SetColCount(col + 1);
}

void StringGrid::ClearRow(int row, int fromCol) {
  for (int c = fromCol; c < columnCount(); ++c) {
    // Going through SetCell empties the mirrored header too; unwritten cells are skipped, so no
    // items are created for them.
    if (item(row, c)) SetCell(c, row, QString());
  }
}

void StringGrid::FitToCells() {
  fitted_ = true;
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  int width = 2 * frameWidth();
  for (int c = 0; c < columnCount(); ++c) width += columnWidth(c);
  setFixedSize(width, 2 * frameWidth() + rowCount() * kRowHeight);
}

void StringGrid::WidenToContents() {
  for (int c = 0; c < columnCount(); ++c) {
    if (!isColumnHidden(c)) setColumnWidth(c, std::max(columnWidth(c), sizeHintForColumn(c)));
  }
  // The fixed size does not follow the column widths by itself, so it is computed again.
  if (fitted_) FitToCells();
}

void StringGrid::FitHeight() {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always shown, so the height reserved for the bar below is always in use.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFixedHeight(2 * frameWidth() + rowCount() * kRowHeight +
                 horizontalScrollBar()->sizeHint().height());
}

void StringGrid::AddHeaderItems(int fromCol) {
  // Without an item a header shows the section number; a string grid shows nothing.
  for (int c = fromCol; c < columnCount(); ++c) {
    if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem());
  }
}
