#pragma once

#include <QString>

class QWidget;

// The window's only modal interactions: a message box, the open dialog of "Load" and the save
// dialog of the exports. Tests replace them so that nothing waits for a click.
class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  virtual void ShowMessage(const QString& message) = 0;
  // The chosen file, or an empty string when the dialog was cancelled.
  virtual QString OpenTextFile() = 0;
  // The file to write, or an empty string when the dialog was cancelled. filter as
  // QFileDialog takes it: "PNG images (*.png)".
  virtual QString SaveFile(const QString& caption, const QString& filter) = 0;
};

// QMessageBox and QFileDialog over the given window.
class QtDialogs : public DialogSeam {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const QString& message) override;
  QString OpenTextFile() override;
  QString SaveFile(const QString& caption, const QString& filter) override;

 private:
  QWidget* parent_;
};
