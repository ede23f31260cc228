#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

void QtDialogs::ShowMessage(const QString& message) {
  QMessageBox::information(parent_, QCoreApplication::applicationName(), message);
}

QString QtDialogs::OpenTextFile() {
  // A plain text-file dialog with no filter: graph files carry no fixed extension.
  return QFileDialog::getOpenFileName(parent_, QStringLiteral("Open"));
}

QString QtDialogs::SaveFile(const QString& caption, const QString& filter) {
  // The dialog itself asks before it replaces a file.
  return QFileDialog::getSaveFileName(parent_, caption, QString(), filter);
}
