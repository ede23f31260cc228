#pragma once

#include <QString>

class QWidget;

// The window's only modal interactions: a message box and the open dialog of "Load". Tests
// replace them so that nothing waits for a click.
class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  virtual void ShowMessage(const QString& message) = 0;
  // The chosen file, or an empty string when the dialog was cancelled.
  virtual QString OpenTextFile() = 0;
};

// QMessageBox and QFileDialog over the given window.
class QtDialogs : public DialogSeam {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const QString& message) override;
  QString OpenTextFile() override;

 private:
  QWidget* parent_;
};
