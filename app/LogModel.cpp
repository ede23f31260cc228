/*
 * Holds the operation log as a table lying on its side: an operation is a column, and its times,
 * links and reliability are the rows. Append and Clear change records_ between the model's begin
 * and end calls, which keeps attached views in step. Cell reads the table with captions and
 * headers counted in, while data takes the view's indexes without them and shifts by one to reuse
 * Cell.
 */
#include "app/LogModel.h"

#include <QBrush>
#include <QColor>

#include "app/Format.h"
#include "genetic/RunState.h"

namespace {

const char* const kCaptions[LogModel::kRows] = {"TimeOrig", "TimeCumul", "Edges", "Rel"};

// A verdict outside these three gives an empty text, so the tooltip then names no outcome.
QString VerdictText(std::int16_t verdict) {
  switch (verdict) {
    case netrel::kConstraintCut:
      return QStringLiteral("cut: it breaks the budget, the diameter limit or connectivity");
    case netrel::kReliabilityCut:
      return QStringLiteral("cut: less reliable than required");
    case netrel::kApproved:
      return QStringLiteral("approved");
    default:
      return QString();
  }
}

}  // namespace

LogModel::LogModel(QObject* parent) : QAbstractTableModel(parent) {}

int LogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }

int LogModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

// Row 0 holds the headers and column 0 the captions: Cell(0, 1) is "TimeOrig", Cell(1, 0) the
// first operation's header and Cell(0, 0) empty. That is why row may equal kRows and col may equal
// the number of records. Positions outside give an empty string.
QString LogModel::Cell(int col, int row) const {
  if (col < 0 || row < 0 || row > kRows) return {};
  if (col == 0) return row == 0 ? QString() : QLatin1String(kCaptions[row - 1]);
  if (col > static_cast<int>(records_.size())) return {};
  const netrel::OperationRecord& op = records_[col - 1];
  switch (row - 1) {
    case -1:
      return QString::fromStdString(op.Header);
    case kTimeOrig:
      return TimeText(op.TimeOrig);
    case kTimeCumul:
      return TimeText(op.TimeCumul);
    case kEdges:
      return QString::number(op.Edges);
    default:
      return RelText(op.Rel);
  }
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The column is not checked against records_, so the index must be a current one of this model.
  const netrel::OperationRecord& op = records_[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      // About 6 significant digits to read at a glance; the tooltip, Cell and the export keep
      // all 17.
      if (index.row() == kRel) return NumberText(op.Rel);
      return Cell(index.column() + 1, index.row() + 1);
    case Qt::TextAlignmentRole:
      return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ToolTipRole:
      if (index.row() == kRel) {
        return QStringLiteral("%1: %2, Rel = %3")
            .arg(QString::fromStdString(op.Header), VerdictText(op.Verdict), RelText(op.Rel));
      }
      return QStringLiteral("%1: %2").arg(QString::fromStdString(op.Header),
                                          VerdictText(op.Verdict));
    case Qt::ForegroundRole:
      // Operations whose child was not taken are greyed.
      if (op.Verdict != netrel::kApproved) return QBrush(QColor(110, 110, 110));
      return {};
    default:
      return {};
  }
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::ToolTipRole && orientation == Qt::Vertical) {
    static const char* const kTips[kRows] = {
        "Time of the exact evaluation, on the thread that made it",
        "Time of the cumulative evaluation, which stops once the required value is out of reach",
        "Links of the child", "Exact reliability of the child"};
    // The tips follow the order of kCaptions; a new or moved row needs both changed.
    return section >= 0 && section < kRows ? QLatin1String(kTips[section]) : QString();
  }
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) {
    return section >= 0 && section < kRows ? QLatin1String(kCaptions[section]) : QString();
  }
  return section >= 0 && section < static_cast<int>(records_.size())
             ? QString::fromStdString(records_[section].Header)
             : QString();
}

void LogModel::Append(const std::vector<netrel::OperationRecord>& operations) {
  // An empty batch has to leave here, as the last column announced below would come before the
  // first.
  if (operations.empty()) return;
  const int first = static_cast<int>(records_.size());
  // Both ends are inclusive: two operations appended to three are announced as columns 3 to 4.
  beginInsertColumns({}, first, first + static_cast<int>(operations.size()) - 1);
  records_.insert(records_.end(), operations.begin(), operations.end());
  endInsertColumns();
}

void LogModel::Clear() {
  beginResetModel();
  records_.clear();
  // clear() alone keeps the capacity, so this asks for the memory of a long log to be given back.
  records_.shrink_to_fit();
  endResetModel();
}
