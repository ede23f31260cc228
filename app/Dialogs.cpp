/*
 * Carries the window's messages, questions and file choices to Qt's modal boxes, or to stderr in a
 * scripted run. Both open commands go through one dialog that differs only in its caption, and
 * opening and saving share the remembered folder. The scripted class replaces messages, warnings
 * and questions; its file dialogs are the inherited ones.
 */
#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>

#include "graph/NetworkFile.h"

void QtDialogs::ShowMessage(const QString& message) {
  QMessageBox::warning(parent_, QCoreApplication::applicationName(), message);
}

void QtDialogs::ShowInfo(const QString& title, const QString& text) {
  QMessageBox::about(parent_, title, text);
}

bool QtDialogs::Confirm(const QString& question) {
  // No is the default button, so a hasty Enter gives false.
  return QMessageBox::question(parent_, QCoreApplication::applicationName(), question,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::OpenTextFile() { return OpenNetworkFile(QStringLiteral("Open network")); }

QString QtDialogs::OpenSitesFile() {
  return OpenNetworkFile(QStringLiteral("Load sites: a network file whose nodes have places"));
}

QString QtDialogs::OpenNetworkFile(const QString& caption) {
  // One filter per network format, all of them together first; "All files" last, since a
  // two-line graph file may carry any name.
  QStringList filters, every;
  for (const netrel::NetworkFormatInfo& info : netrel::NetworkFormats()) {
    QStringList patterns;
    // Only a star is put in front, so an extension must bring its own dot: ".gml" gives "*.gml".
    for (const char* extension : info.extensions) patterns << QStringLiteral("*") + extension;
    every << patterns;
    filters << QStringLiteral("%1 (%2)").arg(QLatin1String(info.description),
                                             patterns.join(QLatin1Char(' ')));
  }
  // Added after the loop, once every pattern is collected; Qt preselects the first filter.
  filters.prepend(QStringLiteral("Network files (%1)").arg(every.join(QLatin1Char(' '))));
  filters << QStringLiteral("All files (*)");
  const QString file =
      QFileDialog::getOpenFileName(parent_, caption, folder_, filters.join(QStringLiteral(";;")));
  // Cancelling leaves the remembered folder as it was.
  if (!file.isEmpty()) folder_ = QFileInfo(file).absolutePath();
  return file;
}

QString QtDialogs::SaveFile(const QString& caption, const QString& filter) {
  // The dialog itself asks before it replaces a file.
  const QString file = QFileDialog::getSaveFileName(parent_, caption, folder_, filter);
  if (!file.isEmpty()) folder_ = QFileInfo(file).absolutePath();
  return file;
}

namespace {

void SayOnStderr(const QString& text) {
  std::fprintf(stderr, "netrel-workbench: %s\n", qPrintable(text));
  std::fflush(stderr);
}

}  // namespace

void ScriptDialogs::ShowMessage(const QString& message) {
  SayOnStderr(message);
  failed_ = true;
  // exit() returns to the caller and does nothing before the event loop runs; failed_ keeps the
  // failure either way.
  QCoreApplication::exit(kFailed);
}

// The inherited version would call ShowMessage and so end the run.
void ScriptDialogs::ShowWarning(const QString& message) { SayOnStderr(message); }

bool ScriptDialogs::Confirm(const QString& question) {
  SayOnStderr(question + QStringLiteral("\n(no one answers a scripted run: it ends here)"));
  failed_ = true;
  QCoreApplication::exit(kFailed);
  return false;
}
