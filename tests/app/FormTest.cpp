/*
 * Drives a TForm1 with simulated mouse clicks and key presses, then reads back what its widgets
 * and models show. NewForm has to come first, because the other helpers that touch the window look
 * their controls up in form_. Run starts a command by its button and waits for CommandFinished,
 * while WaitForCurve waits for the network panel's own signal. What the window says through its
 * dialogs collects in dialogs_, which outlives each window.
 */
#include "FormTest.h"

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QtTest>

#include "app/NetworkPanel.h"
#include "support/Text.h"

QString DataFile(const char* name) { return QStringLiteral(NETREL_TEST_DATA "/") + name; }

QString Real(double value) {
  return QString::fromStdString(netrel::FormatReal(value))
      .replace(QLatin1Char(','), QLatin1Char('.'));
}

QString Rel17(double value) { return QString::number(value, 'g', 17); }

void FormTest::NewForm(bool remember) {
  // The old window goes before its settings file is removed, so nothing it writes while closing
  // can reach the new window.
  form_.reset();
  const QString file = settingsDir_.filePath(QStringLiteral("workbench.ini"));
  if (!remember) QFile::remove(file);
  dialogs_.messages.clear();
  dialogs_.infos.clear();
  dialogs_.questions.clear();
  dialogs_.saveAsked.clear();
  dialogs_.answer = true;
  form_ = std::make_unique<TForm1>(std::make_unique<FakeDialogs>(dialogs_),
                                   std::make_unique<QSettings>(file, QSettings::IniFormat));
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

PopulationModel* FormTest::Population() const {
  return qobject_cast<PopulationModel*>(Find<QTableView>(QStringLiteral("SG2"))->model());
}

LogModel* FormTest::Log() const {
  return qobject_cast<LogModel*>(Find<QTableView>(QStringLiteral("SG4"))->model());
}

// Takes out every '&', so a literal ampersand in a label is lost as well.
QString FormTest::Caption(const QString& label) const {
  return Find<QLabel>(label)->text().remove(QLatin1Char('&'));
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
  // False covers three cases: refused at the click, no end within the bound, or an end whose
  // signal carries false. A test that must tell them apart looks at Running() or the collected
  // messages.
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(button);
  if (!form_->Running()) return false;  // refused before it started
  if (!ended.wait(kCommandTimeoutMs)) return false;
  return ended.first().first().toBool();
}

bool FormTest::WaitForSignals(QSignalSpy& spy, int count, int guardMs) {
  // guardMs bounds each wait, not the whole loop: with count = 3 the call may last up to three
  // times guardMs.
  while (spy.size() < count) {
    if (!spy.wait(guardMs)) return false;
  }
  return true;
}

bool FormTest::WaitForCurve() {
  auto* panel = Find<NetworkPanel>(QStringLiteral("NetworkPanel"));
  // No event is handled between the look and the spy, so a curve that ends in between is
  // still caught.
  if (panel->CurveComplete()) return true;
  QSignalSpy finished(panel, &NetworkPanel::CurveFinished);
  return WaitForSignals(finished);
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

void FormTest::ShowTestCommands() { form_->ShowTestCommands(true); }
