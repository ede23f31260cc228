#include "app/Exports.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/Dialogs.h"
#include "app/Format.h"
#include "app/LogModel.h"
#include "app/PopulationModel.h"
#include "genetic/OperationLog.h"
#include "graph/GraphFile.h"
#include "support/Errors.h"

QString WithExtension(const QString& path, const QString& extension) {
  return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}

QString SaveBestNetwork(DialogSeam& dialogs, const PopulationModel& population) {
  const netrel::PopPrDiam* final = population.Population(true);
  if (!final || final->Pop.empty()) {
    throw netrel::RangeError(
        "No run has finished yet: there is no final population to take the best network from");
  }
  QString path = dialogs.SaveFile(QStringLiteral("Save best network"),
                                  QStringLiteral("Graph files (*.txt);;All files (*)"));
  if (path.isEmpty()) return {};
  path = WithExtension(path, QStringLiteral(".txt"));
  const int best = population.Best(true);
  netrel::WriteGraphFile(QFile::encodeName(path).toStdString(), final->Pop[best].Gr);
  return QStringLiteral("Individual %1 of the final population (reliability %2) saved to %3")
      .arg(best + 1)
      .arg(RelText(final->Pr[best]), path);
}

QString ExportLog(DialogSeam& dialogs, const LogModel& log, const QString& facts) {
  if (log.Records().empty()) {
    throw netrel::RangeError("No run has logged an operation yet: there is no log to export");
  }
  QString path = dialogs.SaveFile(QStringLiteral("Export log"),
                                  QStringLiteral("CSV files (*.csv);;All files (*)"));
  if (path.isEmpty()) return {};
  path = WithExtension(path, QStringLiteral(".csv"));
  QFile file(path);
  const QByteArray text =
      QByteArrayLiteral("# ") + facts.toUtf8() +
      QByteArrayLiteral(
          "\n# verdict: 0 constraint cut, 1 reliability cut, 2 approved; rel: "
          "reliability of the operation's child; time_orig, time_cumul: seconds\n") +
      QByteArray::fromStdString(netrel::OperationLogCsv(log.Records()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
      !file.flush()) {
    throw netrel::IoError(path.toStdString() + ": cannot write the operation log");
  }
  return QStringLiteral("%1 written to %2")
      .arg(CountText(static_cast<long long>(log.Records().size()), "operation", "operations"),
           path);
}

QString SavePicture(DialogSeam& dialogs, QWidget* view) {
  QString path =
      dialogs.SaveFile(QStringLiteral("Save as PNG"), QStringLiteral("PNG images (*.png)"));
  if (path.isEmpty()) return {};
  path = WithExtension(path, QStringLiteral(".png"));
  // Print size: the view drawn again at a whole multiple of its size, at least three times
  // and 2400 pixels along its longer side, and marked with the resolution that prints it at
  // the size it has on the screen.
  const int longer = std::max(1, std::max(view->width(), view->height()));
  const int scale = std::max(3, (2400 + longer - 1) / longer);
  QPixmap picture(view->size() * scale);
  picture.setDevicePixelRatio(scale);
  picture.fill(Qt::white);
  view->render(&picture);
  QImage image = picture.toImage();
  const int dotsPerMeter = static_cast<int>(std::lround(scale * view->logicalDpiX() / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  if (!image.save(path, "PNG")) {
    throw netrel::IoError(path.toStdString() + ": cannot write the picture");
  }
  return QStringLiteral("Saved ") + path;
}
