#pragma once

// What the window tests share: a main window whose message boxes and file dialogs go
// through a fake and whose remembered fields live in a file of the test's own, and the hands
// that type into its fields and click its buttons.
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "app/Dialogs.h"
#include "app/LogModel.h"
#include "app/PopulationModel.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"

inline constexpr int kCommandTimeoutMs = 300000;
// A stop or a close ends a command well within this; the bound only guards a hang.
inline constexpr int kStopTimeoutMs = 5000;

QString DataFile(const char* name);
// A real as the window shows it with a decimal point: general form, 15 digits.
QString Real(double value);
// A reliability as the window shows it with a decimal point: 17 significant digits.
QString Rel17(double value);

// Messages and information boxes are collected; the open dialog picks file, the save dialog
// picks saveFile; every save dialog's caption and every question is noted, and questions are
// answered with answer.
struct FakeDialogState {
  QStringList messages, infos, questions, saveAsked;
  QString file, saveFile;
  bool answer = true;
};

class FakeDialogs : public DialogSeam {
 public:
  explicit FakeDialogs(FakeDialogState& s) : s_(s) {}
  void ShowMessage(const QString& message) override { s_.messages.append(message); }
  void ShowInfo(const QString& title, const QString&) override { s_.infos.append(title); }
  bool Confirm(const QString& question) override {
    s_.questions.append(question);
    return s_.answer;
  }
  QString OpenTextFile() override { return s_.file; }
  QString SaveFile(const QString& caption, const QString&) override {
    s_.saveAsked.append(caption);
    return s_.saveFile;
  }

 private:
  FakeDialogState& s_;
};

class FormTest : public QObject {
 protected:
  // A fresh window, shown; what the fake dialogs noted is forgotten. With remember, the
  // window reads the fields the last window kept; else it opens with the defaults.
  void NewForm(bool remember = false);

  template <typename T>
  T* Find(const QString& name) const {
    T* widget = form_->findChild<T*>(name);
    if (!widget) qFatal("no control named %s", qPrintable(name));
    return widget;
  }
  QLineEdit* Edit(const QString& name) const { return Find<QLineEdit>(name); }
  StringGrid* Grid(const QString& name) const { return Find<StringGrid>(name); }
  PopulationModel* Population() const;
  LogModel* Log() const;
  // A label's text without its mnemonic marker.
  QString Caption(const QString& label) const;
  QString Status() const { return Caption(QStringLiteral("StatusLine")); }
  QString RunName() const { return Caption(QStringLiteral("RunLabel")); }
  // Replaces a field's text keystroke by keystroke, as a user does.
  void Type(const QString& edit, const QString& text);
  // Sets a field without the change handler seeing it (a field as the window opened with it).
  void Preset(const QString& edit, const QString& text);
  void Click(const QString& button);
  // Clicks a long command and waits for its end; true when it ended done.
  bool Run(const QString& button);
  // Waits until spy holds count signals, those caught before the call included: a latch on
  // the signal, whose bound only guards against a hang. False when the bound ran out first.
  static bool WaitForSignals(QSignalSpy& spy, int count = 1, int guardMs = kCommandTimeoutMs);
  // Waits for the network panel's curve to be complete, by its finishing signal.
  bool WaitForCurve();
  // A run of 6 individuals over 3 generations on 10 nodes with seed 7: 36 operations in a
  // moment.
  void SmallRunFields();
  void ShowTestCommands();

  FakeDialogState dialogs_;
  QStringList& messages_ = dialogs_.messages;
  QString& file_ = dialogs_.file;
  QString& saveFile_ = dialogs_.saveFile;
  QStringList& saveAsked_ = dialogs_.saveAsked;
  std::unique_ptr<TForm1> form_;

 private:
  QTemporaryDir settingsDir_;
};
