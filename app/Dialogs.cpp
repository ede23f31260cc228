#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "graph/NetworkFile.h"

void QtDialogs::ShowMessage(const QString& message) {
  QMessageBox::warning(parent_, QCoreApplication::applicationName(), message);
}

void QtDialogs::ShowInfo(const QString& title, const QString& text) {
  QMessageBox::about(parent_, title, text);
}

bool QtDialogs::Confirm(const QString& question) {
  return QMessageBox::question(parent_, QCoreApplication::applicationName(), question,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::OpenTextFile() {
  // One filter per network format, all of them together first; "All files" last, since a
  // two-line graph file may carry any name.
  QStringList filters, every;
  for (const netrel::NetworkFormatInfo& info : netrel::NetworkFormats()) {
    QStringList patterns;
    for (const char* extension : info.extensions) patterns << QStringLiteral("*") + extension;
    every << patterns;
    filters << QStringLiteral("%1 (%2)").arg(QLatin1String(info.description),
                                             patterns.join(QLatin1Char(' ')));
  }
  filters.prepend(QStringLiteral("Network files (%1)").arg(every.join(QLatin1Char(' '))));
  filters << QStringLiteral("All files (*)");
  const QString file = QFileDialog::getOpenFileName(parent_, QStringLiteral("Open network"),
                                                    folder_, filters.join(QStringLiteral(";;")));
  if (!file.isEmpty()) folder_ = QFileInfo(file).absolutePath();
  return file;
}

QString QtDialogs::SaveFile(const QString& caption, const QString& filter) {
  // The dialog itself asks before it replaces a file.
  const QString file = QFileDialog::getSaveFileName(parent_, caption, folder_, filter);
  if (!file.isEmpty()) folder_ = QFileInfo(file).absolutePath();
  return file;
}
