#pragma once

// What the window tests share: a main window whose message boxes and file dialogs go
// through a fake, and the hands that type into its fields and click its buttons.
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "app/Dialogs.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"

inline constexpr int kCommandTimeoutMs = 300000;

QString DataFile(const char* name);
// A real as the window shows it with a decimal point.
QString Real(double value);

// Messages are collected, the open dialog picks file, the save dialog picks saveFile; every
// save dialog's caption is noted.
class FakeDialogs : public DialogSeam {
 public:
  FakeDialogs(QStringList& messages, QString& file, QString& saveFile, QStringList& saveAsked)
      : messages_(messages), file_(file), saveFile_(saveFile), saveAsked_(saveAsked) {}
  void ShowMessage(const QString& message) override { messages_.append(message); }
  QString OpenTextFile() override { return file_; }
  QString SaveFile(const QString& caption, const QString&) override {
    saveAsked_.append(caption);
    return saveFile_;
  }

 private:
  QStringList& messages_;
  QString& file_;
  QString& saveFile_;
  QStringList& saveAsked_;
};

class FormTest : public QObject {
 protected:
  // A fresh window, shown; what the fake dialogs noted is forgotten.
  void NewForm();

  template <typename T>
  T* Find(const QString& name) const {
    T* widget = form_->findChild<T*>(name);
    if (!widget) qFatal("no control named %s", qPrintable(name));
    return widget;
  }
  QLineEdit* Edit(const QString& name) const { return Find<QLineEdit>(name); }
  StringGrid* Grid(const QString& name) const { return Find<StringGrid>(name); }
  QString Caption(const QString& label) const { return Find<QLabel>(label)->text(); }
  QString Status() const { return Caption(QStringLiteral("StatusLine")); }
  // Replaces a field's text keystroke by keystroke, as a user does.
  void Type(const QString& edit, const QString& text);
  // Sets a field without the change handler seeing it (a field as the window opened with it).
  void Preset(const QString& edit, const QString& text);
  void Click(const QString& button);
  // Clicks a long command and waits for its end; true when it ended done.
  bool Run(const QString& button);
  // A run of 6 individuals over 3 generations on 10 nodes with seed 7: 36 operations in a
  // moment.
  void SmallRunFields();
  void ShowTestCommands();

  QStringList messages_;
  QString file_;
  QString saveFile_;
  QStringList saveAsked_;
  std::unique_ptr<TForm1> form_;
};
