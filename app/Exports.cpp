#include "app/Exports.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/Dialogs.h"
#include "app/Format.h"
#include "app/LogModel.h"
#include "app/PopulationModel.h"
#include "genetic/OperationLog.h"
#include "genetic/Sites.h"
#include "graph/DesignFile.h"
#include "graph/NetworkFile.h"
#include "support/Errors.h"

QString WithExtension(const QString& path, const QString& extension) {
  return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}

QString SaveBestNetwork(DialogSeam& dialogs, const PopulationModel& population,
                        const netrel::SiteDesign* sites) {
  const netrel::PopPrDiam* final = population.Population(true);
  if (!final || final->Pop.empty()) {
    throw netrel::RangeError(
        "No run has finished yet: there is no final population to take the best network from");
  }
  const int best = population.Best(true);
  return SaveDesignNetwork(
      dialogs, final->Pop[best], final->Pr[best],
      sites ? QStringLiteral("The best design")
            : QStringLiteral("Individual %1 of the final population").arg(best + 1),
      sites);
}

QString SaveDesignNetwork(DialogSeam& dialogs, const netrel::MGraph& design, double rel,
                          const QString& what, const netrel::SiteDesign* sites) {
  QString path = dialogs.SaveFile(
      QStringLiteral("Save best network"),
      QStringLiteral("Graph files (*.txt);;GML (*.gml);;GraphML (*.graphml);;All files (*)"));
  if (path.isEmpty()) return {};
  path = WithExtension(path, sites ? QStringLiteral(".gml") : QStringLiteral(".txt"));
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (sites && (suffix == QLatin1String("gml") || suffix == QLatin1String("graphml"))) {
    const netrel::DesignNetwork described = netrel::DescribeDesign(*sites, design);
    const QByteArray text = QByteArray::fromStdString(suffix == QLatin1String("gml")
                                                          ? netrel::DesignGmlText(described)
                                                          : netrel::DesignGraphMlText(described));
    // Written whole or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
      throw netrel::IoError(path.toStdString() + ": cannot write the design");
    }
    // The file first: a status line too short for the rest still names it.
    return QStringLiteral("Saved %1: %2, reliability %3, length %4")
        .arg(path, what, RelText(rel), NumberText(netrel::DesignCost(*sites, design.Links)));
  }
  // The format follows the extension; GML and GraphML carry each link's reliability. An
  // extension of no network format is the two-line graph file's.
  const std::string file = QFile::encodeName(path).toStdString();
  netrel::NetworkFormat format = netrel::NetworkFormat::GraphFile;
  try {
    format = netrel::ChooseNetworkFormat(file, "");
  } catch (const netrel::IoError&) {
  }
  netrel::WriteNetwork(file, design.Gr, format);
  return QStringLiteral("Saved %1: %2, reliability %3").arg(path, what, RelText(rel));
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
  return QStringLiteral("Saved %1: the log of %2")
      .arg(path,
           CountText(static_cast<long long>(log.Records().size()), "operation", "operations"));
}

namespace {

// The facts line under a picture: its height, and the line drawn in the strip at the foot of
// a picture of the given size.
constexpr int kFactsHeight = 22;

void DrawFacts(QPainter& painter, const QSize& view, const QString& facts) {
  const QRect strip(0, view.height(), view.width(), kFactsHeight);
  painter.fillRect(strip, Qt::white);
  painter.setPen(Qt::black);
  QFont small = painter.font();
  small.setPixelSize(11);
  painter.setFont(small);
  painter.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(small).elidedText(facts, Qt::ElideRight, strip.width() - 12));
}

QString SaveSvg(const QString& path, QWidget* view, const QString& facts) {
  const QSize size(view->width(), view->height() + (facts.isEmpty() ? 0 : kFactsHeight));
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(view->accessibleName().isEmpty() ? view->objectName() : view->accessibleName());
  svg.setDescription(facts);
  {
    QPainter painter;
    if (!painter.begin(&svg)) {
      throw netrel::IoError(path.toStdString() + ": cannot write the picture");
    }
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    view->render(&painter);
    if (!facts.isEmpty()) DrawFacts(painter, view->size(), facts);
  }
  // The generator says nothing of a failed write: the file must be there, not empty.
  if (QFileInfo(path).size() <= 0) {
    throw netrel::IoError(path.toStdString() + ": cannot write the picture");
  }
  return QStringLiteral("Saved ") + path;
}

}  // namespace

QString SavePicture(DialogSeam& dialogs, QWidget* view, const QString& facts) {
  QString path = dialogs.SaveFile(QStringLiteral("Save picture"),
                                  QStringLiteral("PNG images (*.png);;SVG drawings (*.svg)"));
  if (path.isEmpty()) return {};
  path = WithExtension(path, QStringLiteral(".png"));
  if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
    return SaveSvg(path, view, facts);
  }
  // Print size: the view drawn again at a whole multiple of its size, at least three times
  // and 2400 pixels along its longer side, and marked with the resolution that prints it at
  // the size it has on the screen. The facts go in a strip at the foot and in the file's
  // description.
  const int longer = std::max(1, std::max(view->width(), view->height()));
  const int scale = std::max(3, (2400 + longer - 1) / longer);
  const QSize size(view->width(), view->height() + (facts.isEmpty() ? 0 : kFactsHeight));
  QPixmap picture(size * scale);
  picture.setDevicePixelRatio(scale);
  picture.fill(Qt::white);
  view->render(&picture);
  if (!facts.isEmpty()) {
    QPainter painter(&picture);
    DrawFacts(painter, view->size(), facts);
  }
  QImage image = picture.toImage();
  const int dotsPerMeter = static_cast<int>(std::lround(scale * view->logicalDpiX() / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  if (!facts.isEmpty()) image.setText(QStringLiteral("Description"), facts);
  if (!image.save(path, "PNG")) {
    throw netrel::IoError(path.toStdString() + ": cannot write the picture");
  }
  return QStringLiteral("Saved ") + path;
}
