#pragma once

#include <QString>

class QWidget;

// The window's only modal interactions: message boxes, the question before closing during a
// command, the open dialog of "Load" and the save dialog of the exports. Tests replace them so
// that nothing waits for a click.
class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  // Something went wrong: a box with the warning icon.
  virtual void ShowMessage(const QString& message) = 0;
  // Information the user asked for (help, about).
  virtual void ShowInfo(const QString& title, const QString& text) = 0;
  // A yes/no question; true for yes.
  virtual bool Confirm(const QString& question) = 0;
  // The chosen file, or an empty string when the dialog was cancelled.
  virtual QString OpenTextFile() = 0;
  // The file to write, or an empty string when the dialog was cancelled. filter as
  // QFileDialog takes it: "PNG images (*.png)".
  virtual QString SaveFile(const QString& caption, const QString& filter) = 0;
};

// QMessageBox and QFileDialog over the given window; each file dialog opens in the folder of
// the last file chosen.
class QtDialogs : public DialogSeam {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const QString& message) override;
  void ShowInfo(const QString& title, const QString& text) override;
  bool Confirm(const QString& question) override;
  QString OpenTextFile() override;
  QString SaveFile(const QString& caption, const QString& filter) override;

 private:
  QWidget* parent_;
  QString folder_;  // of the last file chosen, where the next dialog opens
};
