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
  // Something to heed that lets the command go on (a budget below the link count).
  virtual void ShowWarning(const QString& message) { ShowMessage(message); }
  // Information the user asked for (help, about).
  virtual void ShowInfo(const QString& title, const QString& text) = 0;
  // A yes/no question; true for yes.
  virtual bool Confirm(const QString& question) = 0;
  // The chosen file, or an empty string when the dialog was cancelled.
  virtual QString OpenTextFile() = 0;
  // The same for the sites a design is made over, in a dialog that says so.
  virtual QString OpenSitesFile() { return OpenTextFile(); }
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
  QString OpenSitesFile() override;
  QString SaveFile(const QString& caption, const QString& filter) override;

 private:
  QString OpenNetworkFile(const QString& caption);

  QWidget* parent_;
  QString folder_;  // of the last file chosen, where the next dialog opens
};

// The dialogs of a run driven by the program's options: no box ever waits for a click. A
// message goes to stderr and ends the program with status 2; so does a question, which no
// one is there to answer; a warning goes to stderr and the command goes on.
class ScriptDialogs : public QtDialogs {
 public:
  static constexpr int kFailed = 2;

  ScriptDialogs() : QtDialogs(nullptr) {}
  void ShowMessage(const QString& message) override;
  void ShowWarning(const QString& message) override;
  bool Confirm(const QString& question) override;
  // A message or a question ended the run.
  bool Failed() const { return failed_; }

 private:
  bool failed_ = false;
};
