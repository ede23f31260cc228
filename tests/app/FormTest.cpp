#include "FormTest.h"

#include <QAction>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QtTest>

#include "support/Text.h"

QString DataFile(const char* name) { return QStringLiteral(NETREL_TEST_DATA "/") + name; }

QString Real(double value) {
  return QString::fromStdString(netrel::FormatReal(value))
      .replace(QLatin1Char(','), QLatin1Char('.'));
}

void FormTest::NewForm() {
  form_.reset();
  messages_.clear();
  saveAsked_.clear();
  form_ = std::make_unique<TForm1>(
      std::make_unique<FakeDialogs>(messages_, file_, saveFile_, saveAsked_));
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void FormTest::Type(const QString& edit, const QString& text) {
  QLineEdit* field = Edit(edit);
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(field, text);
  QCOMPARE(field->text(), text);
}

void FormTest::Preset(const QString& edit, const QString& text) {
  QLineEdit* field = Edit(edit);
  const QSignalBlocker quiet(field);
  field->setText(text);
}

void FormTest::Click(const QString& button) {
  QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
}

bool FormTest::Run(const QString& button) {
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(button);
  if (!form_->Running()) return false;  // refused before it started
  if (!ended.wait(kCommandTimeoutMs)) return false;
  return ended.first().first().toBool();
}

void FormTest::SmallRunFields() {
  Type(QStringLiteral("Edit1"), QStringLiteral("10"));
  Type(QStringLiteral("Edit2"), QStringLiteral("14"));
  Type(QStringLiteral("Edit4"), QStringLiteral("6"));
  Type(QStringLiteral("Edit7"), QStringLiteral("6"));
  Type(QStringLiteral("Edit8"), QStringLiteral("2"));
  Type(QStringLiteral("Edit9"), QStringLiteral("3"));
  Type(QStringLiteral("Edit6"), QStringLiteral("50"));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("7"));
}

void FormTest::ShowTestCommands() { Find<QAction>(QStringLiteral("ShowTestCommands"))->trigger(); }
